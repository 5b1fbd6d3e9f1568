// Tile decoding (each plane's bit order pinned by single-bit patterns) and video_init.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "video/video.h"
#include "video/video_internal.h"

namespace {

// video_init and the sprite decoder leave their tables in globals, so TearDown frees them even
// when an ASSERT ends a test early. Several tests have already called video_free by then, and one
// never fills the globals, so video_free must accept being called with nothing to release.
class VideoTiles : public ::testing::Test {
protected:
    void TearDown() override { video_free(); }
};

// A sprite tile is 128 bytes for 16 x 16 pixels. Bytes 64-127 hold the left half and 0-63 the
// right, four bytes per row, with bit 0 leftmost. Within a row, bytes +0, +1, +2 and +3 supply
// pixel bits 1, 4, 2 and 8. For example, byte 125 is 64 + 15 * 4 + 1: left half, row 15, value 4,
// and 0x10 puts it in column 4.
TEST_F(VideoTiles, SpriteTileBitOrder) {
    const struct {
        int byte;
        uint8_t value;
        int row, col, pixel;
    } cases[] = {
        {64, 0x01, 0, 0, 1},   {65, 0x80, 0, 7, 4},  {3, 0x01, 0, 8, 8},   {66, 0x01, 0, 0, 2},
        {67, 0x01, 0, 0, 8},   {0, 0x80, 0, 15, 1},  {2, 0x02, 0, 9, 2},   {125, 0x10, 15, 4, 4},
        {31, 0x04, 7, 10, 8},  {86, 0x40, 5, 6, 2},  {60, 0x01, 15, 8, 1}, {127, 0x80, 15, 7, 8},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> rom(3 * 128, 0);
        rom[128 + c.byte] = c.value; // in tile 1
        video_decode_sprite_tiles(rom.data(), rom.size());
        ASSERT_NE(video_sprite_tiles, nullptr);
        // Three tiles of ROM become a table of four, so the scan also covers both neighbours and
        // the padding tile. For byte 125 the only nonzero output is 256 + 16 * 15 + 4 = 500.
        for (int i = 0; i < 4 * 256; i++) {
            int expected = (i == 256 + 16 * c.row + c.col) ? c.pixel : 0;
            ASSERT_EQ(video_sprite_tiles[i], expected) << "byte " << c.byte << " output " << i;
        }
        // Clears the global pointer, so the null check in the next case tests that case's decode
        // and not a leftover table.
        video_free();
    }
}

TEST_F(VideoTiles, SpritePlanesCombine) {
    std::vector<uint8_t> rom(128, 0);
    // Row 3, left half: plane bytes +0 (bit 0) and +1 (bit 2) all set -> 5; right half: +3 -> 8.
    rom[64 + 12 + 0] = 0xFF;
    rom[64 + 12 + 1] = 0xFF;
    // 0x0F sets only bits 0-3, the four leftmost pixels of the right half, so columns 8-11 become
    // 8 and columns 12-15 stay 0.
    rom[12 + 3] = 0x0F;
    video_decode_sprite_tiles(rom.data(), rom.size());
    const uint8_t expected_row[16] = {5, 5, 5, 5, 5, 5, 5, 5, 8, 8, 8, 8, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(video_sprite_tiles + 48, expected_row, 16), 0);
}

// The mask is the table's tile count minus one, with the count rounded up to a power of two so
// that a tile number can be wrapped with a single AND. Five tiles need a table of eight, mask 7.
// Less than one whole tile still gives one transparent tile, mask 0.
TEST_F(VideoTiles, SpriteTableIsAPowerOfTwoWithZeroTail) {
    const struct {
        uint64_t length;
        uint32_t mask;
    } cases[] = {
        {0, 0}, {100, 0}, {128, 0}, {255, 0}, {256, 1}, {3 * 128, 3}, {4 * 128, 3},
        {5 * 128, 7}, {5 * 128 + 127, 7}, {9 * 128, 15},
    };
    for (const auto& c : cases) {
        // The extra byte keeps the buffer non-empty for length 0, where data() could otherwise be
        // null.
        std::vector<uint8_t> rom(c.length + 1, 0xFF);
        video_decode_sprite_tiles(rom.data(), c.length);
        ASSERT_NE(video_sprite_tiles, nullptr) << c.length;
        EXPECT_EQ(video_sprite_tile_mask, c.mask) << c.length;
        // Integer division drops a partial last tile: 5 * 128 + 127 = 767 bytes count as 5 tiles.
        uint64_t n = c.length / 128;
        // Decoded tiles are all 15, the tail up to the power of two all transparent.
        for (uint64_t i = 0; i < (c.mask + 1ull) * 256; i++)
            ASSERT_EQ(video_sprite_tiles[i], i < n * 256 ? 15 : 0) << c.length << " at " << i;
        video_free();
    }
}

// A fix tile is 32 bytes for 8 x 8 pixels, two pixels per byte with the low nibble on the left.
// Bytes 16-23 cover columns 0-1, 24-31 columns 2-3, 0-7 columns 4-5 and 8-15 columns 6-7, one byte
// per row. Byte 26 = 0x5A therefore sets row 2: column 2 to 0xA and column 3 to 5.
TEST_F(VideoTiles, FixTileBitOrder) {
    const struct {
        int byte;
        uint8_t value;
        int row, col, left, right;
    } cases[] = {
        {16, 0x21, 0, 0, 1, 2}, {7, 0x43, 7, 4, 3, 4},  {26, 0x5A, 2, 2, 0xA, 5},
        {13, 0xF0, 5, 6, 0, 15}, {23, 0x01, 7, 0, 1, 0}, {24, 0x80, 0, 2, 0, 8},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> rom(2 * 32, 0);
        rom[32 + c.byte] = c.value; // in tile 1
        // Unlike the sprite decoder, this one returns its table, and the caller must release it
        // with free().
        uint8_t* tiles = video_decode_fix_tiles(rom.data(), rom.size());
        ASSERT_NE(tiles, nullptr);
        for (int i = 0; i < 2 * 64; i++) {
            int expected = 0;
            if (i == 64 + 8 * c.row + c.col) expected = c.left;
            if (i == 64 + 8 * c.row + c.col + 1) expected = c.right;
            ASSERT_EQ(tiles[i], expected) << "byte " << c.byte << " output " << i;
        }
        free(tiles);
    }
}

TEST_F(VideoTiles, EmptyFixImageGivesATable) {
    // 31 bytes hold no whole 32-byte tile, so nothing has to be read through the null pointer, yet
    // a table must still come back.
    uint8_t* tiles = video_decode_fix_tiles(nullptr, 31);
    EXPECT_NE(tiles, nullptr);
    free(tiles);
}

// Source images for video_init, blank except for one known pixel in each tile set. fix_length must
// be at least 17, because the constructor writes fix[16].
struct Images {
    std::vector<uint8_t> sprite, fix, system_fix, zoom;
    Images(uint64_t fix_length) : sprite(3 * 128, 0), fix(fix_length, 0), system_fix(0x20000, 0),
                                  zoom(0x10000, 0) {
        sprite[64] = 0x01;                  // tile 0, row 0, column 0 = 1
        fix[16] = 0x03;                     // game tile 0, row 0, column 0 = 3
        // Byte 15 covers row 7, columns 6-7, and its high nibble is the right-hand pixel.
        system_fix[4095 * 32 + 15] = 0x70;  // system tile 4095, row 7, column 7 = 7
        // i * 7 alone would repeat every 256 bytes. Adding the page number makes the pages differ,
        // so a copy that mixes them up is noticed.
        for (size_t i = 0; i < zoom.size(); i++) zoom[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    }
    int init(uint32_t bank_type) {
        // The system fix and zoom images are passed without a length, so their vectors must keep
        // the full sizes set in the constructor.
        return video_init(sprite.data(), sprite.size(), fix.data(), fix.size(), system_fix.data(),
                          zoom.data(), bank_type);
    }
};

TEST_F(VideoTiles, InitDecodesCopiesAndSetsThePalette) {
    // Zeroed first, so the value expected below can only have been written by video_init.
    memset(video_palette_rgb, 0, sizeof video_palette_rgb);
    // The 5 spare bytes are less than a tile and must not raise the count above 0x40.
    Images images(0x40 * 32 + 5);
    ASSERT_EQ(images.init(0), 0);
    EXPECT_EQ(video_sprite_tile_mask, 3u);
    EXPECT_EQ(video_sprite_tiles[0], 1);
    EXPECT_EQ(video_fix_tile_count, 0x40u);
    EXPECT_EQ(video_fix_tiles[0], 3);
    EXPECT_EQ(video_system_fix_tiles[4095 * 64 + 63], 7);
    EXPECT_EQ(video_system_fix_tiles[4095 * 64 + 62], 0);
    EXPECT_EQ(memcmp(video_zoom_table, images.zoom.data(), 0x10000), 0);
    for (int bank = 0; bank < 2; bank++)
        for (int i = 0; i < 4096; i++) ASSERT_EQ(video_palette_rgb[bank][i], 0xFF040404u);
    video_free();
    EXPECT_EQ(video_sprite_tiles, nullptr);
    EXPECT_EQ(video_fix_tiles, nullptr);
    EXPECT_EQ(video_system_fix_tiles, nullptr);
}

// Banking needs both a nonzero type and an image over 0x20000 bytes; one byte more is enough. The
// type itself is stored unchanged even when banking stays off.
TEST_F(VideoTiles, BankingOnlyForLargeFixImages) {
    const struct {
        uint64_t length;
        uint32_t type, banked;
    } cases[] = {
        {0x20000, 0, 0}, {0x20000, 1, 0}, {0x20000, 2, 0}, {0x40000, 2, 1},
        {0x40000, 1, 1}, {0x40000, 0, 0}, {0x20001, 1, 1}, {0x40000, 7, 1},
    };
    for (const auto& c : cases) {
        Images images(c.length);
        ASSERT_EQ(images.init(c.type), 0);
        EXPECT_EQ(video_fix_bank_type, c.type);
        EXPECT_EQ(video_fix_banked, c.banked) << std::hex << c.length << " type " << c.type;
        video_free();
    }
}

// What the fix source selects, seen in a drawn line: the game's tiles for 0, the system's 4096
// tiles for any other value.
TEST_F(VideoTiles, FixSourceChoosesWhichTilesTheFixLayerDraws) {
    Images images(0x40 * 32); // 64 game tiles: tile 0 has pixel (0, 0) = 3
    ASSERT_EQ(images.init(0), 0);
    video_chip_reset();
    video_set_palette_bank(0);
    // Each entry holds its own index, so a drawn pixel reveals its palette and colour: 0x13 is
    // palette 1, colour 3.
    for (uint32_t i = 0; i < VIDEO_PALETTE_WORDS; i++) video_palette_rgb[0][i] = 0xFF000000u | i;
    // Screen row 0 of the fix map: column 0 shows tile 0, column 1 tile 4095, palette 1.
    video_vram[VIDEO_FIX_MAP + 32 * 0 + 2] = 0x1000;
    // The top four bits are the palette and the low twelve the tile, so 0x1FFF is palette 1, tile
    // 4095. Map columns are 32 words apart.
    video_vram[VIDEO_FIX_MAP + 32 * 1 + 2] = 0x1FFF;
    const uint32_t backdrop = 0xFF000000u | 4095;
    const struct {
        int source;
        uint32_t line0_x0, line7_x15; // game tile 0 at (0, 0); system tile 4095 at (7, 7)
    } cases[] = {
        {0, 0xFF000000u | 0x13, backdrop}, // 4095 is past the 64 game tiles: not drawn
        {1, backdrop, 0xFF000000u | 0x17},
        {2, backdrop, 0xFF000000u | 0x17},
        {-5, backdrop, 0xFF000000u | 0x17},
    };
    for (const auto& c : cases) {
        video_set_fix_source(c.source);
        std::vector<uint32_t> row(320, 0);
        video_render_line(0, row.data());
        EXPECT_EQ(row[0], c.line0_x0) << c.source;
        EXPECT_EQ(row[15], backdrop) << c.source;
        video_render_line(7, row.data());
        EXPECT_EQ(row[0], backdrop) << c.source;
        EXPECT_EQ(row[15], c.line7_x15) << c.source;
    }
    // Leaves source 1 selected instead of the last case's -5 for tests that run later in the same
    // process.
    video_set_fix_source(1);
}

// Sizes whose decoded table cannot exist: the decoder refuses them before reading anything.
TEST_F(VideoTiles, UnallocatableSpriteTableLeavesNoSprites) {
    Images images(0x100);
    // 2^63 bytes are 2^56 tiles, and at 256 output bytes each the table would need 2^64 bytes,
    // which wraps to 0 in 64 bits.
    const uint64_t huge = 1ull << 63;
    // A missing sprite table is not fatal: init still returns 0 and goes on to build both fix
    // tables.
    ASSERT_EQ(video_init(images.sprite.data(), huge, images.fix.data(), images.fix.size(),
                         images.system_fix.data(), images.zoom.data(), 0),
              0);
    EXPECT_EQ(video_sprite_tiles, nullptr);
    EXPECT_EQ(video_sprite_tile_mask, 0u);
    EXPECT_NE(video_fix_tiles, nullptr);
    EXPECT_NE(video_system_fix_tiles, nullptr);
}

TEST_F(VideoTiles, UnallocatableFixTableFailsInit) {
    Images images(0x100);
    // Here 2^58 tiles of 64 output bytes again come to 2^64. Without the game's fix table init
    // fails, in contrast to the sprite case.
    const uint64_t huge = 1ull << 63;
    EXPECT_EQ(video_init(images.sprite.data(), images.sprite.size(), images.fix.data(), huge,
                         images.system_fix.data(), images.zoom.data(), 0),
              -1);
    EXPECT_EQ(video_fix_tiles, nullptr);
}

} // namespace
