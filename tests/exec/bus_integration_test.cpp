// The core on the real memory bus and the real interpreter: the bank rule end to end,
// verification through the bus's own access log, and the watchdog reset of the map.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bus/bus.h"
#include "exec/exec_internal.h"
#include "exec/verify.h"
#include "startup/runtime.h"
#include "tests/exec/exec_fakes.h"
#include "tests/exec/exec_routines.h"

namespace {

// 3 MB of program ROM: the fixed first MB and two banks for the window at 0x200000.
std::vector<uint8_t> prom(0x300000);
std::vector<uint8_t> sysrom(0x20000);

void put_words(std::vector<uint8_t>& image, uint32_t offset, const std::vector<uint16_t>& words)
{
    for (uint16_t w : words) {
        image[offset++] = static_cast<uint8_t>(w >> 8);
        image[offset++] = static_cast<uint8_t>(w);
    }
}

int routine_calls;

// 0x220000, translated from the first bank: MOVEQ #1,D0; JMP $100000.
void routine_220000(void)
{
    routine_enter(0x220000);
    routine_calls++;
    routine_insn(4);
    cpu_state.d[0] = 1;
    cpu_state.n = cpu_state.z = cpu_state.v = cpu_state.c = 0;
    routine_insn(12);
    cpu_state.pc = 0x100000;
}

// 0x001000: MOVE.W #$1234,$100010; MOVE.W #1,$2FFFF0 (selects the second bank); MOVE.W
// $200000,D1 (reads through the new bank); on to 0x001016.
void routine_001000(void)
{
    routine_enter(0x001000);
    routine_insn(20);
    exec_mem_write16(0x100010, 0x1234);
    routine_insn(20);
    exec_mem_write16(0x2FFFF0, 0x0001);
    routine_insn(16);
    uint16_t value = exec_mem_read16(0x200000);
    cpu_state.d[1] = (cpu_state.d[1] & 0xFFFF0000u) | value;
    cpu_state.n = value >> 15;
    cpu_state.z = value == 0;
    cpu_state.v = cpu_state.c = 0;
    cpu_state.pc = 0x001016;
}

class ExecOnBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::fill(prom.begin(), prom.end(), 0);
        std::fill(sysrom.begin(), sysrom.end(), 0);
        // System vectors: stack 0x10F300, reset PC 0x100000.
        put_words(sysrom, 0, {0x0010, 0xF300, 0x0010, 0x0000});
        put_words(prom, 0x001000,
                  {0x33FC, 0x1234, 0x0010, 0x0010, 0x33FC, 0x0001, 0x002F, 0xFFF0, 0x3239, 0x0020,
                   0x0000});
        put_words(prom, 0x100000 + 0x20000, {0x7001, 0x4EF9, 0x0010, 0x0000}); // first bank
        put_words(prom, 0x200000 + 0x20000, {0x7002, 0x4EF9, 0x0010, 0x0000}); // second bank
        put_words(prom, 0x100000, {0xBEEF});
        put_words(prom, 0x200000, {0x8001});
        bus_config config{prom.data(), prom.size(), sysrom.data(), 1};
        ASSERT_EQ(bus_map_init(&config), 0);
        std::memset(&cpu_state, 0, sizeof cpu_state);
        irq_pending = 0;
        exec_native_blocks = exec_native_instructions = exec_interp_instructions = 0;
        verify_set_enabled(0);
        verify_blocks = verify_mismatches = 0;
        fake_calls.clear();
        watchdog_deadline = INT64_MAX;
        routine_calls = 0;
        const native_entry rows[] = {{0x001000, routine_001000}, {0x220000, routine_220000}};
        exec_init(rows, 2, 0);
        exec_reset_cpu();
        // Work RAM at 0x100000: BRA.S to itself.
        exec_mem_write16(0x100000, 0x60FE);
    }
};

TEST_F(ExecOnBus, BankWindowRunsNativelyOnlyWhileTheFirstBankIsSelected)
{
    for (uint16_t bank : {0, 1, 0}) {
        SCOPED_TRACE(bank);
        bus_bank_write(0x2FFFF0, bank);
        routine_calls = 0;
        cpu_state.pc = 0x220000;
        cpu_state.d[0] = 0;
        exec_run(cpu_state.cycles + 100);
        EXPECT_EQ(routine_calls, bank == 0 ? 1 : 0);
        EXPECT_EQ(cpu_state.d[0], bank == 0 ? 1u : 2u);
        EXPECT_EQ(cpu_state.pc, 0x100000u);
    }
}

TEST_F(ExecOnBus, VerificationThroughTheBusLogKeepsTheRoutinesMapChange)
{
    verify_set_enabled(1);
    cpu_state.pc = 0x001000;
    testing::internal::CaptureStderr();
    exec_run(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(verify_blocks, 1u);
    EXPECT_EQ(verify_mismatches, 0u);
    EXPECT_EQ(bus_bank_offset, 0x100000u);       // the bank switch stays in effect
    EXPECT_EQ(exec_mem_read16(0x100010), 0x1234); // so does the write, made once
    EXPECT_EQ(cpu_state.d[1], 0x8001u);
    EXPECT_EQ(cpu_state.n, 1);
    EXPECT_EQ(cpu_state.pc, 0x001016u);
    EXPECT_NE(bus_read_pages[0x10], nullptr); // the page tables are back
}

TEST_F(ExecOnBus, WatchdogResetRestoresTheFirstBankAndTheResetVectors)
{
    bus_bank_write(0x2FFFF0, 1);
    cpu_state.pc = 0x001000; // selects the second bank, then on to 0x001016
    cpu_state.d[3] = 7;
    watchdog_deadline = 500;
    exec_run_until(600);
    EXPECT_EQ(exec_native_blocks, 1u);
    EXPECT_EQ(bus_bank_offset, 0u);
    EXPECT_EQ(irq_pending, IRQ_RESET);
    EXPECT_EQ(cpu_state.a[7], 0x0010F300u);
    EXPECT_EQ(cpu_state.d[3], 0u);
    EXPECT_EQ(cpu_state.pc, 0x100000u); // the loop in work RAM, from the system reset vector
    EXPECT_GE(cpu_state.cycles, 600);
}

} // namespace
