// The watchdog through the whole machine: a program that stops kicking is reset 8 frames after
// its last kick, again and again, while the frame schedule runs on; each reset restores the
// vectors, the bank, the backup-RAM lock, the palette bank, the fix tiles and clears video RAM
// (programs/watchdog.s).
#include <gtest/gtest.h>

#include <map>

#include "harness.h"

namespace {

// What the program should have counted by the picture of a frame: boots so far, vertical blanks
// over all boots, and vertical blanks since the latest boot. The total equals the frame number in
// each row, because the picture of frame 16 shows the blanks of frames 0 to 15.
struct boot_state {
    int frame;
    int64_t boots, total, this_boot;
};

// Kicks at the vertical blanks of frames 0-9: resets late in frames 17, 25 and 33.
const boot_state timeline[] = {
    {16, 1, 16, 16},
    {18, 2, 18, 0},
    {24, 2, 24, 6},
    {26, 3, 26, 0},
    {34, 4, 34, 0},
};

// All tests read the pictures and messages of a single run, so they change nothing and can run in
// any order. They may ask only for frames listed in timeline: indexing the map with another frame
// would quietly insert an empty picture.
class IntegrationWatchdog : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string dir = integ_suite_dir("IntegrationWatchdog");
        // Frames 0 to 34, just enough for the last row of timeline.
        std::vector<std::string> args = {"--headless", "--frames", "35"};
        for (const boot_state& b : timeline) {
            args.push_back("--screenshot");
            args.push_back(std::to_string(b.frame) + ":" + dir + "/f" + std::to_string(b.frame) +
                           ".png");
        }
        result = new run_result(integ_run("watchdog", args, false, {"VK_AUDIO_TRACE=1"}));
        // The results are ORed together, so one unreadable picture makes status nonzero while the
        // remaining ones are still read. Tests check it before they look at a picture.
        status = 0;
        for (const boot_state& b : timeline)
            status |= integ_read_png(dir + "/f" + std::to_string(b.frame) + ".png",
                                     &(*shots)[b.frame]);
    }
    static run_result* result;
    static std::map<int, picture>* shots;
    static int status;
};
run_result* IntegrationWatchdog::result;
// The map is made during static initialisation and is there before SetUpTestSuite fills it; result
// is set only by that function.
std::map<int, picture>* IntegrationWatchdog::shots = new std::map<int, picture>();
int IntegrationWatchdog::status;

// The last kick at frame 9 gives a reset in frame 9 + 8 = 17, after its vertical blank. Frame 18
// therefore shows a total of 18 with 0 since the boot, and frame 24 shows 6, for frames 18 to 23.
// Later boots never kick, so resets follow at 25 and 33.
TEST_F(IntegrationWatchdog, ResetsEightFramesAfterTheLastKickWhileFramesRunOn)
{
    ASSERT_EQ(result->status, 0) << result->stderr_text;
    ASSERT_EQ(status, 0);
    for (const boot_state& b : timeline) {
        const picture& p = (*shots)[b.frame];
        EXPECT_EQ(integ_hex(p, 0, 2, 8), b.boots) << "boots at frame " << b.frame;
        EXPECT_EQ(integ_hex(p, 0, 3, 8), b.total) << "vertical blanks at frame " << b.frame;
        EXPECT_EQ(integ_hex(p, 0, 4, 8), b.this_boot) << "since the boot, frame " << b.frame;
        EXPECT_EQ(integ_hex(p, 0, 5, 8), b.boots) << "level-3 interrupts at frame " << b.frame;
    }
}

TEST_F(IntegrationWatchdog, EveryBootStartsFromTheResetVectors)
{
    ASSERT_EQ(status, 0);
    for (const boot_state& b : timeline) {
        const picture& p = (*shots)[b.frame];
        EXPECT_EQ(integ_hex(p, 0, 6, 8), 0x0010F000) << "A7 at boot, frame " << b.frame;
        // Supervisor state with the interrupt mask at 7, as the 68000 sets it on reset.
        EXPECT_EQ(integ_hex(p, 10, 6, 4), 0x2700) << "SR at boot, frame " << b.frame;
        EXPECT_EQ(integ_hex(p, 0, 7, 8), 0x0010F000) << "system vectors, frame " << b.frame;
        EXPECT_EQ(integ_hex(p, 0, 8, 8), 0x424E4B30) << "bank 0, frame " << b.frame;
    }
}

// The zeros at frame 16 are the baseline from the first boot. Without them the 0xAA seen after
// each reset would not prove that an earlier boot wrote it and the reset kept it.
TEST_F(IntegrationWatchdog, ResetLocksBackupRamAndKeepsItsContents)
{
    ASSERT_EQ(status, 0);
    EXPECT_EQ(integ_hex((*shots)[16], 0, 9, 2), 0x00);
    EXPECT_EQ(integ_hex((*shots)[16], 5, 9, 2), 0x00);
    for (int f : {18, 26, 34}) {
        EXPECT_EQ(integ_hex((*shots)[f], 0, 9, 2), 0x00) << "locked write, frame " << f;
        EXPECT_EQ(integ_hex((*shots)[f], 5, 9, 2), 0xAA) << "kept contents, frame " << f;
    }
}

TEST_F(IntegrationWatchdog, ResetSelectsPaletteBank0AndTheSystemFixTiles)
{
    ASSERT_EQ(status, 0);
    EXPECT_EQ(integ_hex((*shots)[16], 0, 10, 4), 0x0000);
    // The middle of the 8 x 8 cell in column 39, row 9, which is pixel 316,76. The two sets of fix
    // tiles give it different colours, so one pixel tells them apart.
    EXPECT_EQ(integ_pixel((*shots)[16], 39 * 8 + 4, 9 * 8 + 4), integ_colour(0x00F0))
        << "first boot: the game's fix tiles";
    for (int f : {18, 26, 34}) {
        EXPECT_EQ(integ_hex((*shots)[f], 0, 10, 4), 0x0B0B) << "bank 0 word, frame " << f;
        EXPECT_EQ(integ_pixel((*shots)[f], 39 * 8 + 4, 9 * 8 + 4), integ_colour(0x0F0F))
            << "system fix tiles, frame " << f;
    }
}

TEST_F(IntegrationWatchdog, ResetSwitchesBackToTheSystemSoundProgram)
{
    ASSERT_EQ(status, 0);
    EXPECT_EQ(integ_hex((*shots)[16], 0, 11, 2), 0x00) << "the reply latch at power-on";
    for (int f : {18, 26, 34})
        EXPECT_EQ(integ_hex((*shots)[f], 0, 11, 2), 0xBD) << "the reply kept, frame " << f;
    const std::string& e = result->stderr_text;
    EXPECT_EQ(integ_count_lines(e, "[audio] select cart frame 0"), 1) << e;
    EXPECT_EQ(integ_count_lines(e, "[audio] select BIOS frame 17"), 1) << e;
    // Two selections in all: the resets in frames 25 and 33 find the system's program already
    // selected and add no line, and the game's program is not chosen again.
    EXPECT_EQ(integ_count_lines(e, "[audio] select "), 2) << e;
}

TEST_F(IntegrationWatchdog, ResetClearsVideoRam)
{
    ASSERT_EQ(status, 0);
    // The number must be on screen before the reset, or its absence later would prove nothing. The
    // -1 expected afterwards is outside 0 to 0xFFFF, so no four digits could produce it.
    EXPECT_EQ(integ_hex((*shots)[16], 30, 20, 4), 0xB001);
    for (int f : {18, 26, 34})
        EXPECT_EQ(integ_hex((*shots)[f], 30, 20, 4), -1) << "frame " << f;
}

} // namespace
