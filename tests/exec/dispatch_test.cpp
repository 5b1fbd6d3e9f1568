// The dispatcher: native calls, loops leaving at the limit, interrupt delivery and STOP.
#include "tests/exec/exec_routines.h"
#include "tests/exec/exec_test_support.h"

namespace {

// 0x001000: ADDQ.W #1,D0 (4 cycles); 0x001002: BRA.S $001000 (10 cycles).
void routine_001000(void)
{
    routine_enter(0x001000);
L_001000:
    routine_addq_w_1_d0();
    routine_insn(10);
    if (routine_loop_leaves(0x001000))
        return;
    goto L_001000;
}

// 0x002000: MOVE.W D0,$3C0000 (16 cycles, a device write); 0x002006: ADDQ.W #1,D0 (4);
// 0x002008: BRA.S $002000 (10).
void routine_002000(void)
{
    routine_enter(0x002000);
L_002000:
    routine_insn(16);
    exec_mem_write16(0x3C0000, static_cast<uint16_t>(cpu_state.d[0]));
    routine_addq_w_1_d0();
    routine_insn(10);
    if (routine_loop_leaves(0x002000))
        return;
    goto L_002000;
}

// An interrupt handler at 0x003000: NOP (4), then leaves for 0x001000.
int handler_calls;
uint32_t handler_seen_sp;
void routine_003000(void)
{
    routine_enter(0x003000);
    handler_calls++;
    handler_seen_sp = cpu_state.a[7];
    routine_insn(4);
    cpu_state.pc = 0x001000;
}

class ExecDispatcher : public ExecTest {
protected:
    void SetUp() override
    {
        ExecTest::SetUp();
        handler_calls = 0;
        init({{0x001000, routine_001000}, {0x002000, routine_002000}, {0x003000, routine_003000}});
        fake_bus_unmap(0x3C);
    }
};

TEST_F(ExecDispatcher, LimitAtOrBelowTheClockOnlyStoresIt)
{
    cpu_state.pc = 0x001000;
    cpu_state.cycles = 500;
    irq_pending = IRQ_VBLANK;
    for (int64_t limit : {int64_t{500}, int64_t{-3}}) {
        exec_run(limit);
        EXPECT_EQ(cpu_state.cycle_limit, limit);
        EXPECT_EQ(cpu_state.cycles, 500);
        EXPECT_EQ(cpu_state.pc, 0x001000u);
        EXPECT_EQ(exec_native_blocks, 0u);
    }
}

TEST_F(ExecDispatcher, LoopLeavesAtItsBackwardBranchOnceTheLimitIsReached)
{
    cpu_state.pc = 0x001000;
    cpu_state.cycles = 10;
    exec_run(100);
    // 14 cycles a turn: 7 turns reach 108 >= 100.
    EXPECT_EQ(cpu_state.cycles, 108);
    EXPECT_EQ(cpu_state.d[0], 7u);
    EXPECT_EQ(cpu_state.pc, 0x001000u);
    EXPECT_EQ(exec_native_blocks, 1u);
    EXPECT_EQ(exec_native_instructions, 14u);
    EXPECT_EQ(cpu_state.instructions, 14u);
}

int64_t lower_to;
int device_writes;
void lower_on_third_write(const bus_log_entry* e)
{
    if (e->is_write && e->address == 0x3C0000 && ++device_writes == 3)
        exec_lower_limit(lower_to);
}

TEST_F(ExecDispatcher, DeviceLoweringTheLimitInsideALoopEndsItAtTheNextBackwardBranch)
{
    device_writes = 0;
    lower_to = 70;
    fake_bus_on_access = lower_on_third_write;
    cpu_state.pc = 0x002000;
    exec_run(100000);
    // 30 cycles a turn; the third write happens at 76, so the third turn ends the call at 90.
    EXPECT_EQ(cpu_state.cycle_limit, 70);
    EXPECT_EQ(cpu_state.cycles, 90);
    EXPECT_EQ(cpu_state.d[0], 3u);
    EXPECT_EQ(exec_native_blocks, 1u);
    EXPECT_EQ(fake_m68k_end_timeslices, 0);

    exec_lower_limit(80); // a later deadline is ignored
    EXPECT_EQ(cpu_state.cycle_limit, 70);
}

TEST_F(ExecDispatcher, InterruptEntryPushesTheFrameReadsTheAutovectorAndTakes44Cycles)
{
    fake_mem_write32(0x64, 0x00003000);
    fake_bus_unmap(0x00);
    fake_bus_unmap(0x10);
    exec_sr_unpack(0x801F); // T set, user state, mask 0, all flags
    cpu_state.a[7] = 0x0010FF00;
    cpu_state.other_sp = 0x0010F400;
    cpu_state.pc = 0x002000;
    cpu_state.cycles = 1000;
    irq_pending = IRQ_VBLANK;
    exec_run(1001); // the handler still runs though the 44 cycles pass the limit
    EXPECT_EQ(trace_text(fake_bus_trace), "W16 $10F3FC=0\nW16 $10F3FE=2000\nW16 $10F3FA=801F\n"
                                          "R16 $000064=0\nR16 $000066=3000\n");
    EXPECT_EQ(handler_calls, 1);
    EXPECT_EQ(handler_seen_sp, 0x0010F3FAu);
    EXPECT_EQ(cpu_state.cycles, 1048);
    EXPECT_EQ(exec_sr_pack(), 0x211F);
    EXPECT_EQ(cpu_state.other_sp, 0x0010FF00u);
    EXPECT_EQ(irq_pending, IRQ_VBLANK); // delivery never clears the request
    EXPECT_EQ(cpu_state.pc, 0x001000u);
}

TEST_F(ExecDispatcher, LevelAtOrBelowTheMaskIsNotDelivered)
{
    fake_mem_write32(0x68, 0x00003000);
    for (int mask : {2, 3, 7}) {
        exec_sr_unpack(static_cast<uint16_t>(0x2000 | mask << 8));
        cpu_state.a[7] = 0x10F400;
        cpu_state.pc = 0x001000;
        irq_pending = IRQ_TIMER;
        exec_run(cpu_state.cycles + 20);
        EXPECT_EQ(handler_calls, 0);
        EXPECT_EQ(cpu_state.a[7], 0x10F400u);
        EXPECT_EQ(cpu_state.int_mask, mask);
    }
    // Once the mask is lowered with the bit still set, the level is delivered again and again.
    exec_sr_unpack(0x2100);
    cpu_state.pc = 0x001000;
    exec_run(cpu_state.cycles + 20);
    EXPECT_EQ(handler_calls, 1);
    EXPECT_EQ(cpu_state.int_mask, 2);
}

TEST_F(ExecDispatcher, DeliveryTakesTheHighestLevelAndTheVectorWhateverItHolds)
{
    // Level 3 (vector 0x6C) holds 0: the PC becomes 0, which has no routine here.
    exec_sr_unpack(0x2000);
    cpu_state.a[7] = 0x10F400;
    cpu_state.pc = 0x001000;
    irq_pending = IRQ_RESET | IRQ_TIMER | IRQ_VBLANK;
    cpu_state.cycles = 0;
    exec_run(44);
    EXPECT_EQ(cpu_state.int_mask, 3);
    EXPECT_EQ(cpu_state.pc, 0u);
    EXPECT_EQ(cpu_state.cycles, 44);
}

TEST_F(ExecDispatcher, StopEndsWithAnInterrupt)
{
    fake_mem_write32(0x64, 0x00003000);
    exec_sr_unpack(0x2000);
    cpu_state.a[7] = 0x10F400;
    cpu_state.pc = 0x001000;
    cpu_state.stopped = 1;
    irq_pending = IRQ_VBLANK;
    exec_run(1);
    EXPECT_EQ(cpu_state.stopped, 0);
    EXPECT_EQ(handler_calls, 1);
    EXPECT_EQ(fake_mem_read32(0x10F3FC), 0x001000u);
    EXPECT_EQ(cpu_state.cycles, 48);
}

TEST_F(ExecDispatcher, StoppedWithNothingDeliverableIdlesToTheLimit)
{
    exec_sr_unpack(0x2100);
    cpu_state.pc = 0x001000;
    cpu_state.stopped = 1;
    irq_pending = IRQ_VBLANK;
    cpu_state.cycles = 7;
    exec_run(5000);
    EXPECT_EQ(cpu_state.cycles, 5000);
    EXPECT_EQ(cpu_state.stopped, 1);
    EXPECT_EQ(exec_native_blocks, 0u);
    EXPECT_EQ(script_steps, 0);
}

// PCs that must never reach a routine go to the interpreter instead.
TEST_F(ExecDispatcher, UnsafePcsRunInTheInterpreter)
{
    static int bank_calls;
    const struct {
        uint32_t pc;
        uint32_t bank_offset;
        int shows_first; // the selected bank shows the first bank's bytes
        int native;
    } cases[] = {
        {0x001001, 0, 1, 0},        // odd
        {0x01001000, 0, 1, 0},      // bit 24 set
        {0x80001000, 0, 1, 0},      // bit 31 set
        {0x2066C6, 0x100000, 0, 0}, // bank window while another bank is selected
        {0x2066C6, 0, 1, 1},
        {0x2F4508, 0x100000, 0, 0}, // the whole window, not only its first 128 KB
        {0x2F4508, 0, 1, 1},
        {0x2066C6, 0x200000, 1, 1}, // a bank value that wraps round to the first bank's bytes
        {0x001000, 0x100000, 0, 1}, // the bank rule does not touch the program ROM
        {0xC00400, 0, 1, 1},
        {0xC20400, 0, 1, 0},        // a mirror of the system ROM
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pc);
        ExecTest::SetUp();
        init({{0x001000, routine_001000},
              {0x2066C6, [] { bank_calls++; cpu_state.pc = 0x100000; }},
              {0x2F4508, [] { bank_calls++; cpu_state.pc = 0x100000; }},
              {0xC00400, [] { bank_calls++; cpu_state.pc = 0x100000; }}});
        bank_calls = 0;
        bus_bank_offset = c.bank_offset;
        bus_bank_shows_first = (uint8_t)c.shows_first;
        cpu_state.pc = c.pc;
        exec_run(20);
        EXPECT_EQ(exec_native_blocks > 0, c.native != 0);
        if (!c.native) {
            ASSERT_FALSE(script_trace.empty());
            EXPECT_EQ(script_trace[0], c.pc);
        }
    }
}

} // namespace
