// The contract between the generated native routines and the runtime: the one register file,
// the two page tables, the four bus slow paths and the three execution services. A generated
// unit includes this header and nothing else of the runtime.
#ifndef QUILLON_NATIVE_CONTRACT_H
#define QUILLON_NATIVE_CONTRACT_H

#include <cstddef>
#include <cstdint>

// The register block: copied out and back as a unit by verification, cleared as a unit by the
// CPU reset. Its fields repeat, in the same order and widths, inside cpu_state_type.
struct cpu_regs {
    uint32_t d[8];
    uint32_t a[8];        // a[7] is the active stack pointer
    uint32_t other_sp;    // the inactive stack pointer (USP while s = 1, SSP while s = 0)
    uint32_t pc;
    uint8_t x, n, z, v, c; // condition codes, 0 or 1 each
    uint8_t s;
    uint8_t t;            // stored and packed; no trace exception is taken
    uint8_t int_mask;     // 0 to 7
    uint8_t stopped;      // STOP executed, waiting for an interrupt
};

// The native 68000 register file. Generated code reads and writes its fields by name.
struct cpu_state_type {
    uint64_t instructions; // instructions executed by native routines (interpreter adds nothing)
    int64_t cycle_limit;   // a native routine leaves at its next taken backward branch past this
    int64_t cycles;        // 68000 cycles since start: the machine's reference clock
    uint32_t d[8];
    uint32_t a[8];
    uint32_t other_sp;
    uint32_t pc;
    uint8_t x, n, z, v, c;
    uint8_t s;
    uint8_t t;
    uint8_t int_mask;
    uint8_t stopped;
};

static_assert(offsetof(cpu_state_type, stopped) - offsetof(cpu_state_type, d) ==
                  offsetof(cpu_regs, stopped),
              "the register block of cpu_state must have the layout of cpu_regs");
static_assert(offsetof(cpu_state_type, pc) - offsetof(cpu_state_type, d) == offsetof(cpu_regs, pc),
              "the register block of cpu_state must have the layout of cpu_regs");

extern cpu_state_type cpu_state;

// A generated routine: starts at cpu_state.pc, stores the next PC there before it returns.
typedef void (*native_routine)(void);

// One row of the entry table: a 68000 entry address (low 24 bits used) and its routine.
struct native_entry {
    uint64_t address;
    native_routine routine;
};

// 64 KB page pointers indexed by address bits 16-23; null sends the access to the slow paths.
extern uint8_t* bus_read_pages[256];
extern uint8_t* bus_write_pages[256];

// Bus slow paths: byte addresses are 24-bit, word addresses 24-bit with bit 0 clear.
uint8_t bus_read8(uint32_t address);
uint16_t bus_read16(uint32_t address);
void bus_write8(uint32_t address, uint8_t value);
void bus_write16(uint32_t address, uint16_t value);

// Execution services.
void exec_exception(uint32_t vector, uint32_t return_pc);
void exec_write_sr(uint16_t sr);
[[noreturn]] void exec_fatal_entry(uint32_t pc);

#endif
