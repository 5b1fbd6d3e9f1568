// Program control: branches, jumps, calls and returns, traps, CHK, the status-register logic
// immediates, STOP, RESET and NOP.
#include "m68k_internal.h"

namespace {

m68ki_cpu_record &cpu = m68ki_cpu;

// Bcc and BRA; an 8-bit displacement of 0 means a 16-bit displacement word follows. Taken
// branches cost the table's 10; a byte branch not taken 8, a word branch not taken 12.
template <int CC> void op_bcc(uint32_t op)
{
    uint32_t base = cpu.pc;
    int32_t disp = (int8_t)op;
    if (disp == 0) {
        disp = (int16_t)m68ki_fetch16();
        if (m68ki_cond(CC))
            cpu.pc = base + (uint32_t)disp;
        else
            cpu.remaining -= 2;
    } else if (m68ki_cond(CC)) {
        cpu.pc = base + (uint32_t)disp;
    } else {
        cpu.remaining += 2;
    }
}

void op_bsr(uint32_t op)
{
    uint32_t base = cpu.pc;
    int32_t disp = (int8_t)op;
    if (disp == 0)
        disp = (int16_t)m68ki_fetch16();
    m68ki_push32(cpu.pc);
    cpu.pc = base + (uint32_t)disp;
}

// DBcc: condition true 12; otherwise the counter's low word is decremented, branching (10)
// unless it has become -1 (14).
template <int CC> void op_dbcc(uint32_t op)
{
    uint32_t base = cpu.pc;
    int32_t disp = (int16_t)m68ki_fetch16();
    if (m68ki_cond(CC))
        return;
    uint32_t &d = cpu.r[op & 7];
    uint32_t w = (d - 1) & 0xFFFF;
    d = (d & 0xFFFF0000u) | w;
    if (w == 0xFFFF) {
        cpu.remaining -= 2;
    } else {
        cpu.remaining += 2;
        cpu.pc = base + (uint32_t)disp;
    }
}

struct op_jmp {
    template <int S, int M> static void run(uint32_t op)
    {
        cpu.pc = m68ki_ea<M, 4>(op & 7);
    }
};

struct op_jsr {
    template <int S, int M> static void run(uint32_t op)
    {
        uint32_t target = m68ki_ea<M, 4>(op & 7);
        m68ki_push32(cpu.pc);
        cpu.pc = target;
    }
};

void op_rts(uint32_t)
{
    cpu.pc = m68ki_pop32();
}

void op_rte(uint32_t)
{
    if (!cpu.s) {
        m68ki_privilege_violation();
        return;
    }
    uint32_t sr = m68ki_pop16();
    cpu.pc = m68ki_pop32();
    m68ki_set_sr(sr);
}

void op_rtr(uint32_t)
{
    uint32_t ccr = m68ki_pop16();
    cpu.pc = m68ki_pop32();
    m68ki_set_ccr(ccr);
}

void op_trap(uint32_t op)
{
    m68ki_exception(32 + (op & 15), cpu.pc, M68K_CYCLES_EXCEPTION);
}

void op_trapv(uint32_t)
{
    if ((int32_t)cpu.v < 0)
        m68ki_exception(7, cpu.pc, M68K_CYCLES_EXCEPTION);
}

// CHK <ea>,Dn (word): Z from Dn, V = C = 0; out of 0..bound raises vector 6 with N telling
// which side; in range, N is kept.
struct op_chk {
    template <int S, int M> static void run(uint32_t op)
    {
        int32_t bound = (int16_t)m68ki_read_ea<M, 2>(op & 7);
        int32_t value = (int16_t)cpu.r[(op >> 9) & 7];
        cpu.z = value != 0;
        cpu.v = 0;
        cpu.c = 0;
        if (value < 0 || value > bound) {
            cpu.n = value < 0 ? 0x80000000u : 0;
            m68ki_exception(6, cpu.pc, M68K_CYCLES_CHK);
        }
    }
};

void op_illegal(uint32_t)
{
    m68ki_exception(4, cpu.ppc, M68K_CYCLES_EXCEPTION);
}

void op_linea(uint32_t)
{
    m68ki_exception(10, cpu.ppc, M68K_CYCLES_EXCEPTION);
}

void op_linef(uint32_t)
{
    m68ki_exception(11, cpu.ppc, M68K_CYCLES_EXCEPTION);
}

enum logic_op { L_OR, L_AND, L_EOR };

template <int L> inline uint32_t logic(uint32_t a, uint32_t b)
{
    return L == L_OR ? a | b : L == L_AND ? a & b : a ^ b;
}

template <int L> void op_logic_ccr(uint32_t)
{
    uint32_t imm = m68ki_fetch16();
    m68ki_set_ccr(logic<L>(m68ki_get_ccr(), imm & 0xFF));
}

template <int L> void op_logic_sr(uint32_t)
{
    if (!cpu.s) {
        m68ki_privilege_violation();
        return;
    }
    uint32_t imm = m68ki_fetch16();
    m68ki_set_sr(logic<L>(m68ki_get_sr(), imm));
}

// STOP #imm: loads the status register and waits for an interrupt; an interrupt that the
// new mask admits is taken at once, otherwise the running m68k_execute ends here.
void op_stop(uint32_t)
{
    if (!cpu.s) {
        m68ki_privilege_violation();
        return;
    }
    uint32_t imm = m68ki_fetch16();
    cpu.stopped = 1;
    m68ki_set_sr(imm);
    if (cpu.stopped)
        m68k_end_timeslice();
}

// RESET asserts the reset line for external devices; none are attached to the core.
void op_reset(uint32_t)
{
    if (!cpu.s)
        m68ki_privilege_violation();
}

void op_nop(uint32_t) {}

template <template <int> class T, int... CC> m68ki_handler pick_cc(uint32_t cc)
{
    static const m68ki_handler t[] = {T<CC>::fn...};
    return t[cc & 15];
}

template <int CC> struct bcc_fn {
    static constexpr m68ki_handler fn = op_bcc<CC>;
};

template <int CC> struct dbcc_fn {
    static constexpr m68ki_handler fn = op_dbcc<CC>;
};

}  // namespace

m68ki_handler m68ki_resolve_control(const m68k_opcode_info *info, uint32_t op)
{
    switch (info->kind) {
    case M68K_K_BRA: return op_bcc<0>;
    case M68K_K_BCC: return pick_cc<bcc_fn, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15>(op >> 8);
    case M68K_K_BSR: return op_bsr;
    case M68K_K_DBCC: return pick_cc<dbcc_fn, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15>(op >> 8);
    case M68K_K_JMP: return m68ki_pick<op_jmp>(info);
    case M68K_K_JSR: return m68ki_pick<op_jsr>(info);
    case M68K_K_RTS: return op_rts;
    case M68K_K_RTE: return op_rte;
    case M68K_K_RTR: return op_rtr;
    case M68K_K_TRAP: return op_trap;
    case M68K_K_TRAPV: return op_trapv;
    case M68K_K_CHK: return m68ki_pick<op_chk>(info);
    case M68K_K_ILLEGAL: return op_illegal;
    case M68K_K_LINEA: return op_linea;
    case M68K_K_LINEF: return op_linef;
    case M68K_K_ORI_CCR: return op_logic_ccr<L_OR>;
    case M68K_K_ANDI_CCR: return op_logic_ccr<L_AND>;
    case M68K_K_EORI_CCR: return op_logic_ccr<L_EOR>;
    case M68K_K_ORI_SR: return op_logic_sr<L_OR>;
    case M68K_K_ANDI_SR: return op_logic_sr<L_AND>;
    case M68K_K_EORI_SR: return op_logic_sr<L_EOR>;
    case M68K_K_STOP: return op_stop;
    case M68K_K_RESET: return op_reset;
    case M68K_K_NOP: return op_nop;
    default: return nullptr;
    }
}
