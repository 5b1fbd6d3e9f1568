// Internals shared by the interpreter's source files: the CPU record, memory and
// effective-address access, flag representation and exception entry.
#ifndef QUILLON_M68K_INTERNAL_H
#define QUILLON_M68K_INTERNAL_H

#include <cstdint>

#include "m68k.h"
#include "m68k_timing.h"

// Flags are kept in the forms that are cheapest to produce:
//   x, c: 0 or 1;  n, v: the flag is bit 31;  z: the flag is set when z == 0.
struct m68ki_cpu_record {
    uint32_t r[16];      // D0-D7, then A0-A7; A7 is the active stack pointer
    uint32_t pc;         // address of the next word to fetch
    uint32_t ppc;        // address of the instruction being executed
    uint32_t ir;         // its opcode word
    uint32_t other_sp;   // the inactive stack pointer: USP while s = 1, ISP while s = 0
    uint32_t s, t, int_mask;
    uint32_t x, n, z, v, c;
    uint32_t irq_level;  // pending interrupt level
    uint32_t stopped;    // 1 after STOP until an interrupt is taken
    int32_t remaining;   // cycles left in the running m68k_execute
    int32_t requested;   // cycles asked for, less the part cut off by m68k_end_timeslice
};

extern m68ki_cpu_record m68ki_cpu;

typedef void (*m68ki_handler)(uint32_t op);

// The handler of a decoded opcode word, from the file that implements its kind (null when
// the kind is not one of that file's).
m68ki_handler m68ki_resolve_alu(const m68k_opcode_info *info, uint32_t op);
m68ki_handler m68ki_resolve_move(const m68k_opcode_info *info, uint32_t op);
m68ki_handler m68ki_resolve_shift(const m68k_opcode_info *info, uint32_t op);
m68ki_handler m68ki_resolve_control(const m68k_opcode_info *info, uint32_t op);

// Exception entry (m68k_core.cpp): pushes return_pc and the status register on the
// supervisor stack, loads the handler address from the vector and charges cycles.
void m68ki_exception(uint32_t vector, uint32_t return_pc, int cycles);
// Privilege violation by the current instruction: costs the exception time in all.
void m68ki_privilege_violation();
// A whole status register write; takes an interrupt that the new mask lets through.
void m68ki_set_sr(uint32_t sr);
uint32_t m68ki_get_sr();
void m68ki_check_interrupts();

// ---- memory -------------------------------------------------------------------------------

static inline uint32_t m68ki_fetch16()
{
    uint32_t w = m68k_read_immediate_16(m68ki_cpu.pc & 0xFFFFFF);
    m68ki_cpu.pc += 2;
    return w;
}

static inline uint32_t m68ki_fetch32()
{
    uint32_t w = m68k_read_immediate_32(m68ki_cpu.pc & 0xFFFFFF);
    m68ki_cpu.pc += 4;
    return w;
}

template <int S> static inline uint32_t m68ki_read(uint32_t a)
{
    if constexpr (S == 1)
        return m68k_read_memory_8(a & 0xFFFFFF);
    else if constexpr (S == 2)
        return m68k_read_memory_16(a & 0xFFFFFF);
    else
        return m68k_read_memory_32(a & 0xFFFFFF);
}

template <int S> static inline void m68ki_write(uint32_t a, uint32_t v)
{
    if constexpr (S == 1)
        m68k_write_memory_8(a & 0xFFFFFF, v & 0xFF);
    else if constexpr (S == 2)
        m68k_write_memory_16(a & 0xFFFFFF, v & 0xFFFF);
    else
        m68k_write_memory_32(a & 0xFFFFFF, v);
}

// A long store to a pre-decremented address: the low word first.
static inline void m68ki_write32_pd(uint32_t a, uint32_t v)
{
    m68k_write_memory_16((a + 2) & 0xFFFFFF, v & 0xFFFF);
    m68k_write_memory_16(a & 0xFFFFFF, v >> 16);
}

static inline void m68ki_push32(uint32_t v)
{
    m68ki_cpu.r[15] -= 4;
    m68ki_write<4>(m68ki_cpu.r[15], v);
}

static inline uint32_t m68ki_pop32()
{
    uint32_t v = m68ki_read<4>(m68ki_cpu.r[15]);
    m68ki_cpu.r[15] += 4;
    return v;
}

static inline uint32_t m68ki_pop16()
{
    uint32_t v = m68ki_read<2>(m68ki_cpu.r[15]);
    m68ki_cpu.r[15] += 2;
    return v;
}

// ---- sizes --------------------------------------------------------------------------------

template <int S> static constexpr uint32_t m68ki_mask()
{
    return S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}

// Shift that moves the operand's top bit to bit 31.
template <int S> static constexpr int m68ki_top()
{
    return 32 - 8 * S;
}

template <int S> static inline uint32_t m68ki_sext(uint32_t v)
{
    if constexpr (S == 1)
        return (uint32_t)(int32_t)(int8_t)v;
    else if constexpr (S == 2)
        return (uint32_t)(int32_t)(int16_t)v;
    else
        return v;
}

// Writes a sized result into a data register, keeping the bits above it.
template <int S> static inline void m68ki_set_dn(uint32_t n, uint32_t v)
{
    uint32_t &d = m68ki_cpu.r[n];
    if constexpr (S == 4)
        d = v;
    else
        d = (d & ~m68ki_mask<S>()) | (v & m68ki_mask<S>());
}

// ---- effective addresses ------------------------------------------------------------------

static inline uint32_t m68ki_index(uint32_t base)
{
    uint32_t ext = m68ki_fetch16();
    uint32_t xn = m68ki_cpu.r[ext >> 12];
    if (!(ext & 0x800))
        xn = (uint32_t)(int32_t)(int16_t)xn;
    return base + (uint32_t)(int32_t)(int8_t)ext + xn;
}

// Step of (An)+ and -(An): the size, but 2 for a byte through A7.
template <int S> static inline uint32_t m68ki_step(uint32_t reg)
{
    if constexpr (S == 1)
        return reg == 7 ? 2 : 1;
    else
        return S;
}

// Address of a memory operand; (An)+ and -(An) update the register.
template <int M, int S> static inline uint32_t m68ki_ea(uint32_t reg)
{
    m68ki_cpu_record &cpu = m68ki_cpu;
    if constexpr (M == M68K_EA_AI) {
        return cpu.r[8 + reg];
    } else if constexpr (M == M68K_EA_PI) {
        uint32_t a = cpu.r[8 + reg];
        cpu.r[8 + reg] = a + m68ki_step<S>(reg);
        return a;
    } else if constexpr (M == M68K_EA_PD) {
        uint32_t a = cpu.r[8 + reg] - m68ki_step<S>(reg);
        cpu.r[8 + reg] = a;
        return a;
    } else if constexpr (M == M68K_EA_DI) {
        uint32_t base = cpu.r[8 + reg];
        return base + (uint32_t)(int32_t)(int16_t)m68ki_fetch16();
    } else if constexpr (M == M68K_EA_IX) {
        return m68ki_index(cpu.r[8 + reg]);
    } else if constexpr (M == M68K_EA_AW) {
        return (uint32_t)(int32_t)(int16_t)m68ki_fetch16();
    } else if constexpr (M == M68K_EA_AL) {
        return m68ki_fetch32();
    } else if constexpr (M == M68K_EA_PCDI) {
        uint32_t base = cpu.pc;
        return base + (uint32_t)(int32_t)(int16_t)m68ki_fetch16();
    } else if constexpr (M == M68K_EA_PCIX) {
        return m68ki_index(cpu.pc);
    } else {
        return 0;
    }
}

// Reads an operand of any mode.
template <int M, int S> static inline uint32_t m68ki_read_ea(uint32_t reg)
{
    if constexpr (M == M68K_EA_DN)
        return m68ki_cpu.r[reg] & m68ki_mask<S>();
    else if constexpr (M == M68K_EA_AN)
        return m68ki_cpu.r[8 + reg] & m68ki_mask<S>();
    else if constexpr (M == M68K_EA_IMM)
        return S == 4 ? m68ki_fetch32() : (m68ki_fetch16() & m68ki_mask<S>());
    else
        return m68ki_read<S>(m68ki_ea<M, S>(reg));
}

// Immediate operand of the size (a byte immediate is the low byte of its word).
template <int S> static inline uint32_t m68ki_imm()
{
    if constexpr (S == 4)
        return m68ki_fetch32();
    else
        return m68ki_fetch16() & m68ki_mask<S>();
}

// ---- flags --------------------------------------------------------------------------------

template <int S> static inline void m68ki_flags_logic(uint32_t r)
{
    m68ki_cpu.n = r << m68ki_top<S>();
    m68ki_cpu.z = r;
    m68ki_cpu.v = 0;
    m68ki_cpu.c = 0;
}

static inline bool m68ki_cond(uint32_t cc)
{
    const m68ki_cpu_record &cpu = m68ki_cpu;
    bool z = cpu.z == 0, c = cpu.c != 0;
    bool n = (int32_t)cpu.n < 0, v = (int32_t)cpu.v < 0;
    switch (cc & 15) {
    case 0: return true;
    case 1: return false;
    case 2: return !c && !z;
    case 3: return c || z;
    case 4: return !c;
    case 5: return c;
    case 6: return !z;
    case 7: return z;
    case 8: return !v;
    case 9: return v;
    case 10: return !n;
    case 11: return n;
    case 12: return n == v;
    case 13: return n != v;
    case 14: return !z && n == v;
    default: return z || n != v;
    }
}

static inline void m68ki_set_ccr(uint32_t v)
{
    m68ki_cpu.x = (v >> 4) & 1;
    m68ki_cpu.n = (v & 8) << 28;
    m68ki_cpu.z = !(v & 4);
    m68ki_cpu.v = (v & 2) << 30;
    m68ki_cpu.c = v & 1;
}

// The condition codes as a byte, of the running CPU or of a saved record.
static inline uint32_t m68ki_get_ccr(const m68ki_cpu_record *cpu = &m68ki_cpu)
{
    return (cpu->x << 4) | ((cpu->n >> 31) << 3) | ((cpu->z == 0) << 2) | ((cpu->v >> 31) << 1) | cpu->c;
}

// Table of handlers over the twelve addressing modes for one size: OP::run<S, M>.
template <class OP, int S, int M> static void m68ki_run_sm(uint32_t op)
{
    OP::template run<S, M>(op);
}

template <class OP, int S> static m68ki_handler m68ki_pick_mode(unsigned mode)
{
    static const m68ki_handler t[M68K_EA_COUNT] = {
        m68ki_run_sm<OP, S, 0>, m68ki_run_sm<OP, S, 1>, m68ki_run_sm<OP, S, 2>,
        m68ki_run_sm<OP, S, 3>, m68ki_run_sm<OP, S, 4>, m68ki_run_sm<OP, S, 5>,
        m68ki_run_sm<OP, S, 6>, m68ki_run_sm<OP, S, 7>, m68ki_run_sm<OP, S, 8>,
        m68ki_run_sm<OP, S, 9>, m68ki_run_sm<OP, S, 10>, m68ki_run_sm<OP, S, 11>};
    return mode < M68K_EA_COUNT ? t[mode] : nullptr;
}

// Handler for a decoded size (1, 2, 4; 0 is taken as a byte) and mode.
template <class OP> static m68ki_handler m68ki_pick(const m68k_opcode_info *info)
{
    unsigned mode = info->ea_mode == M68K_EA_NONE ? (unsigned)M68K_EA_DN : info->ea_mode;
    switch (info->size) {
    case 2: return m68ki_pick_mode<OP, 2>(mode);
    case 4: return m68ki_pick_mode<OP, 4>(mode);
    default: return m68ki_pick_mode<OP, 1>(mode);
    }
}

#endif
