// Mixed mode through the whole machine: interpreted code calls routines translated by hand
// (native.cpp), the dispatcher hands over at their entries and takes back at the return
// addresses; the run must equal the interpreter-only run, verification must pass the correct
// routines and catch the wrong one, and the misses list must name the take-over points
// (programs/native.s).
#include <gtest/gtest.h>

#include <cstdlib>

#include "harness.h"

namespace {

// The picture numbers in run_native and the expected counts, such as 9 vertical blanks and 57
// blocks, are written for this length, so a change here means working them out again.
const int FRAMES = 10;

// Runs the native build on the native program and photographs frame 9, the last one. The tag names
// the picture, so several runs of one test can share a directory without overwriting each other.
// The extra arguments follow the fixed ones.
run_result run_native(const std::string& dir, const std::string& tag,
                      std::vector<std::string> extra)
{
    std::vector<std::string> args = {"--headless", "--frames", std::to_string(FRAMES),
                                     "--screenshot", "9:" + dir + "/" + tag + ".png"};
    args.insert(args.end(), extra.begin(), extra.end());
    return integ_run_game("integ_quillon_native", "native", args);
}

// Runs the same program with and without the routines and compares both the log and the picture.
// The 57 native blocks are 10 vertical blanks × 5 calls + 6 + 1 at boot; the 109 instructions are
// 10 × 5 × 2 + 6 × 1 + 3.
TEST(IntegrationNative, MixedRunEqualsTheInterpreterOnlyRun)
{
    std::string dir = integ_out_dir();
    run_result mixed = run_native(dir, "mixed", {});
    run_result interp = run_native(dir, "interp", {"--interp"});
    ASSERT_EQ(mixed.status, 0) << mixed.stderr_text;
    ASSERT_EQ(interp.status, 0) << interp.stderr_text;
    // The 13 is entry_count in native.cpp. It counts table rows, not routines: the ten routines
    // there include three with a second row for the address where they are entered again.
    EXPECT_EQ(integ_count_lines(mixed.stderr_text, "[quillon] integ: 13 recompiled entry points"),
              1)
        << mixed.stderr_text;
    // The text looked for above is also the beginning of the interpreter-only message, so this
    // check is what tells the two modes apart.
    EXPECT_EQ(integ_count_lines(mixed.stderr_text, "interpreter only"), 0) << mixed.stderr_text;
    EXPECT_EQ(integ_count_lines(interp.stderr_text,
                                "[quillon] integ: 13 recompiled entry points, interpreter only"),
              1)
        << interp.stderr_text;
    // Five routine calls per vertical blank, two instructions each; at boot six calls of one
    // instruction and one of three.
    EXPECT_EQ(integ_count_lines(mixed.stderr_text, "[exec] native blocks 57, native instructions "
                                                   "109, interpreted instructions "),
              1)
        << mixed.stderr_text;
    // With --interp the interpreted count is expected to be 0 too, although the interpreter ran
    // the whole program, so this line cannot be used to measure such a run.
    EXPECT_EQ(integ_count_lines(interp.stderr_text, "[exec] native blocks 0, native instructions "
                                                    "0, interpreted instructions 0 (0.00% "
                                                    "native), 0 uncovered entry points"),
              1)
        << interp.stderr_text;

    picture a, b;
    ASSERT_EQ(integ_read_png(dir + "/mixed.png", &a), 0);
    ASSERT_EQ(integ_read_png(dir + "/interp.png", &b), 0);
    EXPECT_EQ(integ_hex(a, 0, 2, 8), 9);
    // Nine steps of 0x0101 from 0x0123 give 0x0A2C. The mask changes nothing at this length; it
    // would first matter once the sum passes 0x0FFF.
    EXPECT_EQ(integ_hex(a, 0, 3, 8), (0x0123 + 9 * 0x0101) & 0x0FFF);
    EXPECT_EQ(integ_pixel(a, 300, 200), integ_colour((0x0123 + 9 * 0x0101) & 0x0FFF))
        << "the backdrop written by the routine at $C00110";
    // The port moves its address on after a word, so a write that was lost or made twice would
    // shift or spoil these digits.
    EXPECT_EQ(integ_hex(a, 20, 6, 2), 0x79) << "two words through the data port";
    // The routine at $200010 was made from bank 0 and loads 0xB000. Reading 0xB001 here shows that
    // it was not run while bank 1 was selected.
    EXPECT_EQ(integ_hex(a, 0, 8, 4), 0xB001) << "bank 1's code at $200010";
    EXPECT_EQ(integ_hex(a, 5, 8, 4), 0xB000) << "bank 0's code at $200010";
    // r_c00150 sets the PC to $C00154 and returns straight after the status-register write. If it
    // ran on into its RTS, the interrupt would save a later address.
    EXPECT_EQ(integ_hex(a, 0, 9, 8), 0xC00154) << "level 3 taken right after the SR write";
    EXPECT_EQ(integ_hex(a, 10, 9, 8), 0xC00142) << "TRAP #15 saved the next instruction";
    // TRAP #n uses vector 32 + n, hence 47 for TRAP #15.
    EXPECT_EQ(integ_hex(a, 20, 9, 2), 0x47) << "through vector 47 of the program ROM";
    EXPECT_EQ(integ_hex(a, 0, 10, 8), 0x424E4B31) << "bank 1 selected by the routine";
    EXPECT_EQ(integ_hex(a, 10, 10, 2), 0x5C) << "backup RAM unlocked by the routine";
    EXPECT_EQ(integ_hex(a, 0, 12, 8), 0x102) << "JSR to $FFC00100 ran the code at $C00100";
    EXPECT_EQ(integ_hex(a, 0, 13, 8), 0x10E000) << "user stack after a TRAP in a routine";
    EXPECT_EQ(integ_hex(a, 10, 13, 8), 0xC00142) << "TRAP #15 from user state saved";
    EXPECT_EQ(integ_hex(a, 20, 13, 8), 0x10E000) << "user stack seen from supervisor state";
    // Catches any difference in what is drawn, including places that no check above reads.
    EXPECT_TRUE(a.pixels == b.pixels) << "mixed and interpreter-only pictures differ";
}

// Holds button B from frame 0 and runs the program mixed, interpreted and verified. All three must
// take the timer interrupt after the same number of loop turns.
TEST(IntegrationNative, TimerArmedInsideARoutineStopsItAtItsNextBackwardBranch)
{
    std::string dir = integ_out_dir();
    std::string script = dir + "/hold_b.txt";
    ASSERT_EQ(integ_write_file(script, "0 b\n"), 0);
    run_result mixed = run_native(dir, "mixed", {"--input", script});
    run_result interp = run_native(dir, "interp", {"--input", script, "--interp"});
    run_result verified = run_native(dir, "verified", {"--input", script, "--verify"});
    ASSERT_EQ(mixed.status, 0) << mixed.stderr_text;
    ASSERT_EQ(interp.status, 0) << interp.stderr_text;
    ASSERT_EQ(verified.status, 0) << verified.stderr_text;
    picture a, b, c;
    ASSERT_EQ(integ_read_png(dir + "/mixed.png", &a), 0);
    ASSERT_EQ(integ_read_png(dir + "/interp.png", &b), 0);
    ASSERT_EQ(integ_read_png(dir + "/verified.png", &c), 0);
    // The timer (reload 0) is due 2 cycles after the arming write. The routine leaves at its
    // first taken DBRA once the deadline has lowered the limit; the interpreter, whose clock
    // runs during its slice, reaches the same point: one instruction more, then the interrupt.
    EXPECT_EQ(integ_hex(a, 0, 11, 4), 1) << "loop turns when the routine's timer came";
    EXPECT_EQ(integ_hex(c, 0, 11, 4), 1) << "the same under verification";
    EXPECT_EQ(integ_hex(b, 0, 11, 4), 1) << "loop turns when the interpreter's timer came";
    // After the interrupt the loop goes on at $C00178, which has its own table row and skips the
    // arming write; starting again at $C00170 would arm the timer once more. DBRA ends when its
    // count reaches 0xFFFF, so a count of N gives N + 1 turns.
    for (const picture* p : {&a, &b, &c})
        EXPECT_EQ(integ_hex(*p, 5, 11, 4), 101) << "the loop ran to its end";
    EXPECT_EQ(integ_count_lines(verified.stderr_text, "mismatches"), 1);
    // The leading space matters: without it, a line reporting 10 mismatches would match as well.
    EXPECT_EQ(integ_count_lines(verified.stderr_text, " 0 mismatches"), 1)
        << verified.stderr_text;
}

// The block count equals that of the plain mixed run, so every native block was checked.
TEST(IntegrationNative, VerificationPassesTheCorrectRoutines)
{
    std::string dir = integ_out_dir();
    run_result plain = run_native(dir, "plain", {});
    run_result verified = run_native(dir, "verified", {"--verify"});
    ASSERT_EQ(verified.status, 0) << verified.stderr_text;
    EXPECT_EQ(integ_count_lines(verified.stderr_text, "[verify] 57 blocks checked, 0 mismatches"),
              1)
        << verified.stderr_text;
    EXPECT_EQ(integ_count_lines(verified.stderr_text, "MISMATCH"), 0) << verified.stderr_text;
    picture a, b;
    ASSERT_EQ(integ_read_png(dir + "/plain.png", &a), 0);
    ASSERT_EQ(integ_read_png(dir + "/verified.png", &b), 0);
    EXPECT_EQ(integ_hex(b, 0, 10, 8), 0x424E4B31) << "the bank switch outlived the access log";
    EXPECT_EQ(integ_hex(b, 10, 10, 2), 0x5C) << "the unlock outlived the access log";
    EXPECT_TRUE(a.pixels == b.pixels) << "verification changed what the machine did";
}

// Button A is held in frames 3 and 4, which adds two calls of the wrong routine to the usual 57
// blocks. MOVEQ with 1 or 2 leaves the same flags, so D0 is where the results differ. Mismatches
// are reported but leave the exit status at 0.
TEST(IntegrationNative, VerificationCatchesTheWrongRoutine)
{
    std::string dir = integ_out_dir();
    std::string script = dir + "/hold_a.txt";
    ASSERT_EQ(integ_write_file(script, "3-4 a\n"), 0);
    run_result r = run_native(dir, "wrong", {"--verify", "--input", script});
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    const std::string& e = r.stderr_text;
    EXPECT_EQ(integ_count_lines(e, "[verify] 59 blocks checked, 2 mismatches"), 1) << e;
    EXPECT_EQ(integ_count_lines(e, "[verify] MISMATCH in block entered at $C00120 (2 "
                                   "instructions)"),
              2)
        << e;
    EXPECT_EQ(integ_count_lines(e, "  D0 native 00000002 interp 00000001"), 2) << e;
    picture p;
    ASSERT_EQ(integ_read_png(dir + "/wrong.png", &p), 0);
    EXPECT_EQ(integ_hex(p, 0, 4, 8), 2) << "the native result stays in effect";
}

TEST(IntegrationNative, ProfileListsTheInterpreterRunsLargestFirst)
{
    std::string dir = integ_out_dir();
    std::vector<std::string> args = {"--headless", "--frames", "4"};
    run_result r = integ_run_game("integ_quillon_native", "native", args, false,
                                  {"VK_PROFILE=1"});
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    std::vector<unsigned long long> counts;
    size_t pos = 0;
    // If the last line has no newline, end is npos; substr then takes the rest and the next find
    // ends the loop.
    while ((pos = r.stderr_text.find("[profile] ", pos)) != std::string::npos) {
        size_t end = r.stderr_text.find('\n', pos);
        std::string line = r.stderr_text.substr(pos, end - pos);
        // "[profile] %10llu interpreted from $%06X  %s"
        ASSERT_GE(line.size(), 10u + 10 + 19 + 6 + 3) << line;
        counts.push_back(strtoull(line.c_str() + 10, nullptr, 10));
        // The fixed columns are 10 for the tag, 10 for the count, 19 for this text and 6 for the
        // address, so the instruction's text starts at 47.
        EXPECT_EQ(line.substr(20, 19), " interpreted from $") << line;
        EXPECT_EQ(line.substr(45, 2), "  ") << line;
        EXPECT_GT(line.size(), 47u) << "the instruction's text: " << line;
        pos = end;
    }
    // With fewer than two entries the order check below would compare nothing.
    ASSERT_GE(counts.size(), 2u) << r.stderr_text;
    EXPECT_LE(counts.size(), 20u);
    for (size_t i = 1; i < counts.size(); i++)
        EXPECT_GE(counts[i - 1], counts[i]) << "largest first";
    // The list is sorted downwards, so a last count above 0 means that none is 0.
    EXPECT_GT(counts.back(), 0u);
    run_result quiet = integ_run_game("integ_quillon_native", "native", args);
    EXPECT_EQ(integ_count_lines(quiet.stderr_text, "[profile]"), 0) << quiet.stderr_text;
}

TEST(IntegrationNative, MissesListNamesTheTakeOverPoints)
{
    std::string dir = integ_out_dir();
    std::string list = dir + "/misses.txt";
    run_result r = run_native(dir, "misses", {"--dump-misses", list});
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    std::string text;
    ASSERT_EQ(integ_read_file(list, &text), 0) << r.stderr_text;
    std::vector<unsigned long> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // This must end the test: npos + 1 wraps to 0, and the loop would start over for ever.
        ASSERT_NE(end, std::string::npos) << "every line ends in a newline";
        std::string line = text.substr(start, end - start);
        EXPECT_GE(line.size(), 6u) << line;
        lines.push_back(strtoul(line.c_str(), nullptr, 16));
        start = end + 1;
    }
    ASSERT_FALSE(lines.empty());
    for (size_t i = 1; i < lines.size(); i++)
        EXPECT_LT(lines[i - 1], lines[i]) << "sorted, no duplicates";
    auto has = [&](unsigned long a) {
        for (unsigned long l : lines)
            if (l == a)
                return true;
        return false;
    };
    EXPECT_TRUE(has(0xC00180)) << "the reset PC, where the interpreter first takes over";
    EXPECT_TRUE(has(0xC00380)) << "the vertical-blank handler";
    EXPECT_FALSE(has(0xC00100)) << "entered with bits 24-31 set: never a routine's PC";
    EXPECT_FALSE(has(0xC00110)) << "a translated entry is no miss";
    EXPECT_FALSE(has(0xC00142)) << "a translated return address is no miss";
    EXPECT_FALSE(has(0x200010)) << "withheld while bank 1 is selected: no entry then";
    for (unsigned long l : lines)
        EXPECT_TRUE(l >= 0xC00000 && l < 0xC20000) << std::hex << l;
    // The directory is fresh, so the first run starts without a list and the new entries equal the
    // total.
    EXPECT_EQ(integ_count_lines(r.stderr_text, "[exec] " + std::to_string(lines.size()) +
                                                   " new entry points; " + list + " now lists " +
                                                   std::to_string(lines.size())),
              1)
        << r.stderr_text;

    // The same run again merges into the same list and adds nothing to it.
    run_result again = run_native(dir, "again", {"--dump-misses", list});
    ASSERT_EQ(again.status, 0) << again.stderr_text;
    std::string text2;
    ASSERT_EQ(integ_read_file(list, &text2), 0);
    // Comparing the whole text also holds the merge to the same order and format.
    EXPECT_EQ(text2, text);
    EXPECT_EQ(integ_count_lines(again.stderr_text, "[exec] 0 new entry points; " + list +
                                                       " now lists " +
                                                       std::to_string(lines.size())),
              1)
        << again.stderr_text;
}

} // namespace

namespace {

// User state through the dispatcher's interrupt entry and the interpreter's hand-overs: the
// supervisor and user stack pointers must come back unchanged every time (programs/user.s).
TEST(IntegrationUserState, InterruptsAndTrapsKeepBothStacks)
{
    for (const char* game : {"integ_quillon", "integ_quillon_native"}) {
        // Names the build in a failure message, since both go through the same checks.
        SCOPED_TRACE(game);
        shot_run s = integ_run_shot_game(game, "user", 20);
        ASSERT_EQ(s.run.status, 0) << s.run.stderr_text;
        ASSERT_EQ(s.shot_status, 0);
        const picture& p = s.shot;
        // integ_hex gives -1 when a digit is missing, so the place where a fault would be shown
        // must not hold a full number.
        EXPECT_EQ(integ_hex(p, 30, 29, 4), -1) << "no fault";
        EXPECT_EQ(integ_hex(p, 0, 2, 8), 19) << "vertical blanks";
        // A 68000 exception pushes a 4-byte PC and a 2-byte SR, so the handler sees 0x0010EFFA.
        EXPECT_EQ(integ_hex(p, 0, 3, 8), 0x0010F000 - 6) << "supervisor stack in the handler";
        EXPECT_EQ(integ_hex(p, 10, 3, 8), 0x0010E000) << "user stack seen from the handler";
        // The saved SR has the supervisor bit, 0x2000, clear.
        EXPECT_EQ(integ_hex(p, 20, 3, 4), 0x0000) << "interrupted in user state";
        EXPECT_EQ(integ_hex(p, 0, 4, 8), 0) << "the user loop never saw its stack move";
        EXPECT_EQ(integ_hex(p, 0, 5, 8), 16) << "TRAP #1 taken at vertical blanks 8 and 16";
        EXPECT_EQ(integ_hex(p, 10, 5, 8), 0x0010F000 - 6) << "supervisor stack in the trap";
    }
}

} // namespace
