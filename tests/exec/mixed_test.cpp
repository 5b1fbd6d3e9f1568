// The interpreter side of the dispatcher: the hand-overs, mixed-mode stepping with its
// hand-back test and misses, and interpreter-only slices.
#include <cstring>

#include "interp_stop.h"
#include "m68k.h"
#include "tests/exec/exec_routines.h"
#include "tests/exec/exec_test_support.h"

namespace {

int native_calls;
uint32_t native_entered_at;
// A routine that records its entry and leaves for work RAM (no routine there).
void routine_leaves_to_ram(void)
{
    native_calls++;
    native_entered_at = cpu_state.pc;
    routine_insn(4);
    cpu_state.pc = 0x100000;
}

std::vector<uint32_t> misses(void)
{
    return std::vector<uint32_t>(profile_misses, profile_misses + profile_miss_count);
}

uint64_t profile_count(uint32_t pc)
{
    for (const profile_slot& s : profile_table)
        if (s.count != 0 && s.pc == pc)
            return s.count;
    return 0;
}

class ExecBridge : public ExecTest {};

TEST_F(ExecBridge, HandOverSetsTheStatusRegisterFirstAndTheInactiveStackByS)
{
    for (int s : {0, 1}) {
        SCOPED_TRACE(s);
        fake_m68k_set_regs.clear();
        fake_m68k_irqs.clear();
        for (int i = 0; i < 8; i++) {
            cpu_state.d[i] = 0xD0 + i;
            cpu_state.a[i] = 0xA0 + i;
        }
        cpu_state.other_sp = 0x5555;
        cpu_state.pc = 0x00C01234;
        exec_sr_unpack(static_cast<uint16_t>(s << 13 | 0x0415));
        irq_pending = IRQ_TIMER | IRQ_VBLANK;
        exec_state_to_interp();
        ASSERT_EQ(fake_m68k_set_regs.size(), 19u);
        EXPECT_EQ(fake_m68k_set_regs[0].reg, M68K_REG_SR);
        EXPECT_EQ(fake_m68k_set_regs[0].value, static_cast<unsigned>(s << 13 | 0x0415));
        for (int i = 0; i < 16; i++) {
            EXPECT_EQ(fake_m68k_set_regs[1 + i].reg, M68K_REG_D0 + i);
            EXPECT_EQ(fake_m68k_set_regs[1 + i].value, (i < 8 ? 0xD0u : 0xA0u - 8) + i);
        }
        EXPECT_EQ(fake_m68k_set_regs[17].reg, s ? M68K_REG_USP : M68K_REG_ISP);
        EXPECT_EQ(fake_m68k_set_regs[17].value, 0x5555u);
        EXPECT_EQ(fake_m68k_set_regs[18].reg, M68K_REG_PC);
        EXPECT_EQ(fake_m68k_set_regs[18].value, 0x00C01234u);
        EXPECT_EQ(exec_interp_holds_cpu, 1);
        EXPECT_EQ(fake_m68k_irqs, std::vector<unsigned>{2});
        EXPECT_EQ(interp_is_stopped(), 0);

        cpu_regs before;
        exec_regs_save(&before);
        std::memset(&cpu_state.d, 0xEE, EXEC_REGS_BYTES);
        exec_state_from_interp();
        cpu_regs after;
        exec_regs_save(&after);
        EXPECT_EQ(std::memcmp(&before, &after, EXEC_REGS_BYTES), 0);
        EXPECT_EQ(exec_interp_holds_cpu, 0);
    }
}

TEST_F(ExecBridge, StopStateTravelsBothWays)
{
    cpu_state.stopped = 1;
    exec_state_to_interp();
    EXPECT_EQ(fake_m68k_stop_calls, 1);
    EXPECT_EQ(interp_is_stopped(), 1);
    interp_clear_stopped();
    exec_state_from_interp();
    EXPECT_EQ(cpu_state.stopped, 0);
    cpu_state.stopped = 0;
    exec_state_to_interp();
    fake_m68k_stop();
    exec_state_from_interp();
    EXPECT_EQ(cpu_state.stopped, 1);
}

TEST_F(ExecBridge, CallbacksGoThroughThePagesOrTheSlowPathsWithMaskedAddresses)
{
    fake_mem_write32(0x10FFFE, 0x11223344);
    fake_mem_write16(0x3C0000, 0xBEEF);
    fake_bus_unmap(0x3C);
    EXPECT_EQ(m68k_read_memory_8(0xFF10FFFF), 0x22u);
    EXPECT_EQ(m68k_read_memory_16(0x0110FFFF), 0x1122u);
    EXPECT_EQ(m68k_read_memory_32(0x10FFFE), 0x11223344u);
    EXPECT_EQ(m68k_read_immediate_16(0x10FFFF), 0x1122u);
    EXPECT_EQ(m68k_read_immediate_32(0x10FFFE), 0x11223344u);
    EXPECT_EQ(m68k_read_disassembler_16(0x10FFFE), 0x1122u);
    EXPECT_EQ(m68k_read_disassembler_32(0x10FFFE), 0x11223344u);
    m68k_write_memory_8(0x013C0001, 0x99);
    m68k_write_memory_16(0x3C0003, 0x1234);
    m68k_write_memory_32(0x3C0004, 0xAABBCCDD);
    EXPECT_EQ(m68k_read_memory_16(0x3C0000), 0xBE99u);
    EXPECT_EQ(trace_text(fake_bus_trace), "W8 $3C0001=99\nW16 $3C0002=1234\nW16 $3C0004=AABB\n"
                                          "W16 $3C0006=CCDD\nR16 $3C0000=BE99\n");
}

class ExecMixedMode : public ExecTest {
protected:
    void SetUp() override
    {
        ExecTest::SetUp();
        native_calls = 0;
        init({{0x003000, routine_leaves_to_ram}, {0x001100, routine_leaves_to_ram},
              {0x2066C6, routine_leaves_to_ram}, {0x2F4508, routine_leaves_to_ram}});
    }
};

TEST_F(ExecMixedMode, TakesOverStepsAndHandsBackAtAnEligiblePc)
{
    exec_sr_unpack(0x2700);
    cpu_state.a[7] = 0x10F000;
    cpu_state.d[3] = 0x1234;
    cpu_state.pc = 0x001000;
    // 0x1002 moves 10 bytes on (falling through, not offered), 0x100C 12 bytes (a jump,
    // offered), 0x1018 backwards (offered, but 0x1000 is known already); on its second pass it
    // jumps to work RAM (never recorded), from where the program goes to 0x3000, a routine.
    int pass = 0;
    static int* passes;
    passes = &pass;
    script_set({
        {0x001000, 4, 0x001002, [] { m68k_set_reg(M68K_REG_D3, 0x4321); }},
        {0x001002, 8, 0x00100C, nullptr},
        {0x00100C, 4, 0x001018, nullptr},
        {0x001018, 10, 0x001000,
         [] {
             if (++*passes == 2)
                 m68k_set_reg(M68K_REG_PC, 0x100000);
         }},
        {0x100000, 12, 0x003000, nullptr},
    });
    exec_run(66); // 64 cycles of stepping, then the routine's 4
    EXPECT_EQ(script_trace, (std::vector<uint32_t>{0x1000, 0x1002, 0x100C, 0x1018, 0x1000,
                                                   0x1002, 0x100C, 0x1018, 0x100000}));
    EXPECT_EQ(exec_interp_instructions, 9u);
    EXPECT_EQ(misses(), (std::vector<uint32_t>{0x1000, 0x1018}));
    EXPECT_EQ(profile_count(0x001000), 9u);
    EXPECT_EQ(native_calls, 1);
    EXPECT_EQ(native_entered_at, 0x003000u);
    EXPECT_EQ(cpu_state.d[3], 0x4321u); // the interpreter's registers were taken back
    EXPECT_EQ(exec_native_blocks, 1u);
    EXPECT_EQ(cpu_state.cycles, 68);
    EXPECT_EQ(cpu_state.pc, 0x100000u);
}

TEST_F(ExecMixedMode, PcsThatMayNotRunNativelyDoNotHandBack)
{
    const struct {
        uint32_t target;
        uint32_t bank_offset;
        int hands_back;
        int listed; // offered to the misses list
    } cases[] = {
        {0x003000, 0, 1, 0},
        {0x003001, 0, 0, 0},        // odd
        {0x01003000, 0, 0, 0},      // high bits
        {0x2066C6, 0x100000, 0, 0}, // bank window, other bank
        {0x2066C6, 0, 1, 0},
        {0x2F4508, 0x100000, 0, 0}, // anywhere in the window
        {0x2F4508, 0, 1, 0},
        {0x003002, 0, 0, 1},        // no routine
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        SetUp();
        bus_bank_offset = c.bank_offset;
        bus_bank_shows_first = c.bank_offset == 0;
        static uint32_t target;
        target = c.target;
        cpu_state.pc = 0x001000;
        script_set({{0x001000, 4, 0, [] { m68k_set_reg(M68K_REG_PC, target); }}});
        exec_run(40);
        EXPECT_EQ(native_calls, c.hands_back);
        EXPECT_EQ(script_steps, c.hands_back ? 9 : 10); // then stepping on from work RAM
        if (!c.hands_back) {
            EXPECT_EQ(script_trace[1], c.target);
        }
        // A jump target that is not handed back is listed, unless no routine could ever be
        // handed it: an odd PC, one with bits 24-31 set, or the bank window while another
        // bank shows.
        std::vector<uint32_t> expect{0x1000};
        if (c.listed)
            expect.push_back(c.target);
        EXPECT_EQ(misses(), expect);
    }
}

TEST_F(ExecMixedMode, StopEndsSteppingAndTheNextStepIdles)
{
    cpu_state.pc = 0x001000;
    script_set({{0x001000, 4, 0x001004, [] { fake_m68k_stop(); }}});
    exec_run(500);
    EXPECT_EQ(script_steps, 1);
    EXPECT_EQ(cpu_state.stopped, 1);
    EXPECT_EQ(cpu_state.pc, 0x001004u);
    EXPECT_EQ(cpu_state.cycles, 500);
    EXPECT_EQ(profile_count(0x001000), 1u);
}

TEST_F(ExecMixedMode, EntryPastTheLimitTakesOverWithoutStepping)
{
    fake_mem_write32(0x64, 0x00004000);
    exec_sr_unpack(0x2000);
    cpu_state.a[7] = 0x10F400;
    cpu_state.pc = 0x001000;
    irq_pending = IRQ_VBLANK;
    exec_run(10);
    EXPECT_EQ(cpu_state.cycles, 44);
    EXPECT_EQ(script_steps, 0);
    EXPECT_EQ(misses(), std::vector<uint32_t>{0x4000});
    // A run of 0 instructions finds or makes a slot but leaves it free.
    int used = 0;
    for (const profile_slot& s : profile_table)
        used += s.count != 0;
    EXPECT_EQ(used, 0);
    EXPECT_EQ(profile_table[(0x4000u * 0xFFFFF9B1u) & 0xFFF].pc, 0x4000u);
    EXPECT_EQ(exec_interp_holds_cpu, 0);
}

TEST_F(ExecMixedMode, LoweredLimitAndIrqReachTheInterpreterWhileItHoldsTheCpu)
{
    cpu_state.pc = 0x001000;
    script_set({{0x001000, 4, 0x001000, [] {
                     if (cpu_state.cycles == 0) {
                         exec_lower_limit(8);
                         irq_pending = IRQ_TIMER;
                         exec_update_irq();
                     }
                 }}});
    exec_run(1000);
    EXPECT_EQ(fake_m68k_end_timeslices, 1);
    EXPECT_EQ(cpu_state.cycle_limit, 8);
    EXPECT_EQ(cpu_state.cycles, 8);
    EXPECT_EQ(fake_m68k_irqs, (std::vector<unsigned>{0, 2}));
    exec_update_irq(); // outside a run nothing reaches the interpreter
    exec_lower_limit(2);
    EXPECT_EQ(fake_m68k_irqs.size(), 2u);
    EXPECT_EQ(fake_m68k_end_timeslices, 1);
}

class ExecInterpOnly : public ExecTest {
protected:
    void SetUp() override
    {
        ExecTest::SetUp();
        native_calls = 0;
        init({{0x001000, routine_leaves_to_ram}}, 1);
    }
};

TEST_F(ExecInterpOnly, RunsSlicesOfAtMost100000CyclesAndCountsNothing)
{
    cpu_state.pc = 0x001000;
    script_set({{0x001000, 4, 0x001000, nullptr}});
    exec_run(250002);
    EXPECT_EQ(fake_m68k_execute_requests, (std::vector<int>{100000, 100000, 50002}));
    EXPECT_EQ(cpu_state.cycles, 250004);
    EXPECT_EQ(native_calls, 0);
    EXPECT_EQ(exec_interp_instructions, 0u);
    EXPECT_EQ(profile_miss_count, 0u);
    for (const profile_slot& s : profile_table)
        EXPECT_EQ(s.count, 0u);
}

TEST_F(ExecInterpOnly, LoweredLimitEndsTheSliceAndStopEndsTheRun)
{
    cpu_state.pc = 0x001000;
    script_set({{0x001000, 4, 0x001002, [] { exec_lower_limit(100); }},
                {0x001002, 4, 0x001004, nullptr},
                {0x001004, 4, 0x001006, [] { fake_m68k_stop(); }}});
    exec_run(100000);
    EXPECT_EQ(fake_m68k_end_timeslices, 1);
    EXPECT_EQ(fake_m68k_execute_requests, (std::vector<int>{100000, 96}));
    EXPECT_EQ(script_steps, 3);
    EXPECT_EQ(cpu_state.stopped, 1);
    EXPECT_EQ(cpu_state.cycles, 100); // idled to the lowered limit
}

// Devices read cpu_state.cycles during the interpreter's run (the sound catch-up, timer
// arming, the watchdog): every data access sees the time the interpreter has reached, not the
// time its slice began, in both modes; after the run the clock is the start plus what it used.
TEST_F(ExecInterpOnly, DataAccessesSeeTheClockTheInterpreterHasReached)
{
    static std::vector<int64_t> seen;
    seen.clear();
    auto access = [] {
        m68k_write_memory_16(0x100000, 1);
        seen.push_back(cpu_state.cycles);
        m68k_read_memory_8(0x100000);
        seen.push_back(cpu_state.cycles);
    };
    for (int interp_only = 1; interp_only >= 0; interp_only--) {
        SCOPED_TRACE(interp_only);
        seen.clear();
        init({{0x003000, routine_leaves_to_ram}}, interp_only);
        cpu_state.cycles = 1000;
        cpu_state.pc = 0x001000;
        script_set({{0x001000, 6, 0x001002, nullptr},
                    {0x001002, 10, 0x001004, access},
                    {0x001004, 8, 0x001006, access}});
        exec_run(1024);
        // The scripted interpreter counts an instruction once it has run, so an access sees
        // the instructions before its own.
        EXPECT_EQ(seen, (std::vector<int64_t>{1006, 1006, 1016, 1016}));
        EXPECT_EQ(cpu_state.cycles, 1024);
    }
}

} // namespace
