// Tile decoding and video set-up: the sprite and fix tile ROMs become tables of one byte per
// pixel at start-up, so the renderer never unpacks bit planes.
//
// Sprite tile ROM, 128 bytes a tile: row r (0-15) takes columns 0-7 from bytes 64 + 4r .. +3
// and columns 8-15 from bytes 4r .. +3. Column c of a half is bit c of each of its four bytes:
// byte +0 gives pixel bit 0, +2 bit 1, +1 bit 2, +3 bit 3.
//
// Fix tile ROM, 32 bytes a tile: row r (0-7) takes pixels 0-1 from byte 16 + r, 2-3 from
// 24 + r, 4-5 from r and 6-7 from 8 + r, the low nibble being the left pixel of each pair.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "video/video.h"
#include "video/video_internal.h"

uint8_t* video_sprite_tiles;
uint32_t video_sprite_tile_mask;
uint8_t* video_fix_tiles;
uint64_t video_fix_tile_count;
uint8_t* video_system_fix_tiles;
uint32_t video_fix_bank_type;
uint32_t video_fix_banked;
uint8_t video_zoom_table[VIDEO_ZOOM_BYTES];
int32_t video_fix_source = 1;

enum : uint64_t {
    SPRITE_ROM_TILE = 128,
    SPRITE_TILE = 256,
    FIX_ROM_TILE = 32,
    FIX_TILE = 64,
    UNBANKED_FIX_BYTES = 0x20000,
};

// spread[b] holds bit c of b in byte c, so the eight pixels of one plane byte combine with
// shifts and ORs (each byte stays below 16, so no bit crosses into its neighbour).
static uint64_t spread[256];

static void build_spread(void) {
    for (int b = 0; b < 256; b++) {
        uint8_t bytes[8];
        for (int c = 0; c < 8; c++) bytes[c] = (b >> c) & 1;
        memcpy(&spread[b], bytes, 8);
    }
}

// Eight pixels of a row half from its four plane bytes.
static uint64_t sprite_half(const uint8_t* p) {
    return spread[p[0]] | (spread[p[2]] << 1) | (spread[p[1]] << 2) | (spread[p[3]] << 3);
}

static void decode_sprite_tile(const uint8_t* rom, uint8_t* out) {
    for (int r = 0; r < 16; r++) {
        uint64_t left = sprite_half(rom + 64 + 4 * r);
        uint64_t right = sprite_half(rom + 4 * r);
        memcpy(out + 16 * r, &left, 8);
        memcpy(out + 16 * r + 8, &right, 8);
    }
}

void video_decode_sprite_tiles(const uint8_t* data, uint64_t length) {
    uint64_t n = length / SPRITE_ROM_TILE;
    uint64_t p = 1;
    while (p < n) p <<= 1;
    video_sprite_tiles = nullptr;
    video_sprite_tile_mask = 0;
    // A tile count whose table would not fit the address space fails like a refused allocation.
    if (p > SIZE_MAX / SPRITE_TILE) return;
    uint8_t* tiles = static_cast<uint8_t*>(calloc(p, SPRITE_TILE));
    if (!tiles) return;
    build_spread();
    for (uint64_t t = 0; t < n; t++)
        decode_sprite_tile(data + SPRITE_ROM_TILE * t, tiles + SPRITE_TILE * t);
    video_sprite_tiles = tiles;
    video_sprite_tile_mask = static_cast<uint32_t>(p - 1);
}

static void decode_fix_tile(const uint8_t* rom, uint8_t* out) {
    static const int pair_byte[4] = {16, 24, 0, 8};
    for (int r = 0; r < 8; r++) {
        for (int pair = 0; pair < 4; pair++) {
            uint8_t b = rom[pair_byte[pair] + r];
            out[8 * r + 2 * pair] = b & 0xF;
            out[8 * r + 2 * pair + 1] = b >> 4;
        }
    }
}

uint8_t* video_decode_fix_tiles(const uint8_t* data, uint64_t length) {
    uint64_t n = length / FIX_ROM_TILE;
    if (n > SIZE_MAX / FIX_TILE) return nullptr;
    // At least one byte, so that an empty image still gives a table rather than a failure.
    uint8_t* tiles = static_cast<uint8_t*>(malloc(n ? n * FIX_TILE : 1));
    if (!tiles) return nullptr;
    for (uint64_t t = 0; t < n; t++) decode_fix_tile(data + FIX_ROM_TILE * t, tiles + FIX_TILE * t);
    return tiles;
}

int video_init(const uint8_t* sprite_data, uint64_t sprite_length, const uint8_t* fix_data,
               uint64_t fix_length, const uint8_t* system_fix_data, const uint8_t* zoom_data,
               uint32_t fix_bank_type) {
    // Without a sprite table the sprite layer draws nothing; the run goes on.
    video_decode_sprite_tiles(sprite_data, sprite_length);
    video_fix_tiles = video_decode_fix_tiles(fix_data, fix_length);
    if (!video_fix_tiles) return -1;
    video_fix_tile_count = fix_length / FIX_ROM_TILE;
    video_system_fix_tiles = video_decode_fix_tiles(system_fix_data, VIDEO_SYSTEM_FIX_BYTES);
    if (!video_system_fix_tiles) return -1;
    video_fix_bank_type = fix_bank_type;
    video_fix_banked = (fix_bank_type != 0 && fix_length > UNBANKED_FIX_BYTES) ? 1 : 0;
    memcpy(video_zoom_table, zoom_data, VIDEO_ZOOM_BYTES);
    uint32_t black = video_color_convert(0);
    for (int bank = 0; bank < 2; bank++)
        for (uint32_t i = 0; i < VIDEO_PALETTE_WORDS; i++) video_palette_rgb[bank][i] = black;
    return 0;
}

void video_set_fix_source(int system) {
    video_fix_source = system;
}

void video_free(void) {
    free(video_sprite_tiles);
    free(video_fix_tiles);
    free(video_system_fix_tiles);
    video_sprite_tiles = nullptr;
    video_fix_tiles = nullptr;
    video_system_fix_tiles = nullptr;
}
