// The z80 record over z80ex. z80ex runs a prefixed instruction as one step per prefix byte and
// keeps its registers in its own context; the record mirrors pc, a and b out of it.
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

static Z80EX_BYTE core_mem_read(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* user)
{
    z80* cpu = static_cast<z80*>(user);
    return cpu->read_byte ? cpu->read_byte(cpu->userdata, address) : 0xFF;
}

static void core_mem_write(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* user)
{
    z80* cpu = static_cast<z80*>(user);
    if (cpu->write_byte)
        cpu->write_byte(cpu->userdata, address, value);
}

// The port callbacks see the registers as they stand inside the instruction: for IN A,(n) pc is
// already past the instruction and a still holds the high byte of the port address.
static Z80EX_BYTE core_port_in(Z80EX_CONTEXT*, Z80EX_WORD port, void* user)
{
    z80* cpu = static_cast<z80*>(user);
    if (!cpu->port_in)
        return 0xFF;
    mirror_registers(cpu);
    return cpu->port_in(cpu, static_cast<uint8_t>(port));
}

static void core_port_out(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* user)
{
    z80* cpu = static_cast<z80*>(user);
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
    cpu->cyc = 0;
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
    mirror_registers(cpu);
}

void z80_pulse_nmi(z80* cpu)
{
    cpu->nmi_pending = 1;
}
