// The interpreter profile, the end-of-run reports and the misses list: which addresses the
// list may hold, how its file is read, and the merge of a run's misses into it.
#ifndef QUILLON_PROFILE_H
#define QUILLON_PROFILE_H

#include <cstdint>
#include <cstdio>

// The verify totals, the profile when VK_PROFILE is set, and the execution summary, on
// standard error.
void profile_report(void);
// Merges this run's misses into the list file at path; 0, or -1 when it cannot be written.
int profile_write_misses(const char* path);

// ---- Where a routine can be entered ----

// The code window of an address: 0 the program ROM from 0x80 to 0xFFFFF (page 0 shows either
// ROM's vectors below 0x80), 1 the bank window 0x200000-0x2FFFFF, 2 the system ROM's first
// 128 KB from 0xC00000 (not its mirrors); -1 for any other address.
int profile_code_window(uint32_t address);
// Whether the words of the instruction at address, whose opcode word is given, all lie in the
// code window of address.
int profile_instruction_in_window(uint32_t address, uint16_t opcode);
// The instructions that generated code never holds (STOP, RESET, TRAPV, RTR): the
// interpreter executes them.
int profile_interpreter_only(uint16_t opcode);
// Whether a routine can ever be entered at address, whose opcode word is given: an even
// address whose whole instruction lies in a code window and is not interpreter-only. The
// translator makes no entry anywhere else, so the misses list records no other address.
int profile_entry_possible(uint32_t address, uint16_t opcode);

// ---- The misses list file ----

// Reads a misses list from f, named path in messages. A UTF-8 byte-order mark at the start is
// skipped; lines are read whole, whatever their length; a line of white space only is
// skipped. Any other line must hold one address: optional white space, an optional 0x or 0X,
// hexadecimal digits, optional white space, a value that fits 32 bits. Each address goes to
// add(context, address), whose nonzero result stops the reading. A line that is not an
// address is reported as "error: PATH:LINE: not an address: TEXT" and stops the reading when
// strict, else as "warning: ..." and is left out. Returns 0; -1 after a line that is not an
// address (strict); -2 when the file cannot be read or add failed (no message).
int profile_read_misses(std::FILE* f, const char* path, int strict,
                        int (*add)(void* context, uint32_t address), void* context);

#endif
