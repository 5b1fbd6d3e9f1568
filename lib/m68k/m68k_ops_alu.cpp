// Arithmetic, logic, compare, bit, decimal, multiply and divide instructions.
#include "m68k_internal.h"

namespace {

// Implements the 68000's data-processing instructions as handler templates specialised by operand
// size S and addressing mode M. m68ki_resolve_alu turns an opcode's kind into one of the op
// structs, and the chosen run fetches operands, passes them to a flag-setting helper and stores
// the result. All of them share the single record cpu, where r[0..7] are data registers and
// r[8..15] address registers. Flags are kept unpacked: c and x hold 0 or 1, n and v count only in
// bit 31, and z is zero exactly when the Z flag is set.
m68ki_cpu_record &cpu = m68ki_cpu;

// ---- flag-setting primitives (destination op source) ---------------------------------------

template <int S> inline uint32_t do_add(uint32_t s, uint32_t d)
{
    uint32_t r;
    // A long sum leaves no spare bit for the carry, and shifting by 32 would be undefined, so
    // wraparound is detected instead: 0xFFFFFFFF + 2 gives 1, which is below d.
    if constexpr (S == 4) {
        r = d + s;
        cpu.c = r < d;
    } else {
        uint32_t w = d + s;
        // For bytes, 0xFF + 0x01 makes w 0x100, so c becomes 1 and r becomes 0.
        cpu.c = w >> (8 * S);
        r = w & m68ki_mask<S>();
    }
    cpu.x = cpu.c;
    cpu.n = r << m68ki_top<S>();
    cpu.z = r;
    // Overflow means the result's sign differs from both operands' signs. Bytes 0x7F + 0x01 give
    // 0x80: (0x81 & 0xFF) has bit 7 set, which the shift moves to bit 31.
    cpu.v = ((s ^ r) & (d ^ r)) << m68ki_top<S>();
    return r;
}

// Computes d - s, so argument order matters. The unsigned test s > d is the borrow and works only
// on operands already masked to S bytes.
template <int S> inline uint32_t do_sub(uint32_t s, uint32_t d)
{
    uint32_t r = (d - s) & m68ki_mask<S>();
    cpu.c = s > d;
    cpu.x = cpu.c;
    cpu.n = r << m68ki_top<S>();
    cpu.z = r;
    // Overflow needs operands of different sign and a result whose sign differs from d: byte 0x80
    // - 0x01 gives 0x7F, so V is set although there is no borrow.
    cpu.v = ((s ^ d) & (r ^ d)) << m68ki_top<S>();
    return r;
}

// Same arithmetic as do_sub, but the result is dropped and X is left alone, so a compare may sit
// inside a multi-word add or subtract without losing its carry.
template <int S> inline void do_cmp(uint32_t s, uint32_t d)
{
    uint32_t r = (d - s) & m68ki_mask<S>();
    cpu.c = s > d;
    cpu.n = r << m68ki_top<S>();
    cpu.z = r;
    cpu.v = ((s ^ d) & (r ^ d)) << m68ki_top<S>();
}

template <int S> inline uint32_t do_addx(uint32_t s, uint32_t d)
{
    // 64 bits keep the carry of a long add: 0xFFFFFFFF + 0xFFFFFFFF + 1 is 0x1FFFFFFFF. The old X
    // must be used here, before it is overwritten below.
    uint64_t w = (uint64_t)d + s + cpu.x;
    uint32_t r = (uint32_t)w & m68ki_mask<S>();
    cpu.c = (uint32_t)(w >> (8 * S)) & 1;
    cpu.x = cpu.c;
    cpu.n = r << m68ki_top<S>();
    // OR-ing means a nonzero part clears Z and a zero part leaves it as it was, so after a chain
    // of ADDX steps Z describes the whole multi-word number, provided it was set beforehand.
    cpu.z |= r;
    cpu.v = ((s ^ r) & (d ^ r)) << m68ki_top<S>();
    return r;
}

template <int S> inline uint32_t do_subx(uint32_t s, uint32_t d)
{
    uint32_t r = (d - s - cpu.x) & m68ki_mask<S>();
    // Widening matters when s is 0xFFFFFFFF and X is 1: in 32 bits the sum would wrap to 0 and the
    // borrow would be missed. X is still the incoming one here.
    cpu.c = (uint64_t)s + cpu.x > d;
    cpu.x = cpu.c;
    cpu.n = r << m68ki_top<S>();
    cpu.z |= r;
    cpu.v = ((s ^ d) & (r ^ d)) << m68ki_top<S>();
    return r;
}

template <int S> inline uint32_t do_logic(uint32_t r)
{
    m68ki_flags_logic<S>(r);
    return r;
}

// Read-modify-write of a data-alterable operand: f maps the old value to the new one.
template <int M, int S, class F> inline void rmw(uint32_t reg, F f)
{
    if constexpr (M == M68K_EA_DN) {
        m68ki_set_dn<S>(reg, f(cpu.r[reg] & m68ki_mask<S>()));
    } else {
        uint32_t a = m68ki_ea<M, S>(reg);
        uint32_t d = m68ki_read<S>(a);
        m68ki_write<S>(a, f(d));
    }
}

inline uint32_t dreg(uint32_t op)
{
    return (op >> 9) & 7;
}

// ---- <ea>,Dn and Dn,<ea> forms -------------------------------------------------------------

enum alu_op { OP_OR, OP_AND, OP_EOR, OP_ADD, OP_SUB };

// Takes source first and destination second throughout; only OP_SUB depends on that order, giving
// d - s.
template <int OPK, int S> inline uint32_t alu(uint32_t s, uint32_t d)
{
    if constexpr (OPK == OP_OR)
        return do_logic<S>(d | s);
    else if constexpr (OPK == OP_AND)
        return do_logic<S>(d & s);
    else if constexpr (OPK == OP_EOR)
        return do_logic<S>(d ^ s);
    else if constexpr (OPK == OP_ADD)
        return do_add<S>(s, d);
    else
        return do_sub<S>(s, d);
}

template <int OPK> struct op_er {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t s = m68ki_read_ea<M, S>(op & 7);
        uint32_t n = dreg(op);
        m68ki_set_dn<S>(n, alu<OPK, S>(s, cpu.r[n] & m68ki_mask<S>()));
    }
};

template <int OPK> struct op_re {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t s = cpu.r[dreg(op)] & m68ki_mask<S>();
        rmw<M, S>(op & 7, [s](uint32_t d) { return alu<OPK, S>(s, d); });
    }
};

template <int OPK> struct op_imm {
    template <int S, int M> static void run(uint32_t op)
    {
        // The immediate precedes the operand's extension words in the instruction stream, so it
        // has to be fetched before rmw works out the address.
        uint32_t s = m68ki_imm<S>();
        rmw<M, S>(op & 7, [s](uint32_t d) { return alu<OPK, S>(s, d); });
    }
};

struct op_cmp {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t s = m68ki_read_ea<M, S>(op & 7);
        do_cmp<S>(s, cpu.r[dreg(op)] & m68ki_mask<S>());
    }
};

struct op_cmpi {
    template <int S, int M> static void run(uint32_t op)
    {
        // Immediate first, then the operand, to follow the order of the words in the instruction
        // stream.
        uint32_t s = m68ki_imm<S>();
        uint32_t d = m68ki_read_ea<M, S>(op & 7);
        do_cmp<S>(s, d);
    }
};

struct op_cmpa {
    template <int S, int M> static void run(uint32_t op)
    {
        // A word source is sign-extended and then compared with the whole address register,
        // whatever S is: 0xFFFF is compared as 0xFFFFFFFF.
        uint32_t s = m68ki_sext<S>(m68ki_read_ea<M, S>(op & 7));
        do_cmp<4>(s, cpu.r[8 + dreg(op)]);
    }
};

// Changes all 32 bits of the address register and sets no flags. The source is read first, so when
// a postincrement uses the same register, the sum starts from the stepped value.
template <bool ADD> struct op_adda {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t s = m68ki_sext<S>(m68ki_read_ea<M, S>(op & 7));
        uint32_t &a = cpu.r[8 + dreg(op)];
        a = ADD ? a + s : a - s;
    }
};

template <bool ADD> struct op_quick {
    template <int S, int M> static void run(uint32_t op)
    {
        // A field of 0 gives (0 - 1) & 7 = 7, plus 1 = 8, while 3 gives 2 + 1 = 3; the mask also
        // drops the opcode bits above the field.
        uint32_t s = (((op >> 9) - 1) & 7) + 1;  // 0 means 8
        // An address register is changed over its full width with no flag update, even for a
        // word-sized opcode.
        if constexpr (M == M68K_EA_AN) {
            uint32_t &a = cpu.r[8 + (op & 7)];
            a = ADD ? a + s : a - s;
        } else {
            rmw<M, S>(op & 7, [s](uint32_t d) { return ADD ? do_add<S>(s, d) : do_sub<S>(s, d); });
        }
    }
};

// ADDX, SUBX, ABCD, SBCD in their two forms.
enum x_op { X_ADD, X_SUB, X_ABCD, X_SBCD };

// Adds two packed decimal digits plus X. For 0x58 + 0x67 with X clear, the low digits give 15,
// corrected to 0x15; adding 0xB0 makes 0xC5, which exceeds 0x99, so C and X are set and removing
// 0xA0 leaves 0x25, for 125.
inline uint32_t bcd_add(uint32_t s, uint32_t d)
{
    uint32_t t = (s & 0x0F) + (d & 0x0F) + cpu.x;
    // Taken before the high digits are added, when t is at most 31, so bit 7 of u is 1 and V ends
    // up following bit 7 of the result.
    uint32_t u = ~t;
    if (t > 9)
        t += 6;
    t += (s & 0xF0) + (d & 0xF0);
    cpu.c = t > 0x99;
    cpu.x = cpu.c;
    if (cpu.c)
        t -= 0xA0;
    cpu.v = ((u & t) & 0x80) << 24;
    cpu.n = t << 24;
    uint32_t r = t & 0xFF;
    // Z accumulates as in do_addx, so a long decimal number tests as zero only if each byte was
    // zero.
    cpu.z |= r;
    return r;
}

// Computes d - s - X in decimal, relying on unsigned wraparound: a negative intermediate becomes
// huge and so passes the > 9 and > 0x99 tests. For 0x23 - 0x48 the low digits give -5, corrected
// to -11; the high digits make it -43, which sets the borrow, and adding 0xA0 leaves 0x75.
inline uint32_t bcd_sub(uint32_t s, uint32_t d)
{
    uint32_t t = (d & 0x0F) - (s & 0x0F) - cpu.x;
    uint32_t u = ~t;
    if (t > 9)
        t -= 6;
    t += (d & 0xF0) - (s & 0xF0);
    cpu.c = t > 0x99;
    cpu.x = cpu.c;
    if (cpu.c)
        t += 0xA0;
    t &= 0xFF;
    cpu.v = ((u & t) & 0x80) << 24;
    cpu.n = t << 24;
    cpu.z |= t;
    return t;
}

template <int XK, int S> inline uint32_t xop(uint32_t s, uint32_t d)
{
    if constexpr (XK == X_ADD)
        return do_addx<S>(s, d);
    else if constexpr (XK == X_SUB)
        return do_subx<S>(s, d);
    else if constexpr (XK == X_ABCD)
        return bcd_add(s, d);
    else
        return bcd_sub(s, d);
}

template <int XK> struct op_x_rr {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t s = cpu.r[op & 7] & m68ki_mask<S>();
        uint32_t n = dreg(op);
        m68ki_set_dn<S>(n, xop<XK, S>(s, cpu.r[n] & m68ki_mask<S>()));
    }
};

template <int XK> struct op_x_mm {
    template <int S, int M> static void run(uint32_t op)
    {
        // The source register is decremented and read before the destination's, so if both fields
        // name the same register the destination is the next lower element. Working downwards goes
        // from the least significant part to the most, as the carry in X requires.
        uint32_t s = m68ki_read<S>(m68ki_ea<M68K_EA_PD, S>(op & 7));
        uint32_t a = m68ki_ea<M68K_EA_PD, S>(dreg(op));
        uint32_t d = m68ki_read<S>(a);
        m68ki_write<S>(a, xop<XK, S>(s, d));
    }
};

struct op_cmpm {
    template <int S, int M> static void run(uint32_t op)
    {
        // Source first, then destination; with the same register in both fields, two consecutive
        // elements are compared.
        uint32_t s = m68ki_read<S>(m68ki_ea<M68K_EA_PI, S>(op & 7));
        uint32_t d = m68ki_read<S>(m68ki_ea<M68K_EA_PI, S>(dreg(op)));
        do_cmp<S>(s, d);
    }
};

// ---- single-operand forms ------------------------------------------------------------------

struct op_neg {
    template <int S, int M> static void run(uint32_t op)
    {
        // Negation is 0 - d, so C and X are set for anything but 0. Byte 0x80 negates to itself
        // and sets V.
        rmw<M, S>(op & 7, [](uint32_t d) { return do_sub<S>(d, 0); });
    }
};

struct op_negx {
    template <int S, int M> static void run(uint32_t op)
    {
        rmw<M, S>(op & 7, [](uint32_t d) { return do_subx<S>(d, 0); });
    }
};

struct op_not {
    template <int S, int M> static void run(uint32_t op)
    {
        // The inversion also sets the bits above the operand, and they must be masked off: byte
        // 0xFF would otherwise become 0xFFFFFF00 and not count as zero.
        rmw<M, S>(op & 7, [](uint32_t d) { return do_logic<S>(~d & m68ki_mask<S>()); });
    }
};

// CLR writes without reading a memory operand first.
struct op_clr {
    template <int S, int M> static void run(uint32_t op)
    {
        m68ki_flags_logic<S>(0);
        if constexpr (M == M68K_EA_DN)
            m68ki_set_dn<S>(op & 7, 0);
        else
            m68ki_write<S>(m68ki_ea<M, S>(op & 7), 0);
    }
};

struct op_tst {
    template <int S, int M> static void run(uint32_t op)
    {
        m68ki_flags_logic<S>(m68ki_read_ea<M, S>(op & 7));
    }
};

// Works on a byte whatever S is. Flags describe the old value, so they are set before bit 7 is
// forced on.
struct op_tas {
    template <int S, int M> static void run(uint32_t op)
    {
        rmw<M, 1>(op & 7, [](uint32_t d) {
            m68ki_flags_logic<1>(d);
            return d | 0x80;
        });
    }
};

// NBCD stores its result only when it is not the unchanged 0x9A case (0 - 0 - 0).
struct op_nbcd {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t reg = op & 7, a = 0, d;
        if constexpr (M == M68K_EA_DN) {
            d = cpu.r[reg] & 0xFF;
        } else {
            a = m68ki_ea<M, 1>(reg);
            d = m68ki_read<1>(a);
        }
        // Subtracting from 0x9A gives the ten's complement, with at most one low digit to repair:
        // 0x25 gives 0x75 directly, while 0x20 gives 0x7A, which the next step turns into 0x80.
        uint32_t t = (0x9A - d - cpu.x) & 0xFF;
        if (t != 0x9A) {
            uint32_t u = ~t;
            if ((t & 0x0F) == 0x0A)
                t = (t & 0xF0) + 0x10;
            // Drops the carry out of the digit repair, as when 0xFA becomes 0x100.
            t &= 0xFF;
            cpu.v = ((u & t) & 0x80) << 24;
            cpu.z |= t;
            cpu.x = cpu.c = 1;
            cpu.n = t << 24;
            if constexpr (M == M68K_EA_DN)
                m68ki_set_dn<1>(reg, t);
            else
                m68ki_write<1>(a, t);
        } else {
            // Z is left alone here, so an earlier nonzero byte in a chain still shows. The address
            // step of a memory operand has already happened.
            cpu.v = 0;
            cpu.x = cpu.c = 0;
            cpu.n = t << 24;
        }
    }
};

// ---- multiply and divide -------------------------------------------------------------------

template <bool SIGNED> struct op_mul {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t s = m68ki_read_ea<M, 2>(op & 7);
        uint32_t n = dreg(op);
        uint32_t r;
        if constexpr (SIGNED)
            r = (uint32_t)((int32_t)(int16_t)s * (int32_t)(int16_t)cpu.r[n]);
        else
            r = s * (cpu.r[n] & 0xFFFF);
        cpu.r[n] = r;
        m68ki_flags_logic<4>(r);
    }
};

struct op_divu {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t s = m68ki_read_ea<M, 2>(op & 7);
        if (s == 0) {
            // The operand has been fetched by now, so cpu.pc is already past its extension words.
            // Dn is not touched.
            m68ki_exception(5, cpu.pc, M68K_CYCLES_ZERO_DIVIDE);
            return;
        }
        uint32_t n = dreg(op);
        uint32_t q = cpu.r[n] / s, rem = cpu.r[n] % s;
        // A quotient over 16 bits cannot be stored, so only V changes and Dn keeps the dividend:
        // 0x00100000 / 0x10 is 0x10000, one too large.
        if (q > 0xFFFF) {
            cpu.v = 0x80000000u;
            return;
        }
        // Remainder in the high word, quotient in the low word: 100 / 7 stores 0x0002000E.
        cpu.r[n] = (rem << 16) | q;
        cpu.n = q << 16;
        cpu.z = q;
        cpu.v = 0;
        cpu.c = 0;
    }
};

struct op_divs {
    template <int S, int M> static void run(uint32_t op)
    {
        int32_t s = (int16_t)m68ki_read_ea<M, 2>(op & 7);
        if (s == 0) {
            m68ki_exception(5, cpu.pc, M68K_CYCLES_ZERO_DIVIDE);
            return;
        }
        uint32_t n = dreg(op);
        // Must come before the division: the quotient 2147483648 does not fit in int32_t, which is
        // undefined behaviour in C++ and traps on some hosts.
        if (cpu.r[n] == 0x80000000u && s == -1) {
            cpu.r[n] = 0;
            cpu.n = cpu.v = cpu.c = 0;
            cpu.z = 0;
            return;
        }
        int32_t d = (int32_t)cpu.r[n];
        int32_t q = d / s, rem = d % s;
        if (q < -32768 || q > 32767) {
            cpu.v = 0x80000000u;
            return;
        }
        // C++ division truncates towards zero, so the remainder takes the dividend's sign. -7 / 2
        // gives -3 and -1, stored as 0xFFFFFFFD; without the mask, the sign bits of a negative
        // quotient would overwrite the remainder.
        cpu.r[n] = ((uint32_t)rem << 16) | ((uint32_t)q & 0xFFFF);
        cpu.n = (uint32_t)q << 16;
        cpu.z = (uint32_t)q & 0xFFFF;
        cpu.v = 0;
        cpu.c = 0;
    }
};

// ---- bit operations ------------------------------------------------------------------------

enum bit_op { B_TST, B_CHG, B_CLR, B_SET };

// Z reports the bit before it is changed. B_TST must not be passed in, since it would take the
// final branch and set the bit; op_bit deals with tests itself.
template <int BK> inline uint32_t bit_apply(uint32_t v, uint32_t mask)
{
    cpu.z = v & mask;
    if constexpr (BK == B_CHG)
        return v ^ mask;
    else if constexpr (BK == B_CLR)
        return v & ~mask;
    else
        return v | mask;
}

// The bit number comes from Dn (dynamic) or an immediate word (static); a data register
// operand is 32 bits wide (bit number mod 32), a memory operand one byte (mod 8).
template <int BK, bool IMM> struct op_bit {
    template <int S, int M> static void run(uint32_t op)
    {
        // A static bit number is an extension word that comes ahead of the operand's own, so it is
        // fetched before any address is formed.
        uint32_t bit = IMM ? m68ki_fetch16() : cpu.r[dreg(op)];
        uint32_t reg = op & 7;
        if constexpr (M == M68K_EA_DN) {
            uint32_t mask = 1u << (bit & 31);
            if constexpr (BK == B_TST)
                cpu.z = cpu.r[reg] & mask;
            else
                cpu.r[reg] = bit_apply<BK>(cpu.r[reg], mask);
        } else if constexpr (BK == B_TST) {
            // A test only reads, so no address is kept and nothing is written back. Bit number 12
            // selects bit 4 here, but bit 12 in a data register.
            uint32_t v = m68ki_read_ea<M, 1>(reg);
            cpu.z = v & (1u << (bit & 7));
        } else {
            uint32_t a = m68ki_ea<M, 1>(reg);
            uint32_t v = m68ki_read<1>(a);
            m68ki_write<1>(a, bit_apply<BK>(v, 1u << (bit & 7)));
        }
    }
};

// ---- register operations -------------------------------------------------------------------

struct op_moveq {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t v = (uint32_t)(int32_t)(int8_t)op;
        cpu.r[dreg(op)] = v;
        m68ki_flags_logic<4>(v);
    }
};

struct op_swap {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t &d = cpu.r[op & 7];
        d = (d << 16) | (d >> 16);
        // N and Z come from the whole swapped register, so N reflects bit 15 of the old value.
        m68ki_flags_logic<4>(d);
    }
};

// S is the size of the result: 2 extends byte to word, otherwise word to long. Byte 0x80 becomes
// 0xFF80, masked to 16 bits so the flags see only the word.
struct op_ext {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t n = op & 7;
        if constexpr (S == 2) {
            uint32_t v = (uint32_t)(int32_t)(int8_t)cpu.r[n] & 0xFFFF;
            m68ki_set_dn<2>(n, v);
            m68ki_flags_logic<2>(v);
        } else {
            uint32_t v = (uint32_t)(int32_t)(int16_t)cpu.r[n];
            cpu.r[n] = v;
            m68ki_flags_logic<4>(v);
        }
    }
};

// KIND decides which fields are shifted by 8 into the address registers; in the mixed form only
// the low field is, so x stays a data register. The full 32 bits are swapped and no flags change.
template <int KIND> struct op_exg {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t x = (op >> 9) & 7, y = op & 7;
        if constexpr (KIND == M68K_K_EXG_AA) {
            x += 8;
            y += 8;
        } else if constexpr (KIND == M68K_K_EXG_DA) {
            y += 8;
        }
        uint32_t t = cpu.r[x];
        cpu.r[x] = cpu.r[y];
        cpu.r[y] = t;
    }
};

}  // namespace

// Maps each kind to its op struct and lets m68ki_pick choose the instance from info. Forms with a
// register destination use op_er, those with an operand destination op_re, and the immediates
// op_imm. A new kind needs a case here, as anything unlisted yields nullptr.
m68ki_handler m68ki_resolve_alu(const m68k_opcode_info *info, uint32_t op)
{
    (void)op;
    switch (info->kind) {
    case M68K_K_OR_ER: return m68ki_pick<op_er<OP_OR>>(info);
    case M68K_K_AND_ER: return m68ki_pick<op_er<OP_AND>>(info);
    case M68K_K_ADD_ER: return m68ki_pick<op_er<OP_ADD>>(info);
    case M68K_K_SUB_ER: return m68ki_pick<op_er<OP_SUB>>(info);
    case M68K_K_OR_RE: return m68ki_pick<op_re<OP_OR>>(info);
    case M68K_K_AND_RE: return m68ki_pick<op_re<OP_AND>>(info);
    case M68K_K_EOR: return m68ki_pick<op_re<OP_EOR>>(info);
    case M68K_K_ADD_RE: return m68ki_pick<op_re<OP_ADD>>(info);
    case M68K_K_SUB_RE: return m68ki_pick<op_re<OP_SUB>>(info);
    case M68K_K_ORI: return m68ki_pick<op_imm<OP_OR>>(info);
    case M68K_K_ANDI: return m68ki_pick<op_imm<OP_AND>>(info);
    case M68K_K_EORI: return m68ki_pick<op_imm<OP_EOR>>(info);
    case M68K_K_ADDI: return m68ki_pick<op_imm<OP_ADD>>(info);
    case M68K_K_SUBI: return m68ki_pick<op_imm<OP_SUB>>(info);
    case M68K_K_CMP: return m68ki_pick<op_cmp>(info);
    case M68K_K_CMPI: return m68ki_pick<op_cmpi>(info);
    case M68K_K_CMPA: return m68ki_pick<op_cmpa>(info);
    case M68K_K_ADDA: return m68ki_pick<op_adda<true>>(info);
    case M68K_K_SUBA: return m68ki_pick<op_adda<false>>(info);
    case M68K_K_ADDQ: return m68ki_pick<op_quick<true>>(info);
    case M68K_K_SUBQ: return m68ki_pick<op_quick<false>>(info);
    case M68K_K_ADDX_RR: return m68ki_pick<op_x_rr<X_ADD>>(info);
    case M68K_K_SUBX_RR: return m68ki_pick<op_x_rr<X_SUB>>(info);
    case M68K_K_ABCD_RR: return m68ki_pick<op_x_rr<X_ABCD>>(info);
    case M68K_K_SBCD_RR: return m68ki_pick<op_x_rr<X_SBCD>>(info);
    case M68K_K_ADDX_MM: return m68ki_pick<op_x_mm<X_ADD>>(info);
    case M68K_K_SUBX_MM: return m68ki_pick<op_x_mm<X_SUB>>(info);
    case M68K_K_ABCD_MM: return m68ki_pick<op_x_mm<X_ABCD>>(info);
    case M68K_K_SBCD_MM: return m68ki_pick<op_x_mm<X_SBCD>>(info);
    case M68K_K_CMPM: return m68ki_pick<op_cmpm>(info);
    case M68K_K_NEG: return m68ki_pick<op_neg>(info);
    case M68K_K_NEGX: return m68ki_pick<op_negx>(info);
    case M68K_K_NOT: return m68ki_pick<op_not>(info);
    case M68K_K_CLR: return m68ki_pick<op_clr>(info);
    case M68K_K_TST: return m68ki_pick<op_tst>(info);
    case M68K_K_TAS: return m68ki_pick<op_tas>(info);
    case M68K_K_NBCD: return m68ki_pick<op_nbcd>(info);
    case M68K_K_MULU: return m68ki_pick<op_mul<false>>(info);
    case M68K_K_MULS: return m68ki_pick<op_mul<true>>(info);
    case M68K_K_DIVU: return m68ki_pick<op_divu>(info);
    case M68K_K_DIVS: return m68ki_pick<op_divs>(info);
    case M68K_K_BTST_R: return m68ki_pick<op_bit<B_TST, false>>(info);
    case M68K_K_BCHG_R: return m68ki_pick<op_bit<B_CHG, false>>(info);
    case M68K_K_BCLR_R: return m68ki_pick<op_bit<B_CLR, false>>(info);
    case M68K_K_BSET_R: return m68ki_pick<op_bit<B_SET, false>>(info);
    case M68K_K_BTST_I: return m68ki_pick<op_bit<B_TST, true>>(info);
    case M68K_K_BCHG_I: return m68ki_pick<op_bit<B_CHG, true>>(info);
    case M68K_K_BCLR_I: return m68ki_pick<op_bit<B_CLR, true>>(info);
    case M68K_K_BSET_I: return m68ki_pick<op_bit<B_SET, true>>(info);
    case M68K_K_MOVEQ: return m68ki_pick<op_moveq>(info);
    case M68K_K_SWAP: return m68ki_pick<op_swap>(info);
    case M68K_K_EXT: return m68ki_pick<op_ext>(info);
    case M68K_K_EXG_DD: return m68ki_pick<op_exg<M68K_K_EXG_DD>>(info);
    case M68K_K_EXG_AA: return m68ki_pick<op_exg<M68K_K_EXG_AA>>(info);
    case M68K_K_EXG_DA: return m68ki_pick<op_exg<M68K_K_EXG_DA>>(info);
    default: return nullptr;
    }
}
