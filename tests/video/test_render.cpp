// The line renderer, from small hand-made video RAM contents. Every expected row is built here
// from the test's own tiles and palette, pixel by pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "video/video.h"
#include "video/video_internal.h"

namespace {

typedef std::vector<uint32_t> Row;

// Sprite tiles of the fixture.
const uint32_t RAMP = 1;       // pixel (r, c) = c: column 0 transparent
const uint32_t LINES = 2;      // pixel (r, c) = (r & 7) + 1 left, (r >> 3) + 9 right
const uint32_t SOLID = 0x10;   // tiles 0x10-0x17: all pixels (tile - 0x10) + 1

class VideoRender : public ::testing::Test {
protected:
    void SetUp() override {
        video_chip_reset();
        video_sprite_tiles = static_cast<uint8_t*>(calloc(64, 256));
        video_sprite_tile_mask = 63;
        video_fix_tiles = static_cast<uint8_t*>(calloc(16, 64));
        video_fix_tile_count = 16;
        video_system_fix_tiles = static_cast<uint8_t*>(calloc(4096, 64));
        video_fix_bank_type = 0;
        video_fix_banked = 0;
        video_set_fix_source(1);
        video_set_palette_bank(0);
        // Identity zoom: row r shows tile r >> 4, line r & 15, whatever the shrink.
        for (uint32_t i = 0; i < VIDEO_ZOOM_BYTES; i++) video_zoom_table[i] = i & 0xFF;
        for (uint32_t b = 0; b < 2; b++)
            for (uint32_t i = 0; i < 4096; i++) video_palette_rgb[b][i] = colour(i, b);
        for (int r = 0; r < 16; r++)
            for (int c = 0; c < 16; c++) {
                sprite_pixel(RAMP, r, c, c);
                sprite_pixel(LINES, r, c, c < 8 ? (r & 7) + 1 : (r >> 3) + 9);
                for (int t = 0; t < 8; t++) sprite_pixel(SOLID + t, r, c, t + 1);
            }
    }
    void TearDown() override { video_free(); }

    static uint32_t colour(uint32_t index, uint32_t bank = 0) {
        return 0xFF000000u | (bank << 16) | index;
    }
    static Row backdrop_row(uint32_t bank = 0) { return Row(320, colour(4095, bank)); }
    static Row render(int line) {
        Row row(320, 0x12345678);
        video_render_line(line, row.data());
        return row;
    }
    static void sprite_pixel(uint32_t tile, int r, int c, int p) {
        video_sprite_tiles[tile * 256 + r * 16 + c] = static_cast<uint8_t>(p);
    }
    // A non-chained entry: top line 1-512, size in tiles, shrinks h and v.
    static void sprite(uint32_t n, uint32_t x, uint32_t top, uint32_t size, uint32_t h,
                       uint32_t v = 255) {
        video_vram[VIDEO_SPRITE_SHRINK + n] = static_cast<uint16_t>((h << 8) | v);
        video_vram[VIDEO_SPRITE_Y + n] = static_cast<uint16_t>((((512 - top) & 0x1FF) << 7) | size);
        video_vram[VIDEO_SPRITE_X + n] = static_cast<uint16_t>(x << 7);
    }
    static void map(uint32_t n, uint32_t t, uint16_t tile, uint16_t attr) {
        video_vram[64 * n + 2 * t] = tile;
        video_vram[64 * n + 2 * t + 1] = attr;
    }
    // Pixels x.. of line r of LINES under palette pal, 16 columns, clipped at 320.
    static void expect_lines_tile(Row* row, int x, uint32_t pal, int r, bool hflip = false) {
        for (int k = 0; k < 16; k++) {
            int c = hflip ? 15 - k : k;
            int p = c < 8 ? (r & 7) + 1 : (r >> 3) + 9;
            if (x + k < 320) (*row)[x + k] = colour(pal * 16 + p);
        }
    }
    static void fix(uint32_t column, uint32_t map_row, uint16_t word) {
        video_vram[VIDEO_FIX_MAP + 32 * column + map_row] = word;
    }
};

TEST_F(VideoRender, ResetVideoRamDrawsSystemTileZeroInEveryColumn) {
    for (int y = 0; y < 8; y++)
        for (int k = 0; k < 8; k++) video_system_fix_tiles[y * 8 + k] = (y + k) % 8;
    for (int line : {0, 5, 223}) {
        int y = (line + 16) & 7;
        Row expected = backdrop_row();
        for (int c = 0; c < 40; c++)
            for (int k = 0; k < 8; k++)
                if ((y + k) % 8) expected[8 * c + k] = colour((y + k) % 8);
        EXPECT_EQ(render(line), expected) << line;
    }
}

TEST_F(VideoRender, BackdropIsTheLastColourOfTheBank) {
    video_palette_rgb[0][4095] = 0xFF112233;
    EXPECT_EQ(render(10), Row(320, 0xFF112233));
}

TEST_F(VideoRender, SpriteCoversItsLinesTileByTile) {
    sprite(3, 40, 20, 2, 15);
    map(3, 0, LINES, 0x0500);
    map(3, 1, LINES, 0x0600);
    const struct {
        int scanline;
        int pal, line; // pal 0 = not on this scanline
    } cases[] = {{19, 0, 0}, {20, 5, 0},  {27, 5, 7}, {35, 5, 15},
                 {36, 6, 0},  {51, 6, 15}, {52, 0, 0}};
    for (const auto& c : cases) {
        Row expected = backdrop_row();
        if (c.pal) expect_lines_tile(&expected, 40, c.pal, c.line);
        EXPECT_EQ(render(c.scanline - 16), expected) << c.scanline;
    }
}

TEST_F(VideoRender, Flips) {
    sprite(0, 100, 16, 1, 15);
    map(0, 0, RAMP, 0x0301); // horizontal flip: column k shows source 15 - k
    sprite(1, 200, 16, 1, 15);
    map(1, 0, LINES, 0x0402); // vertical flip: line r shows source line 15 - r
    Row expected = backdrop_row();
    for (int k = 0; k < 15; k++) expected[100 + k] = colour(0x30 + 15 - k);
    expect_lines_tile(&expected, 200, 4, 12);
    EXPECT_EQ(render(3), expected);
    map(1, 0, LINES, 0x0403);
    expected = backdrop_row();
    for (int k = 0; k < 15; k++) expected[100 + k] = colour(0x30 + 15 - k);
    expect_lines_tile(&expected, 200, 4, 12, true);
    EXPECT_EQ(render(3), expected);
}

TEST_F(VideoRender, SpritesNearTheRightEdgeAndWrappingToZero) {
    map(0, 0, RAMP, 0x0200);
    const struct {
        uint32_t x;
        std::vector<std::pair<int, int>> pixels; // (screen x, source column)
    } cases[] = {
        {496, {}},
        {497, {{0, 15}}},
        {500, {{0, 12}, {1, 13}, {2, 14}, {3, 15}}},
        {320, {}},
        {310, {{311, 1}, {312, 2}, {313, 3}, {314, 4}, {315, 5}, {316, 6}, {317, 7}, {318, 8},
               {319, 9}}},
        {0, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10},
             {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15}}},
    };
    for (const auto& c : cases) {
        sprite(0, c.x, 16, 1, 15);
        Row expected = backdrop_row();
        for (const auto& p : c.pixels) expected[p.first] = colour(0x20 + p.second);
        EXPECT_EQ(render(0), expected) << c.x;
    }
}

TEST_F(VideoRender, TopAtLine512WrapsToLineZero) {
    sprite(0, 8, 512, 2, 15); // Y = 0
    ASSERT_EQ(video_vram[VIDEO_SPRITE_Y], 2);
    map(0, 0, LINES, 0x0100);
    map(0, 1, LINES, 0x0200);
    Row expected = backdrop_row();
    expect_lines_tile(&expected, 8, 2, 0); // scanline 16 is row 16: tile 1, line 0
    EXPECT_EQ(render(0), expected);
    expected = backdrop_row();
    expect_lines_tile(&expected, 8, 2, 15);
    EXPECT_EQ(render(15), expected);
    EXPECT_EQ(render(16), backdrop_row());
}

TEST_F(VideoRender, SpriteWrappingPastLine511) {
    sprite(0, 8, 500, 2, 15); // lines 500-511 and 0-19
    map(0, 0, LINES, 0x0100);
    map(0, 1, LINES, 0x0200);
    Row expected = backdrop_row();
    expect_lines_tile(&expected, 8, 2, 12); // scanline 16 = row 28
    EXPECT_EQ(render(0), expected);
    expected = backdrop_row();
    expect_lines_tile(&expected, 8, 2, 15);
    EXPECT_EQ(render(3), expected);
    EXPECT_EQ(render(4), backdrop_row());
}

TEST_F(VideoRender, OnlyTheFirst96EntriesFoundOnALineAreProcessed) {
    // Entries 0-97 one column wide (h = 0 draws source column 8) at x = 3n, palette n. Entry 5
    // is on other lines and is not counted; entries 10-19 sit in the invisible x range and are.
    for (uint32_t n = 0; n <= 97; n++) {
        sprite(n, 3 * n, n == 5 ? 100 : 16, 1, 0);
        map(n, 0, RAMP, static_cast<uint16_t>(n << 8));
        if (n >= 10 && n <= 19) video_vram[VIDEO_SPRITE_X + n] = 400 << 7;
    }
    Row expected = backdrop_row();
    for (uint32_t n = 0; n <= 96; n++)
        if (n != 5 && (n < 10 || n > 19)) expected[3 * n] = colour(n * 16 + 8);
    EXPECT_EQ(render(0), expected);
    // Without entry 5's exemption, entry 96 is the 97th found.
    sprite(5, 15, 16, 1, 0);
    expected[15] = colour(5 * 16 + 8);
    expected[3 * 96] = colour(4095);
    EXPECT_EQ(render(0), expected);
}

TEST_F(VideoRender, ChainAfterAnEmptyEntryDrawsNothing) {
    sprite(0, 100, 16, 0, 3);
    for (uint32_t n = 1; n <= 2; n++) {
        video_vram[VIDEO_SPRITE_SHRINK + n] = 0x0FFF;
        video_vram[VIDEO_SPRITE_Y + n] = 0xF800 | 0x40 | 0x01; // chain; its own Y and size unused
        video_vram[VIDEO_SPRITE_X + n] = 50 << 7;
        map(n, 0, LINES, 0x0100);
    }
    sprite(3, 60, 16, 1, 15);
    map(3, 0, LINES, 0x0700);
    Row expected = backdrop_row();
    expect_lines_tile(&expected, 60, 7, 0);
    EXPECT_EQ(render(0), expected);
}

TEST_F(VideoRender, ChainedEntriesFollowWithTheirOwnTilesAndWidth) {
    sprite(0, 100, 16, 1, 3); // h = 3 draws columns 2, 4, 8 and 12
    map(0, 0, RAMP, 0x0200);
    // Entry 1 chained: its x word, Y, size and vertical shrink would all mislead if read.
    video_vram[VIDEO_SPRITE_SHRINK + 1] = 0x0F00; // h = 15, v = 0
    video_vram[VIDEO_SPRITE_Y + 1] = 0xFF80 | 0x40 | 0x3F;
    video_vram[VIDEO_SPRITE_X + 1] = 0xFF80;
    video_zoom_table[0x0000] = 0xF5; // what v = 0 would show
    map(1, 0, LINES, 0x0700);
    video_vram[VIDEO_SPRITE_SHRINK + 2] = 0x0700; // h = 7: even columns
    video_vram[VIDEO_SPRITE_Y + 2] = 0x0040;
    map(2, 0, LINES, 0x0800);
    Row expected = backdrop_row();
    expected[100] = colour(0x22);
    expected[101] = colour(0x24);
    expected[102] = colour(0x28);
    expected[103] = colour(0x2C);
    expect_lines_tile(&expected, 104, 7, 0);
    for (int j = 0; j < 4; j++) expected[120 + j] = colour(0x81);
    for (int j = 4; j < 8; j++) expected[120 + j] = colour(0x89);
    EXPECT_EQ(render(0), expected);
}

TEST_F(VideoRender, ChainsAcrossEntryBlocksAndTheLastEntry) {
    // Head 14 with followers 15-17; head 30 off the line with followers 31-33; entry 380.
    sprite(14, 100, 16, 1, 15);
    for (uint32_t n = 15; n <= 17; n++) video_vram[VIDEO_SPRITE_SHRINK + n] = 0x0FFF;
    for (uint32_t n = 15; n <= 17; n++) video_vram[VIDEO_SPRITE_Y + n] = 0x0040;
    sprite(30, 0, 100, 1, 15);
    for (uint32_t n = 31; n <= 33; n++) video_vram[VIDEO_SPRITE_Y + n] = 0x0040;
    sprite(380, 250, 16, 1, 15);
    for (uint32_t n : {14u, 15u, 16u, 17u, 31u, 32u, 33u, 380u})
        map(n, 0, LINES, static_cast<uint16_t>((n & 0xFF) << 8));
    // Words past the last entry's y word are not entries.
    for (uint32_t n = 381; n < 384; n++) {
        video_vram[VIDEO_SPRITE_Y + n] = 0xF801;
        video_vram[VIDEO_SPRITE_SHRINK + n] = 0x0FFF;
        map(n, 0, LINES, 0x0100);
    }
    Row expected = backdrop_row();
    for (uint32_t n = 14; n <= 17; n++) expect_lines_tile(&expected, 100 + 16 * (n - 14), n, 0);
    expect_lines_tile(&expected, 250, 380 & 0xFF, 0);
    EXPECT_EQ(render(0), expected);
}

TEST_F(VideoRender, ChainedXRunsThroughTheInvisibleRangeAndWrapsToZero) {
    // Head at 464 and followers at 480 and 496 count but draw nothing; the next follower wraps
    // to 0, and the one after it (h = 3: columns 2, 4, 8, 12) follows at 16.
    sprite(0, 464, 16, 1, 15);
    for (uint32_t n = 1; n <= 4; n++) {
        video_vram[VIDEO_SPRITE_SHRINK + n] = n == 4 ? 0x0300 : 0x0F00;
        video_vram[VIDEO_SPRITE_Y + n] = 0x0040;
        video_vram[VIDEO_SPRITE_X + n] = 100 << 7; // not read
    }
    for (uint32_t n = 0; n <= 4; n++) map(n, 0, LINES, static_cast<uint16_t>((n + 1) << 8));
    Row expected = backdrop_row();
    expect_lines_tile(&expected, 0, 4, 0);
    expected[16] = colour(0x51), expected[17] = colour(0x51);
    expected[18] = colour(0x59), expected[19] = colour(0x59);
    EXPECT_EQ(render(0), expected);
}

TEST_F(VideoRender, ShrunkSpritesWrapFrom511ToZero) {
    map(0, 0, RAMP, 0x0200);
    const struct {
        uint32_t x, h, hflip;
        std::vector<std::pair<int, int>> pixels; // (screen x, source column)
    } cases[] = {
        // h = 7 draws the even columns: 0 and 2 land on 510 and 511, then 4-14 on 0-5.
        {510, 7, 0, {{0, 4}, {1, 6}, {2, 8}, {3, 10}, {4, 12}, {5, 14}}},
        {510, 7, 1, {{0, 11}, {1, 9}, {2, 7}, {3, 5}, {4, 3}, {5, 1}}},
        // h = 3 draws columns 2, 4, 8 and 12: only the last reaches pixel 0.
        {509, 3, 0, {{0, 12}}},
        {509, 3, 1, {{0, 3}}},
        {511, 0, 0, {}},
        {319, 0, 0, {{319, 8}}},
        {319, 15, 1, {{319, 15}}},
    };
    for (const auto& c : cases) {
        sprite(0, c.x, 16, 1, c.h);
        map(0, 0, RAMP, static_cast<uint16_t>(0x0200 | c.hflip));
        Row expected = backdrop_row();
        for (const auto& p : c.pixels) expected[p.first] = colour(0x20 + p.second);
        EXPECT_EQ(render(0), expected) << c.x << " h " << c.h << " flip " << c.hflip;
    }
}

TEST_F(VideoRender, ChainedFollowersCountTowardThe96) {
    // Head 0 with followers 1-9 at x 250-259; head 10 at x 0 with followers 11-105 at x 1-95,
    // all one column wide (source column 8, value 8) under palette n; head 106 at x 200.
    // Head 0 off the line or of size 0 (with its top on the line) makes its group not count.
    const struct {
        uint32_t head0_top, head0_size;
        uint32_t last_drawn; // entries 10 to last_drawn draw; the 97th found and later do not
        bool first_group_drawn;
    } cases[] = {{100, 1, 105, false}, {16, 0, 105, false}, {16, 1, 95, true}};
    for (const auto& c : cases) {
        video_chip_reset();
        sprite(0, 250, c.head0_top, c.head0_size, 0);
        sprite(10, 0, 16, 1, 0);
        sprite(106, 200, 16, 1, 15);
        for (uint32_t n = 0; n <= 106; n++) {
            map(n, 0, RAMP, static_cast<uint16_t>(n << 8));
            if (n == 0 || n == 10 || n == 106) continue;
            video_vram[VIDEO_SPRITE_SHRINK + n] = 0x00FF;
            video_vram[VIDEO_SPRITE_Y + n] = 0x0040 | 0x3F; // chained; size not read
            video_vram[VIDEO_SPRITE_X + n] = 300 << 7;      // not read
        }
        Row expected = backdrop_row();
        if (c.first_group_drawn)
            for (uint32_t n = 0; n <= 9; n++) expected[250 + n] = colour(n * 16 + 8);
        for (uint32_t n = 10; n <= c.last_drawn; n++) expected[n - 10] = colour(n * 16 + 8);
        EXPECT_EQ(render(0), expected) << c.head0_top << " size " << c.head0_size;
    }
}

TEST_F(VideoRender, VerticalFlipTurnsLinesNotTiles) {
    const struct {
        uint32_t top, size;
        uint16_t flips; // attribute bits 0-1
        int scanline;
        uint32_t tile; // map slot shown, its palette slot + 1
        int line;
    } cases[] = {
        {16, 2, 2, 16, 0, 15}, {16, 2, 2, 31, 0, 0}, {16, 2, 2, 32, 1, 15}, {16, 2, 2, 47, 1, 0},
        {16, 2, 3, 20, 0, 11},
        // Second half of a 32-tile sprite: row 243 is zoom tile 15 line 3, inverted to tile 16
        // line 12, and the vertical flip turns the line back to 3.
        {260, 32, 0, 16, 16, 12}, {260, 32, 2, 16, 16, 3}, {260, 32, 3, 16, 16, 3},
    };
    for (const auto& c : cases) {
        video_chip_reset();
        sprite(0, 40, c.top, c.size, 15);
        for (uint32_t t = 0; t < 32; t++)
            map(0, t, LINES, static_cast<uint16_t>(((t + 1) << 8) | c.flips));
        Row expected = backdrop_row();
        expect_lines_tile(&expected, 40, c.tile + 1, c.line, c.flips & 1);
        EXPECT_EQ(render(c.scanline - 16), expected)
            << c.top << " flips " << c.flips << " scanline " << c.scanline;
    }
}

TEST_F(VideoRender, EverySizeAbove32IsOnEveryLine) {
    // Top 300, v = 3, scanline S: d = S + 212 (mod 512) folds by eight rows.
    map(0, 0, LINES, 0x0100);
    map(0, 31, LINES, 0x0200);
    const struct {
        int scanline;
        int pal, line;
    } cases[] = {
        {16, 2, 12},  // d 228: 228 mod 8 = 4 falls to row 3, inverted
        {20, 1, 0},   // d 232: row 0
        {50, 2, 14},  // d 262: inverted row 249 folds to 1, still inverted
        {100, 1, 0},  // d 312: inverted row 199 folds to 7, falling to row 0 not inverted
        {239, 1, 3},  // d 451: inverted row 60 folds to 4, falling to row 3 not inverted
    };
    for (uint32_t size : {33u, 40u, 63u}) {
        sprite(0, 64, 300, size, 15, 3);
        for (const auto& c : cases) {
            Row expected = backdrop_row();
            expect_lines_tile(&expected, 64, c.pal, c.line);
            EXPECT_EQ(render(c.scanline - 16), expected) << size << " " << c.scanline;
        }
    }
}

TEST_F(VideoRender, HorizontalShrinkTable) {
    static const char* const drawn[16] = {
        "0000000010000000", "0000100010000000", "0000100010001000", "0010100010001000",
        "0010100010001010", "0010101010001010", "0010101010101010", "1010101010101010",
        "1010101011101010", "1011101011101010", "1011101011101011", "1011101111101011",
        "1011101111101111", "1111101111101111", "1111101111111111", "1111111111111111",
    };
    for (uint32_t h = 0; h < 16; h++) {
        for (int flip = 0; flip < 2; flip++) {
            sprite(0, 20, 16, 1, h);
            map(0, 0, RAMP, static_cast<uint16_t>(0x0300 | flip));
            Row expected = backdrop_row();
            int px = 20;
            for (int k = 0; k < 16; k++) {
                if (drawn[h][k] != '1') continue;
                int p = flip ? 15 - k : k; // the RAMP pixel value is its source column
                if (p) expected[px] = colour(0x30 + p);
                px++;
            }
            EXPECT_EQ(render(0), expected) << "h " << h << " flip " << flip;
        }
    }
}

TEST_F(VideoRender, ShrinkZeroDrawsColumnEightOrSevenFlipped) {
    sprite(0, 30, 16, 1, 0);
    map(0, 0, RAMP, 0x0100);
    Row expected = backdrop_row();
    expected[30] = colour(0x18);
    EXPECT_EQ(render(0), expected);
    map(0, 0, RAMP, 0x0101);
    expected[30] = colour(0x17);
    EXPECT_EQ(render(0), expected);
}

TEST_F(VideoRender, VerticalShrinkGoesThroughTheZoomTable) {
    // v = 0x40: row 0 shows tile 1 line 5, row 5 tile 0 line 10.
    video_zoom_table[0x4000] = 0x15;
    video_zoom_table[0x4005] = 0x0A;
    video_zoom_table[0x4000 | 243] = 0x27; // tile 2 line 7, inverted to tile 29 line 8
    sprite(0, 40, 16, 2, 15, 0x40);
    map(0, 0, LINES, 0x0100);
    map(0, 1, LINES, 0x0200);
    Row expected = backdrop_row();
    expect_lines_tile(&expected, 40, 2, 5);
    EXPECT_EQ(render(0), expected);
    expected = backdrop_row();
    expect_lines_tile(&expected, 40, 1, 10);
    EXPECT_EQ(render(5), expected);
    // Height stays 2 tiles whatever v says.
    EXPECT_EQ(render(32), backdrop_row());
    // Second half of a 32-tile sprite (row bit 8 set): row 268 reads zoom row 255 - 12.
    sprite(0, 40, 260, 32, 15, 0x40);
    map(0, 29, LINES, 0x0300);
    expected = backdrop_row();
    expect_lines_tile(&expected, 40, 3, 8);
    EXPECT_EQ(render(0), expected);
}

TEST_F(VideoRender, SizesAbove32FoldIntoRowsZeroToV) {
    // v = 3 with the identity zoom: rows 0-3 rise through tile 0, then fall through tile 31.
    map(0, 0, LINES, 0x0100);
    map(0, 31, LINES, 0x0200);
    const struct {
        uint32_t top;
        int scanline;
        int pal, line;
    } cases[] = {
        {16, 16, 1, 0},  {16, 19, 1, 3},  {16, 20, 2, 12}, {16, 23, 2, 15}, {16, 24, 1, 0},
        {16, 239, 2, 15}, // d = 223: folds 7 -> row 0 inverted
        {267, 16, 2, 13}, // d = 261: inverted row 250 folds to 2
        {271, 16, 1, 1},  // d = 257: inverted row 254 folds to 6, toggling back
        {400, 200, 1, 0},
    };
    for (const auto& c : cases) {
        sprite(0, 64, c.top, 33, 15, 3);
        Row expected = backdrop_row();
        expect_lines_tile(&expected, 64, c.pal, c.line);
        EXPECT_EQ(render(c.scanline - 16), expected) << c.top << " " << c.scanline;
    }
}

TEST_F(VideoRender, AutoAnimationAndHighTileBits) {
    video_anim_counter = 0x2E; // & 7 = 6, & 3 = 2
    const struct {
        uint16_t tile, attr;
        int value;
    } cases[] = {
        {SOLID, 0x0100, 1},     {SOLID, 0x0108, 7}, {SOLID, 0x0104, 3}, {SOLID, 0x010C, 7},
        {SOLID + 5, 0x0104, 7}, {SOLID + 1, 0x0108, 7},
        {SOLID + 3, 0x0130, 4}, // bits 16-19 wrap away under the mask of 64 tiles
        {SOLID + 64 + 2, 0x0100, 3},
    };
    for (const auto& c : cases) {
        sprite(0, 0, 16, 1, 15);
        map(0, 0, c.tile, c.attr);
        EXPECT_EQ(render(0)[5], colour(0x10 + c.value)) << std::hex << c.tile << " " << c.attr;
    }
}

TEST_F(VideoRender, TileBitsSixteenToNineteenSelectHighTiles) {
    free(video_sprite_tiles);
    video_sprite_tiles = static_cast<uint8_t*>(calloc(1u << 17, 256));
    video_sprite_tile_mask = (1u << 17) - 1;
    memset(video_sprite_tiles + 0x10005 * 256, 9, 256);
    memset(video_sprite_tiles + 0x5 * 256, 4, 256);
    sprite(0, 0, 16, 1, 15);
    map(0, 0, 0x0005, 0x0110);
    EXPECT_EQ(render(0)[0], colour(0x19));
    map(0, 0, 0x0005, 0x0100);
    EXPECT_EQ(render(0)[0], colour(0x14));
}

TEST_F(VideoRender, WithoutASpriteTableNoSpriteIsDrawn) {
    free(video_sprite_tiles);
    video_sprite_tiles = nullptr;
    video_sprite_tile_mask = 0;
    sprite(0, 10, 16, 1, 15);
    map(0, 0, 0, 0x0100);
    EXPECT_EQ(render(0), backdrop_row());
}

TEST_F(VideoRender, LaterEntriesCoverEarlierOnesExceptWhereTransparent) {
    sprite(0, 50, 16, 1, 15);
    map(0, 0, LINES, 0x0100);
    sprite(1, 54, 16, 1, 15);
    map(1, 0, RAMP, 0x0200);
    Row expected = backdrop_row();
    expect_lines_tile(&expected, 50, 1, 0);
    for (int k = 1; k < 16; k++) expected[54 + k] = colour(0x20 + k);
    EXPECT_EQ(render(0), expected);
}

TEST_F(VideoRender, OverlapsOfFullShrunkFlippedAndWrappedSprites) {
    const uint32_t ENDS = 3; // opaque value 5 at columns 0 and 15 only
    for (int r = 0; r < 16; r++) sprite_pixel(ENDS, r, 0, 5), sprite_pixel(ENDS, r, 15, 5);
    sprite(0, 10, 16, 1, 15);
    map(0, 0, RAMP, 0x0101); // flipped: pixel 10 + k shows column 15 - k
    sprite(1, 12, 16, 1, 3); // columns 2, 4, 8, 12
    map(1, 0, RAMP, 0x0200);
    sprite(2, 14, 16, 1, 15);
    map(2, 0, ENDS, 0x0300);
    sprite(3, 505, 16, 1, 15); // columns 7-15 at pixels 0-8
    map(3, 0, RAMP, 0x0400);
    sprite(4, 0, 16, 1, 3);
    map(4, 0, RAMP, 0x0500);
    Row expected = backdrop_row();
    expected[0] = colour(0x52), expected[1] = colour(0x54);
    expected[2] = colour(0x58), expected[3] = colour(0x5C);
    for (int p = 4; p <= 8; p++) expected[p] = colour(0x40 + p + 7);
    expected[10] = colour(0x1F), expected[11] = colour(0x1E);
    expected[12] = colour(0x22), expected[13] = colour(0x24);
    expected[14] = colour(0x35), expected[15] = colour(0x2C);
    for (int p = 16; p <= 24; p++) expected[p] = colour(0x10 + 25 - p);
    expected[29] = colour(0x35);
    EXPECT_EQ(render(0), expected);
}

TEST_F(VideoRender, PaletteBankAppliesToEveryLayer) {
    sprite(0, 0, 16, 1, 15);
    map(0, 0, LINES, 0x0100);
    video_system_fix_tiles[1 * 64 + 0] = 6; // tile 1, line 0, pixel 0
    fix(10, 2, 0x2001);
    video_set_palette_bank(1);
    Row expected = backdrop_row(1);
    for (int k = 0; k < 8; k++) expected[k] = colour(0x11, 1);
    for (int k = 8; k < 16; k++) expected[k] = colour(0x19, 1);
    expected[80] = colour(0x26, 1);
    EXPECT_EQ(render(0), expected);
}

TEST_F(VideoRender, FixLayerCoversSpritesAndKeepsTransparentPixels) {
    sprite(0, 16, 16, 1, 15);
    map(0, 0, LINES, 0x0100);
    // System tile 7, line 3: pixels 0 and 7 only.
    video_system_fix_tiles[7 * 64 + 3 * 8 + 0] = 0xC;
    video_system_fix_tiles[7 * 64 + 3 * 8 + 7] = 0x5;
    fix(2, 4, 0x5007); // scanline 35 = map row 4, line 3
    sprite(0, 16, 35, 1, 15);
    Row expected = backdrop_row();
    expect_lines_tile(&expected, 16, 1, 0);
    expected[16] = colour(0x5C);
    expected[23] = colour(0x55);
    EXPECT_EQ(render(19), expected);
}

TEST_F(VideoRender, FixLinesWithOneOpaquePixelAnywhere) {
    // System tile 9, line 5: only pixel k opaque, value k + 1; in columns 0, 17 and 39.
    for (int k = 0; k < 8; k++) {
        memset(video_system_fix_tiles + 9 * 64, 0, 64);
        video_system_fix_tiles[9 * 64 + 5 * 8 + k] = static_cast<uint8_t>(k + 1);
        for (uint32_t c : {0u, 17u, 39u}) fix(c, 3, 0xA009); // map row 3: scanlines 24-31
        Row expected = backdrop_row();
        for (int c : {0, 17, 39}) expected[8 * c + k] = colour(0xA0 + k + 1);
        EXPECT_EQ(render(29 - 16), expected) << k;
    }
}

TEST_F(VideoRender, FixMapRowsZeroOneThirtyAndThirtyOneAreNeverShown) {
    memset(video_system_fix_tiles + 5 * 64, 2, 64);
    for (uint32_t c = 0; c < 40; c++)
        for (uint32_t R : {0u, 1u, 30u, 31u}) fix(c, R, 0x0005);
    for (int line : {0, 7, 8, 216, 223}) EXPECT_EQ(render(line), backdrop_row()) << line;
    fix(7, 2, 0x0005);  // map row 2 is line 0-7
    fix(9, 29, 0x0005); // map row 29 is line 216-223
    Row expected = backdrop_row();
    for (int k = 56; k < 64; k++) expected[k] = colour(2);
    EXPECT_EQ(render(0), expected);
    expected = backdrop_row();
    for (int k = 72; k < 80; k++) expected[k] = colour(2);
    EXPECT_EQ(render(223), expected);
}

TEST_F(VideoRender, FixCodesPastTheGameTileCountAreSkipped) {
    // A table with room past the count, so that a drawn code 16 would show.
    free(video_fix_tiles);
    video_fix_tiles = static_cast<uint8_t*>(malloc(32 * 64));
    for (uint32_t t = 0; t < 32; t++)
        memset(video_fix_tiles + t * 64, t < 16 ? static_cast<int>(t) : 9, 64);
    video_set_fix_source(0);
    sprite(0, 16, 16, 1, 15);
    map(0, 0, LINES, 0x0100);
    fix(2, 2, 0x100F); // tile 15: drawn
    fix(3, 2, 0x2010); // code 16 = the count: skipped, the sprite stays visible
    fix(4, 2, 0x3FFF);
    Row expected = backdrop_row();
    expect_lines_tile(&expected, 16, 1, 0);
    for (int k = 16; k < 24; k++) expected[k] = colour(0x1F);
    EXPECT_EQ(render(0), expected);
    // The system set draws every 12-bit code; fix source 2 selects it like 1.
    video_set_fix_source(2);
    memset(video_system_fix_tiles + 0xFFF * 64, 3, 64);
    expected = backdrop_row();
    expect_lines_tile(&expected, 16, 1, 0);
    for (int k = 32; k < 40; k++) expected[k] = colour(0x33);
    EXPECT_EQ(render(0), expected);
}

class VideoRenderBanked : public VideoRender {
protected:
    void SetUp() override {
        VideoRender::SetUp();
        // Four banks of 4096 game fix tiles: bank b's tiles all pixels b + 1.
        free(video_fix_tiles);
        video_fix_tiles = static_cast<uint8_t*>(malloc(4 * 4096 * 64));
        for (int b = 0; b < 4; b++) memset(video_fix_tiles + b * 4096 * 64, b + 1, 4096 * 64);
        video_fix_tile_count = 4 * 4096;
        video_fix_banked = 1;
        video_set_fix_source(0);
        for (uint32_t c = 0; c < 40; c++)
            for (uint32_t R = 0; R < 32; R++) fix(c, R, static_cast<uint16_t>(c * 3));
    }
    static Row solid(int value) { return Row(320, colour(value)); }
};

TEST_F(VideoRenderBanked, SchemeOneMarkers) {
    video_fix_bank_type = 1;
    uint16_t* marker = video_vram + VIDEO_FIX_BANKS;
    uint16_t* value = video_vram + VIDEO_FIX_BANKS + 0x80;
    marker[4] = 0x0200, value[4] = 0xFF01;   // entries 2 and 3 = bank 1
    marker[8] = 0x0200, value[8] = 0xFE02;   // not a marker: high byte not 0xFF
    marker[10] = 0x0201, value[10] = 0xFF02; // not a marker: word not 0x0200
    marker[12] = 0x0200, value[12] = 0xFF06; // entries 7 and 8 = bank 2
    marker[58] = 0x0200, value[58] = 0xFF03; // entries 31 and the spare 32nd
    // Table 0,0,1,1,1,1,1,2,2,...; map row R uses entry R - 2; the bank is inverted.
    const struct {
        int line, value;
    } cases[] = {{0, 4}, {15, 4}, {16, 3}, {55, 3}, {56, 2}, {223, 2}};
    for (const auto& c : cases) EXPECT_EQ(render(c.line), solid(c.value)) << c.line;
}

TEST_F(VideoRenderBanked, SchemeTwoFields) {
    video_fix_bank_type = 2;
    // Map row 2 (lines 0-7) reads word 1 of each group of six columns.
    video_vram[VIDEO_FIX_BANKS + 0 * 32 + 1] = 0x01B1; // fields 0,1,2,3,0,1
    video_vram[VIDEO_FIX_BANKS + 6 * 32 + 1] = 0xF0E4; // fields 0,0,3,2 for columns 36-39
    video_vram[VIDEO_FIX_BANKS + 0 * 32 + 2] = 0x0555; // map row 3: all fields 1
    Row expected = solid(4);
    const int first_group[6] = {4, 3, 2, 1, 4, 3};
    const int last_group[4] = {4, 4, 1, 2};
    for (int c = 0; c < 6; c++)
        for (int k = 0; k < 8; k++) expected[8 * c + k] = colour(first_group[c]);
    for (int c = 0; c < 4; c++)
        for (int k = 0; k < 8; k++) expected[8 * (36 + c) + k] = colour(last_group[c]);
    EXPECT_EQ(render(0), expected);
    expected = solid(4);
    for (int k = 0; k < 48; k++) expected[k] = colour(3);
    EXPECT_EQ(render(8), expected);
}

TEST_F(VideoRenderBanked, NoBankingWithoutTheFlagOrWithTheSystemSet) {
    video_fix_bank_type = 1;
    video_fix_banked = 0;
    EXPECT_EQ(render(0), solid(1));
    video_fix_bank_type = 2;
    EXPECT_EQ(render(0), solid(1));
    video_fix_banked = 1;
    video_fix_bank_type = 3;
    EXPECT_EQ(render(0), solid(1));
    video_fix_bank_type = 1;
    video_set_fix_source(1);
    memset(video_system_fix_tiles, 7, 4096 * 64);
    EXPECT_EQ(render(0), solid(7));
}

} // namespace

namespace {

// A literal model of a line, entry by entry and pixel by pixel, with none of the renderer's
// grouping, lanes or index composition: random scenes must come out the same.
void model_sprites(uint32_t S, const uint32_t* colour, uint32_t* out) {
    uint32_t x = 0, top = 0, size = 0, v = 0, prev_h = 0;
    int count = 0;
    for (uint32_t n = 0; n < 381; n++) {
        uint32_t shrink = video_vram[0x8000 + n], yword = video_vram[0x8200 + n];
        uint32_t h = (shrink >> 8) & 0xF;
        if (yword & 0x40) {
            x = (x + prev_h + 1) & 0x1FF;
        } else {
            x = video_vram[0x8400 + n] >> 7;
            top = 512 - (yword >> 7);
            size = yword & 0x3F;
            v = shrink & 0xFF;
        }
        prev_h = h;
        if (size == 0) continue;
        uint32_t height = (size < 32 ? size : 32) * 16;
        uint32_t bottom = (top + height - 1) & 0x1FF;
        bool on = bottom >= top ? (top <= S && S <= bottom) : (S >= top || S <= bottom);
        if (!on) continue;
        if (++count > 96) return;
        if (x >= 320 && x <= 496) continue;
        uint32_t d = S - top;
        uint32_t inv = (d >> 8) & 1;
        uint32_t row = d & 0xFF;
        if (inv) row = 255 - row;
        if (size > 32) {
            uint32_t r = row % (2 * v + 2);
            if (r > v) {
                inv = !inv;
                row = 2 * v - r + 1;
            } else {
                row = r;
            }
        }
        uint32_t z = video_zoom_table[(v << 8) | row];
        uint32_t t = z >> 4, tr = z & 0xF;
        if (inv) t ^= 0x1F, tr ^= 0xF;
        uint32_t attr = video_vram[64 * n + 2 * t + 1];
        uint32_t tile = video_vram[64 * n + 2 * t] | ((attr & 0xF0) << 12);
        if (attr & 8)
            tile = (tile & ~7u) | (video_anim_counter & 7u);
        else if (attr & 4)
            tile = (tile & ~3u) | (video_anim_counter & 3u);
        if (attr & 2) tr ^= 0xF;
        const uint8_t* src = video_sprite_tiles + (tile & video_sprite_tile_mask) * 256 + tr * 16;
        uint32_t px = x;
        for (uint32_t k = 0; k < 16; k++) {
            if (!video_hshrink_table[h][k]) continue;
            uint32_t p = (attr & 1) ? src[15 - k] : src[k];
            if (p && px < 320) out[px] = colour[(attr >> 8) * 16 + p];
            px = (px + 1) & 0x1FF;
        }
    }
}

void model_fix(uint32_t S, const uint32_t* colour, uint32_t* out) {
    uint32_t R = S >> 3, y = S & 7;
    const uint8_t* tiles = video_fix_source ? video_system_fix_tiles : video_fix_tiles;
    uint64_t limit = video_fix_source ? 4096 : video_fix_tile_count;
    bool banking = video_fix_banked == 1 && !video_fix_source;
    uint32_t table[33] = {};
    uint32_t bank = 0;
    for (uint32_t i = 0, k = 0; i < 32; k += 2) {
        if (video_vram[0x7500 + k] == 0x0200 && (video_vram[0x7580 + k] >> 8) == 0xFF) {
            bank = video_vram[0x7580 + k] & 3;
            table[i++] = bank;
        }
        table[i++] = bank;
    }
    for (uint32_t c = 0; c < 40; c++) {
        uint32_t w = video_vram[0x7000 + 32 * c + R];
        uint32_t code = w & 0xFFF, palette = w >> 12;
        if (banking && video_fix_bank_type == 1) code += (table[(R - 2) & 31] ^ 3) << 12;
        if (banking && video_fix_bank_type == 2)
            code += (((video_vram[0x7500 + 32 * (c / 6) + ((R - 1) & 31)] >> (10 - 2 * (c % 6))) &
                      3) ^ 3) << 12;
        if (code >= limit) continue;
        for (uint32_t k = 0; k < 8; k++) {
            uint32_t p = tiles[code * 64 + y * 8 + k];
            if (p) out[8 * c + k] = colour[palette * 16 + p];
        }
    }
}

Row model_line(int line) {
    const uint32_t* colour = video_palette_rgb[video_palette_bank];
    Row row(320, colour[4095]);
    model_sprites(static_cast<uint32_t>(line + 16), colour, row.data());
    model_fix(static_cast<uint32_t>(line + 16), colour, row.data());
    return row;
}

uint32_t lcg_state;
uint32_t lcg(uint32_t range) {
    lcg_state = lcg_state * 1103515245u + 12345u;
    return (lcg_state >> 8) % range;
}

// A y word that puts many entries on the visible lines, with every size class and chains.
uint16_t random_yword(void) {
    static const uint32_t sizes[] = {0, 1, 2, 3, 16, 31, 32, 33, 40, 63};
    uint32_t size = lcg(4) ? sizes[lcg(10)] : lcg(64);
    uint32_t top = lcg(3) ? lcg(260) : lcg(512) + 1;
    uint32_t chain = lcg(5) < 2 ? 0x40 : 0;
    return static_cast<uint16_t>((((512 - top) & 0x1FF) << 7) | chain | size);
}

uint16_t random_xword(void) {
    static const uint32_t ranges[][2] = {{0, 512}, {0, 16}, {300, 340}, {480, 512}};
    const uint32_t* r = ranges[lcg(4)];
    return static_cast<uint16_t>(((r[0] + lcg(r[1] - r[0])) << 7) | lcg(128));
}

class VideoRenderModel : public VideoRender {
protected:
    void SetUp() override {
        VideoRender::SetUp();
        lcg_state = 2026;
        free(video_fix_tiles);
        video_fix_tiles = static_cast<uint8_t*>(malloc(4 * 4096 * 64));
        for (uint32_t i = 0; i < 4 * 4096 * 64; i++) video_fix_tiles[i] = pixel();
        for (uint32_t i = 0; i < 4096 * 64; i++) video_system_fix_tiles[i] = pixel();
        for (uint32_t i = 0; i < 64 * 256; i++) video_sprite_tiles[i] = pixel();
        for (uint32_t i = 0; i < VIDEO_ZOOM_BYTES; i++)
            video_zoom_table[i] = static_cast<uint8_t>(lcg(256));
    }
    // Half the pixels transparent, whole transparent tile lines now and then.
    static uint8_t pixel(void) { return static_cast<uint8_t>(lcg(2) ? 0 : lcg(16)); }
    static void random_scene(void) {
        video_chip_reset();
        for (uint32_t n = 0; n < 381; n++) {
            video_vram[VIDEO_SPRITE_SHRINK + n] = static_cast<uint16_t>(lcg(0x10000));
            video_vram[VIDEO_SPRITE_Y + n] = random_yword();
            video_vram[VIDEO_SPRITE_X + n] = random_xword();
            for (uint32_t w = 0; w < 64; w++)
                video_vram[64 * n + w] = static_cast<uint16_t>(lcg(0x10000));
        }
        for (uint32_t i = 0; i < 0x5E0; i++)
            video_vram[VIDEO_FIX_MAP + i] = static_cast<uint16_t>(lcg(0x10000));
        for (uint32_t k = 0; k < 0x80; k += 2)
            if (lcg(3) == 0) {
                video_vram[VIDEO_FIX_BANKS + k] = 0x0200;
                video_vram[VIDEO_FIX_BANKS + 0x80 + k] = static_cast<uint16_t>(0xFF00 | lcg(0x100));
            }
        video_anim_counter = static_cast<uint8_t>(lcg(256));
        video_set_palette_bank(static_cast<int>(lcg(2)));
        video_set_fix_source(static_cast<int>(lcg(2)));
        video_fix_banked = lcg(2);
        video_fix_bank_type = lcg(3);
        video_fix_tile_count = 4096 + lcg(3 * 4096);
    }
};

// Entries found on scanline S before the 96-entry limit applies.
uint32_t entries_found(uint32_t S) {
    uint32_t found = 0, top = 0, size = 0;
    for (uint32_t n = 0; n < 381; n++) {
        uint32_t y = video_vram[VIDEO_SPRITE_Y + n];
        if (!(y & 0x40)) top = 512 - (y >> 7), size = y & 0x3F;
        found += size && ((S - top) & 0x1FF) < (size < 32 ? size : 32) * 16;
    }
    return found;
}

// Scenes of a few dozen entries at most, so that lines hold anything from no sprite to a
// couple of dozen, on both sides of the count at which a line is drawn another way.
TEST_F(VideoRenderModel, SparseRandomScenesMatchTheLiteralModelOnEveryLine) {
    uint32_t lines_by_count[4] = {}; // 0, 1-7, 8-23, 24 and more entries found
    for (int scene = 0; scene < 80; scene++) {
        random_scene();
        uint32_t kept = lcg(48);
        for (uint32_t n = 0; n < 381; n++) {
            if (lcg(381) < kept) continue;
            video_vram[VIDEO_SPRITE_Y + n] = 0;
        }
        for (int line = 0; line < 224; line++) {
            Row expected = model_line(line);
            ASSERT_EQ(render(line), expected) << "scene " << scene << " line " << line;
            uint32_t found = entries_found(static_cast<uint32_t>(line + 16));
            lines_by_count[found == 0 ? 0 : found < 8 ? 1 : found < 24 ? 2 : 3]++;
        }
    }
    for (uint32_t k = 0; k < 4; k++) EXPECT_GT(lines_by_count[k], 200u) << "class " << k;
}

TEST_F(VideoRenderModel, RandomScenesMatchTheLiteralModelOnEveryLine) {
    int limited_lines = 0;
    for (int scene = 0; scene < 60; scene++) {
        random_scene();
        for (int line = 0; line < 224; line++) {
            Row expected = model_line(line);
            ASSERT_EQ(render(line), expected) << "scene " << scene << " line " << line;
        }
        // The scenes are busy enough that the 96-entry limit cuts lines short.
        limited_lines += entries_found(100) > 96;
    }
    EXPECT_GT(limited_lines, 10);
}

} // namespace
