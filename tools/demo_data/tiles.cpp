// The tile encoders of the two tile formats, the zoom table and the sprite pair split.
#include <cstring>

#include "tools/demo_data/demo_data.h"

// Sprite tile: 128 bytes. Bytes 64 + 4r to 64 + 4r + 3 hold row r's left half (columns 0-7),
// bytes 4r to 4r + 3 its right half (columns 8-15). Column c of a half is bit c of each of the
// four bytes; the bytes carry value bits 0, 2, 1 and 3 in that order.
void demo_encode_sprite_tile(const uint8_t* pixels, uint8_t* out)
{
    static const int plane_of_byte[4] = {0, 2, 1, 3};
    memset(out, 0, 128);
    for (int r = 0; r < 16; r++) {
        for (int x = 0; x < 16; x++) {
            uint8_t value = pixels[16 * r + x] & 0xF;
            int base = x < 8 ? 64 + 4 * r : 4 * r;
            int c = x & 7;
            for (int b = 0; b < 4; b++) {
                if (value & (1 << plane_of_byte[b]))
                    out[base + b] |= (uint8_t)(1 << c);
            }
        }
    }
}

// Fix tile: 32 bytes. Row r takes pixels 0-1 from byte 16 + r, 2-3 from 24 + r, 4-5 from r and
// 6-7 from 8 + r, the left pixel of each pair in the low nibble.
void demo_encode_fix_tile(const uint8_t* pixels, uint8_t* out)
{
    static const int byte_of_pair[4] = {16, 24, 0, 8};
    for (int r = 0; r < 8; r++) {
        for (int p = 0; p < 4; p++) {
            uint8_t left = pixels[8 * r + 2 * p] & 0xF;
            uint8_t right = pixels[8 * r + 2 * p + 1] & 0xF;
            out[byte_of_pair[p] + r] = (uint8_t)(left | (right << 4));
        }
    }
}

// For shrink v the first v + 1 rows of a 256-row half show source rows evenly spaced over the
// whole half; the rows after them show the half's last line (tile 15, line 15), which the demo
// keeps transparent in every sprite it shrinks.
uint8_t demo_zoom_entry(int v, int row)
{
    if (row > v)
        return 0xFF;
    return (uint8_t)((row * 256) / (v + 1));
}

void demo_make_zoom_table(uint8_t* out)
{
    for (int v = 0; v < 256; v++) {
        for (int row = 0; row < 256; row++)
            out[(v << 8) | row] = demo_zoom_entry(v, row);
    }
}

void demo_split_pair(const uint8_t* region, size_t length, uint8_t* even, uint8_t* odd)
{
    for (size_t j = 0; j < length; j++) {
        even[j] = region[2 * j];
        odd[j] = region[2 * j + 1];
    }
}
