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

} // namespace
