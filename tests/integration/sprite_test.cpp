// Sprites through the whole machine: tiles loaded from the sprite ROM pair and decoded, entries
// written through the video RAM ports, chained and shrunk, covered by the fix layer
// (programs/sprite.s).
#include <gtest/gtest.h>

#include "harness.h"

namespace {

struct area {
    int x0, x1, y0, y1; // inclusive, in picture rows (scanline - 16)
    uint16_t word;
    const char* what;
};

const area sprite_areas[] = {
    {100, 115, 50, 65, 0x0F0F, "entry 1: tile 5 in palette 2"},
    {116, 131, 50, 65, 0x0FF0, "entry 2, chained: x moves on by 16, tile 9 in palette 3"},
    {200, 207, 100, 115, 0x0F0F, "entry 3: 8 columns at horizontal shrink 7"},
};

TEST(IntegrationSprites, EntriesDrawTheirTilesFromTheRomPair)
{
    shot_run s = integ_run_shot("sprite", 2);
    ASSERT_EQ(s.run.status, 0) << s.run.stderr_text;
    ASSERT_EQ(s.shot_status, 0);
    const picture& p = s.shot;
    ASSERT_EQ(integ_hex(p, 0, 29, 8), 0x600DF00D);
    EXPECT_EQ(integ_hex(p, 0, 27, 4), ((512 - 66) << 7) + 1) << "y word read back";
    EXPECT_EQ(integ_hex(p, 5, 27, 4), 100 << 7) << "x word read back";
    EXPECT_EQ(integ_hex(p, 10, 27, 4), 0x0F00) << "shrink word read back";
    EXPECT_EQ(integ_hex(p, 15, 27, 4), 5) << "tile word read back";
    const uint32_t backdrop = integ_colour(0x0000);
    for (const area& a : sprite_areas) {
        SCOPED_TRACE(a.what);
        for (int y = a.y0 - 1; y <= a.y1 + 1; y++) {
            for (int x = a.x0 - 1; x <= a.x1 + 1; x++) {
                bool inside = x >= a.x0 && x <= a.x1 && y >= a.y0 && y <= a.y1;
                bool fix = x >= 104 && x <= 111 && y >= 48 && y <= 55;
                if (fix || (x == 116 && a.x0 == 100) || (x == 115 && a.x0 == 116))
                    continue; // the fix cell, and the seam between entries 1 and 2
                EXPECT_EQ(integ_pixel(p, x, y), inside ? integ_colour(a.word) : backdrop)
                    << "pixel " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(integ_pixel(p, 106, 52), integ_colour(0x00A5)) << "the fix layer covers sprites";
    EXPECT_EQ(integ_pixel(p, 106, 56), integ_colour(0x0F0F)) << "below the fix cell";
}

} // namespace
