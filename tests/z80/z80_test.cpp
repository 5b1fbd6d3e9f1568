// The Z80 record over z80ex, pinned on small assembled programs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "z80.h"

namespace {

uint8_t memory[0x10000];

struct port_access {
    bool out;
    uint8_t port;
    uint8_t value; // written, or returned to the CPU
    uint16_t pc;   // the record's registers as the callback saw them
    uint8_t a;
    uint8_t b;
};
std::vector<port_access> port_log;
uint8_t port_reply;
void* seen_userdata;

uint8_t mem_read(void* userdata, uint16_t address)
{
    seen_userdata = userdata;
    return memory[address];
}

void mem_write(void* userdata, uint16_t address, uint8_t value)
{
    seen_userdata = userdata;
    memory[address] = value;
}

uint8_t port_in(z80* cpu, uint8_t port)
{
    port_log.push_back({false, port, port_reply, cpu->pc, cpu->a, cpu->b});
    return port_reply;
}

void port_out(z80* cpu, uint8_t port, uint8_t value)
{
    port_log.push_back({true, port, value, cpu->pc, cpu->a, cpu->b});
}

// A global record: the core made by its first z80_init stays reachable for the whole run.
z80 cpu;

class Z80Test : public ::testing::Test {
protected:
    void load(const char* name)
    {
        std::memset(memory, 0, sizeof memory);
        std::string path = std::string(Z80_TEST_PROGRAMS) + "/" + name + ".bin";
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr) << path;
        size_t n = std::fread(memory, 1, sizeof memory, f);
        std::fclose(f);
        ASSERT_GT(n, 0u);
        z80_init(&cpu);
        cpu.read_byte = mem_read;
        cpu.write_byte = mem_write;
        cpu.port_in = port_in;
        cpu.port_out = port_out;
        port_log.clear();
        port_reply = 0;
    }
    // Runs one step and returns the T-states it added.
    uint64_t step()
    {
        uint64_t before = cpu.cyc;
        z80_step(&cpu);
        return cpu.cyc - before;
    }
    uint16_t stacked_word(uint16_t sp) { return memory[sp] | memory[(sp + 1) & 0xFFFF] << 8; }
};

TEST_F(Z80Test, OneStepRunsOneWholeInstruction)
{
    load("steps");
    struct row {
        const char* text;
        uint16_t pc_after;
        uint64_t cycles;
    };
    const row rows[] = {
        {"ld a,0x12", 0x02, 7},      {"ld ix,0x1234", 0x06, 14},  {"ld (ix+5),a", 0x09, 19},
        {"bit 0,(ix+1)", 0x0D, 20},  {"ld bc,0x100b", 0x10, 10},  {"in d,(c)", 0x12, 12},
        {"in a,(0x0b)", 0x14, 11},   {"res 1,(iy+2)", 0x18, 23},  {"ex af,af'", 0x19, 4},
        {"halt", 0x19, 4},
    };
    uint64_t total = 0;
    for (const row& r : rows) {
        uint64_t used = step();
        total += used;
        EXPECT_EQ(cpu.pc, r.pc_after) << r.text;
        EXPECT_EQ(used, r.cycles) << r.text;
    }
    EXPECT_EQ(cpu.cyc, total);
    EXPECT_EQ(memory[0x1234 + 5], 0x12) << "ld (ix+5),a went through write_byte";
}

TEST_F(Z80Test, HaltedStepIsFourCycleNoOperation)
{
    load("steps");
    for (int i = 0; i < 10; i++)
        step();
    uint16_t halted_at = cpu.pc;
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(step(), 4u);
        EXPECT_EQ(cpu.pc, halted_at);
    }
}

TEST_F(Z80Test, NmiIsTakenAtTheEndOfTheNextStep)
{
    load("nmi");
    step();                // ld sp,0x8000
    EXPECT_EQ(step(), 4u); // halt
    EXPECT_EQ(step(), 4u); // halted
    z80_pulse_nmi(&cpu);
    EXPECT_EQ(cpu.pc, 0x0003) << "a pulse alone runs nothing";
    EXPECT_EQ(step(), 4u + 11u) << "halted step, then the NMI entry";
    EXPECT_EQ(cpu.pc, 0x0066);
    EXPECT_EQ(stacked_word(0x7FFE), 0x0004) << "returns past the HALT";
    step();
    step();
    EXPECT_EQ(memory[0x7000], 0x5A);
    EXPECT_EQ(step(), 4u) << "one pulse, one NMI";
    EXPECT_EQ(cpu.pc, 0x006B);
}

TEST_F(Z80Test, NmiWaitsForAPrefixedInstructionToFinish)
{
    load("steps");
    step(); // ld a,0x12
    z80_pulse_nmi(&cpu);
    EXPECT_EQ(step(), 14u + 11u) << "ld ix,nn runs whole, then the NMI";
    EXPECT_EQ(cpu.pc, 0x0066);
    EXPECT_EQ(stacked_word(0xFFFD), 0x0006) << "stack pointer at power-on is 0xFFFF";
}

TEST_F(Z80Test, MaskableInterruptFollowsTheEnableFlagAndIsClearedOnAcceptance)
{
    load("interrupts");
    cpu.int_pending = 1;
    step(); // ld sp: interrupts are off after power-on
    EXPECT_EQ(cpu.int_pending, 1);
    step(); // im 1
    EXPECT_EQ(step(), 4u) << "ei: none taken right after it";
    EXPECT_EQ(cpu.int_pending, 1);
    EXPECT_EQ(step(), 4u + 13u) << "nop, then the IM 1 entry";
    EXPECT_EQ(cpu.int_pending, 0);
    EXPECT_EQ(cpu.pc, 0x0038);
    EXPECT_EQ(stacked_word(0x7FFE), 0x0007);
    // The handler runs with interrupts off; a request stays pending until its EI and RET.
    cpu.int_pending = 1;
    EXPECT_EQ(step(), 13u); // ld (0x7000),a
    EXPECT_EQ(cpu.int_pending, 1);
    step(); // ei
    EXPECT_EQ(step(), 10u + 13u) << "ret, then the entry again";
    EXPECT_EQ(cpu.pc, 0x0038);
}

TEST_F(Z80Test, InterruptEndsTheHaltAndReturnsPastIt)
{
    load("interrupts");
    for (int i = 0; i < 6; i++)
        step(); // ld sp, im 1, ei, nop, nop, halt
    ASSERT_EQ(cpu.pc, 0x0008) << "halted on the HALT at 0x0008";
    EXPECT_EQ(step(), 4u);
    cpu.int_pending = 1;
    EXPECT_EQ(step(), 4u + 13u) << "halted step, then the IM 1 entry";
    EXPECT_EQ(cpu.pc, 0x0038);
    EXPECT_EQ(cpu.int_pending, 0);
    EXPECT_EQ(stacked_word(0x7FFE), 0x0009);
}

TEST_F(Z80Test, NmiComesBeforeAPendingInterrupt)
{
    load("interrupts");
    for (int i = 0; i < 3; i++)
        step(); // ld sp, im 1, ei
    cpu.int_pending = 1;
    z80_pulse_nmi(&cpu);
    EXPECT_EQ(step(), 4u + 11u);
    EXPECT_EQ(cpu.pc, 0x0066);
    EXPECT_EQ(cpu.int_pending, 1) << "the maskable request is left for later";
}

// EI holds back only the maskable interrupt: an NMI is taken right after it as after any other
// instruction, with the same entry (IFF2 kept for RETN, one refresh count).
TEST_F(Z80Test, NmiIsTakenRightAfterEi)
{
    struct row {
        const char* text;
        int steps_before_pulse;
        uint16_t return_pc;
        uint8_t r_in_handler; // LD A,R: one count per opcode fetch and one for the NMI entry
    };
    const row rows[] = {
        {"pulse before ei", 1, 0x0004, 5},
        {"pulse before nop", 2, 0x0005, 6},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        load("nmi_after_ei");
        for (int i = 0; i < r.steps_before_pulse; i++)
            step();
        z80_pulse_nmi(&cpu);
        EXPECT_EQ(step(), 4u + 11u);
        EXPECT_EQ(cpu.pc, 0x0066);
        EXPECT_EQ(stacked_word(0x7FFE), r.return_pc);
        EXPECT_EQ(step(), 9u);  // ld a,r
        EXPECT_EQ(step(), 13u); // ld (0x7000),a
        EXPECT_EQ(memory[0x7000], r.r_in_handler);
        cpu.int_pending = 1;
        EXPECT_EQ(step(), 14u + 13u) << "retn restores the enable, the interrupt follows";
        EXPECT_EQ(cpu.pc, 0x0038);
        EXPECT_EQ(stacked_word(0x7FFE), r.return_pc);
        EXPECT_EQ(step(), 4u) << "one pulse, one NMI";
    }
}

TEST_F(Z80Test, PortCallbacksSeeTheLowByteAndTheRegistersInsideTheInstruction)
{
    load("ports");
    port_reply = 0x77;
    for (int i = 0; i < 13; i++)
        step();
    ASSERT_EQ(port_log.size(), 4u);
    // IN A,(0x34): pc past the instruction, a still 0x12 (the high byte of the address).
    EXPECT_FALSE(port_log[0].out);
    EXPECT_EQ(port_log[0].port, 0x34);
    EXPECT_EQ(port_log[0].pc, 0x0004);
    EXPECT_EQ(port_log[0].a, 0x12);
    // IN E,(C) with BC = 0x5678.
    EXPECT_EQ(port_log[1].port, 0x78);
    EXPECT_EQ(port_log[1].b, 0x56);
    EXPECT_EQ(port_log[1].pc, 0x000C);
    // OUT (0xBC),A and OUT (C),E.
    EXPECT_TRUE(port_log[2].out);
    EXPECT_EQ(port_log[2].port, 0xBC);
    EXPECT_EQ(port_log[2].value, 0x9A);
    EXPECT_TRUE(port_log[3].out);
    EXPECT_EQ(port_log[3].port, 0xDE);
    EXPECT_EQ(port_log[3].value, 0x77);
    EXPECT_EQ(memory[0x7000], 0x77);
    EXPECT_EQ(memory[0x7001], 0x77);
}

TEST_F(Z80Test, EffectsCountMemoryWritesAndPortAccesses)
{
    load("steps");
    const uint64_t after[] = {0, 0, 1, 1, 1, 2, 3, 4, 4, 4};
    for (uint64_t expected : after) {
        step();
        EXPECT_EQ(cpu.effects, expected);
    }
    z80_init(&cpu);
    EXPECT_EQ(cpu.effects, 0u);
}

TEST_F(Z80Test, ReadPagesAreReadWithoutTheCallback)
{
    load("steps");
    // ld a,0x55 / ld (0x7000),a from a page of its own; memory[] holds the steps program there.
    static uint8_t page[0x800] = {0x3E, 0x55, 0x32, 0x00, 0x70};
    cpu.read_page[0] = page;
    seen_userdata = &cpu;
    step();
    step();
    EXPECT_EQ(memory[0x7000], 0x55);
    EXPECT_EQ(seen_userdata, nullptr) << "only the write went through a callback";
    z80_init(&cpu);
    EXPECT_EQ(cpu.read_page[0], nullptr);
}

TEST_F(Z80Test, UserdataReachesTheMemoryCallbacks)
{
    load("steps");
    int marker = 0;
    cpu.userdata = &marker;
    step();
    EXPECT_EQ(seen_userdata, &marker);
}

TEST_F(Z80Test, InitRestartsAtPowerOnAndClearsTheRecord)
{
    load("interrupts");
    for (int i = 0; i < 4; i++)
        step();
    cpu.int_pending = 1;
    z80_pulse_nmi(&cpu);
    cpu.userdata = &cpu;
    z80_init(&cpu);
    EXPECT_EQ(cpu.pc, 0);
    EXPECT_EQ(cpu.cyc, 0u);
    EXPECT_EQ(cpu.read_byte, nullptr);
    EXPECT_EQ(cpu.write_byte, nullptr);
    EXPECT_EQ(cpu.port_in, nullptr);
    EXPECT_EQ(cpu.port_out, nullptr);
    EXPECT_EQ(cpu.userdata, nullptr);
    EXPECT_EQ(cpu.int_pending, 0);
    cpu.read_byte = mem_read;
    cpu.int_pending = 1;
    EXPECT_EQ(step(), 10u) << "no NMI left over, interrupts off again";
    EXPECT_EQ(cpu.pc, 3);
}

// Wait loops (programs/waits.asm), each CPU with its own memory passed as userdata.
struct wait_machine {
    z80 cpu;
    uint8_t mem[0x10000];
};

uint8_t own_read(void* userdata, uint16_t address)
{
    return static_cast<wait_machine*>(userdata)->mem[address];
}

void own_write(void* userdata, uint16_t address, uint8_t value)
{
    static_cast<wait_machine*>(userdata)->mem[address] = value;
}

// Port 0x20 reads 0 and calls the read pure; every other port reads 0x5A.
uint8_t constant_port(z80* cpu, uint8_t port)
{
    if (port != 0x20)
        return 0x5A;
    cpu->pure_read = 1;
    return 0;
}

enum {
    CASE_POLL, CASE_POLL_DI, CASE_HALT_EI, CASE_SELF_DI, CASE_WRITES, CASE_PORT, CASE_COUNTS,
    CASE_BIT_HL, CASE_LD_R, CASE_EI_INSIDE, CASE_INDEXED, CASE_NESTED, CASE_CALLS,
    CASE_SAME_STORE, CASE_PUSH_POP, CASE_MANY_WRITES, CASE_PURE_PORT,
};

class Z80Wait : public ::testing::Test {
protected:
    // Two machines, so that a stepped run and a skipped one can be compared side by side.
    static wait_machine machines[2];

    void load(wait_machine* m, int wait_case)
    {
        std::memset(m->mem, 0, sizeof m->mem);
        std::string path = std::string(Z80_TEST_PROGRAMS) + "/waits.bin";
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr) << path;
        size_t n = std::fread(m->mem, 1, sizeof m->mem, f);
        std::fclose(f);
        ASSERT_GT(n, 0u);
        m->mem[0x7F00] = static_cast<uint8_t>(wait_case);
        z80_init(&m->cpu);
        m->cpu.read_byte = own_read;
        m->cpu.write_byte = own_write;
        m->cpu.port_in = constant_port;
        m->cpu.userdata = m;
    }

    // Steps with the watch until it finds a repeating pass; returns the step count, or -1.
    int step_until_found(wait_machine* m, z80_wait* w, int limit)
    {
        for (int i = 0; i < limit; i++) {
            uint16_t pc = m->cpu.pc;
            z80_step(&m->cpu);
            if (z80_wait_step(w, &m->cpu, pc))
                return i;
        }
        return -1;
    }
};
wait_machine Z80Wait::machines[2];

void expect_same_regs(const z80_regs& x, const z80_regs& y, const char* when)
{
    const uint16_t xs[] = {x.af, x.bc, x.de, x.hl, x.af2, x.bc2, x.de2, x.hl2, x.ix, x.iy, x.sp, x.pc};
    const uint16_t ys[] = {y.af, y.bc, y.de, y.hl, y.af2, y.bc2, y.de2, y.hl2, y.ix, y.iy, y.sp, y.pc};
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(xs[i], ys[i]) << when << ", register pair " << i;
    EXPECT_EQ(x.i, y.i) << when;
    EXPECT_EQ(x.r, y.r) << when;
    EXPECT_EQ(x.im, y.im) << when;
    EXPECT_EQ(x.iff1, y.iff1) << when;
    EXPECT_EQ(x.iff2, y.iff2) << when;
    EXPECT_EQ(x.halted, y.halted) << when;
    EXPECT_EQ(x.int_possible, y.int_possible) << when;
}

TEST_F(Z80Wait, RegistersAreReadWhole)
{
    wait_machine* m = &machines[0];
    load(m, CASE_POLL);
    z80_wait w{};
    ASSERT_GE(step_until_found(m, &w, 200), 0);
    z80_regs r;
    z80_get_regs(&m->cpu, &r);
    EXPECT_EQ(r.bc, 0x5678);
    EXPECT_EQ(r.bc2, 0x1234);
    EXPECT_EQ(r.af >> 8, 0);
    EXPECT_EQ(r.sp, 0x8000);
    EXPECT_EQ(r.pc, m->cpu.pc);
    EXPECT_EQ(r.im, 1);
    EXPECT_EQ(r.iff1, 1);
    EXPECT_EQ(r.iff2, 1);
    EXPECT_EQ(r.halted, 0);
    EXPECT_EQ(r.int_possible, 1);
}

// Only a pass that leaves memory and every register as it found them repeats; its length and
// whether interrupts stay off through it are what a skip relies on.
TEST_F(Z80Wait, RepeatingPassesAreFoundAndOthersAreNot)
{
    struct row {
        const char* text;
        int wait_case;
        bool repeats;
        uint64_t cycles;
        int masked;
        uint64_t pure_reads;
    };
    const row rows[] = {
        {"memory poll, interrupts on", CASE_POLL, true, 13 + 4 + 12, 0, 0},
        {"memory poll, interrupts off", CASE_POLL_DI, true, 13 + 7 + 12, 1, 0},
        {"halt", CASE_HALT_EI, true, 4, 0, 0},
        {"jump to itself", CASE_SELF_DI, true, 12, 1, 0},
        {"counter in memory", CASE_WRITES, false, 0, 0, 0},
        {"port read in the loop", CASE_PORT, false, 0, 0, 0},
        {"counting register", CASE_COUNTS, false, 0, 0, 0},
        {"bit n,(hl)", CASE_BIT_HL, false, 0, 0, 0},
        {"ld r,a", CASE_LD_R, false, 0, 0, 0},
        {"ei inside the pass", CASE_EI_INSIDE, true, 4 + 4 + 4 + 13 + 4 + 12, 0, 0},
        {"indexed read", CASE_INDEXED, true, 19 + 4 + 12, 1, 0},
        {"delay loop inside the wait", CASE_NESTED, true, 7 + 13 + 13 + 8 + 13 + 4 + 12, 1, 0},
        {"subroutine call", CASE_CALLS, true, 17 + 13 + 10 + 4 + 12, 1, 0},
        {"store of what is there", CASE_SAME_STORE, true, 13 + 13 + 4 + 12, 1, 0},
        {"push and pop", CASE_PUSH_POP, true, 11 + 10 + 13 + 4 + 12, 1, 0},
        {"more stores than kept", CASE_MANY_WRITES, false, 0, 0, 0},
        {"pure port read", CASE_PURE_PORT, true, 11 + 4 + 12, 1, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        wait_machine* m = &machines[0];
        load(m, r.wait_case);
        z80_wait w{};
        int found = step_until_found(m, &w, 3000);
        EXPECT_EQ(found >= 0, r.repeats);
        if (found < 0 || !r.repeats)
            continue;
        EXPECT_LT(found, 40) << "found within a few passes";
        EXPECT_EQ(w.pass_cycles, r.cycles);
        EXPECT_EQ(w.pass_masked, r.masked);
        EXPECT_EQ(w.pass_pure_reads, r.pure_reads);
    }
}

// Skipping passes leaves the CPU exactly where stepping through them does, R included, and the
// two go on alike once the wait ends by an interrupt or by the memory it polls.
TEST_F(Z80Wait, SkippedPassesEqualSteppedOnes)
{
    const int cases[] = {CASE_POLL,   CASE_POLL_DI, CASE_HALT_EI,    CASE_SELF_DI,
                         CASE_EI_INSIDE, CASE_INDEXED, CASE_NESTED,     CASE_CALLS,
                         CASE_SAME_STORE, CASE_PUSH_POP, CASE_PURE_PORT};
    for (int c : cases) {
        SCOPED_TRACE(c);
        wait_machine* stepped = &machines[0];
        wait_machine* skipped = &machines[1];
        load(stepped, c);
        load(skipped, c);
        z80_wait w{};
        ASSERT_GE(step_until_found(skipped, &w, 3000), 0);
        for (uint64_t passes : {1u, 37u, 1000u}) {
            z80_wait_skip(&w, &skipped->cpu, passes);
            while (stepped->cpu.cyc < skipped->cpu.cyc)
                z80_step(&stepped->cpu);
            ASSERT_EQ(stepped->cpu.cyc, skipped->cpu.cyc) << "a pass boundary after " << passes;
            z80_regs a, b;
            z80_get_regs(&stepped->cpu, &a);
            z80_get_regs(&skipped->cpu, &b);
            expect_same_regs(a, b, "after the skip");
        }
        EXPECT_EQ(skipped->cpu.effects, stepped->cpu.effects);
        EXPECT_EQ(skipped->cpu.writes, stepped->cpu.writes);
        EXPECT_EQ(skipped->cpu.pure_reads, stepped->cpu.pure_reads);
        // End the wait both ways at once: an interrupt request and the flag raised.
        for (wait_machine* m : {stepped, skipped}) {
            m->cpu.int_pending = 1;
            m->mem[0x7000] = 0x81;
        }
        for (int i = 0; i < 30; i++) {
            z80_step(&stepped->cpu);
            z80_step(&skipped->cpu);
            ASSERT_EQ(stepped->cpu.cyc, skipped->cpu.cyc) << "step " << i;
            z80_regs a, b;
            z80_get_regs(&stepped->cpu, &a);
            z80_get_regs(&skipped->cpu, &b);
            expect_same_regs(a, b, "after the wait");
        }
        EXPECT_EQ(std::memcmp(stepped->mem, skipped->mem, sizeof stepped->mem), 0);
    }
}

// A watch that is cleared does not report a pass that began before the clearing.
TEST_F(Z80Wait, ClearedWatchStartsAgain)
{
    wait_machine* m = &machines[0];
    load(m, CASE_POLL);
    z80_wait w{};
    ASSERT_GE(step_until_found(m, &w, 200), 0);
    z80_wait_clear(&w);
    uint16_t pc = m->cpu.pc;
    z80_step(&m->cpu);
    EXPECT_EQ(z80_wait_step(&w, &m->cpu, pc), 0) << "one step is no pass";
    EXPECT_GE(step_until_found(m, &w, 200), 0);
}

} // namespace
