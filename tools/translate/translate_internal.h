// Internals shared by the translator's files: the view of the code windows, the decoded
// instructions with their successors, and the emitter of one routine.
#ifndef QUILLON_TRANSLATE_INTERNAL_H
#define QUILLON_TRANSLATE_INTERNAL_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "m68k_timing.h"

// ---- The code windows: program ROM, the bank window (first bank) and the system ROM ----

struct code_image {
    const uint8_t* prom;
    uint64_t prom_size;
    const uint8_t* sysrom; // 128 KB in the 68000's byte order
};

// Which window an address lies in: 0 program ROM, 1 bank window, 2 system ROM, -1 none.
int code_window(uint32_t address);
// The byte that the machine shows at a code address with the first bank selected.
uint8_t code_byte(uint32_t address);
uint16_t code_word(uint32_t address);
// An even address inside one of the windows: where code may be translated.
bool code_address(uint32_t address);
void code_set_image(const code_image* image);

// ---- Decoded instructions ----

enum flow_kind : uint8_t {
    FLOW_NEXT,   // continues with the next instruction
    FLOW_BRANCH, // BRA: continues at the target only
    FLOW_COND,   // Bcc, DBcc: the target or the next instruction
    FLOW_LEAVE,  // always leaves the routine (calls, returns, jumps, SR writes, traps)
};

struct insn {
    uint32_t addr;
    uint32_t next;          // address of the following instruction
    uint16_t op;
    uint16_t words[5];      // the instruction's words, words[0] the opcode
    int length;             // in words
    m68k_opcode_info info;
    m68k_opcode_layout layout;
    // 0: the instruction runs off its window or is one the interpreter must execute; its block
    // leaves with the PC at its own address.
    int translatable;
    flow_kind flow;
    int has_target;         // a branch target (BRA, Bcc, DBcc) exists
    uint32_t target;
    int may_fall;           // execution can continue at next
    int writes_memory;      // it may write memory (not counting exception entry)
    std::vector<uint32_t> continuations; // addresses it leaves to that are known now
};

// Decodes the instruction at an even address (never fails: an address outside the windows
// gives an untranslatable record).
void insn_decode(uint32_t address, insn* out);

// ---- Emitting one routine ----

struct routine_plan {
    uint32_t name;                  // lowest entry address
    std::vector<uint32_t> entries;  // ascending
    std::vector<const insn*> blocks; // ascending addresses
    int helper_memory;              // use the memory helper kinds throughout
};

// The routine's C++ text, from its signature to its closing brace; the helper kinds it calls
// are added to kinds.
std::string emit_routine(const routine_plan* plan, const std::map<uint32_t, insn>* code,
                         std::set<std::string>* kinds);

#endif
