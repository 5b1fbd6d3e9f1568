// Verification against the scripted interpreter: the logged native run, the replay, the
// mismatch rules and the report's lines.
#include "exec/verify.h"
#include "interp_stop.h"
#include "m68k.h"
#include "tests/exec/exec_test_support.h"

namespace {

// 0x001000: MOVE.W #$1234,$100000 (20 cycles); 0x001008: MOVE.W $100002,D1 (16); leaves for
// 0x00100C.
void routine_001000(void)
{
    switch (cpu_state.pc) {
    case 0x001000:
        goto L_001000;
    default:
        exec_fatal_entry(cpu_state.pc);
    }
L_001000:
    cpu_state.cycles += 20;
    cpu_state.instructions += 1;
    exec_mem_write16(0x100000, 0x1234);
    cpu_state.cycles += 16;
    cpu_state.instructions += 1;
    cpu_state.d[1] = (cpu_state.d[1] & 0xFFFF0000u) | exec_mem_read16(0x100002);
    cpu_state.pc = 0x00100C;
}

// The interpreter's version of the same two instructions, with a fault chosen by the test.
enum fault { NONE, WRONG_VALUE, EXTRA_ACCESS, MISSING_ACCESS, WRONG_FLAG, ONLY_T, HIGH_PC_WRONG_D2 };
fault interp_fault;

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
             if (interp_fault != MISSING_ACCESS)
                 d1 = (d1 & 0xFFFF0000u) | m68k_read_memory_16(0x100002);
             m68k_set_reg(M68K_REG_D1, d1);
             if (interp_fault == EXTRA_ACCESS)
                 m68k_write_memory_8(0x100004, 0x77);
             if (interp_fault == WRONG_FLAG)
                 m68k_set_reg(M68K_REG_SR, m68k_get_reg(nullptr, M68K_REG_SR) | 0x8004);
             if (interp_fault == ONLY_T)
                 m68k_set_reg(M68K_REG_SR, m68k_get_reg(nullptr, M68K_REG_SR) | 0x8000);
             if (interp_fault == HIGH_PC_WRONG_D2) {
                 m68k_set_reg(M68K_REG_PC, 0x0100100C);
                 m68k_set_reg(M68K_REG_D2, 1);
             }
         }},
    };
}

class ExecVerify : public ExecTest {
protected:
    void SetUp() override
    {
        ExecTest::SetUp();
        init({{0x001000, routine_001000}});
        verify_set_enabled(1);
        interp_fault = NONE;
        script_set(interp_program());
        fake_mem_write16(0x100002, 0xABCD);
        fake_mem_write_words(0x001000, {0x33FC, 0x1234, 0x0010, 0x0000, 0x3239, 0x0010, 0x0002});
        exec_sr_unpack(0x2700);
        cpu_state.a[7] = 0x10F300;
        cpu_state.d[1] = 0xFFFF0000;
        cpu_state.pc = 0x001000;
    }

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
        EXPECT_EQ(cpu_state.cycles, 36);
        EXPECT_EQ(cpu_state.instructions, 2u);
        EXPECT_EQ(exec_sr_pack(), 0x2700);
        EXPECT_EQ(fake_mem_read16(0x100000), 0x1234);
        EXPECT_EQ(fake_mem_read16(0x100004), 0);
        EXPECT_EQ(verify_blocks, 1u);
        EXPECT_EQ(exec_native_blocks, 1u);
        EXPECT_EQ(exec_native_instructions, 2u);
    }
};

const char* const report_head =
    "[verify] MISMATCH in block entered at $001000 (2 instructions)\n";
const char* const report_pcs = "    001000  dc.w $33FC\n"
                               "    001008  dc.w $3239\n";

TEST_F(ExecVerify, MatchingRoutinePrintsNothing)
{
    EXPECT_EQ(run_one(), "");
    expect_native_result();
    EXPECT_EQ(verify_mismatches, 0u);
    EXPECT_EQ(script_trace, (std::vector<uint32_t>{0x1000, 0x1008}));
    EXPECT_EQ(fake_m68k_irqs.back(), 0u); // no interrupt during a replay
    // Page tables are back after the logged run.
    EXPECT_NE(bus_read_pages[0x10], nullptr);
}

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
    EXPECT_EQ(verify_blocks, 1u);
}

TEST_F(ExecVerify, PcHighBitsArePrintedWhenSomethingElseMismatches)
{
    interp_fault = HIGH_PC_WRONG_D2;
    EXPECT_EQ(run_one(), std::string(report_head) + "  D2 native 00000000 interp 00000001\n" +
                             "  PC native 00100C interp 100100C\n" + report_pcs);
    expect_native_result();
}

TEST_F(ExecVerify, NativeAccessesAreLoggedThroughTheSlowPaths)
{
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
    verify_mismatches = 20;
    EXPECT_EQ(run_one(), "");
    EXPECT_EQ(verify_mismatches, 21u);
}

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
    for (uint32_t i = 0; i < 66; i++)
        verify_write(0x100000 + 2 * i, 2, i == 1 ? 99 : i);
    EXPECT_EQ(verify_interp_count, 66u);
    EXPECT_EQ(verify_log_pos, 1u);
    for (uint32_t i = 0; i < 60; i++) {
        verify_pc_ring[i % 48] = 0x2000 + 2 * i;
        fake_mem_write16(0x2000 + 2 * i, static_cast<uint16_t>(i));
    }
    cpu_regs same{};
    testing::internal::CaptureStderr();
    verify_report(0x2000, 60, &same, &same, 60);
    std::string out = testing::internal::GetCapturedStderr();
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        lines.push_back(out.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 1u + 1 + 64 + 48);
    EXPECT_EQ(lines[1], "  bus: interpreter write16 $100002=63 where native did write16 "
                        "$100002=1");
    EXPECT_EQ(lines[2], "    native W16 $100000=0            interp W16 $100000=0");
    EXPECT_EQ(lines[65], "    native W16 $10007E=3F           interp W16 $10007E=3F");
    EXPECT_EQ(lines[66], "    002018  dc.w $000C"); // 60 replayed: from the 13th on
    EXPECT_EQ(lines[113], "    002076  dc.w $003B");
}

TEST_F(ExecVerify, ZeroInstructionCallComparesTheUnchangedRegisters)
{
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
    EXPECT_EQ(out, "[verify] MISMATCH in block entered at $004000 (0 instructions)\n"
                   "  D0 native 00000001 interp 00000000\n"
                   "  PC native 004002 interp 004000\n");
    EXPECT_EQ(cpu_state.d[0], 1u);
}

TEST_F(ExecVerify, PcDifferingOnlyAboveBit23IsNoMismatch)
{
    script_set({{0x001000, 20, 0x001008, [] { m68k_write_memory_16(0x100000, 0x1234); }},
                {0x001008, 16, 0x0100100C, [] {
                     m68k_set_reg(M68K_REG_D1, 0xFFFF0000u | m68k_read_memory_16(0x100002));
                 }}});
    EXPECT_EQ(run_one(), "");
    EXPECT_EQ(verify_mismatches, 0u);
}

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

} // namespace
