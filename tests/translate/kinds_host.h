// The helper kinds compiled against a fake runtime: a register file, page tables over one flat
// memory, and slow paths that log their calls. Every kind is reached through one call form.
#ifndef QUILLON_TESTS_TRANSLATE_KINDS_HOST_H
#define QUILLON_TESTS_TRANSLATE_KINDS_HOST_H

#include <cstdint>
#include <string>
#include <vector>

#include "generated/native_contract.h"

// One kind called with up to two operands. The result is the kind's return value; for
// arith_divs16 (a = divisor, b = register) and bcd_neg8 (a = value, b = the output byte before
// the call) it is the register or output byte after the call, with the kind's returned byte in
// bits 32-39. Kinds without a result give 0.
struct kind_entry {
    const char* name;
    uint64_t (*call)(uint32_t a, uint32_t b);
};

// Every kind, in the order of the helper file.
extern const kind_entry kind_entries[];
extern const size_t kind_entry_count;
const kind_entry* kind_find(const char* name);

// The memory behind both page tables and the slow paths, and the slow paths' log.
extern uint8_t kinds_memory[1u << 24];
struct slow_call {
    char kind;  // 'r' or 'w'
    int size;   // 1 or 2
    uint32_t address;
    uint32_t value;
};
extern std::vector<slow_call> slow_log;
// "r2:123456=BEEF w1:..." of the log, for messages and expectations.
std::string slow_log_text(void);

// All pages absent (every access takes the slow path), the log empty, cpu_state zero.
void kinds_reset(void);
void kinds_clear_memory(void);
// Points page p of both tables at its part of kinds_memory.
void kinds_map_page(uint32_t page);

// The five condition codes as letters "XNZVC" (set ones only), and back.
std::string kinds_flags(void);
void kinds_set_flags(const char* letters);

#endif
