// Data movement: MOVE, MOVEA, MOVEM, MOVEP, LEA, PEA, LINK, UNLK, the status-register
// moves and Scc.
#include <utility>

#include "m68k_internal.h"

namespace {

// Executes the 68000's data-movement instructions directly on the shared register file in cpu,
// where r[0] to r[7] are the data registers and r[8] to r[15] the address registers, A7 being
// r[15]. The resolver at the end turns decoded opcode information into a handler specialised at
// compile time for size and addressing mode, so a handler takes little more than register numbers
// from the opcode word. Handlers must fetch extension words in instruction order. Time that
// depends on a register list or a condition is subtracted from cpu.remaining here, on top of the
// opcode's base time.
m68ki_cpu_record &cpu = m68ki_cpu;

// MOVE's destination write: a long to -(An) is stored low word first.
template <int M, int S> inline void write_move(uint32_t reg, uint32_t v)
{
    // A mode that none of these branches names, such as An, compiles to no write at all; the table
    // still needs an entry for it, though the decode never yields MOVE with an An destination.
    if constexpr (M == M68K_EA_DN) {
        m68ki_set_dn<S>(reg, v);
    } else if constexpr (M == M68K_EA_PD && S == 4) {
        uint32_t a = cpu.r[8 + reg] - 4;
        cpu.r[8 + reg] = a;
        m68ki_write32_pd(a, v);
    } else if constexpr (M >= M68K_EA_AI && M <= M68K_EA_AL) {
        m68ki_write<S>(m68ki_ea<M, S>(reg), v);
    }
}

template <int S, int SRC, int DST> void op_move(uint32_t op)
{
    // The source is read in full before the destination address is formed, because its extension
    // words come first and its postincrement or predecrement must be visible when both operands
    // use the same address register.
    uint32_t v = m68ki_read_ea<SRC, S>(op & 7);
    m68ki_flags_logic<S>(v);
    write_move<DST, S>((op >> 9) & 7, v);
}

// Handler tables of MOVE by source and destination mode (destinations Dn to abs.L).
template <int S, int SRC, std::size_t... D> const m68ki_handler *move_row(std::index_sequence<D...>)
{
    // The position in the table is the destination mode number, so the sequence must run from 0
    // (Dn) to 8 (abs.L) without gaps.
    static const m68ki_handler t[] = {op_move<S, SRC, (int)D>...};
    return t;
}

template <int S, std::size_t... M>
m68ki_handler move_pick(unsigned src, unsigned dst, std::index_sequence<M...>)
{
    // There is no range check here: src must be below 12 and dst below 9. resolve_move tests dst,
    // while src relies on the decode accepting only real modes for MOVE.
    static const m68ki_handler *const rows[] = {move_row<S, (int)M>(std::make_index_sequence<9>())...};
    return rows[src][dst];
}

struct op_movea {
    template <int S, int M> static void run(uint32_t op)
    {
        // A word is widened to all 32 bits, so 0x8000 loads 0xFFFF8000. The flags stay as they
        // were, unlike in op_move.
        cpu.r[8 + ((op >> 9) & 7)] = m68ki_sext<S>(m68ki_read_ea<M, S>(op & 7));
    }
};

// ---- MOVEM ---------------------------------------------------------------------------------

// Number of registers in a 16-bit MOVEM mask.
inline int count_bits(uint32_t m)
{
    // Adds neighbouring bits in parallel, then pairs, nibbles and bytes. For 0xFFFF the steps give
    // 0xAAAA, 0x4444, 0x0808 and finally 16, which is why the last mask keeps five bits.
    m = m - ((m >> 1) & 0x5555);
    m = (m & 0x3333) + ((m >> 2) & 0x3333);
    m = (m + (m >> 4)) & 0x0F0F;
    return (int)((m + (m >> 8)) & 0x1F);
}

struct op_movem_store {
    template <int S, int M> static void run(uint32_t op)
    {
        // The register list is the word right after the opcode, so it has to be fetched before
        // m68ki_ea reads any extension words of the address.
        uint32_t mask = m68ki_fetch16();
        uint32_t reg = op & 7;
        cpu.remaining -= count_bits(mask) * (S == 4 ? 8 : 4);
        if constexpr (M == M68K_EA_PD) {
            // Registers from A7 down to D0; mask bit 0 names A7.
            uint32_t a = cpu.r[8 + reg];
            // The address register itself is left alone until the loop ends, so if it is in the
            // list its initial value is what gets stored.
            for (int i = 0; i < 16; i++) {
                if (!(mask & (1u << i)))
                    continue;
                a -= S;
                if constexpr (S == 4)
                    m68ki_write32_pd(a, cpu.r[15 - i]);
                else
                    m68ki_write<2>(a, cpu.r[15 - i]);
            }
            cpu.r[8 + reg] = a;
        } else if constexpr (M != M68K_EA_PI) {
            uint32_t a = m68ki_ea<M, S>(reg);
            // In this form bit 0 names D0 and bit 15 names A7, the reverse of the predecrement
            // form, with addresses rising from the effective address.
            for (int i = 0; i < 16; i++) {
                if (!(mask & (1u << i)))
                    continue;
                m68ki_write<S>(a, cpu.r[i]);
                a += S;
            }
        }
    }
};

struct op_movem_load {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t mask = m68ki_fetch16();
        uint32_t reg = op & 7;
        cpu.remaining -= count_bits(mask) * (S == 4 ? 8 : 4);
        uint32_t a;
        // Postincrement works from the plain register value, since the step depends on how many
        // registers are loaded rather than on one operand size.
        if constexpr (M == M68K_EA_PI || M == M68K_EA_PD)
            a = cpu.r[8 + reg];
        else
            a = m68ki_ea<M, S>(reg);
        for (int i = 0; i < 16; i++) {
            if (!(mask & (1u << i)))
                continue;
            // Word loads are sign-extended into data registers too, so the whole register is
            // replaced. The running address is a local, so loading the base register midway does
            // not disturb later reads.
            cpu.r[i] = m68ki_sext<S>(m68ki_read<S>(a));
            a += S;
        }
        // This comes after the loop, so with (An)+ the final address replaces any value just
        // loaded into that same An.
        if constexpr (M == M68K_EA_PI)
            cpu.r[8 + reg] = a;
    }
};

// ---- MOVEP ---------------------------------------------------------------------------------

struct op_movep_mr {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t a = cpu.r[8 + (op & 7)] + (uint32_t)(int32_t)(int16_t)m68ki_fetch16();
        uint32_t n = (op >> 9) & 7;
        uint32_t v = 0;
        // Transfers every second byte, highest first: a long is gathered from a, a + 2, a + 4 and
        // a + 6.
        for (int i = 0; i < S; i++)
            v = (v << 8) | m68ki_read<1>(a + 2 * i);
        m68ki_set_dn<S>(n, v);
    }
};

struct op_movep_rm {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t a = cpu.r[8 + (op & 7)] + (uint32_t)(int32_t)(int16_t)m68ki_fetch16();
        uint32_t v = cpu.r[(op >> 9) & 7];
        // The shift starts at the top byte of the operand: for a long 0x12345678, 0x12 goes to a
        // and 0x78 to a + 6.
        for (int i = 0; i < S; i++)
            m68ki_write<1>(a + 2 * i, v >> (8 * (S - 1 - i)));
    }
};

// ---- addresses and the stack frame ---------------------------------------------------------

struct op_lea {
    template <int S, int M> static void run(uint32_t op)
    {
        // Only the address is computed; memory at that address is not read and no flags change.
        cpu.r[8 + ((op >> 9) & 7)] = m68ki_ea<M, 4>(op & 7);
    }
};

struct op_pea {
    template <int S, int M> static void run(uint32_t op)
    {
        // The address is formed before the push moves A7, so an A7-relative operand uses the old
        // stack pointer.
        uint32_t a = m68ki_ea<M, 4>(op & 7);
        m68ki_push32(a);
    }
};

struct op_link {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t reg = 8 + (op & 7);
        // The displacement is signed, and a negative one reserves space. With A7 = 0x1000 and -8,
        // the old register goes to 0xFFC, the frame register becomes 0xFFC and A7 ends at 0xFF4.
        int32_t disp = (int16_t)m68ki_fetch16();
        uint32_t v = cpu.r[reg];  // LINK A7 pushes A7 as it was before the push
        cpu.r[15] -= 4;
        m68ki_write<4>(cpu.r[15], v);
        cpu.r[reg] = cpu.r[15];
        cpu.r[15] += (uint32_t)disp;
    }
};

struct op_unlk {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t reg = 8 + (op & 7);
        cpu.r[15] = cpu.r[reg];
        // The popped value is assigned after the pop has adjusted A7, so UNLK A7 ends with the
        // value from the stack.
        uint32_t v = m68ki_pop32();
        cpu.r[reg] = v;
    }
};

// ---- status register moves -----------------------------------------------------------------

struct op_move_from_sr {
    template <int S, int M> static void run(uint32_t op)
    {
        // Needs no supervisor check, as this instruction is unprivileged on the 68000.
        uint32_t sr = m68ki_get_sr();
        if constexpr (M == M68K_EA_DN)
            m68ki_set_dn<2>(op & 7, sr);
        else
            m68ki_write<2>(m68ki_ea<M, 2>(op & 7), sr);
    }
};

struct op_move_to_ccr {
    template <int S, int M> static void run(uint32_t op)
    {
        m68ki_set_ccr(m68ki_read_ea<M, 2>(op & 7));
    }
};

struct op_move_to_sr {
    template <int S, int M> static void run(uint32_t op)
    {
        // Tested before the operand is read, so a refused instruction fetches no extension words
        // and steps no address register.
        if (!cpu.s) {
            m68ki_privilege_violation();
            return;
        }
        m68ki_set_sr(m68ki_read_ea<M, 2>(op & 7));
    }
};

struct op_move_usp {
    template <int S, int M> static void run(uint32_t op)
    {
        if (!cpu.s) {
            m68ki_privilege_violation();
            return;
        }
        // Bit 3 gives the direction: set copies the user stack pointer to An, clear copies An to
        // it. In supervisor mode other_sp is the user's, as r[15] holds the active one.
        if (op & 8)
            cpu.r[8 + (op & 7)] = cpu.other_sp;
        else
            cpu.other_sp = cpu.r[8 + (op & 7)];
    }
};

// ---- Scc: writes 0xFF or 0x00 without reading a memory destination -------------------------

struct op_scc {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t cc = (op >> 8) & 15;
        bool t = m68ki_cond(cc);
        if constexpr (M == M68K_EA_DN) {
            m68ki_set_dn<1>(op & 7, t ? 0xFF : 0);
            // Conditions 0 (T) and 1 (F) are left out: ST Dn already has 6 in its decode row,
            // whereas a true SEQ Dn reaches 6 as 4 + 2.
            if (t && cc > 1)
                cpu.remaining -= 2;
        } else {
            m68ki_write<1>(m68ki_ea<M, 1>(op & 7), t ? 0xFF : 0);
        }
    }
};

}  // namespace

static m68ki_handler resolve_move(const m68k_opcode_info *info)
{
    unsigned src = info->ea_mode, dst = info->dst_mode;
    // Also catches M68K_EA_NONE (15), which would index past the nine destination entries.
    if (dst > M68K_EA_AL)
        return nullptr;
    switch (info->size) {
    case 1: return move_pick<1>(src, dst, std::make_index_sequence<12>());
    case 2: return move_pick<2>(src, dst, std::make_index_sequence<12>());
    default: return move_pick<4>(src, dst, std::make_index_sequence<12>());
    }
}

m68ki_handler m68ki_resolve_move(const m68k_opcode_info *info, uint32_t op)
{
    (void)op;
    switch (info->kind) {
    case M68K_K_MOVE: return resolve_move(info);
    case M68K_K_MOVEA: return m68ki_pick<op_movea>(info);
    case M68K_K_MOVEM_STORE: return m68ki_pick<op_movem_store>(info);
    case M68K_K_MOVEM_LOAD: return m68ki_pick<op_movem_load>(info);
    case M68K_K_MOVEP_MR: return m68ki_pick<op_movep_mr>(info);
    case M68K_K_MOVEP_RM: return m68ki_pick<op_movep_rm>(info);
    case M68K_K_LEA: return m68ki_pick<op_lea>(info);
    case M68K_K_PEA: return m68ki_pick<op_pea>(info);
    case M68K_K_LINK: return m68ki_pick<op_link>(info);
    case M68K_K_UNLK: return m68ki_pick<op_unlk>(info);
    case M68K_K_MOVE_FROM_SR: return m68ki_pick<op_move_from_sr>(info);
    case M68K_K_MOVE_TO_CCR: return m68ki_pick<op_move_to_ccr>(info);
    case M68K_K_MOVE_TO_SR: return m68ki_pick<op_move_to_sr>(info);
    // Both directions share one handler, which reads the direction from the opcode word when it
    // runs.
    case M68K_K_MOVE_TO_USP:
    case M68K_K_MOVE_FROM_USP: return m68ki_pick<op_move_usp>(info);
    case M68K_K_SCC: return m68ki_pick<op_scc>(info);
    default: return nullptr;
    }
}
