// The z80 record over z80ex. z80ex runs a prefixed instruction as one step per prefix byte and
// keeps its registers in its own context; the record mirrors pc after every step, and pc, a and
// b before every port callback.
#include "z80.h"

#include <z80ex/z80ex.h>

static Z80EX_CONTEXT* core_of(z80* cpu)
{
    return reinterpret_cast<Z80EX_CONTEXT*>(cpu->core);
}

static void mirror_registers(z80* cpu)
{
    Z80EX_CONTEXT* c = core_of(cpu);
    cpu->pc = z80ex_get_reg(c, regPC);
    cpu->a = static_cast<uint8_t>(z80ex_get_reg(c, regAF) >> 8);
    cpu->b = static_cast<uint8_t>(z80ex_get_reg(c, regBC) >> 8);
}

static void mirror_pc(z80* cpu)
{
    cpu->pc = z80ex_get_reg(core_of(cpu), regPC);
}

static Z80EX_BYTE core_mem_read(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* user)
{
    z80* cpu = static_cast<z80*>(user);
    const uint8_t* page = cpu->read_page[address >> 11];
    if (page)
        return page[address & 0x7FF];
    return cpu->read_byte ? cpu->read_byte(cpu->userdata, address) : 0xFF;
}

static void core_mem_write(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* user)
{
    z80* cpu = static_cast<z80*>(user);
    cpu->effects++;
    cpu->writes++;
    if (cpu->write_log_count < Z80_WRITE_LOG) {
        cpu->write_log_address[cpu->write_log_count] = address;
        cpu->write_log_before[cpu->write_log_count] = core_mem_read(nullptr, address, 0, cpu);
    }
    if (cpu->write_log_count <= Z80_WRITE_LOG)
        cpu->write_log_count++;
    if (cpu->write_byte)
        cpu->write_byte(cpu->userdata, address, value);
}

// The port callbacks see the registers as they stand inside the instruction: for IN A,(n) pc is
// already past the instruction and a still holds the high byte of the port address.
static Z80EX_BYTE core_port_in(Z80EX_CONTEXT*, Z80EX_WORD port, void* user)
{
    z80* cpu = static_cast<z80*>(user);
    if (!cpu->port_in) {
        cpu->effects++;
        return 0xFF;
    }
    mirror_registers(cpu);
    cpu->pure_read = 0;
    Z80EX_BYTE value = cpu->port_in(cpu, static_cast<uint8_t>(port));
    if (cpu->pure_read)
        cpu->pure_reads++;
    else
        cpu->effects++;
    return value;
}

static void core_port_out(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* user)
{
    z80* cpu = static_cast<z80*>(user);
    cpu->effects++;
    if (!cpu->port_out)
        return;
    mirror_registers(cpu);
    cpu->port_out(cpu, static_cast<uint8_t>(port), value);
}

// Nothing drives the data bus during the interrupt acknowledge: IM 0 sees RST 38h, IM 2 vector
// 0xFF.
static Z80EX_BYTE core_int_vector(Z80EX_CONTEXT*, void*)
{
    return 0xFF;
}

void z80_init(z80* cpu)
{
    if (!cpu->core)
        cpu->core = reinterpret_cast<z80_core*>(z80ex_create(core_mem_read, cpu, core_mem_write,
                                                             cpu, core_port_in, cpu, core_port_out,
                                                             cpu, core_int_vector, cpu));
    else
        z80ex_reset(core_of(cpu));
    cpu->read_byte = nullptr;
    cpu->write_byte = nullptr;
    cpu->port_in = nullptr;
    cpu->port_out = nullptr;
    cpu->userdata = nullptr;
    for (const uint8_t*& page : cpu->read_page)
        page = nullptr;
    cpu->cyc = 0;
    cpu->effects = 0;
    cpu->writes = 0;
    cpu->pure_read = 0;
    cpu->pure_reads = 0;
    cpu->write_log_count = 0;
    cpu->int_pending = 0;
    cpu->nmi_pending = 0;
    mirror_registers(cpu);
}

// z80ex refuses an NMI directly after EI, whose delay holds back only the maskable interrupt:
// the entry is then made here as z80ex makes it (return address pushed high byte first, IFF1
// off with IFF2 kept, one refresh count, 11 T-states).
static unsigned enter_nmi_after_ei(z80* cpu)
{
    Z80EX_CONTEXT* c = core_of(cpu);
    Z80EX_WORD pc = z80ex_get_reg(c, regPC);
    Z80EX_WORD sp = z80ex_get_reg(c, regSP);
    sp = static_cast<Z80EX_WORD>(sp - 1);
    core_mem_write(c, sp, static_cast<Z80EX_BYTE>(pc >> 8), cpu);
    sp = static_cast<Z80EX_WORD>(sp - 1);
    core_mem_write(c, sp, static_cast<Z80EX_BYTE>(pc), cpu);
    z80ex_set_reg(c, regSP, sp);
    z80ex_set_reg(c, regPC, 0x0066);
    z80ex_set_reg(c, regIFF1, 0);
    z80ex_set_reg(c, regR, static_cast<Z80EX_WORD>(z80ex_get_reg(c, regR) + 1));
    return 11;
}

void z80_step(z80* cpu)
{
    Z80EX_CONTEXT* c = core_of(cpu);
    uint64_t t = 0;
    do
        t += static_cast<unsigned>(z80ex_step(c));
    while (z80ex_last_op_type(c) != 0);
    if (cpu->nmi_pending) {
        int taken = z80ex_nmi(c);
        t += taken > 0 ? static_cast<unsigned>(taken) : enter_nmi_after_ei(cpu);
        cpu->nmi_pending = 0;
    } else if (cpu->int_pending && z80ex_int_possible(c)) {
        int taken = z80ex_int(c);
        if (taken > 0) {
            cpu->int_pending = 0;
            t += static_cast<unsigned>(taken);
        }
    }
    cpu->cyc += t;
    mirror_pc(cpu);
}

void z80_pulse_nmi(z80* cpu)
{
    cpu->nmi_pending = 1;
}

void z80_get_regs(z80* cpu, z80_regs* out)
{
    Z80EX_CONTEXT* c = core_of(cpu);
    out->af = z80ex_get_reg(c, regAF);
    out->bc = z80ex_get_reg(c, regBC);
    out->de = z80ex_get_reg(c, regDE);
    out->hl = z80ex_get_reg(c, regHL);
    out->af2 = z80ex_get_reg(c, regAF_);
    out->bc2 = z80ex_get_reg(c, regBC_);
    out->de2 = z80ex_get_reg(c, regDE_);
    out->hl2 = z80ex_get_reg(c, regHL_);
    out->ix = z80ex_get_reg(c, regIX);
    out->iy = z80ex_get_reg(c, regIY);
    out->sp = z80ex_get_reg(c, regSP);
    out->pc = z80ex_get_reg(c, regPC);
    out->i = static_cast<uint8_t>(z80ex_get_reg(c, regI));
    // z80ex counts R past seven bits; LD A,R shows the low seven and the separate bit 7.
    out->r = static_cast<uint8_t>((z80ex_get_reg(c, regR) & 0x7F) | (z80ex_get_reg(c, regR7) & 0x80));
    out->im = static_cast<uint8_t>(z80ex_get_reg(c, regIM));
    out->iff1 = static_cast<uint8_t>(z80ex_get_reg(c, regIFF1));
    out->iff2 = static_cast<uint8_t>(z80ex_get_reg(c, regIFF2));
    out->halted = static_cast<uint8_t>(z80ex_doing_halt(c) ? 1 : 0);
    out->int_possible = static_cast<uint8_t>(z80ex_int_possible(c) ? 1 : 0);
}

static bool same_but_refresh(const z80_regs& x, const z80_regs& y)
{
    return x.af == y.af && x.bc == y.bc && x.de == y.de && x.hl == y.hl && x.af2 == y.af2 &&
           x.bc2 == y.bc2 && x.de2 == y.de2 && x.hl2 == y.hl2 && x.ix == y.ix && x.iy == y.iy &&
           x.sp == y.sp && x.pc == y.pc && x.i == y.i && x.im == y.im && x.iff1 == y.iff1 &&
           x.iff2 == y.iff2 && x.halted == y.halted && x.int_possible == y.int_possible;
}

static uint8_t code_byte(z80* cpu, uint16_t address)
{
    return cpu->read_byte ? cpu->read_byte(cpu->userdata, address) : 0xFF;
}

// Looks at the instructions of the pass. Returns 0 when one of them makes the pass unfit to
// repeat: BIT n,(HL) (its flag bits 3 and 5 come from the hidden address latch) or LD R,A (R is
// not simply counted on). Otherwise returns 1, with *enables = 1 when one of them can set IFF1
// (EI, RETN, RETI).
static int pass_fits(z80* cpu, const z80_wait* w, int* enables)
{
    *enables = 0;
    for (int i = 0; i < w->steps; i++) {
        uint16_t at = w->pcs[i];
        uint8_t op = code_byte(cpu, at);
        bool indexed = false;
        for (int k = 0; k < 4 && (op == 0xDD || op == 0xFD); k++) {
            indexed = true;
            at = static_cast<uint16_t>(at + 1);
            op = code_byte(cpu, at);
        }
        uint8_t next = code_byte(cpu, static_cast<uint16_t>(at + 1));
        if (op == 0xFB)
            *enables = 1;
        else if (op == 0xED && (next & 0xC7) == 0x45)
            *enables = 1;
        else if (op == 0xED && next == 0x4F)
            return 0;
        else if (op == 0xCB && !indexed && (next & 0xC7) == 0x46)
            return 0;
        else if (op == 0xDD || op == 0xFD)
            return 0; // a run of prefixes longer than looked at
    }
    return 1;
}

// Starts a pass at the CPU's pc. The registers are taken only at the end of a pass that left
// ports and memory alone, so a busy loop costs no register reads.
static void start_pass(z80_wait* w, z80* cpu)
{
    w->steps = 0;
    w->cyc_at_head = cpu->cyc;
    w->effects_at_head = cpu->effects;
    w->writes_at_head = cpu->writes;
    w->pure_reads_at_head = cpu->pure_reads;
    cpu->write_log_count = 0;
}

// The pass so far has touched a port or written more than the log keeps.
static bool pass_spoilt(const z80_wait* w, const z80* cpu)
{
    return cpu->effects - w->effects_at_head != cpu->writes - w->writes_at_head ||
           cpu->write_log_count > Z80_WRITE_LOG;
}

// Every byte the pass wrote holds again what it held when the pass began: the first write to
// each address logged what was there before.
static bool memory_as_found(z80* cpu)
{
    for (int i = 0; i < cpu->write_log_count; i++) {
        bool first = true;
        for (int j = 0; j < i && first; j++)
            first = cpu->write_log_address[j] != cpu->write_log_address[i];
        if (first && core_mem_read(nullptr, cpu->write_log_address[i], 0, cpu) !=
                         cpu->write_log_before[i])
            return false;
    }
    return true;
}

static void watch_from(z80_wait* w, z80* cpu)
{
    w->watching = 1;
    w->head = cpu->pc;
    w->armed = 0;
    w->misses = 0;
    w->rest = 0;
    start_pass(w, cpu);
}

void z80_wait_clear(z80_wait* w)
{
    w->watching = 0;
    w->armed = 0;
    w->steps = 0;
}

// A clean pass back at the head: compare with the registers found at the end of the last one.
// A loop that keeps changing its registers (a counting delay) is looked at less and less
// often, up to once in 64 passes.
static int close_clean_pass(z80_wait* w, z80* cpu)
{
    if (w->rest > 0) {
        w->rest--;
        w->armed = 0;
        return 0;
    }
    z80_regs now;
    z80_get_regs(cpu, &now);
    int repeats = 0;
    if (w->armed) {
        int enables = 0;
        repeats = same_but_refresh(now, w->at_head) && pass_fits(cpu, w, &enables);
        if (repeats) {
            w->pass_cycles = cpu->cyc - w->cyc_at_head;
            w->pass_writes = cpu->writes - w->writes_at_head;
            w->pass_pure_reads = cpu->pure_reads - w->pure_reads_at_head;
            w->pass_refresh = static_cast<uint8_t>((now.r - w->at_head.r) & 0x7F);
            w->pass_masked = !now.iff1 && !enables;
            w->misses = 0;
        } else {
            if (w->misses < 6)
                w->misses++;
            w->rest = (1 << w->misses) - 1;
        }
    }
    w->at_head = now;
    w->armed = w->rest == 0;
    return repeats;
}

// The end of a pass at the head, or a jump back elsewhere.
static int __attribute__((noinline)) wait_turn(z80_wait* w, z80* cpu, uint16_t pc_before)
{
    uint16_t pc = cpu->pc;
    if (w->watching && pc == w->head) {
        int repeats = 0;
        if (!pass_spoilt(w, cpu) && w->steps <= Z80_WAIT_PASS_STEPS && memory_as_found(cpu))
            repeats = close_clean_pass(w, cpu);
        else
            w->armed = 0;
        start_pass(w, cpu);
        return repeats;
    }
    // A backward jump (or a HALT, which stays put) starts a watch there, unless the pass being
    // watched may still come round: the jump is then an inner loop of it.
    if (pc <= pc_before &&
        (!w->watching || pc < w->head || w->steps >= Z80_WAIT_PASS_STEPS ||
         pass_spoilt(w, cpu)))
        watch_from(w, cpu);
    return 0;
}

// Most steps go forward inside a pass: they only note where they began.
int z80_wait_step(z80_wait* w, z80* cpu, uint16_t pc_before)
{
    if (w->steps < Z80_WAIT_PASS_STEPS)
        w->pcs[w->steps] = pc_before;
    w->steps++;
    uint16_t pc = cpu->pc;
    if (pc > pc_before && pc != w->head)
        return 0;
    return wait_turn(w, cpu, pc_before);
}

void z80_wait_skip(z80_wait* w, z80* cpu, uint64_t passes)
{
    Z80EX_CONTEXT* c = core_of(cpu);
    cpu->cyc += passes * w->pass_cycles;
    cpu->effects += passes * w->pass_writes;
    cpu->writes += passes * w->pass_writes;
    cpu->pure_reads += passes * w->pass_pure_reads;
    uint8_t r = static_cast<uint8_t>((w->at_head.r + passes * w->pass_refresh) & 0x7F);
    z80ex_set_reg(c, regR, r);
    w->at_head.r = static_cast<uint8_t>((w->at_head.r & 0x80) | r);
    w->cyc_at_head = cpu->cyc;
}
