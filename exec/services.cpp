// The services that generated routines call (exception entry, status-register write, the
// fatal wrong entry) and the runtime's long accesses. Each long is two word accesses, the high
// word first, each with its own page lookup: verification compares access sequences in order,
// and this is the order in which the interpreter makes them too.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "exec/exec_internal.h"

void exec_exception(uint32_t vector, uint32_t return_pc)
{
    uint16_t old = exec_sr_pack();
    uint32_t sp;
    if (cpu_state.s == 0) {
        sp = cpu_state.other_sp;
        cpu_state.other_sp = cpu_state.a[7];
        cpu_state.s = 1;
    } else {
        sp = cpu_state.a[7];
    }
    cpu_state.t = 0;

    // The 68000's three-word frame: the status register below the long return address.
    cpu_state.a[7] = sp - 4;
    exec_mem_write16(sp - 4, static_cast<uint16_t>(return_pc >> 16));
    exec_mem_write16(sp - 2, static_cast<uint16_t>(return_pc));
    cpu_state.a[7] = sp - 6;
    exec_mem_write16(sp - 6, old);

    uint32_t high = exec_mem_read16(4 * vector);
    uint32_t low = exec_mem_read16((4 * vector) | 2);
    cpu_state.cycles += 34;
    cpu_state.pc = high << 16 | low;
}

void exec_write_sr(uint16_t sr)
{
    uint8_t s = (sr >> 13) & 1;
    if (s != cpu_state.s) {
        uint32_t sp = cpu_state.a[7];
        cpu_state.a[7] = cpu_state.other_sp;
        cpu_state.other_sp = sp;
    }
    exec_sr_unpack(sr);
}

void exec_fatal_entry(uint32_t pc)
{
    std::fprintf(stderr, "fatal: recompiled routine entered at $%06X, which it does not contain\n",
                 pc);
    // Abnormal end without a crash report: whatever handler is installed for SIGABRT is put
    // aside first.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

uint32_t exec_read32(uint32_t address)
{
    uint32_t high = exec_mem_read16(address);
    uint32_t low = exec_mem_read16(address + 2);
    return high << 16 | low;
}

void exec_write32(uint32_t address, uint32_t value)
{
    exec_mem_write16(address, static_cast<uint16_t>(value >> 16));
    exec_mem_write16(address + 2, static_cast<uint16_t>(value));
}
