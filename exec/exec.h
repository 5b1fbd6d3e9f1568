// The execution core: interrupts, dispatch tables, dispatcher and run-until scheduler, and the
// runtime's long accesses. The services for generated code are declared in the contract header.
#ifndef QUILLON_EXEC_H
#define QUILLON_EXEC_H

#include <cstddef>
#include <cstdint>

#include "generated/native_contract.h"

// Pending interrupt requests. The pending level is 3 for IRQ_RESET, else 2 for IRQ_TIMER, else
// 1 for IRQ_VBLANK, else 0. Devices set bits; only the game's acknowledge write clears them.
enum : uint8_t { IRQ_VBLANK = 0x01, IRQ_TIMER = 0x02, IRQ_RESET = 0x04 };

extern uint8_t irq_pending;

// Never cleared: instructions run by native routine calls, instructions stepped by the
// interpreter in mixed mode, and native routine calls made by the dispatcher.
extern uint64_t exec_native_instructions;
extern uint64_t exec_interp_instructions;
extern uint64_t exec_native_blocks;

// Builds the dispatch tables from the entry table (rows outside the code windows are skipped)
// and sets up the interpreter; interp_only runs every instruction in the interpreter.
void exec_init(const native_entry* entries, size_t count, int interp_only);
// The dispatch slot of pc (bit 0 and bits 24-31 ignored), or null outside the code windows.
native_routine* exec_native_slot(uint32_t pc);
// The 68000 reset of the register file: supervisor, mask 7, stack and PC from vectors 0 and 1.
void exec_reset_cpu(void);

// Runs the 68000 until cpu_state.cycles reaches limit (a routine may overshoot it).
void exec_run(int64_t limit);
// Runs to target, firing the raster timer and the watchdog reset as their deadlines fall due.
void exec_run_until(int64_t target);
// Brings the current run's limit forward to deadline; a later deadline is ignored.
void exec_lower_limit(int64_t deadline);
// Hands a changed pending level to the interpreter while it holds the CPU.
void exec_update_irq(void);

// Long accesses as two word accesses, the high word first, each through its own page.
uint32_t exec_read32(uint32_t address);
void exec_write32(uint32_t address, uint32_t value);

#endif
