// Verification against the scripted interpreter: the logged native run, the replay, the
// mismatch rules and the report's lines.
#include <cstdio>

#include "exec/verify.h"
#include "interp_stop.h"
#include "m68k.h"
#include "tests/exec/exec_routines.h"
#include "tests/exec/exec_test_support.h"

namespace {

// 0x001000: MOVE.W #$1234,$100000 (20 cycles); 0x001008: MOVE.W $100002,D1 (16); leaves for
// 0x00100C.
void routine_001000(void)
{
    routine_enter(0x001000);
    // Each routine_insn call precedes the access of its instruction. The two charges of 20 and 16
    // give the 36 cycles and 2 instructions that expect_native_result checks.
    routine_insn(20);
    exec_mem_write16(0x100000, 0x1234);
    routine_insn(16);
    // Only the low word is replaced, as a word move to a data register does: from D1 = FFFF0000
    // and the word ABCD it makes FFFFABCD.
    cpu_state.d[1] = (cpu_state.d[1] & 0xFFFF0000u) | exec_mem_read16(0x100002);
    cpu_state.pc = 0x00100C;
}

// The interpreter's version of the same two instructions, with a fault chosen by the test.
enum fault { NONE, WRONG_VALUE, EXTRA_ACCESS, MISSING_ACCESS, WRONG_FLAG, ONLY_T, HIGH_PC_WRONG_D2 };
// Kept at namespace scope because the scripted effects capture nothing and read it when they run.
// A test can therefore set it after SetUp has already installed the program.
fault interp_fault;

// Each entry gives an instruction's address, its cycles, the address that follows it and its
// effect. The PC is already moved on when the effect runs, so an effect that sets the PC has the
// last word; HIGH_PC_WRONG_D2 depends on that.
std::vector<script_insn> interp_program(void)
{
    return {
        {0x001000, 20, 0x001008,
         [] {
             m68k_write_memory_16(0x100000, interp_fault == WRONG_VALUE ? 0x1235 : 0x1234);
         }},
        {0x001008, 16, 0x00100C,
         [] {
             unsigned d1 = m68k_get_reg(nullptr, M68K_REG_D1);
             // Without the read D1 keeps its starting value FFFF0000, so this fault shows up
             // twice: as one access too few and as a wrong D1.
             if (interp_fault != MISSING_ACCESS)
                 d1 = (d1 & 0xFFFF0000u) | m68k_read_memory_16(0x100002);
             m68k_set_reg(M68K_REG_D1, d1);
             if (interp_fault == EXTRA_ACCESS)
                 m68k_write_memory_8(0x100004, 0x77);
             // 0x8004 is T (bit 15) together with Z (bit 2), which turns SR 2700 into A704.
             if (interp_fault == WRONG_FLAG)
                 m68k_set_reg(M68K_REG_SR, m68k_get_reg(nullptr, M68K_REG_SR) | 0x8004);
             if (interp_fault == ONLY_T)
                 m68k_set_reg(M68K_REG_SR, m68k_get_reg(nullptr, M68K_REG_SR) | 0x8000);
             // 0x0100100C equals the native 0x00100C in its low 24 bits. The wrong D2 is what
             // makes this a mismatch, so that the PC line gets its chance to be printed.
             if (interp_fault == HIGH_PC_WRONG_D2) {
                 m68k_set_reg(M68K_REG_PC, 0x0100100C);
                 m68k_set_reg(M68K_REG_D2, 1);
             }
         }},
    };
}

// Every test starts from the same machine: one native routine at 0x001000, a script for the same
// two instructions, and verification switched on. Tests then pick a fault or replace the script
// before calling run_one.
class ExecVerify : public ExecTest {
protected:
    void SetUp() override
    {
        ExecTest::SetUp();
        init({{0x001000, routine_001000}});
        verify_set_enabled(1);
        // Reset here because the variable outlives a test, and a fault left over from an earlier
        // one would otherwise reach the next.
        interp_fault = NONE;
        script_set(interp_program());
        fake_mem_write16(0x100002, 0xABCD);
        // The instruction words as they lie in memory. The routine and the script don't decode
        // them, but the report's PC lines quote the first word of each instruction, 33FC at 001000
        // and 3239 at 001008.
        fake_mem_write_words(0x001000, {0x33FC, 0x1234, 0x0010, 0x0000, 0x3239, 0x0010, 0x0002});
        // Supervisor mode, interrupt mask 7, with T and all condition codes clear, so each flag a
        // test sets stands out against 2700.
        exec_sr_unpack(0x2700);
        cpu_state.a[7] = 0x10F300;
        // The high word is set so that a load which clobbers it, or one that never happens, gives
        // a value other than FFFFABCD.
        cpu_state.d[1] = 0xFFFF0000;
        cpu_state.pc = 0x001000;
    }

    // Runs a single block, native and replay, and returns what was written to stderr, which is the
    // whole report or an empty string. The capture has to be closed before any expectation runs,
    // since it would swallow later output as well.
    std::string run_one(void)
    {
        testing::internal::CaptureStderr();
        exec_run(1);
        return testing::internal::GetCapturedStderr();
    }

    // The native result stays in effect whatever the replay found.
    void expect_native_result(void)
    {
        EXPECT_EQ(cpu_state.d[1], 0xFFFFABCDu);
        EXPECT_EQ(cpu_state.pc, 0x00100Cu);
        // 20 + 16 from the native run alone: the replay's cycles must not be added on top, and
        // neither must its instructions in the next check.
        EXPECT_EQ(cpu_state.cycles, 36);
        EXPECT_EQ(cpu_state.instructions, 2u);
        EXPECT_EQ(exec_sr_pack(), 0x2700);
        // Holds even when the scripted write was 1235, because the replay's writes are compared
        // and logged but never stored.
        EXPECT_EQ(fake_mem_read16(0x100000), 0x1234);
        // EXTRA_ACCESS writes 77 to this address during the replay; a zero here shows that it
        // stayed out of memory.
        EXPECT_EQ(fake_mem_read16(0x100004), 0);
        EXPECT_EQ(verify_blocks, 1u);
        EXPECT_EQ(exec_native_blocks, 1u);
        EXPECT_EQ(exec_native_instructions, 2u);
    }
};

const char* const report_head =
    "[verify] MISMATCH in block entered at $001000 (2 instructions)\n";
// These lines close the report, one for each replayed instruction, with the word found at its
// address.
const char* const report_pcs = "    001000  dc.w $33FC\n"
                               "    001008  dc.w $3239\n";

TEST_F(ExecVerify, MatchingRoutinePrintsNothing)
{
    EXPECT_EQ(run_one(), "");
    expect_native_result();
    EXPECT_EQ(verify_mismatches, 0u);
    // An empty report would also result if nothing had been replayed, so the trace proves that
    // both instructions were stepped.
    EXPECT_EQ(script_trace, (std::vector<uint32_t>{0x1000, 0x1008}));
    EXPECT_EQ(fake_m68k_irqs.back(), 0u); // no interrupt during a replay
    // Page tables are back after the logged run.
    EXPECT_NE(bus_read_pages[0x10], nullptr);
}

// One wrong write spoils the accesses after it too. The position in native's log stays at the
// entry that failed, so the following read is not matched and gets 0 instead of ABCD, which is why
// D1 ends as FFFF0000 and gets a line of its own.
TEST_F(ExecVerify, WrongWriteIsDescribedWithTheAccessRows)
{
    interp_fault = WRONG_VALUE;
    std::string expect = std::string(report_head) +
                         "  bus: interpreter write16 $100000=1235 where native did write16 "
                         "$100000=1234\n"
                         "    native W16 $100000=1234         interp W16 $100000=1235\n"
                         "    native R16 $100002=ABCD         interp R16 $100002=0\n" +
                         "  D1 native FFFFABCD interp FFFF0000\n" + report_pcs;
    EXPECT_EQ(run_one(), expect);
    expect_native_result();
    EXPECT_EQ(verify_mismatches, 1u);
}

// All registers agree here, so the surplus access alone has to make the mismatch. The
// interpreter's read row shows 0 although the read returned ABCD: its log keeps no value for
// reads, as the value comes from native's log.
TEST_F(ExecVerify, AccessTooManyIsAfterNativesLastAccess)
{
    interp_fault = EXTRA_ACCESS;
    std::string expect = std::string(report_head) +
                         "  bus: interpreter write8 $100004=77 after native's last access\n"
                         "    native W16 $100000=1234         interp W16 $100000=1234\n"
                         "    native R16 $100002=ABCD         interp R16 $100002=0\n"
                         "    native                          interp W8 $100004=77\n" +
                         report_pcs;
    EXPECT_EQ(run_one(), expect);
    expect_native_result();
    EXPECT_EQ(verify_mismatches, 1u);
}

// The one access that was made matches, so no single comparison fails. The shortfall can only be
// seen once the replay is over and entries of native's log are left unused.
TEST_F(ExecVerify, AccessTooFewIsCountedByItself)
{
    interp_fault = MISSING_ACCESS;
    std::string expect = std::string(report_head) +
                         "  bus: interpreter made 1 accesses, native 2\n"
                         "    native W16 $100000=1234         interp W16 $100000=1234\n"
                         "    native R16 $100002=ABCD         interp \n" +
                         "  D1 native FFFFABCD interp FFFF0000\n" + report_pcs;
    EXPECT_EQ(run_one(), expect);
    expect_native_result();
}

TEST_F(ExecVerify, TDifferenceShowsInTheSrLineWhenSomethingElseMismatches)
{
    cpu_state.t = 0;
    // WRONG_FLAG sets T and Z: Z makes it a mismatch, the SR line shows both.
    interp_fault = WRONG_FLAG;
    EXPECT_EQ(run_one(), std::string(report_head) + "  SR native 2700 interp A704 (XNZVC)\n" +
                             report_pcs);
    expect_native_result();
}

TEST_F(ExecVerify, OnlyTDifferingIsNoMismatch)
{
    interp_fault = ONLY_T;
    EXPECT_EQ(run_one(), "");
    EXPECT_EQ(verify_mismatches, 0u);
    // Shows that the block was really compared and that the silence is not due to a skipped check.
    EXPECT_EQ(verify_blocks, 1u);
}

// The comparison ignores the PC's bits above 23 but the line prints them, so 100100C appears
// beside 00100C even though D2 is the only register that counts as different.
TEST_F(ExecVerify, PcHighBitsArePrintedWhenSomethingElseMismatches)
{
    interp_fault = HIGH_PC_WRONG_D2;
    EXPECT_EQ(run_one(), std::string(report_head) + "  D2 native 00000000 interp 00000001\n" +
                             "  PC native 00100C interp 100100C\n" + report_pcs);
    expect_native_result();
}

TEST_F(ExecVerify, NativeAccessesAreLoggedThroughTheSlowPaths)
{
    // The trace may already hold entries from the setup, so only those added from here on are
    // looked at.
    size_t before = fake_bus_trace.size();
    run_one();
    // The page tables were empty during the native run; the replay reached nothing.
    EXPECT_EQ(trace_text(std::vector<bus_log_entry>(fake_bus_trace.begin() + before,
                                                    fake_bus_trace.end())),
              "W16 $100000=1234\nR16 $100002=ABCD\n");
}

TEST_F(ExecVerify, TwentyFirstMismatchIsCountedButSilent)
{
    interp_fault = WRONG_VALUE;
    // Starting the count at 20 reaches the limit without twenty failing runs: the next mismatch
    // raises it to 21 and prints nothing.
    verify_mismatches = 20;
    EXPECT_EQ(run_one(), "");
    EXPECT_EQ(verify_mismatches, 21u);
}

// Fills the verifier's state by hand instead of running a block, since a report this long needs
// more accesses and instructions than the scripted routine has.
TEST_F(ExecVerify, ReportRowsStopAt64AndPcsAtTheLast48)
{
    bus_log_entry log[70];
    for (uint32_t i = 0; i < 70; i++)
        log[i] = {1, 2, 0x100000 + 2 * i, i};
    verify_log = log;
    verify_log_count = 70;
    verify_log_pos = 0;
    verify_bus_mismatch = 0;
    verify_interp_count = 0;
    // Entry 0 matches and moves the position to 1; entry 1 writes 99 where the log has 1 and stops
    // it there. All 66 writes are still recorded, which leaves more rows than the 64 that are
    // printed.
    for (uint32_t i = 0; i < 66; i++)
        verify_write(0x100000 + 2 * i, 2, i == 1 ? 99 : i);
    EXPECT_EQ(verify_interp_count, 66u);
    EXPECT_EQ(verify_log_pos, 1u);
    for (uint32_t i = 0; i < 60; i++) {
        // The ring holds 48 addresses, so 48 to 59 overwrite slots 0 to 11. The oldest one left is
        // number 12, at 0x2000 + 24 = 0x2018.
        verify_pc_ring[i % 48] = 0x2000 + 2 * i;
        fake_mem_write16(0x2000 + 2 * i, static_cast<uint16_t>(i));
    }
    // Passed as both the native and the interpreter's registers, so no register line can come
    // between the access rows and the PC lines.
    cpu_regs same{};
    testing::internal::CaptureStderr();
    verify_report(0x2000, 60, &same, &same, 60);
    std::string out = testing::internal::GetCapturedStderr();
    std::vector<std::string> lines;
    size_t at = 0;
    // Each line is cut without its newline. The report ends in a newline, which brings the
    // position exactly to the end of the text and finishes the loop.
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        lines.push_back(out.substr(at, end - at));
        at = end + 1;
    }
    // The head, the bus line, 64 access rows and 48 PC lines: 114 in all, so the last index is
    // 113.
    ASSERT_EQ(lines.size(), 1u + 1 + 64 + 48);
    // Values are printed in hex: the 99 written above is 63.
    EXPECT_EQ(lines[1], "  bus: interpreter write16 $100002=63 where native did write16 "
                        "$100002=1");
    EXPECT_EQ(lines[2], "    native W16 $100000=0            interp W16 $100000=0");
    // Row 63 is the last one allowed: 0x100000 + 2 * 63 = 0x10007E with the value 63, or 3F.
    EXPECT_EQ(lines[65], "    native W16 $10007E=3F           interp W16 $10007E=3F");
    EXPECT_EQ(lines[66], "    002018  dc.w $000C"); // 60 replayed: from the 13th on
    EXPECT_EQ(lines[113], "    002076  dc.w $003B");
}

// A routine may leave without having counted an instruction. The replay then has nothing to step,
// and native's result is compared with the registers as they were on entry.
TEST_F(ExecVerify, ZeroInstructionCallComparesTheUnchangedRegisters)
{
    // Static so that the captureless routine below can reach it; it is set to 0 separately because
    // a static keeps its value between runs of the test.
    static int calls;
    calls = 0;
    init({{0x004000, [] {
               calls++;
               cpu_state.cycles += 4;
               cpu_state.d[0] = 1; // a register change without an instruction
               cpu_state.pc = 0x004002;
           }}});
    cpu_state.pc = 0x004000;
    std::string out = run_one();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(script_trace.empty());
    // The interpreter's column holds the entry values, D0 = 0 and PC = 004000. No PC lines follow
    // as nothing was replayed, and the 4 cycles the routine added are not reported.
    EXPECT_EQ(out, "[verify] MISMATCH in block entered at $004000 (0 instructions)\n"
                   "  D0 native 00000001 interp 00000000\n"
                   "  PC native 004002 interp 004000\n");
    EXPECT_EQ(cpu_state.d[0], 1u);
}

// The script itself leaves for 0x0100100C, with everything else equal. Since only the low 24 bits
// of the PC are compared, this counts as the native 0x00100C.
TEST_F(ExecVerify, PcDifferingOnlyAboveBit23IsNoMismatch)
{
    script_set({{0x001000, 20, 0x001008, [] { m68k_write_memory_16(0x100000, 0x1234); }},
                {0x001008, 16, 0x0100100C, [] {
                     m68k_set_reg(M68K_REG_D1, 0xFFFF0000u | m68k_read_memory_16(0x100002));
                 }}});
    EXPECT_EQ(run_one(), "");
    EXPECT_EQ(verify_mismatches, 0u);
}

// Native executed two instructions, but the replay gives up after the first one stops the
// processor. The report thus has one unmatched native access, the interpreter's PC still at 001008
// and a single PC line, while its head keeps native's count of 2.
TEST_F(ExecVerify, StopInTheReplayEndsItEarly)
{
    script_set({{0x001000, 20, 0x001008, [] {
                     m68k_write_memory_16(0x100000, 0x1234);
                     fake_m68k_stop();
                 }}});
    std::string out = run_one();
    EXPECT_EQ(script_steps, 1);
    EXPECT_EQ(out, std::string(report_head) +
                       "  bus: interpreter made 1 accesses, native 2\n"
                       "    native W16 $100000=1234         interp W16 $100000=1234\n"
                       "    native R16 $100002=ABCD         interp \n"
                       "  D1 native FFFFABCD interp FFFF0000\n"
                       "  PC native 00100C interp 001008\n"
                       "    001000  dc.w $33FC\n");
    EXPECT_EQ(cpu_state.stopped, 0); // the native result, stopped included
}

// Changes one piece of state at a time at the end of an otherwise correct replay, which shows
// separately for each whether a difference in it counts.
TEST_F(ExecVerify, EveryRegisterOfTheRulesCountsButTAndStopped)
{
    // A mismatch of 1 means that the change must be reported, 0 that it must be ignored. The
    // starting SR is 2700, so 2710 differs from it in X alone and 2600 only in the interrupt mask.
    // In supervisor mode the other stack pointer is the user's, hence USP.
    const struct {
        const char* what;
        void (*change)(void);
        int mismatch;
    } cases[] = {
        {"D7", [] { m68k_set_reg(M68K_REG_D7, 1); }, 1},
        {"A3", [] { m68k_set_reg(M68K_REG_A3, 0x123); }, 1},
        {"A7", [] { m68k_set_reg(M68K_REG_A7, 0x10F2FE); }, 1},
        {"other SP", [] { m68k_set_reg(M68K_REG_USP, 0x4000); }, 1},
        {"X", [] { m68k_set_reg(M68K_REG_SR, 0x2710); }, 1},
        {"N", [] { m68k_set_reg(M68K_REG_SR, 0x2708); }, 1},
        {"Z", [] { m68k_set_reg(M68K_REG_SR, 0x2704); }, 1},
        {"V", [] { m68k_set_reg(M68K_REG_SR, 0x2702); }, 1},
        {"C", [] { m68k_set_reg(M68K_REG_SR, 0x2701); }, 1},
        {"mask", [] { m68k_set_reg(M68K_REG_SR, 0x2600); }, 1},
        {"S", [] { m68k_set_reg(M68K_REG_SR, 0x0700); }, 1},
        {"T", [] { m68k_set_reg(M68K_REG_SR, 0xA700); }, 0},
        {"stopped", [] { fake_m68k_stop(); }, 0},
        {"PC above bit 23", [] { m68k_set_reg(M68K_REG_PC, 0xFF00100C); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Run again for each case so that registers, memory and counters start afresh; the
        // expected mismatch count of 0 or 1 holds only from zero.
        SetUp();
        std::vector<script_insn> program = interp_program();
        auto second = program[1].effect;
        auto change = c.change;
        // Both functions are captured by value: the entry's effect is being replaced, so the
        // original has to live on inside the new one. The change comes last, or the instruction's
        // own effect could overwrite it.
        program[1].effect = [second, change] {
            second();
            change();
        };
        script_set(program);
        std::string out = run_one();
        EXPECT_EQ(verify_mismatches, static_cast<uint64_t>(c.mismatch));
        EXPECT_EQ(out.empty(), c.mismatch == 0);
        // Also true for the stopped case, since the stop falls in the last instruction and no step
        // is left to cut off.
        EXPECT_EQ(script_steps, 2);
        expect_native_result();
        EXPECT_EQ(cpu_state.stopped, 0);
    }
}

TEST_F(ExecVerify, ReplayCallbacksReachOnlyTheVerifierAndThePeeks)
{
    fake_bus_unmap(0x10); // anything that reaches the bus shows in the trace
    fake_mem_write_words(0x100000, {0x1122, 0x3344, 0x5566});
    // Entries are write flag, size, address and value. The log holds bytes and words only, so a
    // long access takes two entries: 0102 at 0x100004 and 0304 at 0x100006 are read back as
    // 01020304.
    bus_log_entry log[] = {
        {0, 1, 0x100001, 0xAB},   {0, 2, 0x100002, 0xCDEF}, {0, 2, 0x100004, 0x0102},
        {0, 2, 0x100006, 0x0304}, {1, 1, 0x100009, 0x77},   {1, 2, 0x10000A, 0x8899},
        {1, 2, 0x10000C, 0xAABB}, {1, 2, 0x10000E, 0xCCDD},
    };
    verify_log = log;
    verify_log_count = 8;
    verify_log_pos = 0;
    verify_bus_mismatch = 0;
    verify_interp_count = 0;
    // Set by hand because no block runs here. While it is set, the interpreter's data accesses go
    // to the verifier and its immediate reads to the peeks.
    verify_replaying = 1;
    // The top byte of the address is dropped before the comparison, so FF100001 matches the logged
    // 100001.
    EXPECT_EQ(m68k_read_memory_8(0xFF100001), 0xABu);
    EXPECT_EQ(m68k_read_memory_16(0x01100002), 0xCDEFu);
    EXPECT_EQ(m68k_read_memory_32(0x100004), 0x01020304u);
    // Values are cut to the size of the access: 177 is compared as the byte 77, and 18899 below as
    // the word 8899.
    m68k_write_memory_8(0x100009, 0x177);
    m68k_write_memory_16(0x0110000A, 0x18899);
    m68k_write_memory_32(0x10000C, 0xAABBCCDD);
    EXPECT_EQ(m68k_read_immediate_16(0x100000), 0x1122u);
    EXPECT_EQ(m68k_read_immediate_32(0x100002), 0x33445566u);
    // One peek for the word and two for the long. Immediate reads use up no entry of the log; if
    // they did, the position checked below would not be 8.
    EXPECT_EQ(fake_bus_peeks, 3);
    EXPECT_TRUE(fake_bus_trace.empty());
    // The disassembler's reads are not switched.
    EXPECT_EQ(m68k_read_disassembler_16(0x100000), 0x1122u);
    EXPECT_EQ(m68k_read_disassembler_32(0x100002), 0x33445566u);
    verify_replaying = 0;
    EXPECT_EQ(trace_text(fake_bus_trace), "R16 $100000=1122\nR16 $100002=3344\nR16 $100004=5566\n");
    EXPECT_EQ(verify_bus_mismatch, 0);
    EXPECT_EQ(verify_log_pos, 8u);
    EXPECT_EQ(trace_text(std::vector<bus_log_entry>(verify_interp_log,
                                                    verify_interp_log + verify_interp_count)),
              "R8 $100001=0\nR16 $100002=0\nR16 $100004=0\nR16 $100006=0\n"
              "W8 $100009=77\nW16 $10000A=8899\nW16 $10000C=AABB\nW16 $10000E=CCDD\n");
    // The replayed writes matched the log but left memory as it was.
    EXPECT_EQ(fake_mem_read16(0x100008), 0);
    EXPECT_EQ(fake_mem_read32(0x10000C), 0u);
}

TEST_F(ExecVerify, FirstAccessDifferenceIsDescribedAndKept)
{
    // The cases differ in direction, size, address or written value. A read's description carries
    // no value on either side, while a write against a read shows both.
    const struct {
        bus_log_entry entry;
        int is_write, size;
        uint32_t address, value;
        const char* message;
    } cases[] = {
        {{1, 2, 0x100000, 0x1234}, 0, 2, 0x100000, 0,
         "interpreter read16 $100000 where native did write16 $100000"},
        {{0, 2, 0x100000, 0x1234}, 0, 1, 0x01100001, 0,
         "interpreter read8 $100001 where native did read16 $100000"},
        {{0, 1, 0x100001, 0x12}, 0, 2, 0x100000, 0,
         "interpreter read16 $100000 where native did read8 $100001"},
        {{0, 2, 0x100002, 5}, 1, 2, 0x100002, 5,
         "interpreter write16 $100002=5 where native did read16 $100002=5"},
        {{1, 1, 0x100003, 0x12}, 1, 1, 0xFF100003, 0x13,
         "interpreter write8 $100003=13 where native did write8 $100003=12"},
        {{1, 2, 0x100004, 0x12}, 1, 2, 0x100006, 0x12,
         "interpreter write16 $100006=12 where native did write16 $100004=12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        bus_log_entry log[] = {c.entry};
        // The same access is tried twice: first with native's single entry still waiting, then
        // with the position already past it, where there is nothing to compare with and the
        // message has to say so.
        for (int used_up = 0; used_up < 2; used_up++) {
            verify_log = log;
            verify_log_count = 1;
            verify_log_pos = static_cast<size_t>(used_up);
            verify_bus_mismatch = 0;
            verify_interp_count = 0;
            if (c.is_write)
                verify_write(c.address, c.size, c.value);
            else
                EXPECT_EQ(verify_read(c.address, c.size), 0u);
            char after[96];
            if (c.is_write)
                std::snprintf(after, sizeof after,
                              "interpreter write%d $%06X=%X after native's last access",
                              c.size * 8, c.address & 0xFFFFFF, c.value);
            else
                std::snprintf(after, sizeof after,
                              "interpreter read%d $%06X after native's last access", c.size * 8,
                              c.address & 0xFFFFFF);
            EXPECT_EQ(verify_bus_mismatch, 1);
            EXPECT_EQ(std::string(verify_bus_message), used_up ? after : c.message);
            // A later difference keeps the first message and the position.
            verify_write(0x200000, 1, 1);
            EXPECT_EQ(verify_read(0x200000, 2), 0u);
            EXPECT_EQ(std::string(verify_bus_message), used_up ? after : c.message);
            EXPECT_EQ(verify_log_pos, static_cast<size_t>(used_up));
            // Accesses after the first difference are still recorded, one from the case and two
            // from here, so that the rows can show them.
            EXPECT_EQ(verify_interp_count, 3u);
        }
    }
}

// Words and longs lose bit 0 of their address, so an access at 0x100003 is compared as one at
// 0x100002. Native's log has the even addresses, and without the same rounding every such access
// would be a false mismatch.
TEST_F(ExecVerify, WordAndLongAccessesAtOddAddressesMatchTheBusWords)
{
    // What the bus logged for MOVE.W (A0),D0, MOVE.L D1,(A0) and MOVE.B (A0),D2 with A0 odd.
    bus_log_entry log[] = {
        {0, 2, 0x100002, 0xBEEF},
        {1, 2, 0x100002, 0x1234},
        {1, 2, 0x100004, 0x5678},
        {0, 1, 0x100003, 0xEF},
    };
    verify_log = log;
    verify_log_count = 4;
    verify_log_pos = 0;
    verify_bus_mismatch = 0;
    verify_interp_count = 0;
    verify_replaying = 1;
    EXPECT_EQ(m68k_read_memory_16(0x100003), 0xBEEFu);
    // The top byte and bit 0 both go: 01100003 becomes 100002 for the high word 1234, and the low
    // word 5678 follows at 100004.
    m68k_write_memory_32(0x01100003, 0x12345678);
    EXPECT_EQ(m68k_read_memory_8(0x100003), 0xEFu);
    verify_replaying = 0;
    EXPECT_EQ(verify_bus_mismatch, 0) << verify_bus_message;
    EXPECT_EQ(verify_log_pos, 4u);
    EXPECT_EQ(verify_interp_log[2].address, 0x100004u);

    // A byte access keeps bit 0.
    bus_log_entry byte_log[] = {{0, 1, 0x100002, 0x12}};
    verify_log = byte_log;
    verify_log_count = 1;
    verify_log_pos = 0;
    EXPECT_EQ(verify_read(0x100003, 1), 0u);
    EXPECT_EQ(std::string(verify_bus_message),
              "interpreter read8 $100003 where native did read8 $100002");
}

// Data and address registers alternate by number, which is why A0 and A1 come before D2. The PC,
// the other stack pointer and SR follow in that order.
TEST_F(ExecVerify, RegisterLinesComeInTheirOrder)
{
    cpu_regs native{}, interp{};
    // Supervisor mode and mask 7 make SR 2700 on both sides; the X set below turns native's into
    // 2710.
    native.s = interp.s = 1;
    native.int_mask = interp.int_mask = 7;
    native.d[0] = 1;
    native.a[0] = 2;
    native.a[1] = 3;
    native.d[2] = 4;
    native.a[7] = interp.a[7] = 0x10F300;
    native.pc = 0x001234;
    interp.pc = 0x001236;
    native.other_sp = 0x10;
    native.x = 1;
    verify_bus_mismatch = 0;
    testing::internal::CaptureStderr();
    // A replayed count of 0 leaves out the PC lines, although the head still names 3 instructions.
    verify_report(0x001230, 3, &native, &interp, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[verify] MISMATCH in block entered at $001230 (3 instructions)\n"
              "  D0 native 00000001 interp 00000000\n"
              "  A0 native 00000002 interp 00000000\n"
              "  A1 native 00000003 interp 00000000\n"
              "  D2 native 00000004 interp 00000000\n"
              "  PC native 001234 interp 001236\n"
              "  other SP native 00000010 interp 00000000\n"
              "  SR native 2710 interp 2700 (XNZVC)\n");
    // The count is raised by verify_report itself, as no block was run here.
    EXPECT_EQ(verify_mismatches, 1u);
}

} // namespace
