// Internals shared by the files of the video subsystem (and its tests).
#ifndef QUILLON_VIDEO_INTERNAL_H
#define QUILLON_VIDEO_INTERNAL_H

#include <cstdint>

#include "video/video.h"

// Word indices of the video RAM areas the renderer reads.
enum : uint32_t {
    VIDEO_SPRITE_ENTRIES = 381,
    VIDEO_SPRITE_MAP = 0x0000,   // entry n: 32 pairs (tile word, attribute word) from 64 * n
    VIDEO_FIX_MAP = 0x7000,      // column c, map row R at VIDEO_FIX_MAP + 32 * c + R
    VIDEO_FIX_BANKS = 0x7500,    // bank words of fix schemes 1 and 2
    VIDEO_SPRITE_SHRINK = 0x8000,
    VIDEO_SPRITE_Y = 0x8200,
    VIDEO_SPRITE_X = 0x8400,
};

enum { VIDEO_LINE_SPRITES = 96, VIDEO_FIRST_SCANLINE = 16 };

// Row h: which of a tile's 16 columns are drawn at horizontal shrink h (h + 1 of them).
extern const uint8_t video_hshrink_table[16][16];

// Decodes a sprite tile image into video_sprite_tiles and video_sprite_tile_mask.
void video_decode_sprite_tiles(const uint8_t* data, uint64_t length);
// A new table of length / 32 decoded fix tiles, or null when it cannot be allocated.
uint8_t* video_decode_fix_tiles(const uint8_t* data, uint64_t length);

// The two layers of scanline 16-239. The sprite layer expects the row to hold the backdrop
// and rewrites a line with sprites whole; the fix layer draws over what the row holds.
// video_render_line gives the same rows, composing both layers of a busy line at once.
void video_render_sprite_line(int scanline, uint32_t* row);
void video_render_fix_line(int scanline, uint32_t* row);

#endif
