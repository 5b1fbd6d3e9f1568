// The loop shapes of wait_shapes.cpp, translated by the translator, each run natively from
// prepared states to many cycle limits and compared with the interpreter stepped one
// instruction at a time from the same state to the same exit: the first taken backward branch
// at or past the limit, or the loop's own exit. Registers, the five flags, the work RAM, the
// cycle count at the exit, the instruction count and the exit PC must agree, with the page
// tables present and with every access through the slow paths (as under verification). The
// routines run against a fake runtime: flat memory behind the page tables, and a device whose
// words change with the cycle count, so that a loop moved on without running its turns shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "generated/program.h"
#include "m68k.h"
#include "m68k_timing.h"
#include "wait_shapes.h"

#ifndef WAIT_GAME_IMAGE
#error "WAIT_GAME_IMAGE must name the program ROM image of the loop shapes"
#endif

// The fake runtime the translated routines are linked with.
cpu_state_type cpu_state;
uint8_t* bus_read_pages[256];
uint8_t* bus_write_pages[256];

namespace {

const uint32_t USER_STACK = 0x10E000;
const uint32_t FIRST_INSTRUCTIONS = 1000; // the instruction count every run starts from

std::vector<uint8_t> native_memory(1u << 24), interp_memory(1u << 24);
int64_t busy_until;
int64_t interp_access_time; // the cycle at which the interpreter's current instruction reads
int unexpected_services;

bool writable(uint32_t a)
{
    return a >= WAIT_RAM && a < 0x200000;
}

uint8_t read8(const std::vector<uint8_t>& m, uint32_t a, int64_t t)
{
    a &= 0xFFFFFF;
    if (wait_plain(a))
        return m[a];
    uint16_t w = wait_device_word(a & 0xFFFFFE, t, busy_until);
    return (uint8_t)((a & 1) ? w : w >> 8);
}

uint16_t read16(const std::vector<uint8_t>& m, uint32_t a, int64_t t)
{
    a &= 0xFFFFFE;
    if (wait_plain(a))
        return (uint16_t)(m[a] << 8 | m[a + 1]);
    return wait_device_word(a, t, busy_until);
}

void write8(std::vector<uint8_t>* m, uint32_t a, uint32_t v)
{
    a &= 0xFFFFFF;
    if (writable(a))
        (*m)[a] = (uint8_t)v;
}

void write16(std::vector<uint8_t>* m, uint32_t a, uint32_t v)
{
    a &= 0xFFFFFE;
    if (writable(a)) {
        (*m)[a] = (uint8_t)(v >> 8);
        (*m)[a + 1] = (uint8_t)v;
    }
}

} // namespace

uint8_t bus_read8(uint32_t address)
{
    return read8(native_memory, address, cpu_state.cycles);
}

uint16_t bus_read16(uint32_t address)
{
    return read16(native_memory, address, cpu_state.cycles);
}

void bus_write8(uint32_t address, uint8_t value)
{
    write8(&native_memory, address, value);
}

void bus_write16(uint32_t address, uint16_t value)
{
    write16(&native_memory, address, value);
}

void exec_exception(uint32_t, uint32_t)
{
    unexpected_services++;
}

void exec_write_sr(uint16_t)
{
    unexpected_services++;
}

void exec_fatal_entry(uint32_t pc)
{
    std::fprintf(stderr, "fatal: recompiled routine entered at $%06X, which it does not contain\n",
                 pc);
    std::abort();
}

// The interpreter's side: the same machine over its own copy of memory; a device read happens
// at the cycle count with the whole time of its instruction added, as a routine's does.
extern "C" {

unsigned int m68k_read_memory_8(unsigned int a)
{
    return read8(interp_memory, a, interp_access_time);
}

unsigned int m68k_read_memory_16(unsigned int a)
{
    return read16(interp_memory, a, interp_access_time);
}

unsigned int m68k_read_memory_32(unsigned int a)
{
    return (uint32_t)read16(interp_memory, a, interp_access_time) << 16 |
           read16(interp_memory, a + 2, interp_access_time);
}

unsigned int m68k_read_immediate_16(unsigned int a)
{
    return read16(interp_memory, a, 0);
}

unsigned int m68k_read_immediate_32(unsigned int a)
{
    return (uint32_t)read16(interp_memory, a, 0) << 16 | read16(interp_memory, a + 2, 0);
}

unsigned int m68k_read_disassembler_16(unsigned int a)
{
    return m68k_read_immediate_16(a);
}

unsigned int m68k_read_disassembler_32(unsigned int a)
{
    return m68k_read_immediate_32(a);
}

void m68k_write_memory_8(unsigned int a, unsigned int v)
{
    write8(&interp_memory, a, v);
}

void m68k_write_memory_16(unsigned int a, unsigned int v)
{
    write16(&interp_memory, a, v);
}

void m68k_write_memory_32(unsigned int a, unsigned int v)
{
    write16(&interp_memory, a, v >> 16);
    write16(&interp_memory, a + 2, v);
}

} // extern "C"

namespace {

struct outcome {
    uint32_t d[8], a[8], pc;
    uint8_t x, n, z, v, c;
    int64_t cycles;
    uint64_t instructions;
    bool at_limit; // the interpreter's run ended at a taken backward branch, not by leaving
};

native_routine routine_at(uint32_t address)
{
    for (uint64_t i = 0; i < entry_count; i++)
        if (entry_table[i].address == address)
            return entry_table[i].routine;
    return nullptr;
}

// Bytes outside the work RAM that a setup writes (data in the ROM windows), put back after
// the run so that every run starts from the program image.
struct saved_byte {
    uint32_t address;
    uint8_t native, interp;
};

void prepare(const wait_setup& s, std::vector<saved_byte>* saved)
{
    for (std::vector<uint8_t>* m : {&native_memory, &interp_memory}) {
        std::memset(m->data() + WAIT_RAM, 0, WAIT_RAM_SIZE);
        for (int i = 0; i < 4; i++)
            (*m)[WAIT_STACK + i] = (uint8_t)(WAIT_RETURN >> (24 - 8 * i));
    }
    for (const wait_poke& p : s.memory)
        for (int i = 0; i < p.size; i++) {
            uint32_t a = (p.address + (uint32_t)i) & 0xFFFFFF;
            if (a < WAIT_RAM || a >= WAIT_RAM + WAIT_RAM_SIZE)
                saved->push_back({a, native_memory[a], interp_memory[a]});
            native_memory[a] = interp_memory[a] = (uint8_t)(p.value >> (8 * (p.size - 1 - i)));
        }
    busy_until = s.busy_until;
}

void restore(std::vector<saved_byte>* saved)
{
    for (size_t i = saved->size(); i-- > 0;) {
        native_memory[(*saved)[i].address] = (*saved)[i].native;
        interp_memory[(*saved)[i].address] = (*saved)[i].interp;
    }
    saved->clear();
}

void map_pages(bool present)
{
    for (uint32_t p = 0; p < 256; p++) {
        uint32_t a = p << 16;
        bus_read_pages[p] = present && wait_plain(a) ? native_memory.data() + a : nullptr;
        bus_write_pages[p] = present && writable(a) ? native_memory.data() + a : nullptr;
    }
}

outcome run_native(native_routine r, uint32_t slot, const wait_setup& s, int64_t limit)
{
    std::memset(&cpu_state, 0, sizeof cpu_state);
    for (int i = 0; i < 8; i++)
        cpu_state.d[i] = s.d[i];
    for (int i = 0; i < 7; i++)
        cpu_state.a[i] = s.a[i];
    cpu_state.a[7] = WAIT_STACK;
    cpu_state.other_sp = USER_STACK;
    cpu_state.s = 1;
    cpu_state.int_mask = 7;
    cpu_state.x = (s.ccr >> 4) & 1;
    cpu_state.n = (s.ccr >> 3) & 1;
    cpu_state.z = (s.ccr >> 2) & 1;
    cpu_state.v = (s.ccr >> 1) & 1;
    cpu_state.c = s.ccr & 1;
    cpu_state.pc = slot;
    cpu_state.cycles = WAIT_START;
    cpu_state.cycle_limit = limit;
    cpu_state.instructions = FIRST_INSTRUCTIONS;
    r();
    outcome o{};
    for (int i = 0; i < 8; i++) {
        o.d[i] = cpu_state.d[i];
        o.a[i] = cpu_state.a[i];
    }
    o.pc = cpu_state.pc;
    o.x = cpu_state.x;
    o.n = cpu_state.n;
    o.z = cpu_state.z;
    o.v = cpu_state.v;
    o.c = cpu_state.c;
    o.cycles = cpu_state.cycles;
    o.instructions = cpu_state.instructions;
    return o;
}

// Steps the interpreter from the setup's state until the loop leaves by itself or a taken
// backward branch ends at or past the limit; "" or what went wrong.
std::string run_interp(uint32_t slot, const wait_setup& s, int64_t limit, outcome* o)
{
    m68k_set_reg(M68K_REG_SR, 0x2700u | s.ccr);
    for (int i = 0; i < 8; i++)
        m68k_set_reg((m68k_register_t)(M68K_REG_D0 + i), s.d[i]);
    for (int i = 0; i < 7; i++)
        m68k_set_reg((m68k_register_t)(M68K_REG_A0 + i), s.a[i]);
    m68k_set_reg(M68K_REG_A7, WAIT_STACK);
    m68k_set_reg(M68K_REG_USP, USER_STACK);
    m68k_set_reg(M68K_REG_PC, slot);
    m68k_set_irq(0);
    int64_t cycles = WAIT_START;
    uint64_t instructions = FIRST_INSTRUCTIONS;
    std::string wrong;
    *o = outcome{};
    for (int steps = 0;; steps++) {
        if (steps == 1000000) {
            wrong = "the interpreter ran a million instructions";
            break;
        }
        uint32_t pc = m68k_get_reg(nullptr, M68K_REG_PC) & 0xFFFFFF;
        interp_access_time = cycles + m68k_timing_base_cycles(read16(interp_memory, pc, 0));
        cycles += m68k_execute(1);
        instructions += 1;
        uint32_t next = m68k_get_reg(nullptr, M68K_REG_PC);
        if (next == WAIT_RETURN)
            break;
        if (next < slot || next >= slot + WAIT_SLOT_DATA) {
            char b[64];
            std::snprintf(b, sizeof b, "the interpreter went to $%06X", next);
            wrong = b;
            break;
        }
        if (next <= pc && cycles >= limit) {
            o->at_limit = true;
            break;
        }
    }
    for (int i = 0; i < 8; i++) {
        o->d[i] = m68k_get_reg(nullptr, (m68k_register_t)(M68K_REG_D0 + i));
        o->a[i] = m68k_get_reg(nullptr, (m68k_register_t)(M68K_REG_A0 + i));
    }
    o->pc = m68k_get_reg(nullptr, M68K_REG_PC);
    unsigned sr = m68k_get_reg(nullptr, M68K_REG_SR);
    o->x = (sr >> 4) & 1;
    o->n = (sr >> 3) & 1;
    o->z = (sr >> 2) & 1;
    o->v = (sr >> 1) & 1;
    o->c = sr & 1;
    o->cycles = cycles;
    o->instructions = instructions;
    return wrong;
}

std::string describe(const outcome& o)
{
    char b[512];
    std::snprintf(b, sizeof b,
                  "PC %06X cycles %lld (+%lld) instructions %llu XNZVC %d%d%d%d%d\n"
                  "    D %08X %08X %08X %08X %08X %08X %08X %08X\n"
                  "    A %08X %08X %08X %08X %08X %08X %08X %08X",
                  o.pc, (long long)o.cycles, (long long)(o.cycles - WAIT_START),
                  (unsigned long long)o.instructions, o.x, o.n, o.z, o.v, o.c, o.d[0], o.d[1],
                  o.d[2], o.d[3], o.d[4], o.d[5], o.d[6], o.d[7], o.a[0], o.a[1], o.a[2], o.a[3],
                  o.a[4], o.a[5], o.a[6], o.a[7]);
    return b;
}

// What differs between the two outcomes and memories, or "".
std::string difference(const outcome& n, const outcome& i)
{
    std::string d;
    for (int r = 0; r < 8; r++) {
        if (n.d[r] != i.d[r])
            d += " D" + std::to_string(r);
        if (n.a[r] != i.a[r])
            d += " A" + std::to_string(r);
    }
    if (n.x != i.x || n.n != i.n || n.z != i.z || n.v != i.v || n.c != i.c)
        d += " flags";
    if (n.pc != i.pc)
        d += " exit PC";
    if (n.cycles != i.cycles)
        d += " cycles at the exit";
    if (n.instructions != i.instructions)
        d += " instructions";
    if (std::memcmp(native_memory.data() + WAIT_RAM, interp_memory.data() + WAIT_RAM,
                    WAIT_RAM_SIZE) != 0) {
        for (uint32_t a = WAIT_RAM; a < WAIT_RAM + WAIT_RAM_SIZE; a++)
            if (native_memory[a] != interp_memory[a]) {
                char b[64];
                std::snprintf(b, sizeof b, " memory (first at $%06X: %02X, interpreter %02X)", a,
                              native_memory[a], interp_memory[a]);
                d += b;
                break;
            }
    }
    return d;
}

bool load_image(void)
{
    std::FILE* f = std::fopen(WAIT_GAME_IMAGE, "rb");
    if (!f)
        return false;
    size_t n = std::fread(native_memory.data(), 1, 0x100000, f);
    std::fclose(f);
    std::memcpy(interp_memory.data(), native_memory.data(), n);
    return n > WAIT_SLOTS;
}

TEST(TranslatedWaits, EveryLoopShapeEndsAsTheInterpreterTurnByTurn)
{
    ASSERT_TRUE(load_image()) << WAIT_GAME_IMAGE;
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    m68k_pulse_reset();
    const std::vector<wait_shape> shapes = wait_shapes();
    ASSERT_GT(shapes.size(), 200u);

    int failures = 0, runs = 0, turned = 0;
    std::string failed_loops;
    std::vector<saved_byte> saved;
    for (size_t i = 0; i < shapes.size(); i++) {
        const wait_shape& shape = shapes[i];
        uint32_t slot = wait_slot(i);
        native_routine r = routine_at(slot);
        ASSERT_NE(r, nullptr) << "no routine for loop " << i << ": " << shape.text;
        bool ended_at_limit = false, left = false, failed = false;
        for (size_t k = 0; k < shape.setups.size(); k++) {
            const wait_setup& s = shape.setups[k];
            // The first turn's time, from a run whose limit the first backward branch reaches.
            outcome first;
            prepare(s, &saved);
            std::string wrong = run_interp(slot, s, WAIT_START, &first);
            restore(&saved);
            ASSERT_EQ(wrong, "") << shape.text;
            int64_t turn = first.at_limit ? first.cycles - WAIT_START : 0;
            std::vector<int64_t> limits = {-100, 0, 1};
            if (turn > 0) {
                turned++;
                for (int64_t l : {turn - 1, turn, turn + 1, 2 * turn, 5 * turn - 1, 5 * turn,
                                  5 * turn + turn / 2, 37 * turn + 3, (int64_t)3000, (int64_t)20000})
                    limits.push_back(l);
            }
            for (int64_t l : limits) {
                int64_t limit = WAIT_START + l;
                for (bool present : {true, false}) {
                    prepare(s, &saved);
                    outcome in;
                    wrong = run_interp(slot, s, limit, &in);
                    map_pages(present);
                    outcome na = run_native(r, slot, s, limit);
                    std::string diff = difference(na, in);
                    restore(&saved);
                    runs++;
                    ASSERT_EQ(wrong, "") << shape.text;
                    (in.at_limit ? ended_at_limit : left) = true;
                    failed = failed || !diff.empty();
                    if (!diff.empty() && ++failures <= 25)
                        ADD_FAILURE() << shape.family << " loop " << i << " at $" << std::hex
                                      << slot << std::dec << ", setup " << k << ", limit start + "
                                      << l << (present ? ", pages present" : ", slow paths")
                                      << ":\n"
                                      << shape.text << "\n  differs in" << diff
                                      << "\n  native:      " << describe(na)
                                      << "\n  interpreter: " << describe(in);
                }
            }
        }
        if (failed) {
            failed_loops += "\n  " + std::to_string(i) + " (" + shape.family + "): ";
            for (char c : shape.text)
                failed_loops += c == '\n' ? std::string(" /") : std::string(1, c);
        }
        if (shape.both_ways) {
            EXPECT_TRUE(ended_at_limit) << "loop " << i << " never reached the limit:\n"
                                        << shape.text;
            EXPECT_TRUE(left) << "loop " << i << " never left by itself:\n" << shape.text;
        }
    }
    EXPECT_EQ(failures, 0) << "of " << runs << " runs, in the loops" << failed_loops;
    EXPECT_EQ(unexpected_services, 0) << "exceptions or status-register writes";
    EXPECT_GT(turned, 300) << "setups whose loop turns at least once";
}

} // namespace
