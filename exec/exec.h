// The execution core: interrupts, dispatch tables, dispatcher and run-until scheduler, and the
// runtime's long accesses. The services for generated code are declared in the contract header.
#ifndef QUILLON_EXEC_H
#define QUILLON_EXEC_H

#include <cstddef>
#include <cstdint>

#include "generated/native_contract.h"

enum : uint8_t { IRQ_VBLANK = 0x01, IRQ_TIMER = 0x02, IRQ_RESET = 0x04 };

extern uint8_t irq_pending;

extern uint64_t exec_native_instructions;
extern uint64_t exec_interp_instructions;
extern uint64_t exec_native_blocks;

void exec_init(const native_entry* entries, size_t count, int interp_only);
native_routine* exec_native_slot(uint32_t pc);
void exec_reset_cpu(void);

void exec_run(int64_t limit);
void exec_run_until(int64_t target);
void exec_lower_limit(int64_t deadline);
void exec_update_irq(void);

uint32_t exec_read32(uint32_t address);
void exec_write32(uint32_t address, uint32_t value);

#endif
