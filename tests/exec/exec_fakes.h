// Test doubles for the modules the execution core calls: a flat 16 MB bus whose pages can be
// taken out so that accesses go through traced slow paths, a bus access log, the video and
// sound calls of the watchdog reset, and (in fake_m68k.cpp) a scripted interpreter.
#ifndef QUILLON_TESTS_EXEC_FAKES_H
#define QUILLON_TESTS_EXEC_FAKES_H

#include <cstdint>
#include <string>
#include <vector>

#include "bus/bus.h"

// ---- Bus ----

// Every page mapped onto zeroed flat memory, the trace and the log emptied, bank 0.
void fake_bus_reset(void);
// Takes a 64 KB page out of both tables: its accesses then reach the slow paths.
void fake_bus_unmap(uint32_t page);
uint16_t fake_mem_read16(uint32_t address);
uint32_t fake_mem_read32(uint32_t address);
void fake_mem_write16(uint32_t address, uint16_t value);
void fake_mem_write32(uint32_t address, uint32_t value);
void fake_mem_write_words(uint32_t address, const std::vector<uint16_t>& words);

// Every slow-path access in order (reads with their value), log on or off.
extern std::vector<bus_log_entry> fake_bus_trace;
// Called after every slow-path access.
extern void (*fake_bus_on_access)(const bus_log_entry* access);
extern int fake_bus_peeks;

// ---- Calls of the other modules, in order ----

extern std::vector<std::string> fake_calls;
extern int64_t fake_timer_deadline;
// The deadline the next video_timer_fire re-arms to (once; then off).
extern int64_t fake_timer_next;

// ---- Scripted interpreter (fake_m68k.cpp) ----

// One instruction: reads and changes the fake core's registers through m68k_get_reg and
// m68k_set_reg, reaches memory through the memory callbacks, returns its cycles.
extern int (*fake_m68k_step)(void);
struct fake_set_reg {
    int reg;
    unsigned value;
};
extern std::vector<fake_set_reg> fake_m68k_set_regs;
extern std::vector<int> fake_m68k_execute_requests; // the argument of every m68k_execute
extern std::vector<unsigned> fake_m68k_irqs;        // every m68k_set_irq level
extern int fake_m68k_end_timeslices;
extern int fake_m68k_stop_calls; // interp_set_stopped calls
extern int fake_m68k_init_calls;
void fake_m68k_reset(void);
void fake_m68k_stop(void); // what STOP does to the core

#endif
