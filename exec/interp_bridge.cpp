// The interpreter bridge: the CPU state handed to the interpreter and taken back, and the ten
// memory callbacks through which the interpreter reaches the machine. During a verification
// replay the data callbacks go to the verifier and the instruction fetches to bus_peek16, so
// nothing the interpreter does then reaches memory or a device.
#include "exec/exec_internal.h"
#include "interp_stop.h"
#include "m68k.h"

int exec_interp_holds_cpu;
int exec_interp_clock_live;
int64_t exec_interp_clock_base;

int exec_interp_execute(int n)
{
    exec_interp_clock_base = cpu_state.cycles;
    exec_interp_clock_live = 1;
    int used = m68k_execute(n);
    exec_interp_clock_live = 0;
    cpu_state.cycles = exec_interp_clock_base + used;
    return used;
}

// Brings the clock up to the interpreter's progress (the instruction in progress included, as
// native code charges an instruction before it runs).
static inline void sync_clock(void)
{
    if (exec_interp_clock_live)
        cpu_state.cycles = exec_interp_clock_base + m68k_cycles_run();
}

void exec_state_to_interp(void)
{
    // The status register first, so the interpreter's S bit is right before any stack
    // pointer is written.
    m68k_set_reg(M68K_REG_SR, exec_sr_pack());
    for (int i = 0; i < 8; i++)
        m68k_set_reg(static_cast<m68k_register_t>(M68K_REG_D0 + i), cpu_state.d[i]);
    for (int i = 0; i < 8; i++)
        m68k_set_reg(static_cast<m68k_register_t>(M68K_REG_A0 + i), cpu_state.a[i]);
    m68k_set_reg(cpu_state.s ? M68K_REG_USP : M68K_REG_ISP, cpu_state.other_sp);
    m68k_set_reg(M68K_REG_PC, cpu_state.pc);
    if (cpu_state.stopped)
        interp_set_stopped();
    else
        interp_clear_stopped();
    exec_interp_holds_cpu = 1;
    m68k_set_irq(static_cast<unsigned>(exec_pending_level()));
}

void exec_state_from_interp(void)
{
    exec_interp_holds_cpu = 0;
    exec_sr_unpack(static_cast<uint16_t>(m68k_get_reg(nullptr, M68K_REG_SR)));
    for (int i = 0; i < 8; i++)
        cpu_state.d[i] = m68k_get_reg(nullptr, static_cast<m68k_register_t>(M68K_REG_D0 + i));
    for (int i = 0; i < 8; i++)
        cpu_state.a[i] = m68k_get_reg(nullptr, static_cast<m68k_register_t>(M68K_REG_A0 + i));
    cpu_state.other_sp = m68k_get_reg(nullptr, cpu_state.s ? M68K_REG_USP : M68K_REG_ISP);
    cpu_state.pc = m68k_get_reg(nullptr, M68K_REG_PC);
    cpu_state.stopped = static_cast<uint8_t>(interp_is_stopped());
}

extern "C" {

unsigned int m68k_read_immediate_16(unsigned int address)
{
    if (verify_replaying)
        return bus_peek16(address);
    return exec_mem_read16(address);
}

unsigned int m68k_read_immediate_32(unsigned int address)
{
    unsigned high, low;
    if (verify_replaying) {
        high = bus_peek16(address);
        low = bus_peek16(address + 2);
    } else {
        high = exec_mem_read16(address);
        low = exec_mem_read16(address + 2);
    }
    return high << 16 | low;
}

unsigned int m68k_read_memory_8(unsigned int address)
{
    if (verify_replaying)
        return verify_read(address, 1);
    sync_clock();
    return exec_mem_read8(address);
}

unsigned int m68k_read_memory_16(unsigned int address)
{
    if (verify_replaying)
        return verify_read(address, 2);
    sync_clock();
    return exec_mem_read16(address);
}

unsigned int m68k_read_memory_32(unsigned int address)
{
    if (verify_replaying) {
        uint32_t high = verify_read(address, 2);
        return high << 16 | verify_read(address + 2, 2);
    }
    sync_clock();
    return exec_read32(address);
}

void m68k_write_memory_8(unsigned int address, unsigned int value)
{
    if (verify_replaying) {
        verify_write(address, 1, value & 0xFF);
        return;
    }
    sync_clock();
    exec_mem_write8(address, static_cast<uint8_t>(value));
}

void m68k_write_memory_16(unsigned int address, unsigned int value)
{
    if (verify_replaying) {
        verify_write(address, 2, value & 0xFFFF);
        return;
    }
    sync_clock();
    exec_mem_write16(address, static_cast<uint16_t>(value));
}

void m68k_write_memory_32(unsigned int address, unsigned int value)
{
    if (verify_replaying) {
        verify_write(address, 2, value >> 16);
        verify_write(address + 2, 2, value & 0xFFFF);
        return;
    }
    sync_clock();
    exec_write32(address, value);
}

unsigned int m68k_read_disassembler_16(unsigned int address)
{
    return exec_mem_read16(address);
}

unsigned int m68k_read_disassembler_32(unsigned int address)
{
    return exec_read32(address);
}

} // extern "C"
