// Loops that look like waits but are not, and routines of the bank window that select another
// bank: the translated programs (programs/waitbase.s, waitlist.s, bankword.s, bankbyte.s) must
// draw natively and under verification what they draw in the interpreter, and verification must
// pass them; a routine translated by hand so that it runs on in the old bank (native.cpp's
// $200100) must be caught by verification.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const int FRAMES = 3;

// A fresh directory under $TMPDIR, removed with everything in it when the test ends.
struct temp_dir {
    std::string path;
    temp_dir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/quillon-waits-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        if (mkdtemp(buf.data()))
            path = buf.data();
    }
    ~temp_dir()
    {
        if (!path.empty())
            integ_run_command({"rm", "-rf", path});
    }
};

struct drawn {
    int column, row, digits;
    // How far the native value may lie from the interpreter's: a routine yields to the vertical
    // blank only at a taken backward branch, so a count of passes that the interrupt ends may
    // come out one higher natively; the native run and the verified one must still agree.
    int64_t slack;
    const char* what;
};

struct waits_case {
    const char* program;
    std::vector<drawn> values;
    // What the 68000 draws as the first value where the program fixes it, else -1.
    int64_t expected;
    // For counts: the least the interpreter must draw (more than one pass for each of a
    // frame's 264 scanlines), so that a loop moved on to every cycle limit cannot match it.
    int64_t at_least;
};

const waits_case cases[] = {
    {"waitbase",
     {{0, 2, 8, 1, "loop exits before the first vertical blank"}, {10, 2, 8, 0, "vblanks"}},
     -1, 264},
    {"waitlist",
     {{0, 2, 8, 1, "list walks before the first vertical blank"}, {10, 2, 8, 0, "vblanks"}},
     -1, 264},
    {"bankword", {{0, 2, 4, 0, "D1 after the routine"}, {10, 2, 8, 0, "the window's tag"}},
     0x00F0, 0},
    {"bankbyte",
     {{0, 2, 4, 0, "D0 after the routine"},
      {10, 2, 8, 0, "the window's tag"},
      {0, 3, 4, 0, "D2 after the routine that writes the register through A1"}},
     0x00F0, 0},
};

struct mode_run {
    run_result run;
    picture shot;
    int shot_status;
};

mode_run run_mode(const char* game, const char* program, const std::string& png,
                  const std::vector<std::string>& extra)
{
    std::vector<std::string> args = {"--headless", "--frames", std::to_string(FRAMES),
                                     "--screenshot", std::to_string(FRAMES - 1) + ":" + png};
    args.insert(args.end(), extra.begin(), extra.end());
    mode_run m;
    m.run = integ_run_game(game, program, args);
    m.shot_status = integ_read_png(png, &m.shot);
    return m;
}

TEST(IntegrationWaits, TranslatedProgramsDrawWhatTheInterpreterDraws)
{
    temp_dir dir;
    ASSERT_FALSE(dir.path.empty());
    for (const waits_case& c : cases) {
        SCOPED_TRACE(c.program);
        std::string game = std::string("integ_native_") + c.program;
        std::string base = dir.path + "/" + c.program;
        mode_run interp = run_mode(game.c_str(), c.program, base + "-interp.png", {"--interp"});
        mode_run native = run_mode(game.c_str(), c.program, base + "-native.png", {});
        mode_run verified = run_mode(game.c_str(), c.program, base + "-verify.png", {"--verify"});
        ASSERT_EQ(interp.run.status, 0) << interp.run.stderr_text;
        ASSERT_EQ(native.run.status, 0) << native.run.stderr_text;
        ASSERT_EQ(verified.run.status, 0) << verified.run.stderr_text;
        ASSERT_EQ(interp.shot_status, 0);
        ASSERT_EQ(native.shot_status, 0);
        ASSERT_EQ(verified.shot_status, 0);
        EXPECT_EQ(integ_hex(interp.shot, 30, 29, 4), -1) << "no fault";

        int64_t first = integ_hex(interp.shot, c.values[0].column, c.values[0].row,
                                  c.values[0].digits);
        if (c.expected >= 0)
            EXPECT_EQ(first, c.expected) << "the interpreter: " << c.values[0].what;
        else
            EXPECT_GE(first, c.at_least) << "the interpreter: " << c.values[0].what;
        for (const drawn& d : c.values) {
            int64_t want = integ_hex(interp.shot, d.column, d.row, d.digits);
            int64_t got = integ_hex(native.shot, d.column, d.row, d.digits);
            EXPECT_NE(want, -1) << d.what;
            EXPECT_GE(got, want) << "natively: " << d.what;
            EXPECT_LE(got, want + d.slack) << "natively: " << d.what;
            EXPECT_EQ(integ_hex(verified.shot, d.column, d.row, d.digits), got)
                << "under verification: " << d.what;
        }
        EXPECT_EQ(integ_count_lines(verified.run.stderr_text, " blocks checked, 0 mismatches"), 1)
            << verified.run.stderr_text;
    }
}

// native.cpp's $200100 keeps running in bank 0 after its write has selected bank 1: the
// interpreter, replaying it, fetches bank 1's instruction after the write, so the call must be
// reported.
TEST(IntegrationWaits, VerificationCatchesARoutineThatRunsOnInTheOldBank)
{
    temp_dir dir;
    ASSERT_FALSE(dir.path.empty());
    mode_run r = run_mode("integ_quillon_native", "bankword", dir.path + "/verify.png",
                          {"--verify"});
    ASSERT_EQ(r.run.status, 0) << r.run.stderr_text;
    const std::string& e = r.run.stderr_text;
    EXPECT_GE(integ_count_lines(e, "[verify] MISMATCH in block entered at $200100"), 1) << e;
    EXPECT_EQ(integ_count_lines(e, " blocks checked, 0 mismatches"), 0) << e;
    ASSERT_EQ(r.shot_status, 0);
    EXPECT_EQ(integ_hex(r.shot, 0, 2, 4), 0x0F00) << "the routine's own result stays in effect";
}

} // namespace
