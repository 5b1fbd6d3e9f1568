// Translated routines of cycles.s called directly, over a flat memory: the cycles each charges,
// the instructions it counts, where it leaves and what it leaves behind, for the branches,
// loops, calls, status-register writes, exceptions and the data instructions whose time has a
// part beyond the table's.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "generated/program.h"

namespace {

// One byte for each address of the 24-bit space, 16 MB in all. The cases share it, so it is
// cleared before each of them.
std::vector<uint8_t> memory(1u << 24);

// RETURN is stored at STACK before each call, so a final PC of RETURN means that the routine left
// through its RTS. USER_STACK waits in other_sp while the CPU is in supervisor state.
const uint32_t STACK = 0x10F000, RETURN = 0x5000, USER_STACK = 0x10E000;

uint32_t read32(uint32_t a)
{
    // The high byte is cast before its shift because it would otherwise be promoted to a signed
    // int, which 0x80 or more shifted by 24 does not fit.
    return (uint32_t)memory[a] << 24 | memory[a + 1] << 16 | memory[a + 2] << 8 | memory[a + 3];
}

uint16_t read16(uint32_t a)
{
    return (uint16_t)(memory[a] << 8 | memory[a + 1]);
}

// Stores the high byte first, as read32 expects: 0x11223344 becomes 11 22 33 44 at rising
// addresses. The setups use it for exception vectors and stack contents.
void write32(uint32_t a, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        memory[a + i] = (uint8_t)(v >> (24 - 8 * i));
}

// Only an exact entry address matches. An address inside a routine that is not one of its entries
// gives nullptr, which the test must check before calling.
native_routine routine_at(uint32_t address)
{
    for (uint64_t i = 0; i < entry_count; i++)
        if (entry_table[i].address == address)
            return entry_table[i].routine;
    return nullptr;
}

// One call of one routine. setup runs after the common reset and may override it; check runs after
// the cycle, instruction and PC comparisons, for what those don't cover.
struct cycle_case {
    const char* what;
    uint32_t address;
    std::function<void()> setup;
    int64_t cycles;      // the count when the routine has left (it starts at 0 unless set)
    // The closing RTS counts too: DBF with D2 = 3 makes four passes of two instructions, and the
    // RTS makes 9.
    uint64_t instructions;
    // RETURN after an RTS, the handler's address after an exception, or the loop's own address
    // when the cycle limit stopped it.
    uint32_t pc;
    std::function<void()> check;
};

TEST(TranslatedCycles, EachRoutineChargesLeavesAndLeavesBehindWhatTheRulesSay)
{
    // Builds a setup that changes only the Z flag. v is captured by value because the inner lambda
    // is run long after this call has returned.
    auto z = [](int v) { return [v] { cpu_state.z = (uint8_t)v; }; };
    // In the sums, the last 16 before a PC of RETURN is the RTS. A loop tests the limit only after
    // charging its branch, so it can overshoot: with the limit at 35 the count goes 10, 20, 30, 40
    // and stops. From -20 with the limit at -5 it passes -10 and stops at 0, which an unsigned
    // comparison would get wrong.
    const cycle_case cases[] = {
        {"BEQ.B to itself, limit already reached: one turn", 0x1000,
         [] { cpu_state.z = 1; cpu_state.cycle_limit = 0; }, 10, 1, 0x1000, [] {}},
        {"BEQ.B to itself spins until the limit", 0x1000,
         [] { cpu_state.z = 1; cpu_state.cycle_limit = 35; }, 40, 4, 0x1000, [] {}},
        {"BEQ.B not taken: 8, then RTS", 0x1000, z(0), 8 + 16, 2, RETURN, [] {}},
        {"BRA to itself from 999 with the limit at 1000", 0x1100,
         [] { cpu_state.cycles = 999; cpu_state.cycle_limit = 1000; }, 1009, 1, 0x1100, [] {}},
        {"BRA to itself from -20 with the limit at -5 (signed)", 0x1100,
         [] { cpu_state.cycles = -20; cpu_state.cycle_limit = -5; }, 0, 2, 0x1100, [] {}},
        {"DBF with D2 = 3: four passes, 10 three times and 14 at the end", 0x1200,
         [] { cpu_state.d[2] = 3; }, 3 * (4 + 10) + (4 + 14) + 16, 9, RETURN,
         [] { EXPECT_EQ(cpu_state.d[2], 0x0000FFFFu); }},
        {"DBF with D2 = 0x00010000 falls through with 14", 0x1200,
         [] { cpu_state.d[2] = 0x00010000; }, 4 + 14 + 16, 3, RETURN,
         [] { EXPECT_EQ(cpu_state.d[2], 0x0001FFFFu); }},
        {"Bcc.B taken", 0x1300, z(1), 10 + 16, 2, RETURN, [] {}},
        {"Bcc.B not taken", 0x1300, z(0), 8 + 4 + 16, 3, RETURN, [] {}},
        {"Bcc.W taken", 0x1400, z(1), 10 + 16, 2, RETURN, [] {}},
        {"Bcc.W not taken", 0x1400, z(0), 12 + 16, 2, RETURN, [] {}},
        {"DBGT with Z = 0 and N = V: no decrement, 12", 0x1500, [] { cpu_state.d[2] = 5; },
         12 + 16, 2, RETURN, [] { EXPECT_EQ(cpu_state.d[2], 5u); }},
        {"LSR.W #8: 6 + 16", 0x1600, [] { cpu_state.d[1] = 0x1234; }, 6 + 16 + 16, 2, RETURN,
         [] { EXPECT_EQ(cpu_state.d[1], 0x12u); }},
        {"ASR.W D0,D0 with D0 = 0x43: 6 + 6 (count 3)", 0x1700, [] { cpu_state.d[0] = 0x43; },
         6 + 6 + 16, 2, RETURN, [] { EXPECT_EQ(cpu_state.d[0], 0x08u); }},
        {"MOVEM.L of 15 registers from abs.L: 20 + 120", 0x1800,
         [] { write32(0x12340, 0xAABBCCDD); write32(0x12340 + 14 * 4, 0x11223344); },
         20 + 120 + 16, 2, RETURN, [] {
             // The first and last of the 15 longs are enough to show the order: D0 comes from
             // 0x12340 and A6 from 0x12378, 14 longs further on.
             EXPECT_EQ(cpu_state.d[0], 0xAABBCCDDu);
             EXPECT_EQ(cpu_state.a[6], 0x11223344u);
         }},
        {"DIVU #0: 144 and the exception's 34, returning past the DIVU", 0x1900,
         [] { cpu_state.d[0] = 77; write32(5 * 4, 0x7000); }, 144 + 34, 1, 0x7000, [] {
             EXPECT_EQ(cpu_state.d[0], 77u);
             // The exception frame has the status word at A7 and the saved PC two bytes above it.
             // 0x1904 is just past the four-byte DIVU at 0x1900.
             EXPECT_EQ(read32(cpu_state.a[7] + 2), 0x1904u);
         }},
        {"TRAP #9: 4 and 34, pushing the next address", 0x1A00, [] { write32(41 * 4, 0x7100); },
         4 + 34, 1, 0x7100, [] { EXPECT_EQ(read32(cpu_state.a[7] + 2), 0x1A02u); }},
        {"JMP (A0) keeps all 32 bits of A0", 0x1B00, [] { cpu_state.a[0] = 0x01C155F0; }, 8, 1,
         0x01C155F0, [] {}},
        {"MOVE #$2700,SR leaves at the next instruction", 0x1C00, [] {}, 16, 1, 0x1C04,
         [] { EXPECT_EQ(cpu_state.int_mask, 7); }},
        {"MOVE #4,CCR does not leave", 0x1D00, [] {}, 16 + 16, 2, RETURN,
         [] { EXPECT_EQ(cpu_state.z, 1); }},
        {"CHK with Dn.w = -1 raises vector 6 with N = 1", 0x1E00,
         [] { cpu_state.d[0] = 0xFFFF; write32(6 * 4, 0x7200); }, 14 + 34, 1, 0x7200,
         [] { EXPECT_EQ(read16(cpu_state.a[7]) & 8, 8); }},
        {"CHK with Dn.w = bound + 1 raises it with N = 0", 0x1E00,
         [] { cpu_state.d[0] = 6; cpu_state.n = 1; write32(6 * 4, 0x7200); }, 14 + 34, 1, 0x7200,
         [] { EXPECT_EQ(read16(cpu_state.a[7]) & 8, 0); }},
        {"CHK in range changes only Z, V and C", 0x1E00,
         [] { cpu_state.d[0] = 3; cpu_state.n = 1; cpu_state.v = 1; cpu_state.c = 1; },
         14 + 16, 2, RETURN, [] {
             EXPECT_EQ(cpu_state.n, 1);
             // V and C were set to 1 beforehand, so a sum of 0 shows that CHK cleared them.
             EXPECT_EQ(cpu_state.v + cpu_state.c + cpu_state.z, 0);
         }},
        {"BSR to an address the routine holds still leaves", 0x1F00, [] {}, 18, 1, 0x1F04,
         [] { EXPECT_EQ(read32(cpu_state.a[7]), 0x1F02u); }},
        {"SLE D0 with Z = 1: 0xFF and 6", 0x2000, z(1), 6 + 16, 2, RETURN,
         [] { EXPECT_EQ(cpu_state.d[0] & 0xFF, 0xFFu); }},
        {"SLE D0 with Z = 0 and N = V: 0x00 and 4", 0x2000,
         [] { cpu_state.z = 0; cpu_state.d[0] = 0x1234; }, 4 + 16, 2, RETURN,
         [] { EXPECT_EQ(cpu_state.d[0], 0x1200u); }},
        {"RTE to user state reads the supervisor stack and switches to the user's", 0x2100,
         [] {
             // A six-byte frame is built below STACK: the status word, then the address to return
             // to.
             cpu_state.a[7] = STACK - 6;
             memory[STACK - 6] = 0;
             memory[STACK - 5] = 0; // status word: user state
             write32(STACK - 4, 0x3000);
         },
         20, 1, 0x3000, [] {
             EXPECT_EQ(cpu_state.s, 0);
             EXPECT_EQ(cpu_state.a[7], USER_STACK);
             // Popping the six bytes brings the supervisor pointer from STACK - 6 back to STACK,
             // and it is then exchanged with the user's.
             EXPECT_EQ(cpu_state.other_sp, STACK);
         }},
    };
    // 256 pages of 64 KB cover the whole space. Reads and writes go to the same bytes, so the
    // routines see what setup stored and check sees what they stored.
    for (int p = 0; p < 256; p++)
        bus_read_pages[p] = bus_write_pages[p] = memory.data() + (size_t)p * 0x10000;
    for (const cycle_case& c : cases) {
        SCOPED_TRACE(c.what);
        native_routine r = routine_at(c.address);
        // A missing routine ends the whole test, since calling it would jump through a null
        // pointer.
        ASSERT_NE(r, nullptr) << std::hex << c.address;
        std::fill(memory.begin(), memory.end(), 0);
        // This also puts the cycle and instruction counts at 0, so it has to come before the
        // assignments below.
        std::memset(&cpu_state, 0, sizeof cpu_state);
        cpu_state.s = 1;
        cpu_state.a[7] = STACK;
        cpu_state.other_sp = USER_STACK;
        write32(STACK, RETURN);
        // High enough that loops end by their own condition; the cases that branch to themselves
        // set a limit of their own.
        cpu_state.cycle_limit = 1000000;
        c.setup();
        // The routine picks its entry from pc, so this is set last, after setup.
        cpu_state.pc = c.address;
        r();
        EXPECT_EQ(cpu_state.cycles, c.cycles);
        EXPECT_EQ(cpu_state.instructions, c.instructions);
        EXPECT_EQ(cpu_state.pc, c.pc);
        c.check();
    }
}

} // namespace
