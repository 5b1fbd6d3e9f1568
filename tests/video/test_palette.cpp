// The palette: colour conversion, address decoding, the bus's byte writes and the two banks.
#include <gtest/gtest.h>

#include <cstring>

#include "video/video.h"

namespace {

// Clears both the raw words and the converted colours. A zero colour differs from the converted
// word 0, which is 0xFF040404, so a converted entry is recognisable.
class VideoPalette : public ::testing::Test {
protected:
    void SetUp() override {
        memset(video_palette_ram, 0, sizeof video_palette_ram);
        memset(video_palette_rgb, 0, sizeof video_palette_rgb);
        video_set_palette_bank(0);
    }
    // A byte write as the bus makes it: read the word, replace one half, write it back.
    static void byte_write(uint32_t address, uint8_t value) {
        // An odd address replaces the low half and an even one the high half: 0x7F written over
        // 0x0123 gives 0x017F or 0x7F23.
        uint16_t w = video_palette_read(address & ~1u);
        if (address & 1)
            video_palette_write(address & ~1u, static_cast<uint16_t>((w & 0xFF00) | value));
        else
            video_palette_write(address & ~1u, static_cast<uint16_t>((value << 8) | (w & 0x00FF)));
    }
};

// A channel has six bits: its nibble, its own low bit (bit 14 red, 13 green, 12 blue) and the
// inverse of bit 15. It is scaled by 255 / 63 and rounded down, so red in 0x0F00 is 61, giving 246
// or 0xF6.
TEST(VideoColor, ConvertsTheWorkedValues) {
    const struct {
        uint16_t word;
        uint32_t colour;
    } cases[] = {
        {0x0000, 0xFF040404}, {0x7FFF, 0xFFFFFFFF}, {0x8000, 0xFF000000}, {0xFFFF, 0xFFFAFAFA},
        {0x0F00, 0xFFF60404}, {0x4000, 0xFF0C0404}, {0x0888, 0xFF858585}, {0x8111, 0xFF101010},
        // Each channel from its own field and low bit: six-bit 1 = 4, 21 = 85, 42 = 170,
        // 62 = 250, 63 = 255.
        {0x2000, 0xFF040C04}, {0x1000, 0xFF04040C}, {0x00F0, 0xFF04F604}, {0x000F, 0xFF0404F6},
        {0x0555, 0xFF555555}, {0x8AAA, 0xFFA1A1A1}, {0xF555, 0xFF595959}, {0x0AAA, 0xFFA5A5A5},
        {0x7F00, 0xFFFF0C0C},
    };
    for (const auto& c : cases)
        EXPECT_EQ(video_color_convert(c.word), c.colour) << std::hex << c.word;
}

// Bits 13 and up are ignored, so 0x402000 is word 0 again, and 0x400246 is word 0x246 / 2 = 0x123.
TEST_F(VideoPalette, OnlyAddressBitsOneToTwelveSelectAWord) {
    video_palette_write(0x400000, 0x0111);
    EXPECT_EQ(video_palette_ram[0][0], 0x0111);
    video_palette_write(0x402000, 0x0222);
    EXPECT_EQ(video_palette_ram[0][0], 0x0222);
    video_palette_write(0x7FE000, 0x0F00);
    EXPECT_EQ(video_palette_ram[0][0], 0x0F00);
    EXPECT_EQ(video_palette_rgb[0][0], 0xFFF60404u);
    video_palette_write(0x401FFE, 0x7FFF);
    EXPECT_EQ(video_palette_ram[0][4095], 0x7FFF);
    EXPECT_EQ(video_palette_rgb[0][4095], 0xFFFFFFFFu);
    video_palette_write(0x400246, 0x8000);
    EXPECT_EQ(video_palette_ram[0][0x123], 0x8000);
    EXPECT_EQ(video_palette_read(0x7FE246), 0x8000);
    EXPECT_EQ(video_palette_read(0x400000), 0x0F00);
    // The writes hit three distinct words, 0, 0x123 and 4095, so a larger count would mean a stray
    // store.
    int written = 0;
    for (uint32_t i = 0; i < 4096; i++) written += video_palette_ram[0][i] != 0;
    EXPECT_EQ(written, 3);
}

TEST_F(VideoPalette, ByteWritesReplaceOneHalfAndReconvert) {
    const struct {
        uint32_t address;
        uint16_t word;
        uint32_t colour;
    } cases[] = {
        {0x400010, 0x7F23, 0xFFFF2C3C},
        {0x400011, 0x017F, 0xFF1475F6},
    };
    for (const auto& c : cases) {
        // Restores the word before each case, since the previous byte write changed it. Address
        // 0x400010 is entry 8.
        video_palette_write(c.address & ~1u, 0x0123);
        byte_write(c.address, 0x7F);
        EXPECT_EQ(video_palette_read(c.address & ~1u), c.word) << std::hex << c.address;
        EXPECT_EQ(video_palette_rgb[0][8], c.colour) << std::hex << c.address;
    }
}

// Reads and writes go to the selected bank, and the converted colours are kept per bank as well.
TEST_F(VideoPalette, BanksAreSeparate) {
    video_palette_write(0x400020, 0x0F00);
    video_set_palette_bank(1);
    EXPECT_EQ(video_palette_bank, 1);
    EXPECT_EQ(video_palette_read(0x400020), 0);
    video_palette_write(0x400020, 0x00F0);
    EXPECT_EQ(video_palette_read(0x400020), 0x00F0);
    EXPECT_EQ(video_palette_ram[1][16], 0x00F0);
    EXPECT_EQ(video_palette_rgb[1][16], 0xFF04F604u);
    EXPECT_EQ(video_palette_ram[0][16], 0x0F00);
    EXPECT_EQ(video_palette_rgb[0][16], 0xFFF60404u);
    // The low bit of the argument picks the bank, so 2 selects 0 and -1 selects 1.
    const struct {
        int bank, selected;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {-1, 1}};
    for (const auto& c : cases) {
        video_set_palette_bank(c.bank);
        EXPECT_EQ(video_palette_bank, c.selected) << c.bank;
        EXPECT_EQ(video_palette_read(0x400020), c.selected ? 0x00F0 : 0x0F00) << c.bank;
    }
}

} // namespace
