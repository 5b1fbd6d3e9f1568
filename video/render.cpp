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

// All 16 columns, entirely on screen: the common case, unrolled by the compiler.
template <int flip>
static void draw_full_width(const sprite_draw* s, uint32_t* out) {
    for (int k = 0; k < 16; k++) {
        uint8_t p = s->source[flip ? 15 - k : k];
        if (p) out[k] = s->colour[p];
    }
}

static void draw_sprite_columns(const sprite_draw* s, uint32_t* row) {
    uint32_t width = s->h + 1;
    const uint8_t* cols = columns.source[s->h][s->hflip];
    if (s->x + width <= LINE_WIDTH) {
        uint32_t* out = row + s->x;
        if (width == 16) {
            if (s->hflip)
                draw_full_width<1>(s, out);
            else
                draw_full_width<0>(s, out);
            return;
        }
        for (uint32_t j = 0; j < width; j++) {
            uint8_t p = s->source[cols[j]];
            if (p) out[j] = s->colour[p];
        }
        return;
    }
    // Past the right edge, or wrapping from position 511 to 0.
    for (uint32_t j = 0; j < width; j++) {
        uint32_t px = (s->x + j) & 0x1FF;
        uint8_t p = s->source[cols[j]];
        if (p && px < LINE_WIDTH) row[px] = s->colour[p];
    }
}

// The carried state of the sprite pass: chained entries inherit position and height.
struct sprite_chain {
    uint32_t x, top, size, v, prev_h;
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

void video_render_sprite_line(int scanline, uint32_t* row) {
    if (!video_sprite_tiles) return;
    const uint32_t S = static_cast<uint32_t>(scanline);
    sprite_chain e = {0, 0, 0, 0, 0};
    int count = 0;
    for (uint32_t n = 0; n < VIDEO_SPRITE_ENTRIES; n++) {
        uint32_t shrink = video_vram[VIDEO_SPRITE_SHRINK + n];
        uint32_t yword = video_vram[VIDEO_SPRITE_Y + n];
        uint32_t h = (shrink >> 8) & 0xF;
        if (yword & 0x40) {
            e.x = (e.x + e.prev_h + 1) & 0x1FF;
        } else {
            e.x = video_vram[VIDEO_SPRITE_X + n] >> 7;
            e.top = 512 - (yword >> 7);
            e.size = yword & 0x3F;
            e.v = shrink & 0xFF;
        }
        e.prev_h = h;
        if (e.size == 0) continue;
        // Lines from top, wrapping past 511: the entry is on S when S - top (mod 512) < height.
        uint32_t height = (e.size < 32 ? e.size : 32) * 16;
        uint32_t d = (S - e.top) & 0x1FF;
        if (d >= height) continue;
        if (++count > VIDEO_LINE_SPRITES) return;
        if (e.x >= LINE_WIDTH && e.x <= INVISIBLE_X_LAST) continue;
        sprite_draw s;
        sprite_tile_line(n, &e, d, &s);
        s.x = e.x;
        s.h = h;
        draw_sprite_columns(&s, row);
    }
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
        const uint32_t* colour = palette + (w >> 12) * 16;
        uint32_t* out = row + 8 * c;
        for (int k = 0; k < 8; k++) {
            uint8_t p = src[k];
            if (p) out[k] = colour[p];
        }
    }
}

void video_render_line(int line, uint32_t* row) {
    int scanline = line + VIDEO_FIRST_SCANLINE;
    uint32_t backdrop = video_palette_rgb[video_palette_bank][BACKDROP_COLOUR];
    for (uint32_t i = 0; i < LINE_WIDTH; i++) row[i] = backdrop;
    video_render_sprite_line(scanline, row);
    video_render_fix_line(scanline, row);
}
