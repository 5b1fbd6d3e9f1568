// The demo ROM set's data builders: the 8x8 font, the two tile encoders, the zoom table and the
// graphics drawn in code for the system fix tiles, the game's fix tiles and the sprite tiles.
#ifndef QUILLON_DEMO_DATA_H
#define QUILLON_DEMO_DATA_H

#include <cstddef>
#include <cstdint>

enum {
    DEMO_SYSTEM_FIX_SIZE = 0x20000, // 4,096 tiles of 32 bytes
    DEMO_GAME_FIX_SIZE = 0x80000,   // four banks of 4,096 tiles
    DEMO_ZOOM_SIZE = 0x10000,
    DEMO_SPRITE_SIZE = 0x8C0000,    // the sprite region the three pairs fill, interleaved
};

// Where each sprite pair's bytes start in the region, and the end of the last one.
static const size_t demo_sprite_pair_start[4] = {0, 0x80000, 0xC0000, DEMO_SPRITE_SIZE};
static const char* const demo_sprite_files[6] = {"qd-c1.bin", "qd-c2.bin", "qd-c3.bin",
                                                 "qd-c4.bin", "qd-c5.bin", "qd-c6.bin"};

enum {
};

// Sprite tile numbers of the demo's graphics (16 by 16 pixels each).
enum {
    DEMO_TILE_SHIP = 0x10,     // 2 columns of 2 tiles: 0x10, 0x11 left column, 0x12, 0x13 right
    DEMO_TILE_SPINNER = 0x20,  // 8 frames of the enemy, auto-animated over 8 tiles
    DEMO_TILE_GEM = 0x28,      // 4 frames of the gem, auto-animated over 4 tiles
    DEMO_TILE_SHOT = 0x30,
    DEMO_TILE_BLAST = 0x31,    // 4 frames of an explosion, stepped by the game
    DEMO_TILE_STAR = 0x38,
    DEMO_TILE_CHAIN = 0x39,    // a chain link that joins up with itself above and below
    DEMO_TILE_BIG_FONT = 0x1000, // big letters: tile 0x1000 + character (second sprite pair)
    DEMO_TILE_RUBY = 0x10000,    // 4 frames of a round gem, past tile 65,535 (third pair)
};

// System fix tile codes beyond the font (the font sits at its ASCII codes).
enum {
    DEMO_FIX_BOX_TL = 0x80, DEMO_FIX_BOX_TR, DEMO_FIX_BOX_BL, DEMO_FIX_BOX_BR,
    DEMO_FIX_BOX_H, DEMO_FIX_BOX_V,
    DEMO_FIX_SOLID = 0x90,     // 0x90 + value: a tile filled with pixel value 1-15
    DEMO_FIX_EMBLEM = 0x100,   // a 4 by 4 tile emblem, column-major
};

// Row r of the glyph of ch (0x20-0x7E), bit 7 the leftmost pixel; null outside that range.
const uint8_t* demo_font_glyph(int ch);

// pixels: 16 rows of 16 values 0-15, row-major; out: the 128 bytes of the sprite tile format.
void demo_encode_sprite_tile(const uint8_t* pixels, uint8_t* out);
// pixels: 8 rows of 8 values 0-15, row-major; out: the 32 bytes of the fix tile format.
void demo_encode_fix_tile(const uint8_t* pixels, uint8_t* out);

// The 65,536-byte zoom table: a plain linear shrink.
void demo_make_zoom_table(uint8_t* out);
// The zoom entry for vertical shrink v and row 0-255 of a sprite's half: tile << 4 | line.
uint8_t demo_zoom_entry(int v, int row);

// The tile images: each writes the whole image, of the size named above.
void demo_make_system_fix(uint8_t* out);
void demo_make_game_fix(uint8_t* out);
void demo_make_sprites(uint8_t* region);

// Splits an interleaved sprite region into a pair's even and odd files (length bytes each).
void demo_split_pair(const uint8_t* region, size_t length, uint8_t* even, uint8_t* odd);

#endif
