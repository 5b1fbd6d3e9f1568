// The palette: two banks of 4096 colour words, each kept beside its colour converted to the
// frame buffer's 0xFFRRGGBB, so that drawing never converts a colour.
//
// Palette word:
//   15     dark: 0 sets, 1 clears the lowest bit of all three six-bit channels
//   14     red low bit
//   13     green low bit
//   12     blue low bit
//   11..8  red, high four bits
//   7..4   green, high four bits
//   3..0   blue, high four bits
#include "video/video.h"

uint16_t video_palette_ram[2][VIDEO_PALETTE_WORDS];
uint32_t video_palette_rgb[2][VIDEO_PALETTE_WORDS];
int video_palette_bank;

// Only address bits 1-12 select a word: the 8 KB palette repeats through the whole range.
static uint32_t palette_index(uint32_t address) {
    return (address >> 1) & (VIDEO_PALETTE_WORDS - 1);
}

// Six-bit channel from its four-bit field and low bit, widened to eight bits.
static uint32_t channel(uint32_t high4, uint32_t low_bit, uint32_t dark_bit) {
    uint32_t six = (high4 << 2) | (low_bit << 1) | (dark_bit ^ 1);
    return six * 255 / 63;
}

uint32_t video_color_convert(uint16_t word) {
    uint32_t dark = (word >> 15) & 1;
    uint32_t red = channel((word >> 8) & 0xF, (word >> 14) & 1, dark);
    uint32_t green = channel((word >> 4) & 0xF, (word >> 13) & 1, dark);
    uint32_t blue = channel(word & 0xF, (word >> 12) & 1, dark);
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

uint16_t video_palette_read(uint32_t address) {
    return video_palette_ram[video_palette_bank][palette_index(address)];
}

void video_palette_write(uint32_t address, uint16_t value) {
    uint32_t i = palette_index(address);
    video_palette_ram[video_palette_bank][i] = value;
    video_palette_rgb[video_palette_bank][i] = video_color_convert(value);
}

void video_set_palette_bank(int bank) {
    video_palette_bank = bank & 1;
}
