// The execution core with the real 68000 interpreter: the hand-overs, mixed mode on real code,
// STOP and interrupts in the interpreter, and verification of routines against it.
#include <cstring>

#include "exec/verify.h"
#include "interp_stop.h"
#include "m68k.h"
#include "tests/exec/exec_routines.h"
#include "tests/exec/exec_test_support.h"

namespace {

enum : uint16_t {
    NOP = 0x4E71,
    STOP = 0x4E72,
    JMP_ABS_L = 0x4EF9,
    BRA_SELF = 0x60FE,
    MOVEQ_5_D0 = 0x7005,
    MOVE_TO_SR_IMM = 0x46FC,
    TRAP_9 = 0x4E49,
    ADDQ_W_1_D0 = 0x5240,
};

class ExecInterp : public ExecTest {
protected:
    void SetUp() override
    {
        ExecTest::SetUp();
        // Supervisor state with mask 7: a pending request of level 1 waits until the test or its
        // code lowers the mask.
        exec_sr_unpack(0x2700);
        cpu_state.a[7] = 0x10F400;
    }

    // Builds an expected report line with the library's own disassembler, so the tests do not fix
    // its wording.
    std::string disassembly(uint32_t pc)
    {
        char text[128];
        m68k_disassemble(text, pc, M68K_CPU_TYPE_68000);
        char line[160];
        std::snprintf(line, sizeof line, "    %06X  %s\n", pc, text);
        return line;
    }
};

TEST_F(ExecInterp, HandOverAndBackKeepsBothStackPointersInEitherState)
{
    // User and supervisor state twice each, plain and with trace and flags set: 0x8715 is user
    // state with mask 7, 0xA01F supervisor state with mask 0.
    for (uint16_t sr : {0x0000, 0x2000, 0x8715, 0xA01F}) {
        SCOPED_TRACE(sr);
        exec_sr_unpack(sr);
        for (int i = 0; i < 8; i++) {
            cpu_state.d[i] = 0x01010101u * (i + 1);
            // Each register gets its own value, so a swapped pair would show; A7 becomes 0x100700.
            cpu_state.a[i] = 0x00100000u + 0x100 * i;
        }
        cpu_state.other_sp = 0x0010E000;
        cpu_state.pc = 0x00C01234;
        cpu_regs before;
        exec_regs_save(&before);
        exec_state_to_interp();
        // other_sp is the stack pointer of the state not in force: the user one while S is set,
        // the supervisor one otherwise.
        EXPECT_EQ(m68k_get_reg(nullptr, (sr & 0x2000) ? M68K_REG_USP : M68K_REG_ISP),
                  0x0010E000u);
        EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_A7), 0x00100700u);
        // Wiped in between, so a register that the way back failed to restore would differ from
        // the saved copy.
        std::memset(&cpu_state.d, 0, EXEC_REGS_BYTES);
        exec_state_from_interp();
        cpu_regs after;
        exec_regs_save(&after);
        EXPECT_EQ(std::memcmp(&before, &after, EXEC_REGS_BYTES), 0);
    }
}

TEST_F(ExecInterp, StopComesBackAsStoppedAndAnInterruptEndsIt)
{
    // The operand of STOP becomes the SR: supervisor state with mask 0, which lets level 1 end the
    // stop later.
    fake_mem_write_words(0x100000, {STOP, 0x2000});
    fake_mem_write_words(0x100100, {BRA_SELF});
    fake_mem_write32(0x64, 0x00100100);
    cpu_state.pc = 0x100000;
    exec_run(1000);
    EXPECT_EQ(cpu_state.stopped, 1);
    EXPECT_EQ(cpu_state.int_mask, 0);
    // After the one STOP instruction the clock idles up to the limit exactly.
    EXPECT_EQ(cpu_state.cycles, 1000);
    EXPECT_EQ(exec_interp_instructions, 1u);

    // A stopped state handed over puts the interpreter into STOP.
    exec_state_to_interp();
    EXPECT_EQ(interp_is_stopped(), 1);
    exec_state_from_interp();

    irq_pending = IRQ_VBLANK;
    exec_run(1100);
    EXPECT_EQ(cpu_state.stopped, 0);
    EXPECT_EQ(cpu_state.pc, 0x100100u);
    // The frame is six bytes: the PC at 0x10F3FC and the SR below it at 0x10F3FA. The saved PC is
    // 0x100004, just past the four-byte STOP.
    EXPECT_EQ(cpu_state.a[7], 0x10F400u - 6);
    EXPECT_EQ(fake_mem_read32(0x10F3FC), 0x100004u);
    EXPECT_EQ(fake_mem_read16(0x10F3FA), 0x2000);
}

int native_calls;
uint32_t native_saw_d0;
// 0x001000: a routine that notes D0 and leaves for the loop at 0x100010.
void routine_001000(void)
{
    routine_enter(0x001000);
    native_calls++;
    native_saw_d0 = cpu_state.d[0];
    routine_insn(4);
    cpu_state.pc = 0x100010;
}

TEST_F(ExecInterp, MixedModeRunsRealCodeAndHandsBackAtARoutine)
{
    native_calls = 0;
    init({{0x001000, routine_001000}});
    fake_mem_write_words(0x100000, {MOVEQ_5_D0, JMP_ABS_L, 0x0000, 0x0800});
    fake_mem_write_words(0x000800, {NOP, JMP_ABS_L, 0x0000, 0x1000});
    fake_mem_write_words(0x100010, {BRA_SELF});
    cpu_state.pc = 0x100000;
    exec_run(200);
    EXPECT_EQ(native_calls, 1);
    EXPECT_EQ(native_saw_d0, 5u);
    // Only 0x000800 is listed, although the interpreter also entered code at 0x100000 and
    // 0x100010.
    EXPECT_EQ(std::vector<uint32_t>(profile_misses, profile_misses + profile_miss_count),
              std::vector<uint32_t>{0x000800});
    EXPECT_EQ(cpu_state.pc, 0x100010u);
    // MOVEQ 4, JMP 12, NOP 4, JMP 12, the routine 4, then 17 turns of the 10-cycle loop.
    EXPECT_EQ(cpu_state.cycles, 206);
    // The four instructions before the routine and the loop turns count here, the routine's own
    // does not. The loop starts at cycle 36; 16 turns reach 196, still below 200, so a 17th runs
    // and ends at 206.
    EXPECT_EQ(exec_interp_instructions, 4u + 17);
}

TEST_F(ExecInterp, InterruptTakenByTheInterpreterIsNotTakenTwiceInOneRun)
{
    // 0x100000: MOVE #$2000,SR lets the pending level 1 in; the handler lowers the mask
    // without acknowledging and loops.
    fake_mem_write_words(0x100000, {MOVE_TO_SR_IMM, 0x2000, BRA_SELF});
    fake_mem_write_words(0x100100, {MOVE_TO_SR_IMM, 0x2000, BRA_SELF});
    fake_mem_write32(0x64, 0x00100100);
    // The mask is still 7 here, so the dispatcher cannot deliver the request first; the
    // interpreter takes it once the MOVE to SR has run.
    irq_pending = IRQ_VBLANK;
    cpu_state.pc = 0x100000;
    exec_run(2000);
    EXPECT_EQ(cpu_state.pc, 0x100104u);
    // One six-byte frame, although the handler drops the mask to 0 with the request still pending.
    EXPECT_EQ(cpu_state.a[7], 0x10F400u - 6);
    // The next run: the dispatcher delivers it again (the bit is still set, the mask 0), and
    // the interpreter, handed level 1 once more, takes it once after the handler's SR write.
    exec_run(2300);
    // Three frames of six bytes: one from the first run and two from this one.
    EXPECT_EQ(cpu_state.a[7], 0x10F400u - 18);
    EXPECT_EQ(cpu_state.pc, 0x100104u);
}

// 0x001000: MOVE.W #$1234,$100000; 0x001008: MOVE.W $100002,D1; on to 0x00100E. The fault
// switches change what the native side does.
enum fault { NONE, WRONG_WRITE, EXTRA_READ, MISSING_READ };
fault native_fault;
void routine_verified(void)
{
    routine_enter(0x001000);
    routine_insn(20);
    // The code in memory writes 0x1234, so 0x1235 makes the native side differ in the value alone.
    exec_mem_write16(0x100000, native_fault == WRONG_WRITE ? 0x1235 : 0x1234);
    // These flags last only when the read is left out; otherwise the second MOVE sets N and Z
    // again.
    cpu_state.n = cpu_state.z = cpu_state.v = cpu_state.c = 0;
    routine_insn(16);
    if (native_fault != MISSING_READ) {
        uint16_t value = exec_mem_read16(0x100002);
        // A word move keeps the upper half: 0xFFFF0000 with 0xABCD read gives 0xFFFFABCD, and bit
        // 15 sets N.
        cpu_state.d[1] = (cpu_state.d[1] & 0xFFFF0000u) | value;
        cpu_state.n = value >> 15;
        cpu_state.z = value == 0;
    }
    if (native_fault == EXTRA_READ)
        exec_mem_read16(0x100004);
    cpu_state.pc = 0x00100E;
}

// 0x002000: TRAP #9, through exec_exception as a routine raises it.
void routine_trap(void)
{
    routine_enter(0x002000);
    routine_insn(4);
    // TRAP #9 uses vector 32 + 9 = 41, and the saved PC is the address after the two-byte
    // instruction.
    exec_exception(41, 0x002002);
}

class ExecInterpVerify : public ExecInterp {
protected:
    void SetUp() override
    {
        ExecInterp::SetUp();
        // Must follow the base SetUp, which installs an empty table and turns verification off.
        init({{0x001000, routine_verified}, {0x002000, routine_trap}});
        verify_set_enabled(1);
        native_fault = NONE;
        // The same two instructions as routine_verified, for the interpreter to replay; the two
        // must be changed together. Seven words are 14 bytes, which is why the routine leaves for
        // 0x00100E.
        fake_mem_write_words(0x001000, {0x33FC, 0x1234, 0x0010, 0x0000, 0x3239, 0x0010, 0x0002});
        fake_mem_write_words(0x002000, {TRAP_9});
        fake_mem_write16(0x100002, 0xABCD);
        fake_mem_write32(4 * 41, 0x00C00500);
        // The upper half is not zero, so a word move that wrongly cleared it would show.
        cpu_state.d[1] = 0xFFFF0000;
        cpu_state.pc = 0x001000;
    }
    std::string run_one(void)
    {
        testing::internal::CaptureStderr();
        // One cycle of room starts one block; each routine here takes at least 4 cycles, so no
        // second one follows.
        exec_run(cpu_state.cycles + 1);
        return testing::internal::GetCapturedStderr();
    }
    std::string head(void)
    {
        // The count matches the two routine_insn calls of routine_verified.
        return "[verify] MISMATCH in block entered at $001000 (2 instructions)\n";
    }
    std::string pcs(void)
    {
        return disassembly(0x001000) + disassembly(0x001008);
    }
};

TEST_F(ExecInterpVerify, MatchingRoutineFetchesThroughPeeksAndPrintsNothing)
{
    fake_bus_unmap(0x00); // a fetch through the bus would show in the trace
    EXPECT_EQ(run_one(), "");
    EXPECT_EQ(verify_blocks, 1u);
    EXPECT_EQ(verify_mismatches, 0u);
    EXPECT_GE(fake_bus_peeks, 5);
    // One write and one read: the replay leaves no accesses of its own in the trace.
    EXPECT_EQ(trace_text(fake_bus_trace), "W16 $100000=1234\nR16 $100002=ABCD\n");
    EXPECT_EQ(cpu_state.d[1], 0xFFFFABCDu);
    EXPECT_EQ(fake_mem_read16(0x100000), 0x1234);
}

TEST_F(ExecInterpVerify, WrongWrite)
{
    native_fault = WRONG_WRITE;
    // The native read of 0xABCD sets N, hence 2708. The replay gets 0 after the mismatch, which
    // sets Z, hence 2704, and leaves the lower half of D1 at 0.
    EXPECT_EQ(run_one(),
              head() +
                  "  bus: interpreter write16 $100000=1234 where native did write16 $100000=1235\n"
                  "    native W16 $100000=1235         interp W16 $100000=1234\n"
                  "    native R16 $100002=ABCD         interp R16 $100002=0\n"
                  "  D1 native FFFFABCD interp FFFF0000\n"
                  "  SR native 2708 interp 2704 (XNZVC)\n" + // the mismatched read returned 0
                  pcs());
    EXPECT_EQ(fake_mem_read16(0x100000), 0x1235); // the native result stays
}

TEST_F(ExecInterpVerify, NativeAccessTooMany)
{
    native_fault = EXTRA_READ;
    // The extra value is thrown away, so the registers agree and the report has no D1 or SR line.
    EXPECT_EQ(run_one(), head() +
                             "  bus: interpreter made 2 accesses, native 3\n"
                             "    native W16 $100000=1234         interp W16 $100000=1234\n"
                             "    native R16 $100002=ABCD         interp R16 $100002=0\n"
                             "    native R16 $100004=0            interp \n" +
                             pcs());
}

TEST_F(ExecInterpVerify, NativeAccessTooFew)
{
    native_fault = MISSING_READ;
    // The replay's read finds no native access to match and yields 0. D1 already had a zero lower
    // half, so only Z differs: 2700 against 2704.
    EXPECT_EQ(run_one(), head() +
                             "  bus: interpreter read16 $100002 after native's last access\n"
                             "    native W16 $100000=1234         interp W16 $100000=1234\n"
                             "    native                          interp R16 $100002=0\n"
                             "  SR native 2700 interp 2704 (XNZVC)\n" +
                             pcs());
}

TEST_F(ExecInterpVerify, ExceptionEntryMatchesTheInterpretersAccessForAccess)
{
    exec_sr_unpack(0x0004); // user state: the frame goes to the supervisor stack
    cpu_state.a[7] = 0x10FF00;
    // In user state other_sp is the supervisor stack, so the frame goes from 0x10F3FA up to
    // 0x10F400 and A7's own stack stays untouched.
    cpu_state.other_sp = 0x10F400;
    cpu_state.pc = 0x002000;
    EXPECT_EQ(run_one(), "");
    EXPECT_EQ(verify_mismatches, 0u);
    // The order counts as well as the values: PC high word, PC low word, SR, then the two halves
    // of the vector at 4 * 41 = 0xA4.
    EXPECT_EQ(trace_text(fake_bus_trace), "W16 $10F3FC=0\nW16 $10F3FE=2002\nW16 $10F3FA=4\n"
                                          "R16 $0000A4=C0\nR16 $0000A6=500\n");
    EXPECT_EQ(cpu_state.pc, 0xC00500u);
    // Entry switched to supervisor state, so the old user A7 is now the inactive pointer.
    EXPECT_EQ(cpu_state.other_sp, 0x10FF00u);
}

} // namespace
