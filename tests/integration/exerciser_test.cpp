// The exerciser (programs/exerciser.s): every instruction class over many operand values in a
// loop, folded into a checksum. Under the interpreter it must reach its end with every phase of
// every turn run and every exception taken as often as it raises them, and give the checksum
// recorded here, which is the reference for runs of translated code.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

const int TURNS = 160;
const int PHASES_PER_TURN = 22;
// The interpreter's checksum for the program as it stands; a native run must give the same.
const int64_t REFERENCE_CHECKSUM = 0xE1EECC65;
// The interpreter finishes the program in about 108 frames.
const int FRAMES = 150;

struct exerciser_report {
    int64_t checksum, phases, turns, zero, chk, line_a, line_f, trap0, trap1, marker;
};

exerciser_report read_report(const picture& p)
{
    return {integ_hex(p, 0, 2, 8), integ_hex(p, 0, 3, 8), integ_hex(p, 10, 3, 4), integ_hex(p, 0, 4, 4),
            integ_hex(p, 5, 4, 4),  integ_hex(p, 10, 4, 4), integ_hex(p, 15, 4, 4), integ_hex(p, 20, 4, 4),
            integ_hex(p, 25, 4, 4), integ_hex(p, 0, 5, 4)};
}

exerciser_report run_exerciser(const std::vector<std::string>& extra, const std::string& tag)
{
    std::string dir = integ_out_dir();
    std::string png = dir + "/" + tag + ".png";
    std::vector<std::string> args = {"--headless", "--frames", std::to_string(FRAMES), "--screenshot",
                                     std::to_string(FRAMES - 1) + ":" + png};
    args.insert(args.end(), extra.begin(), extra.end());
    run_result r = integ_run("exerciser", args);
    EXPECT_EQ(r.status, 0) << r.stderr_text;
    picture p;
    EXPECT_EQ(integ_read_png(png, &p), 0);
    return read_report(p);
}

TEST(IntegrationExerciser, InterpreterRunsEveryPhaseAndGivesTheReferenceChecksum)
{
    exerciser_report e = run_exerciser({"--interp"}, "interp");
    ASSERT_EQ(e.marker, 0x600D) << "the program did not reach its end";
    EXPECT_EQ(e.phases, TURNS * PHASES_PER_TURN);
    EXPECT_EQ(e.turns, TURNS);
    // Each turn raises one line-A, one line-F, one TRAP #0 and one TRAP #1 exactly, two zero
    // divisors and two CHK exceptions for certain, and more of both from random operands.
    EXPECT_EQ(e.line_a, TURNS);
    EXPECT_EQ(e.line_f, TURNS);
    EXPECT_EQ(e.trap0, TURNS);
    EXPECT_EQ(e.trap1, TURNS);
    EXPECT_GT(e.zero, 2 * TURNS);
    EXPECT_GT(e.chk, 2 * TURNS);
    EXPECT_EQ(e.checksum, REFERENCE_CHECKSUM) << std::hex << "checksum " << e.checksum;
}

TEST(IntegrationExerciser, ChecksumIsStableAcrossRunsAndModes)
{
    exerciser_report a = run_exerciser({"--interp"}, "a");
    exerciser_report b = run_exerciser({}, "b");
    ASSERT_EQ(a.marker, 0x600D);
    ASSERT_EQ(b.marker, 0x600D);
    EXPECT_EQ(a.checksum, b.checksum);
    EXPECT_EQ(a.phases, b.phases);
}

// The run ends within FRAMES frames and not at once: the report appears between them.
TEST(IntegrationExerciser, EndsWithinTheFramesTheTestsRun)
{
    std::string dir = integ_out_dir();
    std::vector<std::string> args = {"--headless", "--frames", std::to_string(FRAMES), "--interp"};
    const int step = 4;
    for (int f = 0; f < FRAMES; f += step) {
        args.push_back("--screenshot");
        args.push_back(std::to_string(f) + ":" + dir + "/f" + std::to_string(f) + ".png");
    }
    run_result r = integ_run("exerciser", args);
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    int first = -1;
    for (int f = 0; f < FRAMES && first < 0; f += step) {
        picture p;
        ASSERT_EQ(integ_read_png(dir + "/f" + std::to_string(f) + ".png", &p), 0);
        if (integ_hex(p, 0, 5, 4) == 0x600D)
            first = f;
    }
    EXPECT_GT(first, 0) << "no report before frame " << FRAMES;
}

}  // namespace
