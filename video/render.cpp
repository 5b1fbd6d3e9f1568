// The line renderer: backdrop, up to 96 sprites of the 381 sprite entries, then the fix layer,
// drawn one scanline at a time from decoded tiles and converted colours.
//
// Per sprite entry n, in video RAM:
//   shrink word (0x8000 + n): 11..8 horizontal shrink h (h + 1 columns drawn), 7..0 vertical v
//   y word (0x8200 + n):      15..7 Y (top line 512 - Y), 6 chain, 5..0 size in tiles
//   x word (0x8400 + n):      15..7 x position
//   tile map (64 * n):        32 pairs of tile word (tile bits 0-15) and attribute word:
//     15..8 palette, 7..4 tile bits 16-19, 3 animate over 8 tiles, 2 animate over 4 tiles,
//     1 vertical flip, 0 horizontal flip
// Fix map word (0x7000 + 32 * column + row): 15..12 palette, 11..0 tile code.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "video/video.h"
#include "video/video_internal.h"

const uint8_t video_hshrink_table[16][16] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
    {0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
    {0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0},
    {0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0},
    {0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0},
    {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0},
    {1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0},
    {1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0},
    {1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1},
    {1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1},
    {1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
};

enum : uint32_t {
    LINE_WIDTH = 320,
    BACKDROP_COLOUR = 4095,
    SYSTEM_FIX_TILES = 4096,
    INVISIBLE_X_LAST = 496, // x 320-496 cannot reach the screen even with all 16 columns
};

// For each shrink h and horizontal flip: the source columns of the drawn pixels, left to right.
struct column_lists {
    uint8_t source[16][2][16];
};

static column_lists build_column_lists(void) {
    column_lists lists = {};
    for (int h = 0; h < 16; h++) {
        int j = 0;
        for (int k = 0; k < 16; k++) {
            if (!video_hshrink_table[h][k]) continue;
            lists.source[h][0][j] = static_cast<uint8_t>(k);
            lists.source[h][1][j] = static_cast<uint8_t>(15 - k);
            j++;
        }
    }
    return lists;
}

static const column_lists columns = build_column_lists();

// What an on-line sprite entry draws on this line.
struct sprite_draw {
    const uint8_t* source;  // the 16 pixels of its tile line
    const uint32_t* colour; // its palette's 16 colours
    uint32_t x;
    uint32_t h;
    int hflip;
};

// One pixel without a branch: tile lines mix transparent and opaque pixels unpredictably.
static inline void put_pixel(uint32_t* out, const uint32_t* colour, uint8_t p) {
    uint32_t keep = static_cast<uint32_t>(p != 0) - 1; // all ones for a transparent pixel
    *out = (colour[p] & ~keep) | (*out & keep);
}

// Sprites are drawn front to back (last entry first), each pixel at most once: a pixel that a
// later entry already covered is skipped. The result is that of drawing in entry order with
// later entries on top, but under heavy overdraw most of the hidden pixels cost nothing.
struct line_coverage {
    uint64_t bits[6]; // bit px: a sprite pixel is already drawn at px (320 bits and a spare)
};

// Bits x to x + 15 (x <= 319).
static uint32_t coverage_get16(const line_coverage* c, uint32_t x) {
    uint32_t w = x >> 6, b = x & 63;
    uint64_t v = (c->bits[w] >> b) | ((c->bits[w + 1] << 1) << (63 - b));
    return static_cast<uint32_t>(v) & 0xFFFF;
}

static void coverage_set16(line_coverage* c, uint32_t x, uint32_t mask) {
    uint32_t w = x >> 6, b = x & 63;
    c->bits[w] |= static_cast<uint64_t>(mask) << b;
    c->bits[w + 1] |= (static_cast<uint64_t>(mask) >> 1) >> (63 - b);
}

// Bit k set when pixel k of the 16 is opaque.
static uint32_t opaque_mask16(const uint8_t* src) {
#if defined(__SSE2__)
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) &
           0xFFFF;
#else
    uint32_t m = 0;
    for (int k = 0; k < 16; k++) m |= static_cast<uint32_t>(src[k] != 0) << k;
    return m;
#endif
}

static uint32_t reverse16(uint32_t m) {
    static const struct reverse_table {
        uint8_t r[256];
        reverse_table() {
            for (int i = 0; i < 256; i++) {
                r[i] = 0;
                for (int b = 0; b < 8; b++)
                    if (i & (1 << b)) r[i] |= static_cast<uint8_t>(0x80 >> b);
            }
        }
    } table;
    return (static_cast<uint32_t>(table.r[m & 0xFF]) << 8) | table.r[m >> 8];
}

// All 16 columns, entirely on screen: the common case. Flipped or not is decided without a
// branch, since neighbouring entries flip at random.
static void draw_full_width(const sprite_draw* s, uint32_t* row, line_coverage* cov) {
    uint32_t flip = static_cast<uint32_t>(s->hflip) * 15; // screen column j shows source j ^ flip
    uint32_t flip_mask = 0u - static_cast<uint32_t>(s->hflip);
    uint32_t by_source = opaque_mask16(s->source);
    uint32_t opaque = (reverse16(by_source) & flip_mask) | (by_source & ~flip_mask);
    uint32_t todo = opaque & ~coverage_get16(cov, s->x);
    coverage_set16(cov, s->x, opaque);
    uint32_t* out = row + s->x;
    const uint8_t* src = s->source;
    for (; todo; todo &= todo - 1) {
        uint32_t j = static_cast<uint32_t>(__builtin_ctz(todo));
        out[j] = s->colour[src[j ^ flip]];
    }
}

// Shrunk, past the right edge, or wrapping from position 511 to 0.
static void draw_columns(const sprite_draw* s, uint32_t* row, line_coverage* cov) {
    uint32_t width = s->h + 1;
    const uint8_t* cols = columns.source[s->h][s->hflip];
    for (uint32_t j = 0; j < width; j++) {
        uint32_t px = (s->x + j) & 0x1FF;
        uint8_t p = s->source[cols[j]];
        if (!p || px >= LINE_WIDTH) continue;
        uint64_t bit = 1ull << (px & 63);
        if (cov->bits[px >> 6] & bit) continue;
        cov->bits[px >> 6] |= bit;
        row[px] = s->colour[p];
    }
}

static void draw_sprite(const sprite_draw* s, uint32_t* row, line_coverage* cov) {
    if (s->h == 15 && s->x + 16 <= LINE_WIDTH)
        draw_full_width(s, row, cov);
    else
        draw_columns(s, row, cov);
}

// The carried state of the sprite pass: chained entries inherit position and height.
struct sprite_chain {
    uint32_t x, size, v, prev_h;
};

// Tile and tile line of entry n at row d (= scanline - top, 9 bits) of the sprite.
static void sprite_tile_line(uint32_t n, const sprite_chain* e, uint32_t d, sprite_draw* s) {
    uint32_t inv = (d >> 8) & 1;
    uint32_t row = d & 0xFF;
    if (inv) row = 255 - row;
    if (e->size > 32) {
        // Taller than 32 tiles: the rows fold into 0..v, rising then falling with inv toggled.
        uint32_t r = row % (2 * e->v + 2);
        if (r > e->v) {
            inv ^= 1;
            row = 2 * e->v - r + 1;
        } else {
            row = r;
        }
    }
    uint32_t z = video_zoom_table[(e->v << 8) | row];
    uint32_t t = z >> 4;
    uint32_t tr = z & 0xF;
    if (inv) {
        t ^= 0x1F;
        tr ^= 0xF;
    }
    const uint16_t* map = video_vram + VIDEO_SPRITE_MAP + 64 * n + 2 * t;
    uint32_t attr = map[1];
    uint32_t tile = map[0] | ((attr & 0xF0) << 12);
    if (attr & 8)
        tile = (tile & ~7u) | (video_anim_counter & 7u);
    else if (attr & 4)
        tile = (tile & ~3u) | (video_anim_counter & 3u);
    if (attr & 2) tr ^= 0xF;
    s->source = video_sprite_tiles + (tile & video_sprite_tile_mask) * 256u + tr * 16;
    s->colour = video_palette_rgb[video_palette_bank] + (attr >> 8) * 16;
    s->hflip = attr & 1;
}

// Four entries' y words at once, one 16-bit lane each: bit i of the result is set when entry
// n + i is a group head on scanline S, bit 4 + i when it is chained. An entry is on S when
// S - top = S + Y (mod 512) is below its height, size x 16 (512 or more from size 32 on).
static uint32_t block_flags(uint32_t S, uint32_t n) {
    const uint64_t L = 0x0001000100010001ull;
    const uint16_t* y = video_vram + VIDEO_SPRITE_Y + n;
    uint64_t w = y[0] | (static_cast<uint64_t>(y[1]) << 16) | (static_cast<uint64_t>(y[2]) << 32) |
                 (static_cast<uint64_t>(y[3]) << 48);
    uint64_t height = (w & (0x3F * L)) << 4;
    uint64_t d = (((w >> 7) & (0x1FF * L)) + S * L) & (0x1FF * L);
    uint64_t chained = (w << 9) & (0x8000 * L);
    // Bit 15 of each lane survives the subtraction exactly when d < height.
    uint64_t on = ((height | (0x8000 * L)) - d - L) & (0x8000 * L) & ~chained;
    // Gather the four lane bits (15, 31, 47, 63) into bits 0-3.
    const uint64_t gather = (1ull << 48) | (1ull << 33) | (1ull << 18) | (1ull << 3);
    uint32_t on_bits = static_cast<uint32_t>(((on >> 15) * gather) >> 48) & 0xF;
    uint32_t chained_bits = static_cast<uint32_t>(((chained >> 15) * gather) >> 48) & 0xF;
    return on_bits | (chained_bits << 4);
}

// The line's sprite pass in entry order, up to the 96th entry found on the line.
struct sprite_scan {
    uint32_t S;
    sprite_chain e;
    // A group is a head entry with its chained followers; they share top, size and v, so they
    // are all on this line or all off it. Off-line and empty groups are passed over on their y
    // words alone: the next head sets x again, and h is only carried within a group.
    bool group_on_line;
    uint32_t d; // scanline - top, 9 bits, for the current group
    int count;
    int drawn;
    sprite_draw* draws;
};

// Entry n, known to be a head on the line or a follower of one. Returns 0 once the line's
// entry limit is passed.
static int scan_entry(sprite_scan* sc, uint32_t n, int chained) {
    sprite_chain* e = &sc->e;
    uint32_t shrink = video_vram[VIDEO_SPRITE_SHRINK + n];
    if (chained) {
        e->x = (e->x + e->prev_h + 1) & 0x1FF;
    } else {
        uint32_t yword = video_vram[VIDEO_SPRITE_Y + n];
        e->size = yword & 0x3F;
        sc->d = (sc->S + (yword >> 7)) & 0x1FF;
        e->x = video_vram[VIDEO_SPRITE_X + n] >> 7;
        e->v = shrink & 0xFF;
    }
    uint32_t h = (shrink >> 8) & 0xF;
    e->prev_h = h;
    if (++sc->count > VIDEO_LINE_SPRITES) return 0;
    if (e->x >= LINE_WIDTH && e->x <= INVISIBLE_X_LAST) return 1;
    sprite_draw* s = &sc->draws[sc->drawn++];
    sprite_tile_line(n, e, sc->d, s);
    s->x = e->x;
    s->h = h;
    // The tile lines lie anywhere in the large tile table: fetch them while the scan goes on.
    __builtin_prefetch(s->source);
    return 1;
}

// The entries drawn on scanline S, in entry order; returns their count.
static int find_line_sprites(uint32_t S, sprite_draw* draws) {
    sprite_scan sc = {S, {0, 0, 0, 0}, false, 0, 0, 0, draws};
    for (uint32_t n = 0; n < VIDEO_SPRITE_ENTRIES; n += 4) {
        uint32_t flags = block_flags(S, n);
        if (n + 4 > VIDEO_SPRITE_ENTRIES) {
            uint32_t valid = (1u << (VIDEO_SPRITE_ENTRIES - n)) - 1;
            flags &= valid | (valid << 4);
        }
        if (!flags) {
            sc.group_on_line = false; // four heads off the line
            continue;
        }
        for (uint32_t i = 0; i < 4 && n + i < VIDEO_SPRITE_ENTRIES; i++) {
            int chained = (flags >> (4 + i)) & 1;
            if (!chained) sc.group_on_line = (flags >> i) & 1;
            if (!sc.group_on_line) continue;
            if (!scan_entry(&sc, n + i, chained)) return sc.drawn;
        }
    }
    return sc.drawn;
}

void video_render_sprite_line(int scanline, uint32_t* row) {
    if (!video_sprite_tiles) return;
    sprite_draw draws[VIDEO_LINE_SPRITES];
    int drawn = find_line_sprites(static_cast<uint32_t>(scanline), draws);
    line_coverage cov = {};
    for (int i = drawn - 1; i >= 0; i--) draw_sprite(&draws[i], row, &cov);
}

// Scheme 1: the bank of each map row, from marker pairs in the fix bank words.
static void build_bank_table(uint8_t table[33]) {
    uint8_t bank = 0;
    int i = 0;
    for (uint32_t k = 0; i < 32; k += 2) {
        uint16_t marker = video_vram[VIDEO_FIX_BANKS + k];
        uint16_t value = video_vram[VIDEO_FIX_BANKS + 0x80 + k];
        if (marker == 0x0200 && (value & 0xFF00) == 0xFF00) {
            bank = value & 3;
            table[i++] = bank;
        }
        table[i++] = bank;
    }
}

// Scheme 2: six two-bit fields per word, one word per map row and group of six columns.
static uint32_t scheme2_bank(uint32_t c, uint32_t R) {
    uint16_t word = video_vram[VIDEO_FIX_BANKS + 32 * (c / 6) + ((R - 1) & 31)];
    return ((word >> (10 - 2 * (c % 6))) & 3) ^ 3;
}

void video_render_fix_line(int scanline, uint32_t* row) {
    const uint32_t R = static_cast<uint32_t>(scanline) >> 3;
    const uint32_t y = static_cast<uint32_t>(scanline) & 7;
    const uint8_t* tiles = video_fix_source ? video_system_fix_tiles : video_fix_tiles;
    uint64_t limit = video_fix_source ? uint64_t{SYSTEM_FIX_TILES} : video_fix_tile_count;
    if (!tiles) return;
    uint32_t scheme = (video_fix_banked == 1 && !video_fix_source) ? video_fix_bank_type : 0;
    uint32_t row_bank = 0;
    if (scheme == 1) {
        uint8_t table[33] = {};
        build_bank_table(table);
        row_bank = (table[(R - 2) & 31] ^ 3u) << 12;
    }
    const uint32_t* palette = video_palette_rgb[video_palette_bank];
    const uint16_t* map = video_vram + VIDEO_FIX_MAP + R;
    for (uint32_t c = 0; c < 40; c++) {
        uint32_t w = map[32 * c];
        uint32_t code = (w & 0xFFF) + row_bank;
        if (scheme == 2) code += scheme2_bank(c, R) << 12;
        if (code >= limit) continue;
        const uint8_t* src = tiles + code * 64u + y * 8;
        uint64_t line;
        memcpy(&line, src, 8);
        if (!line) continue; // a blank tile line, the common case in a text layer
        const uint32_t* colour = palette + (w >> 12) * 16;
        uint32_t* out = row + 8 * c;
        for (int k = 0; k < 8; k++) put_pixel(out + k, colour, src[k]);
    }
}

void video_render_line(int line, uint32_t* row) {
    int scanline = line + VIDEO_FIRST_SCANLINE;
    uint32_t backdrop = video_palette_rgb[video_palette_bank][BACKDROP_COLOUR];
    for (uint32_t i = 0; i < LINE_WIDTH; i++) row[i] = backdrop;
    video_render_sprite_line(scanline, row);
    video_render_fix_line(scanline, row);
}
