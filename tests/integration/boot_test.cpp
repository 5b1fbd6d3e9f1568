// Boot from the system ROM's vectors and the first look at the machine: the program probes the
// memory map, the video RAM ports and the palette and draws what it read (programs/boot.s).
#include <gtest/gtest.h>

#include "harness.h"

namespace {

// The system program's vectors fill the first 0x80 bytes, so its code starts at 0xC00080.
const integ_probe boot_probes[] = {
    {0, 2, 8, 0x0010F000, "A7 on entry: the reset stack pointer from the system vectors"},
    {0, 3, 4, 0x2700, "SR on entry: supervisor, interrupts masked"},
    {0, 4, 4, 0x8000, "line counter read at once: line 0 of frame 0, animation 0"},
    {0, 5, 8, 0x0010F000, "long at 0x000000: the system ROM's reset stack pointer"},
    {10, 5, 8, 0x00C00080, "long at 0x000004: the system ROM's reset PC"},
    {0, 6, 8, 0x00C00F80, "long at 0x000080: the program ROM behind the vectors (TRAP #0)"},
    {0, 7, 2, 0x5A, "byte at 0x1FABCD after writing 0x10ABCD"},
    {0, 8, 8, 0x12345678, "long at 0x1F0100 after writing 0x100100"},
    {0, 9, 4, 0xBEEF, "video RAM word read at the address port"},
    {5, 9, 4, 0xBEEF, "the data port reads the same word without moving on"},
    {10, 9, 4, 0xCAFE, "the second data-port write went to the next word"},
    {0, 10, 4, 0x0003, "the modulo reads back"},
    {5, 10, 4, 0x0003, "and reads back at its mirror 0x3C000C"},
    {0, 11, 4, 0xABCD, "palette word read through its 8 KB mirror"},
    {5, 11, 4, 0xAB34, "palette word after a byte write to its odd address"},
    {10, 11, 4, 0x1234, "palette word after a byte write to its even address"},
    {15, 11, 2, 0x34, "palette byte read at the odd address"},
    {0, 12, 4, 0xFFFF, "open bus word at 0x800000"},
    {5, 12, 2, 0xFF, "open bus byte at 0xE00000"},
    {10, 12, 4, 0x4D41, "program ROM word at 0x000100 after a write to it"},
    {15, 12, 4, 0x0010, "system ROM word at 0xC20000 (its mirror of 0xC00000)"},
    {0, 13, 4, 0x0F00, "the backdrop colour reads back"},
    {0, 14, 4, 4, "ILLEGAL: vector 4"},
    {5, 14, 4, 0x2700, "ILLEGAL: the saved status register"},
    {10, 14, 4, 0, "ILLEGAL: the saved PC is the instruction's"},
    {0, 15, 4, 5, "DIVU by zero: vector 5"},
    {10, 15, 4, 0, "DIVU by zero: the saved PC is the next instruction's"},
    {0, 16, 4, 6, "CHK out of bounds: vector 6"},
    {0, 17, 4, 8, "MOVE to SR in user state: vector 8"},
    {5, 17, 4, 0x0700, "privilege violation: the saved status register is the user's"},
    {10, 17, 4, 0x2700, "back in supervisor state after the handler"},
    {0, 18, 4, 10, "line 1010: vector 10"},
    {5, 18, 4, 11, "line 1111: vector 11"},
    {0, 19, 4, 32, "TRAP #0: vector 32, read from the program ROM's page"},
    {0, 20, 4, 0xFACE, "byte write to 0x3C0001 sets the address 0x1212"},
    {5, 20, 4, 0xD00D, "byte write to 0x3C0000 sets the address 0x3434"},
    {0, 29, 8, 0x600DF00D, "the program reached its end"},
};

// The three tests look at one shared run. The program is started once for the whole suite, and its
// exit status, its stderr text and one decoded screenshot are kept in static members, so a test
// may read them but must not change them.
class IntegrationBoot : public testing::Test {
protected:
    // Order matters here: dir is filled first because the screenshot argument and the later read
    // both build their path from it, and the picture can be read only after the run has written
    // it. Nothing is asserted at this point, so a failed run shows up in the tests themselves.
    static void SetUpTestSuite()
    {
        dir = new std::string(integ_suite_dir("IntegrationBoot"));
        // Three frames are run so that frame 2, the one asked for as "2:path", is reached before
        // the program stops.
        result = new run_result(integ_run("boot", {"--headless", "--frames", "3",
                                                   "--screenshot", "2:" + *dir + "/f2.png"}));
        shot = new picture();
        // The status is kept rather than checked here. Each test that reads pixels asserts that it
        // is 0 first, since the picture means nothing after a failed read.
        shot_status = integ_read_png(*dir + "/f2.png", shot);
    }
    static std::string* dir;
    static run_result* result;
    static picture* shot;
    static int shot_status;
};
// These pointers are null until SetUpTestSuite fills them, which the test framework does before
// the first test of the suite.
std::string* IntegrationBoot::dir;
run_result* IntegrationBoot::result;
picture* IntegrationBoot::shot;
int IntegrationBoot::shot_status;

TEST_F(IntegrationBoot, RunsToTheEndAndReports)
{
    EXPECT_EQ(result->status, 0) << result->stderr_text;
    // Exactly one such line must appear, so a missing report and a repeated one both fail. The
    // zero in it shows that the probes were answered by the interpreter and not by translated
    // routines.
    EXPECT_EQ(integ_count_lines(result->stderr_text,
                                "[quillon] integ: 0 recompiled entry points, interpreter only"),
              1)
        << result->stderr_text;
    EXPECT_EQ(integ_count_lines(result->stderr_text, "[quillon] frame 2 -> " + *dir + "/f2.png"),
              1)
        << result->stderr_text;
    ASSERT_EQ(shot_status, 0);
    EXPECT_EQ(shot->width, 320);
    EXPECT_EQ(shot->height, 224);
}

TEST_F(IntegrationBoot, ProbesReadWhatTheMachineHolds)
{
    ASSERT_EQ(shot_status, 0) << result->stderr_text;
    // Each probe reads its digits from the picture, starting at its column and row: {5, 9, 4,
    // 0xBEEF} is four hex digits from column 5 of row 9. EXPECT lets the loop go on after a
    // mismatch, so one run lists all the wrong probes by their description.
    for (const integ_probe& p : boot_probes)
        EXPECT_EQ(integ_hex(*shot, p.column, p.row, p.digits), p.expected) << p.what;
}

TEST_F(IntegrationBoot, BackdropShowsColour4095)
{
    ASSERT_EQ(shot_status, 0);
    // The last pixel of the 320 x 224 picture and one to the right of the probes' digits, where
    // nothing covers the backdrop. 0x0F00 is also the word that the probe on row 13 reads back.
    EXPECT_EQ(integ_pixel(*shot, 319, 223), integ_colour(0x0F00));
    EXPECT_EQ(integ_pixel(*shot, 200, 100), integ_colour(0x0F00));
    // A drawn digit covers the backdrop entirely within its cell.
    EXPECT_EQ(integ_pixel(*shot, 0, 0), integ_colour(0x00A5));
    // With (0, 0) this gives opposite corners of an 8 x 8 cell.
    EXPECT_EQ(integ_pixel(*shot, 7, 7), integ_colour(0x00A5));
}

} // namespace
