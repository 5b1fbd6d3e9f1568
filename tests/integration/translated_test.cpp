// The integration programs translated ahead of time (integ_native_NAME, made by the translator
// from each program's ROM set): every one must run natively with the same picture and sound as
// in the interpreter, and verification must find no routine that differs from the
// interpreter.
#include <gtest/gtest.h>

#include <cstdio>

#include "harness.h"

namespace {

struct translated_case {
    const char* program;
    int frames;
};

// The programs whose pictures and sound depend on no cycle that translated code may count
// differently (exception entry, TRAP, multiply and divide times).
const translated_case cases[] = {
    {"boot", 60},    {"irq", 60},     {"watchdog", 200}, {"handover", 60}, {"input", 60},
    {"rtc", 60},     {"sound", 90},   {"adpcm", 90},     {"sndbank", 90},  {"timing", 60},
    {"stripes", 30}, {"latency", 60}, {"line263", 30},   {"priority", 30}, {"sprite", 30},
    {"native", 30},  {"user", 60},    {"kick", 200},     {"edges", 30},    {"exerciser", 150},
    {"longrun", 10},
};

struct native_run {
    run_result run;
    picture shot;
    std::string wav;
};

native_run run(const translated_case& c, const std::string& dir, const std::string& tag,
               std::vector<std::string> extra)
{
    std::string png = dir + "/" + tag + ".png", wav = dir + "/" + tag + ".wav";
    std::vector<std::string> args = {"--headless", "--frames", std::to_string(c.frames),
                                     "--screenshot", std::to_string(c.frames - 1) + ":" + png,
                                     "--wav", wav};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string game = std::string("integ_native_") + c.program;
    native_run r;
    r.run = integ_run_game(game.c_str(), c.program, args, true); // the clock frozen (rtc)
    integ_read_png(png, &r.shot);
    integ_read_file(wav, &r.wav);
    return r;
}

// The native share from the "[exec] native blocks" line.
unsigned long long native_instructions(const std::string& text)
{
    size_t at = text.find("native instructions ");
    if (at == std::string::npos)
        return 0;
    return std::strtoull(text.c_str() + at + 20, nullptr, 10);
}

TEST(IntegrationTranslated, EveryProgramRunsNativelyAsInTheInterpreter)
{
    for (const translated_case& c : cases) {
        SCOPED_TRACE(c.program);
        std::string dir = integ_out_dir() + "/" + c.program;
        ASSERT_EQ(integ_run_command({"mkdir", "-p", dir}).status, 0);
        native_run native = run(c, dir, "native", {});
        native_run interp = run(c, dir, "interp", {"--interp"});
        native_run verified = run(c, dir, "verify", {"--verify"});
        ASSERT_EQ(native.run.status, 0) << native.run.stderr_text;
        ASSERT_EQ(interp.run.status, 0) << interp.run.stderr_text;
        ASSERT_EQ(verified.run.status, 0) << verified.run.stderr_text;
        EXPECT_GT(native_instructions(native.run.stderr_text), 0u) << native.run.stderr_text;
        EXPECT_EQ(integ_count_lines(verified.run.stderr_text, " 0 mismatches"), 1)
            << verified.run.stderr_text;
        EXPECT_EQ(integ_count_lines(verified.run.stderr_text, "interpreter only"), 0);
        ASSERT_FALSE(native.shot.pixels.empty());
        EXPECT_TRUE(native.shot.pixels == interp.shot.pixels) << "the pictures differ";
        EXPECT_TRUE(native.shot.pixels == verified.shot.pixels) << "verification changed the run";
        EXPECT_TRUE(native.wav == interp.wav) << "the sound differs";
    }
}

} // namespace

namespace {

// What edges.s draws, the same natively and in the interpreter.
const integ_probe edge_probes[] = {
    {0, 2, 8, 599997, "199,999 turns of a loop, left and resumed at every cycle limit"},
    {20, 2, 4, 6, "moveq #5 inside move.w #0x7005 reached by a branch, then addq"},
    {0, 3, 8, 0xABCD5A5A, "move.l whose low word lies beyond the program ROM's window"},
    {10, 3, 4, 4, "undecodable, ILLEGAL, line-1010 and line-1111 words skipped"},
    {20, 3, 4, 0x12, "TRAP #2 once and CHK taken twice"},
    {0, 4, 8, 0x1234D0D0, "a zero divide's handler, then an overflowing DIVU"},
    {20, 4, 8, 2, "user state left through TRAP #3"},
    {0, 5, 8, 0x11223344, "a long across a 64 KB page"},
    {10, 5, 4, 0x3344, "its low half in the page's mirror"},
    {0, 6, 4, 0xB000, "the bank window's routine with bank 0"},
    {10, 6, 4, 0xB001, "with bank 1, in the interpreter"},
    {20, 6, 4, 0xB000, "with bank 2, which shows bank 0 again"},
    {30, 6, 4, 0x33, "a branch to an odd address"},
};

// Random code (fuzz.s): its run depends on cycles that translated code counts its own way, so
// only verification's verdict is compared, over many restarts of the machine.
TEST(IntegrationTranslated, RandomCodeRunsUnderVerificationWithoutAMismatch)
{
    run_result r = integ_run_game("integ_native_fuzz", "fuzz",
                                  {"--headless", "--frames", "300", "--verify"});
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    EXPECT_EQ(integ_count_lines(r.stderr_text, " blocks checked, 0 mismatches"), 1)
        << r.stderr_text;
    EXPECT_GT(native_instructions(r.stderr_text), 1000000u) << r.stderr_text;
}

TEST(IntegrationTranslated, EdgesOfTranslatedCodeDrawTheirResults)
{
    for (const char* game : {"integ_native_edges", "integ_quillon"}) {
        SCOPED_TRACE(game);
        shot_run s = integ_run_shot_game(game, "edges", 30);
        ASSERT_EQ(s.run.status, 0) << s.run.stderr_text;
        ASSERT_EQ(s.shot_status, 0);
        for (const integ_probe& p : edge_probes)
            EXPECT_EQ(integ_hex(s.shot, p.column, p.row, p.digits), p.expected) << p.what;
    }
}

} // namespace

namespace {

// longrun.s: 4,501 instructions in a row and a loop whose body is 2,500 long are more than one
// routine holds (2,000 blocks), so the translation cuts them into routines that leave to each
// other at entries of their own.
TEST(IntegrationTranslated, CodeLongerThanARoutineIsCutIntoRoutinesThatLeaveToEachOther)
{
    std::string table;
    ASSERT_EQ(integ_read_file(std::string(INTEG_DIR) + "/integ_native_longrun_program/entry_table.cpp",
                              &table), 0);
    // The run in three routines, 2,000 instructions each but the last; the loop (moveq, moveq,
    // then the body from 0x3330) in two, the second leaving to the first's head: a cut routine
    // holds only code that no routine holds yet, so the cuts do not go round the loop again.
    std::vector<std::string> rows;
    for (size_t at = table.find("{0x00"); at != std::string::npos; at = table.find("{0x00", at + 1))
        rows.push_back(table.substr(at, table.find('}', at) - at + 1));
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "{0x001000, routine_001000}", "{0x001FA0, routine_001FA0}",
                        "{0x002F40, routine_002F40}", "{0x00332C, routine_00332C}",
                        "{0x003330, routine_00332C}", "{0x0042CC, routine_0042CC}"}));
    for (const char* game : {"integ_native_longrun", "integ_quillon"}) {
        SCOPED_TRACE(game);
        shot_run s = integ_run_shot_game(game, "longrun", 10);
        ASSERT_EQ(s.run.status, 0) << s.run.stderr_text;
        ASSERT_EQ(s.shot_status, 0);
        EXPECT_EQ(integ_hex(s.shot, 0, 2, 8), 4500);
        EXPECT_EQ(integ_hex(s.shot, 0, 3, 8), 3 * 2500 * 3);
        EXPECT_EQ(integ_hex(s.shot, 10, 3, 4), 0xFFFF);
    }
}

// The misses loop ends: a program that sleeps in STOP (programs/irq.s) reports no uncovered
// entry point and adds nothing to its list, round after round, and the list translates to the
// program that ran. STOP itself is no miss, since the translator makes no entry there, and the
// instruction after it is one already: the translation follows the code through the STOP.
TEST(IntegrationTranslated, TheMissesLoopEndsAtAStop)
{
    std::string dir = integ_out_dir();
    std::string list = dir + "/irq.misses";
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        run_result r = integ_run_game("integ_native_irq", "irq",
                                      {"--headless", "--frames", "60", "--dump-misses", list});
        ASSERT_EQ(r.status, 0) << r.stderr_text;
        EXPECT_EQ(integ_count_lines(r.stderr_text, "native), 0 uncovered entry points"), 1)
            << r.stderr_text;
        EXPECT_EQ(integ_count_lines(r.stderr_text, "[exec] 0 new entry points; " + list +
                                                       " now lists 0"),
                  1)
            << r.stderr_text;
        std::string now;
        ASSERT_EQ(integ_read_file(list, &now), 0);
        EXPECT_EQ(now, "");
    }
    run_result t = integ_run_command({std::string(INTEG_DIR) + "/integ_translate", "--rom-path",
                                      integ_roms("irq"), "--misses", list, "--out",
                                      dir + "/program"});
    ASSERT_EQ(t.status, 0) << t.stderr_text;
    std::string made, built;
    ASSERT_EQ(integ_read_file(dir + "/program/entry_table.cpp", &made), 0);
    ASSERT_EQ(integ_read_file(std::string(INTEG_DIR) + "/integ_native_irq_program/entry_table.cpp",
                              &built),
              0);
    EXPECT_TRUE(made == built) << "the list changed the translation";
}

// A program run with a ROM set it was not translated from says so once and runs in the
// interpreter, with the interpreter's result; with its own set it says nothing and runs
// natively.
TEST(IntegrationTranslated, AnotherRomSetRunsInTheInterpreter)
{
    const std::string warning = "warning: this ROM set is not the one the program was translated "
                                "from; everything runs in the interpreter";
    shot_run other = integ_run_shot_game("integ_native_irq", "boot", 30);
    shot_run interp = integ_run_shot_game("integ_quillon", "boot", 30);
    shot_run own = integ_run_shot_game("integ_native_boot", "boot", 30);
    for (const shot_run* s : {&other, &interp, &own}) {
        ASSERT_EQ(s->run.status, 0) << s->run.stderr_text;
        ASSERT_EQ(s->shot_status, 0);
    }
    EXPECT_EQ(integ_count_lines(other.run.stderr_text, warning), 1) << other.run.stderr_text;
    EXPECT_EQ(integ_count_lines(other.run.stderr_text, "warning"), 1) << other.run.stderr_text;
    EXPECT_EQ(integ_count_lines(other.run.stderr_text, " recompiled entry points, interpreter only"),
              1)
        << other.run.stderr_text;
    EXPECT_EQ(integ_count_lines(other.run.stderr_text, "[exec] native blocks 0, "), 1)
        << other.run.stderr_text;
    EXPECT_TRUE(other.shot.pixels == interp.shot.pixels) << "not the interpreter's picture";

    EXPECT_EQ(integ_count_lines(own.run.stderr_text, "warning"), 0) << own.run.stderr_text;
    EXPECT_EQ(integ_count_lines(own.run.stderr_text, "interpreter only"), 0) << own.run.stderr_text;
    EXPECT_GT(native_instructions(own.run.stderr_text), 0u) << own.run.stderr_text;
    EXPECT_TRUE(own.shot.pixels == interp.shot.pixels);
}

} // namespace
