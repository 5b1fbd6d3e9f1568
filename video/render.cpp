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
    const uint8_t* source; // the 16 pixels of its tile line
    uint32_t palette;      // 0-255: colours palette x 16 + 1 to palette x 16 + 15
    uint32_t x;
    uint32_t h;
    uint32_t hflip;
};

// One pixel without a branch: tile lines mix transparent and opaque pixels unpredictably.
static inline void put_pixel(uint32_t* out, const uint32_t* colour, uint32_t p) {
    uint32_t keep = static_cast<uint32_t>(p != 0) - 1; // all ones for a transparent pixel
    *out = (colour[p] & ~keep) | (*out & keep);
}

// The sprite layer is composed entry by entry over the backdrop as two planes of bytes, the
// pixel (1-15) and its palette, and turned into colours, palette x 16 + pixel, once per pixel
// at the end. An opaque tile pixel replaces both bytes; as a transparent one is 0, the pixel
// plane takes it by an or over the kept bytes. Room past pixel 319 lets a 16-column write at
// any x up to 319 go unclipped.
struct sprite_line {
    alignas(16) uint8_t pixel[LINE_WIDTH + 16];
    alignas(16) uint8_t palette[LINE_WIDTH + 16];
};

enum : uint32_t { BACKDROP_PIXEL = BACKDROP_COLOUR & 15, BACKDROP_PALETTE = BACKDROP_COLOUR >> 4 };

static inline void put_composed(sprite_line* line, uint32_t px, uint32_t p, uint32_t palette) {
    line->pixel[px] = static_cast<uint8_t>(p);
    line->palette[px] = static_cast<uint8_t>(palette);
}

#if defined(__SSE2__)
// The 16 pixels of a sprite's tile line in screen order, left to right.
static inline __m128i screen_order(const sprite_draw* s) {
    __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s->source));
    // Reversed byte order for a horizontal flip: dwords, then words, then bytes.
    __m128i r = _mm_shuffle_epi32(pixels, 0x1B);
    r = _mm_shufflehi_epi16(_mm_shufflelo_epi16(r, 0xB1), 0xB1);
    r = _mm_or_si128(_mm_slli_epi16(r, 8), _mm_srli_epi16(r, 8));
    // Both orders side by side; the flip picks one without a branch.
    alignas(16) uint8_t orders[32];
    _mm_store_si128(reinterpret_cast<__m128i*>(orders), pixels);
    _mm_store_si128(reinterpret_cast<__m128i*>(orders + 16), r);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(orders + 16 * s->hflip));
}
#endif

// All 16 columns, starting on screen: the common case, without a branch per pixel. Inline in
// the scan of the entries, so that drawing one sprite overlaps the fetches for the next.
__attribute__((always_inline)) static inline void draw_full_width(const sprite_draw* s,
                                                                  sprite_line* line) {
#if defined(__SSE2__)
    __m128i pixels = screen_order(s);
    __m128i clear = _mm_cmpeq_epi8(pixels, _mm_setzero_si128());
    __m128i* pixel_at = reinterpret_cast<__m128i*>(line->pixel + s->x);
    __m128i* palette_at = reinterpret_cast<__m128i*>(line->palette + s->x);
    __m128i kept = _mm_and_si128(clear, _mm_loadu_si128(pixel_at));
    _mm_storeu_si128(pixel_at, _mm_or_si128(pixels, kept));
    __m128i palette = _mm_set1_epi32(static_cast<int>(s->palette * 0x01010101u));
    kept = _mm_and_si128(clear, _mm_loadu_si128(palette_at));
    _mm_storeu_si128(palette_at, _mm_or_si128(_mm_andnot_si128(clear, palette), kept));
#else
    uint32_t flip = s->hflip * 15; // screen column j shows source column j ^ flip
    for (uint32_t j = 0; j < 16; j++) {
        uint32_t p = s->source[j ^ flip];
        if (p) put_composed(line, s->x + j, p, s->palette);
    }
#endif
}

// Shrunk, or wrapping from position 511 to 0.
static void draw_columns(const sprite_draw* s, sprite_line* line) {
    uint32_t width = s->h + 1;
    const uint8_t* cols = columns.source[s->h][s->hflip];
    for (uint32_t j = 0; j < width; j++) {
        uint32_t px = (s->x + j) & 0x1FF;
        uint32_t p = s->source[cols[j]];
        if (p && px < LINE_WIDTH) put_composed(line, px, p, s->palette);
    }
}

// The composed line into the row: every pixel, the backdrop where no sprite is opaque. Kept
// out of line so that the palette stays one base register for the whole loop.
#if defined(__SSE2__)
// Eight colour indices at a time, each taken straight from its lane.
static inline void resolve_eight(__m128i index, const uint32_t* colours, uint32_t* out) {
    out[0] = colours[_mm_extract_epi16(index, 0)];
    out[1] = colours[_mm_extract_epi16(index, 1)];
    out[2] = colours[_mm_extract_epi16(index, 2)];
    out[3] = colours[_mm_extract_epi16(index, 3)];
    out[4] = colours[_mm_extract_epi16(index, 4)];
    out[5] = colours[_mm_extract_epi16(index, 5)];
    out[6] = colours[_mm_extract_epi16(index, 6)];
    out[7] = colours[_mm_extract_epi16(index, 7)];
}

__attribute__((noinline)) static void resolve_line(const sprite_line* line,
                                                   const uint32_t* colours, uint32_t* row) {
    const __m128i zero = _mm_setzero_si128();
    for (uint32_t x = 0; x < LINE_WIDTH; x += 16) {
        __m128i p = _mm_load_si128(reinterpret_cast<const __m128i*>(line->pixel + x));
        __m128i pal = _mm_load_si128(reinterpret_cast<const __m128i*>(line->palette + x));
        resolve_eight(_mm_or_si128(_mm_slli_epi16(_mm_unpacklo_epi8(pal, zero), 4),
                                   _mm_unpacklo_epi8(p, zero)),
                      colours, row + x);
        resolve_eight(_mm_or_si128(_mm_slli_epi16(_mm_unpackhi_epi8(pal, zero), 4),
                                   _mm_unpackhi_epi8(p, zero)),
                      colours, row + x + 8);
    }
}
#else
__attribute__((noinline)) static void resolve_line(const sprite_line* line,
                                                   const uint32_t* colours, uint32_t* row) {
    for (uint32_t x = 0; x < LINE_WIDTH; x++)
        row[x] = colours[(line->palette[x] << 4) | line->pixel[x]];
}
#endif

// Plain stores: the two planes are short enough that a string fill's start-up cost dominates.
static void fill_backdrop(sprite_line* line) {
#if defined(__SSE2__)
    const __m128i pixel = _mm_set1_epi8(BACKDROP_PIXEL);
    const __m128i palette = _mm_set1_epi8(static_cast<char>(BACKDROP_PALETTE));
    for (uint32_t x = 0; x < sizeof line->pixel; x += 16) {
        _mm_store_si128(reinterpret_cast<__m128i*>(line->pixel + x), pixel);
        _mm_store_si128(reinterpret_cast<__m128i*>(line->palette + x), palette);
    }
#else
    memset(line->pixel, BACKDROP_PIXEL, sizeof line->pixel);
    memset(line->palette, BACKDROP_PALETTE, sizeof line->palette);
#endif
}

static void fill_row(uint32_t* row, uint32_t colour) {
#if defined(__SSE2__)
    const __m128i value = _mm_set1_epi32(static_cast<int>(colour));
    for (uint32_t x = 0; x < LINE_WIDTH; x += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), value);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4), value);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 8), value);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 12), value);
    }
#else
    for (uint32_t x = 0; x < LINE_WIDTH; x++) row[x] = colour;
#endif
}

// What the sprite pass reads for every entry of a line, loaded once per line.
struct sprite_line_context {
    uint32_t S;
    const uint8_t* tiles;
    uint32_t tile_mask;
    uint32_t anim;
};

// Where the entries of a group find their tile line on this line: the offset of the tile's
// pair within an entry's tile map, and the line within the tile times 16.
struct group_row {
    uint32_t map_offset;
    uint32_t line16;
};

// The tile and line of a zoom-table entry, inverted by the mask 0x1FF.
static inline group_row group_zoom(uint32_t zoom_index, uint32_t invert) {
    uint32_t z = video_zoom_table[zoom_index] ^ invert;
    return {2 * (z >> 4), (z & 0xF) << 4};
}

// The tile and the line within it that row d (= scanline - top, 9 bits) of a group of the
// given size and vertical shrink v shows. The entries of a group share them.
static inline group_row group_tile_row(uint32_t size, uint32_t v, uint32_t d) {
    uint32_t inv = d >> 8;
    uint32_t row = (d ^ (0u - inv)) & 0xFF; // 255 - row in the lower half
    if (size > 32) {
        // Taller than 32 tiles: the rows fold into 0..v, rising then falling with inv toggled.
        uint32_t r = row % (2 * v + 2);
        if (r > v) {
            inv ^= 1;
            row = 2 * v - r + 1;
        } else {
            row = r;
        }
    }
    return group_zoom((v << 8) | row, (0u - inv) & 0x1FF);
}

// Tile line of entry n at the group's tile row.
static inline void sprite_tile_line(const sprite_line_context* lc, uint32_t n, group_row g,
                                    sprite_draw* s) {
    const uint16_t* map = video_vram + VIDEO_SPRITE_MAP + 64 * n + g.map_offset;
    uint32_t attr = map[1];
    uint32_t tile = map[0] | ((attr & 0xF0) << 12);
    if (attr & 0xC) {
        if (attr & 8)
            tile = (tile & ~7u) | (lc->anim & 7u);
        else
            tile = (tile & ~3u) | (lc->anim & 3u);
    }
    uint32_t line16 = g.line16 ^ ((attr & 2) * 0x78); // a vertical flip: line 15 - line
    s->source = lc->tiles + (tile & lc->tile_mask) * 256u + line16;
    s->palette = attr >> 8;
    s->hflip = attr & 1;
}

// For each entry of a block, what a visit takes from its shrink, y and x words, worked out
// for the whole block at once: the zoom-table index of its row and the inversion mask as a head
// of at most 32 tiles sees them, its x as a head and its h.
struct block_words {
    alignas(16) uint16_t zoom_index[16]; // (v << 8) | row
    alignas(16) uint16_t invert[16];     // 0x1FF for a row in the lower half, else 0
    alignas(16) uint16_t x[16];
    alignas(16) uint16_t h[16];
};

// Fills b for entries n to n + 15; returns the lanes whose size is above 32 tiles, for which
// zoom_index and invert do not hold.
static uint32_t block_words_load(uint32_t S, uint32_t n, block_words* b) {
#if defined(__SSE2__)
    uint32_t tall = 0;
    const __m128i scanline = _mm_set1_epi16(static_cast<short>(S));
    const __m128i zero = _mm_setzero_si128();
    for (uint32_t q = 0; q < 2; q++) {
        const uint16_t* words = video_vram + n + 8 * q;
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + VIDEO_SPRITE_Y));
        __m128i shrink =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + VIDEO_SPRITE_SHRINK));
        __m128i xw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + VIDEO_SPRITE_X));
        __m128i d = _mm_and_si128(_mm_add_epi16(_mm_srli_epi16(y, 7), scanline),
                                  _mm_set1_epi16(0x1FF));
        __m128i invert = _mm_sub_epi16(zero, _mm_srli_epi16(d, 8));
        __m128i row = _mm_and_si128(_mm_xor_si128(d, invert), _mm_set1_epi16(0xFF));
        _mm_store_si128(reinterpret_cast<__m128i*>(b->zoom_index + 8 * q),
                        _mm_or_si128(_mm_slli_epi16(shrink, 8), row));
        _mm_store_si128(reinterpret_cast<__m128i*>(b->invert + 8 * q),
                        _mm_and_si128(invert, _mm_set1_epi16(0x1FF)));
        _mm_store_si128(reinterpret_cast<__m128i*>(b->x + 8 * q), _mm_srli_epi16(xw, 7));
        _mm_store_si128(reinterpret_cast<__m128i*>(b->h + 8 * q),
                        _mm_and_si128(_mm_srli_epi16(shrink, 8), _mm_set1_epi16(0xF)));
        __m128i big = _mm_cmpgt_epi16(_mm_and_si128(y, _mm_set1_epi16(0x3F)), _mm_set1_epi16(32));
        tall |= (static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(big, zero))) & 0xFF)
                << (8 * q);
    }
    return tall;
#else
    uint32_t tall = 0;
    for (uint32_t i = 0; i < 16; i++) {
        uint32_t y = video_vram[VIDEO_SPRITE_Y + n + i];
        uint32_t shrink = video_vram[VIDEO_SPRITE_SHRINK + n + i];
        uint32_t d = (S + (y >> 7)) & 0x1FF;
        uint32_t invert = 0u - (d >> 8);
        b->zoom_index[i] = static_cast<uint16_t>(((shrink & 0xFF) << 8) | ((d ^ invert) & 0xFF));
        b->invert[i] = static_cast<uint16_t>(invert & 0x1FF);
        b->x[i] = static_cast<uint16_t>(video_vram[VIDEO_SPRITE_X + n + i] >> 7);
        b->h[i] = static_cast<uint16_t>((shrink >> 8) & 0xF);
        if ((y & 0x3F) > 32) tall |= 1u << i;
    }
    return tall;
#endif
}

// Entries n to n + 15: bit i of the result is set when entry n + i is a group head on scanline
// S, bit 16 + i when it is chained. An entry is on S when S - top = S + Y (mod 512) is below
// its height, size x 16 (512 or more from size 32 on). The y words are taken eight (or four)
// at a time, one 16-bit lane each; all lanes stay below 1024.
static uint32_t block16_lanes(uint32_t S, uint32_t n) {
    uint32_t on = 0, chained = 0;
#if defined(__SSE2__)
    const __m128i* y = reinterpret_cast<const __m128i*>(video_vram + VIDEO_SPRITE_Y + n);
    const __m128i scanline = _mm_set1_epi16(static_cast<short>(S));
    const __m128i chain_bit = _mm_set1_epi16(0x40);
    __m128i o[2], ch[2];
    for (int q = 0; q < 2; q++) {
        __m128i w = _mm_loadu_si128(y + q);
        __m128i height = _mm_slli_epi16(_mm_and_si128(w, _mm_set1_epi16(0x3F)), 4);
        __m128i d = _mm_and_si128(_mm_add_epi16(_mm_srli_epi16(w, 7), scanline),
                                  _mm_set1_epi16(0x1FF));
        ch[q] = _mm_cmpeq_epi16(_mm_and_si128(w, chain_bit), chain_bit);
        o[q] = _mm_andnot_si128(ch[q], _mm_cmplt_epi16(d, height));
    }
    // One byte per entry, in entry order, and one bit per byte.
    on = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(o[0], o[1])));
    chained = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(ch[0], ch[1])));
#else
    const uint64_t L = 0x0001000100010001ull;
    // Gathers the four lane bits 15, 31, 47 and 63 into bits 0-3.
    const uint64_t gather = (1ull << 48) | (1ull << 33) | (1ull << 18) | (1ull << 3);
    for (uint32_t q = 0; q < 4; q++) {
        const uint16_t* y = video_vram + VIDEO_SPRITE_Y + n + 4 * q;
        uint64_t w = y[0] | (static_cast<uint64_t>(y[1]) << 16) |
                     (static_cast<uint64_t>(y[2]) << 32) | (static_cast<uint64_t>(y[3]) << 48);
        uint64_t height = (w & (0x3F * L)) << 4;
        uint64_t d = (((w >> 7) & (0x1FF * L)) + S * L) & (0x1FF * L);
        uint64_t ch = (w << 9) & (0x8000 * L);
        // Bit 15 of each lane survives the subtraction exactly when d < height.
        uint64_t o = ((height | (0x8000 * L)) - d - L) & (0x8000 * L) & ~ch;
        on |= static_cast<uint32_t>((((o >> 15) * gather) >> 48) & 0xF) << (4 * q);
        chained |= static_cast<uint32_t>((((ch >> 15) * gather) >> 48) & 0xF) << (4 * q);
    }
#endif
    return on | (chained << 16);
}

// As block16_lanes, with the entries past the last one counted as empty heads.
static uint32_t block16_flags(uint32_t S, uint32_t n) {
    uint32_t flags = block16_lanes(S, n);
    if (n + 16 > VIDEO_SPRITE_ENTRIES) {
        uint32_t valid = (1u << (VIDEO_SPRITE_ENTRIES - n)) - 1;
        flags &= valid | (valid << 16);
    }
    return flags;
}

// Which entries of a block the pass must visit: the on-line heads and the chained followers
// of an on-line head. group_on_line carries in the state of the group open before the block
// and out that of the group open after it.
//
// A follower is visited when its head is, so the visits are the on-line heads with the runs of
// followers above them filled in: each run that starts right above an on-line head (or at bit
// 0 while the group before the block is on the line) gets a seed at its lowest bit, and adding
// the seeds to the followers carries through exactly the seeded runs, clearing them.
static uint32_t block_visits(uint32_t on, uint32_t chained, bool* group_on_line) {
    if (!chained) {
        *group_on_line = (on >> 15) & 1;
        return on;
    }
    uint32_t seeds = ((on << 1) | (*group_on_line ? 1u : 0u)) & chained;
    uint32_t visit = (on | (chained & ~(chained + seeds))) & 0xFFFF;
    *group_on_line = (visit >> 15) & 1;
    return visit;
}

// Where the sprites of a line go. Fewer than `limit` sprites drawn are listed, to be drawn
// straight in colours later; at `limit` the line is composed in its two planes instead: the
// listed ones at once, then each further one as soon as it is found, since its tile line's
// fetch overlaps the scan of the next entries and nothing need be stored in between.
struct sprite_pass {
    sprite_draw* listed; // room for limit
    int limit;
    int count;           // sprites drawn on the line
    sprite_line* line;   // the two planes, composed once count >= limit
};

__attribute__((noinline)) static void compose_listed(const sprite_draw* listed, int count,
                                                     sprite_line* line) {
    fill_backdrop(line);
    for (int i = 0; i < count; i++) {
        if (listed[i].x < LINE_WIDTH && listed[i].h == 15)
            draw_full_width(&listed[i], line);
        else
            draw_columns(&listed[i], line);
    }
}

// The entries of scanline S into the pass, in entry order, up to the 96th entry found on it.
// Entries in the invisible x range count toward the 96 but draw nothing.
//
// A group is a head entry with its chained followers; they share top, size and v, so they are
// all on the line or all off it. Off-line and empty groups are passed over on their y words
// alone: the next head sets x again, and h is only carried within a group.
static int line_sprites(const sprite_line_context* lc, sprite_pass* pass) {
    // The pass's fields as locals: the planes' byte stores could otherwise alias them.
    sprite_draw* const listed = pass->listed;
    const int limit = pass->limit;
    sprite_line* const line = pass->line;
    uint32_t x = 0, prev_h = 0;
    group_row g = {0, 0};
    bool group_on_line = false;
    int count = 0, drawn = 0;
    if (limit == 0) fill_backdrop(line);
    for (uint32_t n0 = 0; n0 < VIDEO_SPRITE_ENTRIES; n0 += 16) {
        uint32_t flags = block16_flags(lc->S, n0);
        uint32_t chained = flags >> 16;
        uint32_t visit = block_visits(flags & 0xFFFF, chained, &group_on_line);
        if (!visit) continue;
        block_words b;
        // Heads of at most 32 tiles, the common case, take the first way with one test.
        uint32_t other = chained | block_words_load(lc->S, n0, &b);
        for (; visit; visit &= visit - 1) {
            uint32_t i = static_cast<uint32_t>(__builtin_ctz(visit));
            uint32_t n = n0 + i;
            if (!((other >> i) & 1)) {
                g = group_zoom(b.zoom_index[i], b.invert[i]);
                x = b.x[i];
            } else if ((chained >> i) & 1) {
                x = (x + prev_h + 1) & 0x1FF;
            } else {
                uint32_t yword = video_vram[VIDEO_SPRITE_Y + n];
                uint32_t d = (lc->S + (yword >> 7)) & 0x1FF;
                g = group_tile_row(yword & 0x3F, video_vram[VIDEO_SPRITE_SHRINK + n] & 0xFF, d);
                x = b.x[i];
            }
            uint32_t h = b.h[i];
            prev_h = h;
            if (++count > VIDEO_LINE_SPRITES) return drawn;
            if (drawn >= limit) {
                // The record is filled in each way on its own: only the shrunk way's call
                // needs it in memory.
                sprite_draw s;
                if (x < LINE_WIDTH && h == 15) {
                    sprite_tile_line(lc, n, g, &s);
                    s.x = x;
                    draw_full_width(&s, line);
                } else if (x < LINE_WIDTH || x > INVISIBLE_X_LAST) {
                    sprite_tile_line(lc, n, g, &s);
                    s.x = x;
                    s.h = h;
                    draw_columns(&s, line);
                } else {
                    continue;
                }
                drawn++;
                continue;
            }
            if (x >= LINE_WIDTH && x <= INVISIBLE_X_LAST) continue;
            sprite_draw* s = &listed[drawn];
            sprite_tile_line(lc, n, g, s);
            s->x = x;
            s->h = h;
            if (++drawn == limit) compose_listed(listed, limit, line);
        }
    }
    return drawn;
}

// The sprites of scanline S into the pass; none without a sprite table.
static void sprite_line_pass(uint32_t S, sprite_pass* pass) {
    if (!video_sprite_tiles) return;
    sprite_line_context lc = {S, video_sprite_tiles, video_sprite_tile_mask, video_anim_counter};
    pass->count = line_sprites(&lc, pass);
}

// A line with sprites on it is written whole: backdrop where no sprite pixel is opaque.
void video_render_sprite_line(int scanline, uint32_t* row) {
    sprite_line line;
    sprite_pass pass = {nullptr, 0, 0, &line};
    sprite_line_pass(static_cast<uint32_t>(scanline), &pass);
    if (pass.count) resolve_line(&line, video_palette_rgb[video_palette_bank], row);
}

// Eight fix pixels over the row, the transparent ones leaving it as it is.
static void draw_fix_tile_line(const uint8_t* src, const uint32_t* colour, uint32_t* out) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i words = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src)), zero);
    __m128i clear = _mm_cmpeq_epi16(words, zero);
    __m128i clear_lanes[2] = {_mm_unpacklo_epi16(clear, clear),
                              _mm_unpackhi_epi16(clear, clear)};
    for (int i = 0; i < 2; i++) {
        const uint8_t* p = src + 4 * i;
        __m128i value =
            _mm_setr_epi32(static_cast<int>(colour[p[0]]), static_cast<int>(colour[p[1]]),
                           static_cast<int>(colour[p[2]]), static_cast<int>(colour[p[3]]));
        __m128i* at = reinterpret_cast<__m128i*>(out + 4 * i);
        __m128i under = _mm_loadu_si128(at);
        _mm_storeu_si128(at, _mm_or_si128(_mm_andnot_si128(clear_lanes[i], value),
                                          _mm_and_si128(clear_lanes[i], under)));
    }
#else
    for (int k = 0; k < 8; k++) put_pixel(out + k, colour, src[k]);
#endif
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

// Room for 40 columns and for whole 8-lane stores of the last group of six.
enum : uint32_t { FIX_COLUMNS = 40, FIX_BANK_ROOM = 48 };

// Scheme 2: six two-bit fields per word, one word per map row and group of six columns; the
// bank of every column of map row R, shifted into place as an addition to its code.
static void scheme2_banks(uint32_t R, uint16_t bank[FIX_BANK_ROOM]) {
#if defined(__SSE2__)
    // Lane k of a group moves its field, bits 11-2k and 10-2k, to bits 11 and 10 by a multiply
    // by 4^k; lanes 6 and 7 are overwritten by the next group.
    const __m128i to_bit10 = _mm_setr_epi16(1, 4, 16, 64, 256, 1024, 0, 0);
    const __m128i field = _mm_set1_epi16(0x0C00);
    for (uint32_t g = 0; g * 6 < FIX_COLUMNS; g++) {
        uint32_t word = video_vram[VIDEO_FIX_BANKS + 32 * g + ((R - 1) & 31)];
        __m128i lanes = _mm_mullo_epi16(_mm_set1_epi16(static_cast<short>(word)), to_bit10);
        lanes = _mm_slli_epi16(_mm_xor_si128(_mm_and_si128(lanes, field), field), 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bank + 6 * g), lanes);
    }
#else
    for (uint32_t g = 0; g * 6 < FIX_COLUMNS; g++) {
        uint32_t word = video_vram[VIDEO_FIX_BANKS + 32 * g + ((R - 1) & 31)];
        for (uint32_t k = 0; k < 6 && 6 * g + k < FIX_COLUMNS; k++)
            bank[6 * g + k] = static_cast<uint16_t>((((word >> (10 - 2 * k)) & 3) ^ 3) << 12);
    }
#endif
}

// What the fix layer reads for every column of a line.
struct fix_line_context {
    const uint8_t* tiles; // the selected set, advanced to the line within the tile
    uint64_t limit;
    const uint16_t* map;  // the map row's word of column 0
    alignas(16) uint16_t bank[FIX_BANK_ROOM]; // added to each column's code
};

static int fix_line_setup(uint32_t S, fix_line_context* fc) {
    const uint32_t R = S >> 3;
    const uint8_t* tiles = video_fix_source ? video_system_fix_tiles : video_fix_tiles;
    if (!tiles) return 0;
    fc->tiles = tiles + (S & 7) * 8;
    fc->limit = video_fix_source ? uint64_t{SYSTEM_FIX_TILES} : video_fix_tile_count;
    fc->map = video_vram + VIDEO_FIX_MAP + R;
    uint32_t scheme = (video_fix_banked == 1 && !video_fix_source) ? video_fix_bank_type : 0;
    if (scheme == 2) {
        scheme2_banks(R, fc->bank);
        return 1;
    }
    uint32_t row_bank = 0;
    if (scheme == 1) {
        uint8_t table[33] = {};
        build_bank_table(table);
        row_bank = (table[(R - 2) & 31] ^ 3u) << 12;
    }
    for (uint32_t c = 0; c < FIX_COLUMNS; c++) fc->bank[c] = static_cast<uint16_t>(row_bank);
    return 1;
}

// The eight pixels of column c on this line, or null when the column draws nothing: a code
// past the set or a blank tile line, the common case in a text layer. *palette gets the
// column's palette.
static inline const uint8_t* fix_column(const fix_line_context* fc, uint32_t c,
                                        uint32_t* palette) {
    uint32_t w = fc->map[32 * c];
    uint32_t code = (w & 0xFFF) + fc->bank[c];
    if (code >= fc->limit) return nullptr;
    const uint8_t* src = fc->tiles + code * 64u;
    uint64_t line;
    memcpy(&line, src, 8);
    if (!line) return nullptr;
    *palette = w >> 12;
    return src;
}

void video_render_fix_line(int scanline, uint32_t* row) {
    fix_line_context fc;
    if (!fix_line_setup(static_cast<uint32_t>(scanline), &fc)) return;
    const uint32_t* colours = video_palette_rgb[video_palette_bank];
    for (uint32_t c = 0; c < FIX_COLUMNS; c++) {
        uint32_t palette;
        const uint8_t* src = fix_column(&fc, c, &palette);
        if (src) draw_fix_tile_line(src, colours + palette * 16, row + 8 * c);
    }
}

// A tile line that draws nothing, for a column that draws nothing.
alignas(8) static const uint8_t blank_tile_line[8] = {};

// Two neighbouring fix columns, 16 pixels, over a composed sprite line in its two planes.
static void compose_fix_pair(const uint8_t* left, uint32_t left_palette, const uint8_t* right,
                             uint32_t right_palette, sprite_line* line, uint32_t x) {
#if defined(__SSE2__)
    __m128i pixels = _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(left))),
                     reinterpret_cast<const double*>(right)));
    __m128i clear = _mm_cmpeq_epi8(pixels, _mm_setzero_si128());
    __m128i* pixel_at = reinterpret_cast<__m128i*>(line->pixel + x);
    __m128i* palette_at = reinterpret_cast<__m128i*>(line->palette + x);
    __m128i kept = _mm_and_si128(clear, _mm_load_si128(pixel_at));
    _mm_store_si128(pixel_at, _mm_or_si128(pixels, kept));
    const uint64_t bytes = 0x0101010101010101ull;
    __m128i value = _mm_set_epi64x(static_cast<long long>(right_palette * bytes),
                                   static_cast<long long>(left_palette * bytes));
    kept = _mm_and_si128(clear, _mm_load_si128(palette_at));
    _mm_store_si128(palette_at, _mm_or_si128(_mm_andnot_si128(clear, value), kept));
#else
    for (uint32_t k = 0; k < 8; k++) {
        if (left[k]) put_composed(line, x + k, left[k], left_palette);
        if (right[k]) put_composed(line, x + 8 + k, right[k], right_palette);
    }
#endif
}

// The fix layer over a composed sprite line, two columns at a time; a column that draws
// nothing takes part as a blank tile line.
static void compose_fix_line(uint32_t S, sprite_line* line) {
    fix_line_context fc;
    if (!fix_line_setup(S, &fc)) return;
    for (uint32_t c = 0; c < FIX_COLUMNS; c += 2) {
        uint32_t left_palette = 0, right_palette = 0;
        const uint8_t* left = fix_column(&fc, c, &left_palette);
        const uint8_t* right = fix_column(&fc, c + 1, &right_palette);
        if (!left && !right) continue;
        compose_fix_pair(left ? left : blank_tile_line, left_palette,
                         right ? right : blank_tile_line, right_palette, line, 8 * c);
    }
}

// A sprite straight into a row of colours: all 16 columns when they land on screen, else
// column by column with the wrap from 511 to 0 and the clip at 320.
static void draw_sprite_colours(const sprite_draw* s, const uint32_t* colours, uint32_t* row) {
    const uint32_t* colour = colours + s->palette * 16;
    if (s->h == 15 && s->x <= LINE_WIDTH - 16) {
        alignas(16) uint8_t pixels[16];
#if defined(__SSE2__)
        _mm_store_si128(reinterpret_cast<__m128i*>(pixels), screen_order(s));
#else
        for (uint32_t j = 0; j < 16; j++) pixels[j] = s->source[j ^ (s->hflip * 15)];
#endif
        draw_fix_tile_line(pixels, colour, row + s->x);
        draw_fix_tile_line(pixels + 8, colour, row + s->x + 8);
        return;
    }
    const uint8_t* cols = columns.source[s->h][s->hflip];
    for (uint32_t j = 0; j <= s->h; j++) {
        uint32_t px = (s->x + j) & 0x1FF;
        uint32_t p = s->source[cols[j]];
        if (p && px < LINE_WIDTH) row[px] = colour[p];
    }
}

// Below this many sprites a line is drawn straight in colours; from this many on, composing
// the line in its two planes and converting each pixel once costs less than a colour per
// sprite pixel.
enum { DIRECT_SPRITES = 16 };

// Every line starts from the backdrop and draws the sprites, then the fix layer, over it: a
// busy line in the two planes, converted once, and any other straight in colours.
void video_render_line(int line, uint32_t* row) {
    uint32_t S = static_cast<uint32_t>(line) + VIDEO_FIRST_SCANLINE;
    const uint32_t* palette = video_palette_rgb[video_palette_bank];
    sprite_draw listed[DIRECT_SPRITES];
    sprite_line composed;
    sprite_pass pass = {listed, DIRECT_SPRITES, 0, &composed};
    sprite_line_pass(S, &pass);
    if (pass.count >= DIRECT_SPRITES) {
        compose_fix_line(S, &composed);
        resolve_line(&composed, palette, row);
        return;
    }
    fill_row(row, palette[BACKDROP_COLOUR]);
    for (int i = 0; i < pass.count; i++) draw_sprite_colours(&listed[i], palette, row);
    video_render_fix_line(static_cast<int>(S), row);
}
