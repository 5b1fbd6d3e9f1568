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

// 0x220100, in the window: MOVEQ #5,D2 (the second bank has MOVEQ #6,D2 there), then
// MOVE.W #1,$2FFFF0, which selects the second bank, whose next instruction is MOVE.W #$00F0,D1;
// the first bank's is MOVE.W #$0F00,D1. The faulty form runs on with the first bank's
// instruction, the sound one leaves after the write.
bool leave_after_bank_write;

void routine_220100(void)
{
    routine_enter(0x220100);
    routine_insn(4);
    cpu_state.d[2] = 5;
    cpu_state.n = cpu_state.z = cpu_state.v = cpu_state.c = 0;
    routine_insn(20);
    exec_mem_write16(0x2FFFF0, 0x0001);
    if (leave_after_bank_write) {
        cpu_state.pc = 0x22010A;
        return;
    }
    routine_insn(8);
    cpu_state.d[1] = (cpu_state.d[1] & 0xFFFF0000u) | 0x0F00u;
    cpu_state.pc = 0x22010E;
}

// 0x001100: TST.W $100020 / BEQ.S 0x001100 (16 + 10 cycles), a wait on a word that stays 0:
// two real turns, then `skipped` turns counted without their reads, as a waiting loop is moved
// on; then it leaves at the loop's head. 0x001200 is MOVEA.L (A0),A0 / MOVE.L A0,D0 /
// BNE.S 0x001200, a list walk taken for a wait: one real turn, then `skipped` turns counted as
// if each repeated it.
int skipped;

void routine_001100(void)
{
    routine_enter(0x001100);
    for (int turn = 0; turn < 2; turn++) {
        routine_insn(16);
        uint16_t v = exec_mem_read16(0x100020);
        cpu_state.n = v >> 15;
        cpu_state.z = v == 0;
        cpu_state.v = cpu_state.c = 0;
        routine_insn(10);
    }
    cpu_state.cycles += 26 * skipped;
    cpu_state.instructions += 2 * static_cast<uint64_t>(skipped);
    cpu_state.pc = 0x001100;
}

void routine_001200(void)
{
    routine_enter(0x001200);
    routine_insn(12);
    cpu_state.a[0] = exec_read32(cpu_state.a[0]);
    routine_insn(4);
    cpu_state.d[0] = cpu_state.a[0];
    cpu_state.n = cpu_state.d[0] >> 31;
    cpu_state.z = cpu_state.d[0] == 0;
    cpu_state.v = cpu_state.c = 0;
    routine_insn(10);
    cpu_state.cycles += 26 * skipped;
    cpu_state.instructions += 3 * static_cast<uint64_t>(skipped);
    cpu_state.pc = 0x001200;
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
        put_words(prom, 0x100000 + 0x20100,
                  {0x7405, 0x33FC, 0x0001, 0x002F, 0xFFF0, 0x323C, 0x0F00});
        put_words(prom, 0x200000 + 0x20100,
                  {0x7406, 0x33FC, 0x0001, 0x002F, 0xFFF0, 0x323C, 0x00F0});
        put_words(prom, 0x001100, {0x4A79, 0x0010, 0x0020, 0x67F8});
        put_words(prom, 0x001200, {0x2050, 0x2008, 0x66FA});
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
        leave_after_bank_write = false;
        skipped = 0;
        const native_entry rows[] = {{0x001000, routine_001000},
                                     {0x001100, routine_001100},
                                     {0x001200, routine_001200},
                                     {0x220000, routine_220000},
                                     {0x220100, routine_220100}};
        exec_init(rows, 5, 0);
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

// The replay fetches from the bank the routine started with, and from the bank its own write
// selected after that write: a routine that leaves after the write matches, one that runs on
// with the first bank's bytes after the switch is a mismatch.
TEST_F(ExecOnBus, VerificationFollowsTheRoutinesBankSwitch)
{
    verify_set_enabled(1);
    for (bool leave : {true, false}) {
        SCOPED_TRACE(leave);
        bus_bank_write(0x2FFFF0, 0);
        leave_after_bank_write = leave;
        verify_blocks = verify_mismatches = 0;
        cpu_state.pc = 0x220100;
        cpu_state.d[1] = 0;
        cpu_state.cycle_limit = cpu_state.cycles + 1;
        testing::internal::CaptureStderr();
        verify_block(routine_220100);
        std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(verify_blocks, 1u);
        EXPECT_EQ(verify_mismatches, leave ? 0u : 1u) << out;
        if (!leave) {
            EXPECT_NE(out.find("  D1 native 00000F00 interp 000000F0\n"), std::string::npos) << out;
        }
        EXPECT_EQ(bus_bank_offset, 0x100000u); // the routine's switch stays in effect
    }
}

// A waiting loop moved on by whole turns: the replay runs the skipped turns, their reads of plain
// memory repeating the routine's own answered from memory. A loop taken for a wait that is not
// one (a list walked to its end) reads other addresses in its later turns: a mismatch.
TEST_F(ExecOnBus, VerificationReplaysTheTurnsOfAWaitingLoop)
{
    verify_set_enabled(1);
    exec_mem_write16(0x100020, 0);
    // A list: 0x100100 -> 0x100110 -> 0x100120 -> 0.
    exec_mem_write16(0x100100, 0x0010);
    exec_mem_write16(0x100102, 0x0110);
    exec_mem_write16(0x100110, 0x0010);
    exec_mem_write16(0x100112, 0x0120);
    const struct {
        uint32_t pc;
        native_routine routine;
        int skipped;
        uint64_t mismatches;
        const char* message;
    } cases[] = {
        {0x001100, routine_001100, 0, 0, ""},
        {0x001100, routine_001100, 40, 0, ""},
        {0x001200, routine_001200, 0, 0, ""},
        {0x001200, routine_001200, 2, 1, "interpreter read16 $100110 after native's last access"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skipped);
        skipped = c.skipped;
        verify_blocks = verify_mismatches = 0;
        cpu_state.pc = c.pc;
        cpu_state.a[0] = 0x100100;
        cpu_state.cycle_limit = cpu_state.cycles + 1;
        testing::internal::CaptureStderr();
        verify_block(c.routine);
        std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(verify_mismatches, c.mismatches) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}
