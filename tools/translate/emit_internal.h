// The emitter's layers, shared by its files: the record of the routine being written, the
// statement writer, registers and memory (emit_operand.cpp), flags and their liveness
// (emit_flags.cpp), leaving and branching (emit_flow.cpp), the data operations by family
// (emit_data.cpp, emit_shift.cpp) and the routine's frame (emit_frame.cpp).
//
// Routines keep the cycle and instruction counters (`cyc`, `ins`) and the registers they use
// (`r_d0` to `r_a7`) in locals, which the compiler can hold in host registers. Every statement
// is written in that form directly: `cpu_state.cycles = cyc;` on its own line before each call
// that can reach a device, A7 stored before and taken back after the stack kinds, and every
// exit goes through one of the routine's exit stubs, which store everything back first.
#ifndef QUILLON_TRANSLATE_EMIT_INTERNAL_H
#define QUILLON_TRANSLATE_EMIT_INTERNAL_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/translate/translate_internal.h"

// Flag bits, as the condition codes order them.
enum : uint8_t { F_C = 1, F_V = 2, F_Z = 4, F_N = 8, F_X = 16, F_NZVC = 15, F_ALL = 31 };

// The routine being written.
struct emit_routine_state {
    std::string body;               // the blocks, from the first label on
    int depth;                      // braces open in the current block
    int temp;                       // temporaries are numbered within the routine
    int helper_memory;              // byte reads and writes and word writes through the kinds
    const std::map<uint32_t, insn>* code;
    std::set<uint32_t> held;        // addresses of the routine's blocks
    std::set<uint32_t> labels;      // blocks that carry a label
    std::map<uint32_t, uint8_t> live_out; // per block: the flags a later reader needs
    std::set<std::string>* kinds;   // helper kinds the routine calls
    uint16_t regs_used;             // D0-D7 as bits 0-7, A0-A7 as bits 8-15
    // Exit stubs the routine jumps to.
    bool uses_leave, uses_raise, uses_write_sr;
    // A routine of the bank window leaves after any write that reaches the bank register.
    bool bank_window;
    bool uses_bank_written;
    // Snapshots of the waiting loops' registers and flags, declared at the routine's head.
    std::string wait_declarations;
    int wait_loops;
    // The instruction being written.
    const insn* in;
    uint8_t needed;                 // its flags that a later instruction reads
    bool bank_leave;                // a write of it reaches the bank register for certain
    int block_bank_checks;          // writes of it tested against the bank register
};

extern emit_routine_state emit;

// ---- statements (emit_frame.cpp) ----
void emit_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string emit_fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string emit_temp(const char* stem);
std::string emit_hex(uint32_t v);
// Whether an expression is a constant that emit_hex wrote, and its value.
bool emit_constant(const std::string& expr, uint32_t* value);
// Records that the routine calls a helper kind and gives its name for the call.
const char* emit_kind(const char* name);

// ---- registers, memory and effective addresses (emit_operand.cpp) ----
uint32_t size_mask(int size);
int size_bits(int size);
const char* size_ctype(int size);
std::string emit_reg(int r);         // register 0-15: D0-D7, A0-A7
std::string emit_dreg(int r);
std::string emit_areg(int r);
uint16_t emit_word(int index);       // the current instruction's words
std::string emit_low(const std::string& reg, int size); // a register's low byte or word
void emit_set_dreg(int r, int size, const std::string& value);
std::string emit_value_temp(const std::string& expr);
std::string emit_sign_extend(const std::string& v, int size);

// Memory through the inline path or the kinds, the counter stored before every call that can
// reach a device; the stack kinds with A7 stored before and taken back after.
std::string emit_read_mem(int size, const std::string& address);
void emit_write_mem(int size, const std::string& address, const std::string& value);
void emit_write_long_low_first(const std::string& address, const std::string& value);
void emit_push32(const std::string& value);
std::string emit_pop32(void);

struct operand {
    int mode;
    int reg;
    int size;
    int ext;            // word index of the mode's extension words
    std::string addr;   // memory modes: the address, once computed
};
operand emit_operand(int mode, int reg, int size, int ext);
operand emit_ea_operand(int size); // the instruction's effective address in bits 0-5
uint32_t emit_immediate(const operand& o);
std::string emit_address(operand* o);
std::string emit_read_operand(operand* o);
void emit_touch_operand(operand* o);
void emit_write_operand(const operand& o, const std::string& value);
std::string emit_index_term(uint16_t ext);

// ---- flags (emit_flags.cpp) ----
// The flags each block must produce: those that a later instruction of the routine, or the code
// after the routine leaves, reads before they are written again.
std::map<uint32_t, uint8_t> flags_needed(const routine_plan* plan, const std::set<uint32_t>& held,
                                         bool bank_window);
bool emit_need(uint8_t f);
void emit_flags_nz(const std::string& r, int size);
void emit_logic_flags(const std::string& r, int size);
std::string emit_logic_result(const std::string& r, int size);
std::string emit_add_result(const std::string& s, const std::string& d, int size);
std::string emit_sub_result(const std::string& s, const std::string& d, int size);
void emit_compare(const std::string& s, const std::string& d, int size);
std::string emit_addx_result(const std::string& s, const std::string& d, int size);
std::string emit_subx_result(const std::string& s, const std::string& d, int size);
std::string emit_neg_result(const std::string& v, int size);
std::string emit_negx_result(const std::string& v, int size);
std::string emit_condition(int cc);

// ---- leaving and branching (emit_flow.cpp) ----
void emit_leave_to(uint32_t pc);
void emit_raise(uint32_t vector, uint32_t return_pc);
// Emits the instruction if it is a control-flow or status-register form; false otherwise.
bool emit_control(void);

// ---- data operations (emit_data.cpp, emit_shift.cpp) ----
// Emits the instruction if it is a data operation; false otherwise.
bool emit_data(void);
bool emit_shift(void);
// The shift and rotate types as bits 3-4 of a register shift's opcode give them.
enum { SH_AS, SH_LS, SH_ROX, SH_RO };

#endif
