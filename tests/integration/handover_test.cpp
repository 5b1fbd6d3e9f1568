// The system latches, the bank window and the hand-over to the game through the whole machine:
// vectors, backup-RAM lock, bank register, palette banks, fix tiles and sound program switched
// by the 68000 and seen by the 68000, the Z80 and the renderer (programs/handover.s).
#include <gtest/gtest.h>

#include "harness.h"

namespace {

// The suite runs the game once per test process, for five frames, and keeps its stderr text, its
// exit status and the picture of the last frame in static members. The tests only read these, so
// they can run in any order or alone. One compares the digits drawn on screen with a table, one
// looks at the pixels of two fix tiles, and one counts lines of the audio trace.
const int64_t SYSTEM_SP = 0x0010F000, GAME_SP = 0x0010E000;
const int64_t BANK0 = 0x424E4B30, BANK1 = 0x424E4B31;

// Rows are fix-map rows, so row 2 is the top of the picture. {9, 7, 4, 0xB001} wants cells 9 to 12
// of row 7 to show B, 0, 0, 1. No expected value is negative, so a missing digit, read as -1,
// fails its probe.
const integ_probe handover_probes[] = {
    {0, 2, 2, 0x43, "the system sound program answers 0x42 with 0x43"},
    {0, 3, 8, SYSTEM_SP, "after reset: the system's vectors"},
    {9, 3, 8, GAME_SP, "byte write 0x3A0013: the game's vectors"},
    {18, 3, 8, SYSTEM_SP, "byte write 0x3A0023: the system's again"},
    {27, 3, 8, SYSTEM_SP, "byte write 0x3A0012: no latch"},
    {0, 4, 8, GAME_SP, "word write 0x3A0012: the latch of 0x3A0013"},
    {0, 5, 2, 0x00, "backup RAM locked after reset"},
    {3, 5, 2, 0x5A, "unlocked: written, read back at 0xDF1234"},
    {6, 5, 2, 0x5A, "locked again: the write is dropped"},
    {0, 6, 8, BANK0, "bank 0 after reset"},
    {9, 6, 8, BANK1, "byte 1 to 0x2FFFFF: bank 1"},
    {18, 6, 8, BANK0, "word 2 to 0x2FFFF0: bank 2 shows what bank 0 shows"},
    {27, 6, 8, BANK1, "byte 7: bank 7 shows what bank 1 shows"},
    {0, 7, 8, BANK1, "a write to 0x2FFFEE changes nothing"},
    {9, 7, 4, 0xB001, "code run in the window runs bank 1's bytes"},
    {14, 7, 4, 0xB000, "and bank 0's once it is selected"},
    {0, 8, 4, 0x0000, "palette bank 1 does not show bank 0's word"},
    {5, 8, 4, 0x1234, "bank 0 kept its word while bank 1 was written"},
    {0, 12, 8, SYSTEM_SP, "the game runs on the stack the jump left"},
    {0, 13, 2, 0x43, "the reply latch keeps its value through the switch"},
    {3, 13, 2, 0xBD, "the game's sound program answers 0x42 with 0xBD"},
    {0, 14, 8, 4, "the game's handler took the vertical blanks of frames 0-3"},
};

class IntegrationHandover : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // No test is current during suite set-up, so integ_out_dir, which takes its name from the
        // current test, cannot be used here.
        std::string dir = integ_suite_dir("IntegrationHandover");
        result = new run_result(integ_run(
            "handover", {"--headless", "--frames", "5", "--screenshot", "4:" + dir + "/f4.png"},
            false, {"VK_AUDIO_TRACE=1"}));
        shot = new picture();
        status = integ_read_png(dir + "/f4.png", shot);
    }
    static run_result* result;
    static picture* shot;
    static int status;
};
run_result* IntegrationHandover::result;
picture* IntegrationHandover::shot;
int IntegrationHandover::status;

TEST_F(IntegrationHandover, ProbesSeeEveryLatchAndBank)
{
    // These two stop the test, since without a picture the probes below would only add noise; the
    // probes themselves use EXPECT so that one run reports each mismatch.
    ASSERT_EQ(result->status, 0) << result->stderr_text;
    ASSERT_EQ(status, 0);
    for (const integ_probe& p : handover_probes)
        EXPECT_EQ(integ_hex(*shot, p.column, p.row, p.digits), p.expected) << p.what;
    // Greater than 0 rejects both a count of zero and the -1 of a missing digit.
    EXPECT_GT(integ_hex(*shot, 3, 2, 4), 0) << "the system sound program answered in time";
    EXPECT_GT(integ_hex(*shot, 6, 13, 4), 0) << "the game's sound program answered in time";
    // From here -1 is the wanted answer: the program left no complete number in these cells.
    EXPECT_EQ(integ_hex(*shot, 0, 15, 8), -1) << "the system's handler never ran";
    EXPECT_EQ(integ_hex(*shot, 30, 28, 4), -1) << "no fault in the game";
    EXPECT_EQ(integ_hex(*shot, 30, 29, 4), -1) << "no fault in the system program";
}

TEST_F(IntegrationHandover, FixLatchSwitchesTheTilesTheRendererDraws)
{
    ASSERT_EQ(status, 0);
    // Code 3 is pixel value 3 in the system set and 12 in the game's; the screenshot is drawn
    // after the switch, so both cells show the game's tile.
    EXPECT_EQ(integ_pixel(*shot, 39 * 8 + 4, 0 * 8 + 4), integ_colour(0x00F0));
    // Picture row 11 is map row 13, as the picture starts at map row 2.
    EXPECT_EQ(integ_pixel(*shot, 39 * 8 + 4, 11 * 8 + 4), integ_colour(0x00F0));
}

TEST_F(IntegrationHandover, SoundTraceShowsBothProgramsAndTheSwitch)
{
    const std::string& e = result->stderr_text;
    EXPECT_EQ(integ_count_lines(e, "[audio] cmd 42 frame 0 bios=1"), 1) << e;
    EXPECT_EQ(integ_count_lines(e, "[audio] select cart frame 0"), 1) << e;
    EXPECT_EQ(integ_count_lines(e, "[audio] cmd 42 frame 0 bios=0"), 1) << e;
    // The total of two shows that the commands matched above are the only ones in the whole run.
    EXPECT_EQ(integ_count_lines(e, "[audio] cmd "), 2) << e;
}

} // namespace
