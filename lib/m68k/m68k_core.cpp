// The interpreter's run loop, register access, status register, exceptions and interrupts.
#include <cstring>

#include "interp_stop.h"
#include "m68k.h"
#include "m68k_internal.h"

// Interprets 68000 code by using each opcode word as an index into a table that gives its handler
// and base cycles. m68k_init must fill the table before m68k_execute runs. All processor state
// sits in this one record, which the run loop, the handlers, exception entry and the register
// calls share. Cycles are charged by counting remaining down, and a pending interrupt is weighed
// against the mask when a run starts and after a status register write.
m68ki_cpu_record m68ki_cpu;

// One entry per opcode word, built at init from the decode rows: the handler and the base
// time side by side, so that dispatch touches one cache line.
struct op_entry {
    m68ki_handler handler;
    uint32_t cycles;
};
// Indexed without a bounds check, so m68k_read_immediate_16 must return no more than 0xFFFF.
static op_entry op_table[0x10000];
static bool tables_built;

// Asks each group of handlers in turn and takes the first answer; null means that none implements
// this kind.
static m68ki_handler resolve(const m68k_opcode_info *info, uint32_t op)
{
    m68ki_handler h = m68ki_resolve_move(info, op);
    if (!h)
        h = m68ki_resolve_alu(info, op);
    if (!h)
        h = m68ki_resolve_shift(info, op);
    if (!h)
        h = m68ki_resolve_control(info, op);
    return h;
}

static void build_tables()
{
    m68k_opcode_info illegal;
    m68k_opcode_decode(0x4AFC, &illegal);
    m68ki_handler illegal_handler = resolve(&illegal, 0x4AFC);
    for (uint32_t op = 0; op < 0x10000; op++) {
        m68k_opcode_info info;
        m68k_opcode_decode(op, &info);
        m68ki_handler h = resolve(&info, op);
        if (!h) {  // a decode row without a handler is a library fault; run it as illegal
            h = illegal_handler;
            info.cycles = 0;
        }
        op_table[op].handler = h;
        op_table[op].cycles = info.cycles;
    }
    tables_built = true;
}

void m68k_init(void)
{
    if (!tables_built)
        build_tables();
}

void m68k_set_cpu_type(unsigned int cpu_type)
{
    (void)cpu_type;
}

// ---- status register ----------------------------------------------------------------------

static uint32_t sr_of(const m68ki_cpu_record *cpu)
{
    // T is bit 15, S bit 13, the mask bits 10-8 and the condition codes the low five. Supervisor
    // state with mask 7 and clear flags gives 0x2700.
    return (cpu->t << 15) | (cpu->s << 13) | (cpu->int_mask << 8) | m68ki_get_ccr(cpu);
}

uint32_t m68ki_get_sr()
{
    return sr_of(&m68ki_cpu);
}

// Moves the fields of sr into the record; with swap, a change of S exchanges the stacks.
static void store_sr(uint32_t sr, bool swap)
{
    m68ki_cpu_record &cpu = m68ki_cpu;
    uint32_t s = (sr >> 13) & 1;
    // r[15] always holds the active stack pointer, so a change of S must exchange it with
    // other_sp. Without swap both values stay put, and a change of S alters which of them counts
    // as USP.
    if (swap && s != cpu.s) {
        uint32_t sp = cpu.r[15];
        cpu.r[15] = cpu.other_sp;
        cpu.other_sp = sp;
    }
    cpu.s = s;
    cpu.t = (sr >> 15) & 1;
    cpu.int_mask = (sr >> 8) & 7;
    m68ki_set_ccr(sr);
}

void m68ki_set_sr(uint32_t sr)
{
    // Stored first, because a lowered mask may admit the pending interrupt at once. That entry
    // pushes cpu.pc, which must already be the address to resume at.
    store_sr(sr, true);
    m68ki_check_interrupts();
}

// ---- exceptions and interrupts ------------------------------------------------------------

// Enters supervisor state and pushes the three-word frame: the return PC (high word, then
// low word) and below it the old status register.
static void push_frame(uint32_t return_pc, uint32_t old_sr)
{
    // Callers read the old status register beforehand, since S and T change here. With a
    // supervisor stack at 0x1000, the PC goes to 0xFFC and the status register to 0xFFA, where the
    // stack pointer ends.
    m68ki_cpu_record &cpu = m68ki_cpu;
    if (!cpu.s) {
        uint32_t usp = cpu.r[15];
        cpu.r[15] = cpu.other_sp;
        cpu.other_sp = usp;
        cpu.s = 1;
    }
    cpu.t = 0;
    uint32_t sp = cpu.r[15];
    cpu.r[15] = sp - 4;
    m68k_write_memory_16((sp - 4) & 0xFFFFFF, return_pc >> 16);
    m68k_write_memory_16((sp - 2) & 0xFFFFFF, return_pc & 0xFFFF);
    cpu.r[15] = sp - 6;
    m68k_write_memory_16((sp - 6) & 0xFFFFFF, old_sr);
}

static uint32_t read_vector(uint32_t vector)
{
    uint32_t a = vector * 4;
    uint32_t hi = m68k_read_memory_16(a & 0xFFFFFF);
    uint32_t lo = m68k_read_memory_16((a + 2) & 0xFFFFFF);
    return (hi << 16) | lo;
}

void m68ki_exception(uint32_t vector, uint32_t return_pc, int cycles)
{
    push_frame(return_pc, m68ki_get_sr());
    m68ki_cpu.pc = read_vector(vector);
    m68ki_cpu.remaining -= cycles;
}

void m68ki_privilege_violation()
{
    // m68k_execute has already charged this opcode's base time; giving it back leaves only the
    // exception time. The frame holds ppc, so it points at the offending instruction itself.
    m68ki_cpu.remaining += (int32_t)op_table[m68ki_cpu.ir].cycles;
    m68ki_exception(8, m68ki_cpu.ppc, M68K_CYCLES_EXCEPTION);
}

// Autovectored interrupt entry: mask raised to the level, vector 24 + level (15 when that
// vector holds 0), STOP ended and the pending level dropped (there is no acknowledge).
static void take_interrupt(uint32_t level)
{
    m68ki_cpu_record &cpu = m68ki_cpu;
    uint32_t old_sr = m68ki_get_sr();
    push_frame(cpu.pc, old_sr);
    // Raised after the push, so the frame keeps the old mask. Level 4, for example, uses vector
    // 28, read from address 0x70.
    cpu.int_mask = level;
    uint32_t pc = read_vector(24 + level);
    if (pc == 0)
        pc = read_vector(15);
    cpu.pc = pc;
    cpu.stopped = 0;
    cpu.irq_level = 0;
    cpu.remaining -= M68K_CYCLES_INTERRUPT;
}

void m68ki_check_interrupts()
{
    // The level must exceed the mask: an equal one waits, and that includes level 7 under mask 7.
    if (m68ki_cpu.irq_level > m68ki_cpu.int_mask)
        take_interrupt(m68ki_cpu.irq_level);
}

// ---- running ------------------------------------------------------------------------------

int m68k_execute(int num_cycles)
{
    m68ki_cpu_record &cpu = m68ki_cpu;
    // Both counters are set before the interrupt test, because interrupt entry charges its cycles
    // to remaining.
    cpu.requested = num_cycles;
    cpu.remaining = num_cycles;
    if (cpu.irq_level > cpu.int_mask)
        take_interrupt(cpu.irq_level);
    if (cpu.stopped)
        return num_cycles;  // waiting for an interrupt: the time passes idle
    // The test comes last, so one instruction runs even if interrupt entry has used up the budget.
    do {
        uint32_t pc = cpu.pc;
        cpu.ppc = pc;
        uint32_t op = m68k_read_immediate_16(pc & 0xFFFFFF);
        // Moved past the opcode before dispatch, so the handler's fetches start at the extension
        // words; ppc keeps the start address.
        cpu.pc = pc + 2;
        cpu.ir = op;
        const op_entry &e = op_table[op];
        cpu.remaining -= (int32_t)e.cycles;
        e.handler(op);
    } while (cpu.remaining > 0);
    // The last instruction may overshoot: 100 requested with remaining at -6 returns 106.
    return cpu.requested - cpu.remaining;
}

void m68k_end_timeslice(void)
{
    // Lowering both by the same amount keeps the count of cycles run correct. With 100 requested
    // and 40 left, requested becomes 60 and m68k_execute returns 60.
    m68ki_cpu.requested -= m68ki_cpu.remaining;
    m68ki_cpu.remaining = 0;
}

int m68k_cycles_run(void)
{
    return m68ki_cpu.requested - m68ki_cpu.remaining;
}

int m68k_cycles_remaining(void)
{
    return m68ki_cpu.remaining;
}

void m68k_set_irq(unsigned int int_level)
{
    // Replaces any earlier pending level, and 0 withdraws it. Nothing is taken here.
    m68ki_cpu.irq_level = int_level & 7;
}

void m68k_pulse_reset(void)
{
    // The data registers, other_sp and a pending interrupt level are left as they were; mask 7
    // holds the latter back.
    m68ki_cpu_record &cpu = m68ki_cpu;
    cpu.stopped = 0;
    cpu.s = 1;
    cpu.t = 0;
    cpu.int_mask = 7;
    cpu.r[15] = m68k_read_memory_32(0);
    cpu.pc = m68k_read_memory_32(4);
}

void interp_set_stopped(void)
{
    m68ki_cpu.stopped = 1;
}

void interp_clear_stopped(void)
{
    m68ki_cpu.stopped = 0;
}

int interp_is_stopped(void)
{
    return m68ki_cpu.stopped ? 1 : 0;
}

// ---- registers ----------------------------------------------------------------------------

static uint32_t get_reg_of(const m68ki_cpu_record *cpu, m68k_register_t reg)
{
    // Works because the enum numbers D0 to A7 as 0 to 15, the order of r.
    if (reg >= M68K_REG_D0 && reg <= M68K_REG_A7)
        return cpu->r[reg];
    switch (reg) {
    case M68K_REG_PC:
    case M68K_REG_PREF_ADDR:
        return cpu->pc;
    case M68K_REG_SR:
        return sr_of(cpu);
    case M68K_REG_SP:
        return cpu->r[15];
    case M68K_REG_USP:
        // Which slot holds the user stack pointer depends on S in the record being read.
        return cpu->s ? cpu->other_sp : cpu->r[15];
    case M68K_REG_ISP:
    case M68K_REG_MSP:
        return cpu->s ? cpu->r[15] : cpu->other_sp;
    case M68K_REG_PPC:
        return cpu->ppc;
    case M68K_REG_IR:
        return cpu->ir;
    case M68K_REG_CPU_TYPE:
        return M68K_CPU_TYPE_68000;
    default:
        return 0;
    }
}

unsigned int m68k_get_reg(void *context, m68k_register_t reg)
{
    const m68ki_cpu_record *cpu = context ? (const m68ki_cpu_record *)context : &m68ki_cpu;
    return get_reg_of(cpu, reg);
}

void m68k_set_reg(m68k_register_t reg, unsigned int value)
{
    m68ki_cpu_record &cpu = m68ki_cpu;
    if (reg >= M68K_REG_D0 && reg <= M68K_REG_A7) {
        cpu.r[reg] = value;
        return;
    }
    switch (reg) {
    case M68K_REG_PC:
        cpu.pc = value;
        break;
    case M68K_REG_SR:
        // Neither swaps stacks nor checks interrupts; a level that the new mask admits waits for
        // the next m68k_execute or status register write.
        store_sr(value, false);
        break;
    case M68K_REG_SP:
        cpu.r[15] = value;
        break;
    // The slot is chosen by the current S, so set SR before USP or ISP when loading a full state.
    case M68K_REG_USP:
        (cpu.s ? cpu.other_sp : cpu.r[15]) = value;
        break;
    case M68K_REG_ISP:
    case M68K_REG_MSP:
        (cpu.s ? cpu.r[15] : cpu.other_sp) = value;
        break;
    case M68K_REG_PPC:
        cpu.ppc = value;
        break;
    case M68K_REG_IR:
        // Kept to 16 bits because m68ki_privilege_violation indexes op_table with it.
        cpu.ir = value & 0xFFFF;
        break;
    default:
        break;
    }
}

unsigned int m68k_context_size(void)
{
    return sizeof(m68ki_cpu_record);
}

// dst needs room for m68k_context_size bytes; with null only the size is returned.
unsigned int m68k_get_context(void *dst)
{
    if (dst)
        std::memcpy(dst, &m68ki_cpu, sizeof m68ki_cpu);
    return sizeof m68ki_cpu;
}

void m68k_set_context(void *src)
{
    // Replaces the whole record, including the cycle counters, the pending level and the STOP
    // state. Null changes nothing.
    if (src)
        std::memcpy(&m68ki_cpu, src, sizeof m68ki_cpu);
}
