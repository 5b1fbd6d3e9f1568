// The run-until scheduler: cuts at the raster-timer and watchdog deadlines and services them.
#include "startup/runtime.h"
#include "tests/exec/exec_routines.h"
#include "tests/exec/exec_test_support.h"

namespace {

std::vector<int64_t> limits_seen;
// A loop routine at 0x001000 (14 cycles a turn) that notes each limit it is called with.
void routine_001000(void)
{
    routine_enter(0x001000);
L_001000:
    if (limits_seen.empty() || limits_seen.back() != cpu_state.cycle_limit)
        limits_seen.push_back(cpu_state.cycle_limit);
    routine_insn(4);
    routine_insn(10);
    if (routine_loop_leaves(0x001000))
        return;
    goto L_001000;
}

void note_vector_read(const bus_log_entry* e)
{
    if (!e->is_write && e->address == 0)
        fake_calls.push_back("exec_reset_cpu");
}

class ExecRunUntil : public ExecTest {
protected:
    void SetUp() override
    {
        ExecTest::SetUp();
        limits_seen.clear();
        init({{0x001000, routine_001000}, {0x000400, routine_001000}});
        // Reset vectors: stack 0x10F300, PC 0x001000, read through the slow path so that the
        // CPU reset shows among the calls.
        fake_mem_write32(0, 0x0010F300);
        fake_mem_write32(4, 0x00001000);
        fake_bus_unmap(0);
        fake_bus_on_access = note_vector_read;
        exec_sr_unpack(0x2700);
        cpu_state.pc = 0x001000;
    }
};

const std::vector<std::string> reset_calls = {
    "bus_map_reset, irq_pending 4", "video_chip_reset", "video_set_palette_bank 0",
    "video_set_fix_source 1",       "audio_select_rom 1", "audio_reset",
    "exec_reset_cpu"};

TEST_F(ExecRunUntil, TargetAlreadyReachedDoesNothing)
{
    cpu_state.cycles = 768;
    cpu_state.cycle_limit = 5;
    watchdog_deadline = 0;
    exec_run_until(768);
    EXPECT_EQ(cpu_state.cycle_limit, 5);
    EXPECT_TRUE(fake_calls.empty());
}

TEST_F(ExecRunUntil, CutsAtTheTimerDeadlineAndFiresIt)
{
    fake_timer_deadline = 300;
    fake_timer_next = 600;
    exec_run_until(768);
    EXPECT_EQ(limits_seen, (std::vector<int64_t>{300, 600, 768}));
    EXPECT_EQ(fake_calls, (std::vector<std::string>{"video_timer_fire@308", "video_timer_fire@602"}));
    EXPECT_GE(cpu_state.cycles, 768);
}

TEST_F(ExecRunUntil, WatchdogResetsTheMachineMidFrameAndTheClockRunsOn)
{
    watchdog_deadline = 1000;
    cpu_state.d[5] = 0x55;
    cpu_state.instructions = 3;
    exec_native_blocks = 9;
    profile_miss_count = 2;
    profile_misses[0] = 0x10;
    bus_bank_offset = 0x100000;
    irq_pending = IRQ_VBLANK | IRQ_TIMER;
    exec_run_until(2000);
    EXPECT_EQ(fake_calls, reset_calls);
    EXPECT_EQ(irq_pending, IRQ_RESET);
    EXPECT_EQ(bus_bank_offset, 0u);
    // 72 turns of 14 cycles reach 1008, which is where the reset happened.
    EXPECT_EQ(watchdog_deadline, 1008 + RUNTIME_WATCHDOG_PERIOD);
    EXPECT_EQ(cpu_state.d[5], 0u);
    EXPECT_EQ(cpu_state.a[7], 0x0010F300u);
    EXPECT_EQ(exec_native_blocks, 11u); // the counters run on
    EXPECT_EQ(profile_miss_count, 2u);
    EXPECT_GE(cpu_state.cycles, 2000);
    EXPECT_EQ(limits_seen, (std::vector<int64_t>{1000, 2000}));
}

TEST_F(ExecRunUntil, TimerAndWatchdogDueTogetherFireTheTimerFirst)
{
    fake_timer_deadline = 1000;
    watchdog_deadline = 1000;
    exec_run_until(1500);
    std::vector<std::string> expect{"video_timer_fire@1008"};
    expect.insert(expect.end(), reset_calls.begin(), reset_calls.end());
    EXPECT_EQ(fake_calls, expect);
    EXPECT_EQ(irq_pending, IRQ_RESET); // the timer's request does not survive the reset
}

TEST_F(ExecRunUntil, DeadlinesAlreadyPassedAreServicedWithoutRunning)
{
    cpu_state.cycles = 5000;
    fake_timer_deadline = 4000;
    watchdog_deadline = 4500;
    exec_run_until(5001);
    std::vector<std::string> expect{"video_timer_fire@5000"};
    expect.insert(expect.end(), reset_calls.begin(), reset_calls.end());
    EXPECT_EQ(fake_calls, expect);
    EXPECT_EQ(watchdog_deadline, 5000 + RUNTIME_WATCHDOG_PERIOD);
    EXPECT_GE(cpu_state.cycles, 5001);
}

} // namespace
