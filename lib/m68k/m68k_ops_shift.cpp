// Shifts and rotates: ASL/ASR, LSL/LSR, ROXL/ROXR, ROL/ROR on registers and memory words.
#include "m68k_internal.h"

namespace {

// Executes shifts and rotates through one templated routine that computes the result and all five
// flags from a value and a count. The register and memory handlers fetch the operand, call it and
// store what it returns. The resolver turns type, direction and count source into template
// arguments, so only the operand and count remain to be handled at run time.
m68ki_cpu_record &cpu = m68ki_cpu;

// The values equal the two-bit type field of the opcode, which the resolver uses directly, so the
// order must not change.
enum shift_type { T_AS, T_LS, T_ROX, T_RO };

// Shifts value (of S bytes) by n = count & 63 and sets the flags. Intermediates are 64 bits
// wide so that shifts by the full width and the 33-bit rotation through X are exact.
template <int S, int TYPE, bool LEFT> inline uint32_t shift(uint32_t value, uint32_t n)
{
    constexpr uint32_t bits = 8 * S;
    constexpr uint64_t mask = m68ki_mask<S>();
    uint64_t v = value;
    uint64_t r = v;
    cpu.v = 0;
    // Only a register count can be 0. X keeps its value in that case, and C is cleared except for
    // ROX, which copies X.
    if (n == 0) {
        cpu.c = TYPE == T_ROX ? cpu.x : 0;
    } else if constexpr (TYPE == T_LS) {
        if (n > bits) {
            r = 0;
            cpu.c = 0;
        } else if (LEFT) {
            // When n equals the width the result is 0 and C is the old bit 0, the last bit shifted
            // out.
            r = (v << n) & mask;
            cpu.c = (uint32_t)(v >> (bits - n)) & 1;
        } else {
            r = v >> n;
            cpu.c = (uint32_t)(v >> (n - 1)) & 1;
        }
        cpu.x = cpu.c;
    } else if constexpr (TYPE == T_AS) {
        if (LEFT) {
            if (n >= bits) {
                r = 0;
                cpu.c = n == bits ? (uint32_t)(v & 1) : 0;
                // Zeros replace every bit, so any nonzero value has its sign bit change at some
                // step.
                cpu.v = v != 0 ? 0x80000000u : 0;
            } else {
                r = (v << n) & mask;
                cpu.c = (uint32_t)(v >> (bits - n)) & 1;
                uint64_t top = v >> (bits - 1 - n);  // the top n + 1 bits
                uint64_t ones = (1ull << (n + 1)) - 1;
                // V is set if the sign changed at any step, meaning the top n + 1 bits were not
                // all alike. For a byte shifted by 1, 0x40 gives top = 1 and sets V; 0xC0 gives 3,
                // equal to ones, and does not.
                cpu.v = (top != 0 && top != ones) ? 0x80000000u : 0;
            }
        } else {
            int64_t sv = (int64_t)(int32_t)m68ki_sext<S>(value);
            if (n >= bits) {
                r = sv < 0 ? mask : 0;
                cpu.c = sv < 0;
            } else {
                r = (uint64_t)(sv >> n) & mask;
                cpu.c = (uint32_t)(v >> (n - 1)) & 1;
            }
        }
        cpu.x = cpu.c;
    } else if constexpr (TYPE == T_RO) {
        uint32_t m = n % bits;
        if (m)
            r = LEFT ? ((v << m) | (v >> (bits - m))) & mask : ((v >> m) | (v << (bits - m))) & mask;
        // C comes from the result even when the count is a multiple of the width and the value is
        // unchanged. X is not touched.
        cpu.c = LEFT ? (uint32_t)(r & 1) : (uint32_t)(r >> (bits - 1)) & 1;
    } else {
        uint32_t m = n % (bits + 1);
        if (m) {
            constexpr uint64_t wide = (1ull << (bits + 1)) - 1;
            // X sits just above the operand's top bit, so it must be 0 or 1. ROXL of byte 0x80 by
            // 1 with X = 1 turns 0x180 into 0x101: result 0x01, X = 1.
            uint64_t q = ((uint64_t)cpu.x << bits) | v;
            q = LEFT ? ((q << m) | (q >> (bits + 1 - m))) & wide : ((q >> m) | (q << (bits + 1 - m))) & wide;
            r = q & mask;
            cpu.x = (uint32_t)(q >> bits) & 1;
        }
        cpu.c = cpu.x;
    }
    uint32_t res = (uint32_t)r;
    cpu.n = res << m68ki_top<S>();
    cpu.z = res;
    return res;
}

// Register form: 1110 ccc d ss i tt rrr; count is an immediate 1-8 (i = 0) or Dc & 63.
template <int S, int TYPE, bool LEFT, bool REG_COUNT> void op_shift_reg(uint32_t op)
{
    uint32_t c = (op >> 9) & 7;
    // A count field of 0 means 8: (0 - 1) & 7 is 7, plus 1.
    uint32_t n = REG_COUNT ? (cpu.r[c] & 63) : (((c - 1) & 7) + 1);
    // Time follows the full count, even beyond the operand's width: 63 costs 126 extra.
    cpu.remaining -= 2 * (int)n;
    uint32_t reg = op & 7;
    m68ki_set_dn<S>(reg, shift<S, TYPE, LEFT>(cpu.r[reg] & m68ki_mask<S>(), n));
}

// Memory forms handle one word by one bit, whatever S is. The address is computed once and used
// for both read and write, so (An)+ and -(An) step only once.
template <int TYPE, bool LEFT> struct op_shift_mem {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t a = m68ki_ea<M, 2>(op & 7);
        uint32_t v = m68ki_read<2>(a);
        m68ki_write<2>(a, shift<2, TYPE, LEFT>(v, 1));
    }
};

template <int S, int TYPE> m68ki_handler pick_reg(bool left, bool reg_count)
{
    if (left)
        return reg_count ? op_shift_reg<S, TYPE, true, true> : op_shift_reg<S, TYPE, true, false>;
    return reg_count ? op_shift_reg<S, TYPE, false, true> : op_shift_reg<S, TYPE, false, false>;
}

template <int S> m68ki_handler pick_type(unsigned type, bool left, bool reg_count)
{
    switch (type) {
    case T_AS: return pick_reg<S, T_AS>(left, reg_count);
    case T_LS: return pick_reg<S, T_LS>(left, reg_count);
    case T_ROX: return pick_reg<S, T_ROX>(left, reg_count);
    default: return pick_reg<S, T_RO>(left, reg_count);
    }
}

template <int TYPE> m68ki_handler pick_mem(const m68k_opcode_info *info, bool left)
{
    return left ? m68ki_pick<op_shift_mem<TYPE, true>>(info) : m68ki_pick<op_shift_mem<TYPE, false>>(info);
}

}  // namespace

m68ki_handler m68ki_resolve_shift(const m68k_opcode_info *info, uint32_t op)
{
    bool left = op & 0x100;
    if (info->kind == M68K_K_SHIFT_REG) {
        // The register form holds the type in bits 4-3, the memory form in bits 10-9; bit 8 is the
        // direction in both.
        unsigned type = (op >> 3) & 3;
        bool reg_count = op & 0x20;
        switch (info->size) {
        case 1: return pick_type<1>(type, left, reg_count);
        case 2: return pick_type<2>(type, left, reg_count);
        default: return pick_type<4>(type, left, reg_count);
        }
    }
    if (info->kind == M68K_K_SHIFT_MEM) {
        switch ((op >> 9) & 3) {
        case T_AS: return pick_mem<T_AS>(info, left);
        case T_LS: return pick_mem<T_LS>(info, left);
        case T_ROX: return pick_mem<T_ROX>(info, left);
        default: return pick_mem<T_RO>(info, left);
        }
    }
    return nullptr;
}
