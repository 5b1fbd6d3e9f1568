// The emitter: one routine's C++ text. Each instruction becomes a block: the cycle header from
// the interpreter's table, the instruction count, the cycle parts known at translation time,
// then the operation against cpu_state with every constant folded, in the 68000's order of
// accesses. Flags, shifts and rotates call the unit's helper kinds where a kind exists and are
// written out inline where none does.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>

#include "m68k.h"
#include "tools/translate/translate_internal.h"

namespace {

// Turns a plan of decoded 68000 instructions into the text of one C++ function. emit_routine
// collects labels, has flags_needed work backward through the blocks to learn which flags are read
// later, and calls emit_block for each block in plan order. Emission runs through the shared E:
// helpers append lines to E.out and return strings that name temporaries or hold expressions, so
// the order of calls here is the order of the generated steps. E.in and E.needed must be set
// before an operation is emitted. At the end state_in_locals rewrites the finished text to keep
// registers and counters in locals.
struct emitter {
    std::string out;
    int temp;              // temporaries are numbered within the routine
    int helper_memory;     // byte reads and writes and word writes through the helper kinds
    const std::map<uint32_t, insn>* code;
    const std::set<uint32_t>* labels;
    const insn* in;
    uint8_t needed;        // flags of the current instruction that a later one reads
};

// One global serves the emission in progress, so emit_routine is not reentrant. It resets out and
// temp at its start, and emit_block changes in and needed for each block.
emitter E;

void line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Appends one indented line to the routine's text. vsnprintf cuts what exceeds 511 characters, so
// a line has to fit in that.
void line(const char* fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    E.out += "        ";
    E.out += buf;
    E.out += '\n';
}

std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
// Returns the text instead of appending it, with the same limit of 511 characters. Expressions
// built here are pasted as strings into later lines.
std::string fmt(const char* f, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

// The counter runs on through the whole routine and is not reset per instruction, giving names
// such as v0, m1, v2. Generated statements can therefore nest in inner braces without one
// temporary hiding another.
std::string new_temp(const char* stem)
{
    return fmt("%s%d", stem, E.temp++);
}

// The u suffix makes the constant unsigned, so its sums with registers wrap modulo 2^32.
std::string hex(uint32_t v)
{
    return fmt("0x%Xu", v);
}

// Sizes are 1, 2 or 4 bytes; a value other than 1 and 2 yields the full 32-bit mask.
uint32_t size_mask(int size)
{
    return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}

int size_bits(int size)
{
    return 8 * size;
}

const char* ctype(int size)
{
    return size == 1 ? "uint8_t" : size == 2 ? "uint16_t" : "uint32_t";
}

// The exact spelling matters here and in areg: state_in_locals searches the finished text for
// these names to replace them with locals.
std::string dreg(int r)
{
    return fmt("cpu_state.d[%d]", r);
}

std::string areg(int r)
{
    return fmt("cpu_state.a[%d]", r);
}

// Register 0-15 as the index field of an extension word names it.
std::string any_reg(int r)
{
    return r < 8 ? dreg(r) : areg(r - 8);
}

// Index 0 is the opcode word itself, so extension words start at 1.
uint16_t word(int index)
{
    return E.in->words[index];
}

// ---- memory ------------------------------------------------------------------------------

std::string read_mem(int size, const std::string& address)
{
    std::string v = new_temp("v");
    // This byte read is open-coded: bits 16 to 23 of the address pick a page pointer, and a null
    // pointer sends the access to bus_read8. Address 0x10FFFF uses page 0x10 and offset 0xFFFF.
    if (size == 1 && !E.helper_memory) {
        std::string m = new_temp("m");
        line("uint32_t %s = (%s) & 0xFFFFFFu;", m.c_str(), address.c_str());
        line("const uint8_t* p%s = bus_read_pages[%s >> 16];", m.c_str(), m.c_str());
        line("uint32_t %s = p%s ? p%s[%s & 0xFFFFu] : bus_read8(%s);", v.c_str(), m.c_str(),
             m.c_str(), m.c_str(), m.c_str());
    } else if (size == 1) {
        line("uint32_t %s = native_read8(%s);", v.c_str(), address.c_str());
    } else if (size == 2) {
        // Words and longs are read through the native_ kinds whatever helper_memory says.
        line("uint32_t %s = native_read16(%s);", v.c_str(), address.c_str());
    } else {
        line("uint32_t %s = native_read32(%s);", v.c_str(), address.c_str());
    }
    return v;
}

// In the open-coded form the mask 0xFFFFFE drops address bit 0, so the offset is even and offset +
// 1 stays inside the same 64 KB page. The bytes go out high first: 0x1234 stores 0x12 at the
// address and 0x34 after it.
void write_word(const std::string& address, const std::string& value)
{
    if (E.helper_memory) {
        line("native_write16(%s, (uint16_t)(%s));", address.c_str(), value.c_str());
        return;
    }
    // The value is taken once: a store through a page may alias cpu_state for the compiler.
    std::string m = new_temp("m"), w = new_temp("w");
    line("uint32_t %s = (%s) & 0xFFFFFEu;", m.c_str(), address.c_str());
    line("uint32_t %s = %s;", w.c_str(), value.c_str());
    line("uint8_t* p%s = bus_write_pages[%s >> 16];", m.c_str(), m.c_str());
    line("if (p%s) { p%s[%s & 0xFFFFu] = (uint8_t)(%s >> 8); p%s[(%s & 0xFFFFu) + 1] = (uint8_t)%s; }",
         m.c_str(), m.c_str(), m.c_str(), w.c_str(), m.c_str(), m.c_str(), w.c_str());
    line("else bus_write16(%s, (uint16_t)%s);", m.c_str(), w.c_str());
}

void write_mem(int size, const std::string& address, const std::string& value)
{
    if (size == 1) {
        if (E.helper_memory) {
            line("native_write8(%s, (uint8_t)(%s));", address.c_str(), value.c_str());
            return;
        }
        std::string m = new_temp("m");
        line("uint32_t %s = (%s) & 0xFFFFFFu;", m.c_str(), address.c_str());
        line("uint8_t* p%s = bus_write_pages[%s >> 16];", m.c_str(), m.c_str());
        // The value's text stands in both arms of the generated if, but one arm runs, so it is
        // evaluated once.
        line("if (p%s) p%s[%s & 0xFFFFu] = (uint8_t)(%s); else bus_write8(%s, (uint8_t)(%s));",
             m.c_str(), m.c_str(), m.c_str(), value.c_str(), m.c_str(), value.c_str());
    } else if (size == 2) {
        write_word(address, value);
    } else {
        // native_write32 decides the order of the two words, so code that needs the low word
        // stored first calls write_long_low_first instead.
        line("native_write32(%s, %s);", address.c_str(), value.c_str());
    }
}

// A long stored at a pre-decremented address: the low word first.
void write_long_low_first(const std::string& address, const std::string& value)
{
    // Storing 0x12345678 at 0x1000 writes 0x5678 to 0x1002 and then 0x1234 to 0x1000. Both
    // arguments are pasted twice, so they should be temporaries or expressions without side
    // effects.
    write_word("(" + address + ") + 2u", "(" + value + ") & 0xFFFFu");
    write_word(address, "(" + value + ") >> 16");
}

// ---- effective addresses -----------------------------------------------------------------

struct operand {
    // One of the M68K_EA_ values; it decides which of reg, ext and addr have a meaning.
    int mode;
    int reg;
    int size;
    int ext;            // word index of the mode's extension words
    std::string addr;   // memory modes: the address, once computed
};

// addr starts empty. For memory modes compute_address has to fill it before write_operand uses it.
operand make_operand(int mode, int reg, int size, int ext)
{
    operand o;
    o.mode = mode;
    o.reg = reg;
    o.size = size;
    o.ext = ext;
    return o;
}

// Bits 12 to 15 number the index register, and bit 11 selects its full 32 bits; without bit 11 the
// low word is sign-extended. For 0x9800 r is 9, so the term is A1 as a long; for 0x1000 it is D1
// as a signed word.
std::string index_term(uint16_t ext)
{
    int r = ext >> 12;
    if (ext & 0x800)
        return any_reg(r);
    return "(uint32_t)(int32_t)(int16_t)" + any_reg(r);
}

// Computes a memory operand's address (stepping the register for (An)+ and -(An)) into a
// temporary, or as a constant where the whole address is known.
std::string compute_address(operand* o)
{
    uint32_t a = E.in->addr;
    int r = o->reg;
    std::string t;
    switch (o->mode) {
    case M68K_EA_AI:
        // The address is copied even for plain (An), because a later line may change An before the
        // address is used.
        t = new_temp("a");
        line("uint32_t %s = %s;", t.c_str(), areg(r).c_str());
        break;
    case M68K_EA_PI: {
        // A byte step on A7 is 2, which keeps the stack pointer even; otherwise the step is the
        // operand size.
        int step = o->size == 1 && r == 7 ? 2 : o->size;
        t = new_temp("a");
        line("uint32_t %s = %s;", t.c_str(), areg(r).c_str());
        line("%s = %s + %du;", areg(r).c_str(), t.c_str(), step);
        break;
    }
    case M68K_EA_PD: {
        int step = o->size == 1 && r == 7 ? 2 : o->size;
        t = new_temp("a");
        // The stepped value is both the address and the new register content, whereas (An)+ uses
        // the old value as the address.
        line("uint32_t %s = %s - %du;", t.c_str(), areg(r).c_str(), step);
        line("%s = %s;", areg(r).c_str(), t.c_str());
        break;
    }
    case M68K_EA_DI:
        t = new_temp("a");
        line("uint32_t %s = %s + %s;", t.c_str(), areg(r).c_str(),
             hex((uint32_t)(int32_t)(int16_t)word(o->ext)).c_str());
        break;
    case M68K_EA_IX: {
        uint16_t ext = word(o->ext);
        t = new_temp("a");
        line("uint32_t %s = %s + %s + %s;", t.c_str(), areg(r).c_str(),
             hex((uint32_t)(int32_t)(int8_t)(ext & 0xFF)).c_str(), index_term(ext).c_str());
        break;
    }
    case M68K_EA_AW:
        // Sign extension makes 0x8000 the address 0xFFFF8000; the open-coded accesses cut it to 24
        // bits.
        t = hex((uint32_t)(int32_t)(int16_t)word(o->ext));
        break;
    case M68K_EA_AL:
        t = hex((uint32_t)word(o->ext) << 16 | word(o->ext + 1));
        break;
    case M68K_EA_PCDI:
        // PC-relative modes count from the address of their own extension word: for an instruction
        // at 0x1000 with ext 1 and displacement 0x10 the address is 0x1012.
        t = hex(a + 2 * (uint32_t)o->ext + (uint32_t)(int32_t)(int16_t)word(o->ext));
        break;
    case M68K_EA_PCIX: {
        uint16_t ext = word(o->ext);
        t = new_temp("a");
        line("uint32_t %s = %s + %s;", t.c_str(),
             hex(a + 2 * (uint32_t)o->ext + (uint32_t)(int32_t)(int8_t)(ext & 0xFF)).c_str(),
             index_term(ext).c_str());
        break;
    }
    default:
        t = "0u";
        break;
    }
    // The operand keeps the address too, so a read-modify-write can store to it without stepping
    // the register a second time.
    o->addr = t;
    return t;
}

// A byte immediate occupies a whole extension word, of which the low byte counts: 0x1234 gives
// 0x34. A long takes two words, the high one first.
uint32_t immediate(const operand& o)
{
    if (o.size == 4)
        return (uint32_t)word(o.ext) << 16 | word(o.ext + 1);
    return word(o.ext) & size_mask(o.size);
}

// The operand's value, masked to its size, in a temporary or as a constant expression.
std::string read_operand(operand* o)
{
    uint32_t mask = size_mask(o->size);
    switch (o->mode) {
    case M68K_EA_DN:
        // A register comes back as a live expression and not as a copy, so a caller that changes
        // registers before using it must pass it through value_temp.
        return o->size == 4 ? dreg(o->reg) : "(" + dreg(o->reg) + " & " + hex(mask) + ")";
    case M68K_EA_AN:
        return o->size == 4 ? areg(o->reg) : "(" + areg(o->reg) + " & " + hex(mask) + ")";
    case M68K_EA_IMM:
        return hex(immediate(*o));
    default:
        return read_mem(o->size, compute_address(o));
    }
}

// Snapshot of a register operand, so that later register writes do not change it.
std::string value_temp(const std::string& expr)
{
    std::string t = new_temp("s");
    line("uint32_t %s = %s;", t.c_str(), expr.c_str());
    return t;
}

void set_dreg(int r, int size, const std::string& value)
{
    if (size == 4) {
        line("%s = %s;", dreg(r).c_str(), value.c_str());
        return;
    }
    // Byte and word writes keep the upper bits of the register: with D0 = 0x11223344, a byte write
    // of 0xFF gives 0x112233FF.
    uint32_t mask = size_mask(size);
    line("%s = (%s & %s) | ((%s) & %s);", dreg(r).c_str(), dreg(r).c_str(), hex(~mask).c_str(),
         value.c_str(), hex(mask).c_str());
}

// Writes to an operand whose address (if any) was computed already.
void write_operand(const operand& o, const std::string& value)
{
    if (o.mode == M68K_EA_DN)
        set_dreg(o.reg, o.size, value);
    else if (o.mode == M68K_EA_AN)
        line("%s = %s;", areg(o.reg).c_str(), value.c_str());
    else
        write_mem(o.size, o.addr, value);
}

// ---- flags -------------------------------------------------------------------------------

std::string top_bit(const std::string& v, int size)
{
    // Shifts by 7, 15 or 31 and keeps one bit, so the value need not be masked first.
    return fmt("(uint8_t)(((%s) >> %d) & 1u)", v.c_str(), size_bits(size) - 1);
}

// Unlike needed_nz this ignores E.needed. It serves the written-out forms that set their flags
// unconditionally.
void flags_nz(const std::string& r, int size)
{
    line("cpu_state.n = %s;", top_bit(r, size).c_str());
    line("cpu_state.z = (uint8_t)(((%s) & %s) == 0);", r.c_str(), hex(size_mask(size)).c_str());
}

// Flag bits, as the condition codes order them.
enum : uint8_t { F_C = 1, F_V = 2, F_Z = 4, F_N = 8, F_X = 16, F_NZVC = 15, F_ALL = 31 };

// True if at least one of the flags in f is wanted after the current instruction.
bool need(uint8_t f)
{
    return (E.needed & f) != 0;
}

// N and Z of r where a later instruction reads them.
void needed_nz(const std::string& r, int size)
{
    if (need(F_N))
        line("cpu_state.n = %s;", top_bit(r, size).c_str());
    if (need(F_Z))
        line("cpu_state.z = (uint8_t)(((%s) & %s) == 0);", r.c_str(), hex(size_mask(size)).c_str());
}

// The flags of a logic result (N and Z from it, V = C = 0): through the kind when all four are
// read later, else only those that are.
void logic_flags(const std::string& r, int size)
{
    if ((E.needed & F_NZVC) == F_NZVC) {
        line("flags_logic%d((%s)(%s));", size_bits(size), ctype(size), r.c_str());
        return;
    }
    needed_nz(r, size);
    if (need(F_V))
        line("cpu_state.v = 0;");
    if (need(F_C))
        line("cpu_state.c = 0;");
}

// The result of a logic operation with its flags.
std::string logic_result(const std::string& r, int size)
{
    std::string t = new_temp("r");
    // The kind returns the value as well as setting the flags, so one call gives both. Otherwise
    // the masked result is made first, and logic_flags adds lines for the flags that are wanted.
    if ((E.needed & F_NZVC) == F_NZVC) {
        line("uint32_t %s = flags_logic%d((%s)(%s));", t.c_str(), size_bits(size), ctype(size),
             r.c_str());
        return t;
    }
    line("uint32_t %s = (%s) & %s;", t.c_str(), r.c_str(), hex(size_mask(size)).c_str());
    logic_flags(t, size);
    return t;
}

// d + s or d - s (or the compare, which keeps X) with the flags that are read later.
std::string arith_partial(const std::string& s, const std::string& d, int size, bool add,
                          bool keep_x)
{
    if (keep_x && !(E.needed & F_NZVC))
        return "";
    // Both operands are copied before the result is formed, since the carry and overflow lines
    // below read them again.
    std::string sv = value_temp(s), dv = value_temp(d), t = new_temp("r");
    uint32_t mask = size_mask(size);
    line("uint32_t %s = (%s %s %s) & %s;", t.c_str(), dv.c_str(), add ? "+" : "-", sv.c_str(),
         hex(mask).c_str());
    // When C alone is wanted, the borrow test uses the two operands and not the result; the cast
    // to void marks the otherwise unused temporary as used.
    if (keep_x && !need(F_N | F_Z | F_V))
        line("(void)%s;", t.c_str());
    bool carry = need(F_C) || (!keep_x && need(F_X));
    if (carry) {
        // A wrapped 32-bit sum is recognised by being smaller than d: 0xFFFFFFFF + 1 gives 0.
        // Narrower sums show the carry in bit 8 or 16, as 0xF0 + 0x20 = 0x110 does. A subtraction
        // borrows when s > d.
        if (add && size == 4)
            line("uint8_t k%s = (uint8_t)(%s < %s);", t.c_str(), t.c_str(), dv.c_str());
        else if (add)
            line("uint8_t k%s = (uint8_t)(((%s + %s) >> %d) & 1u);", t.c_str(), dv.c_str(),
                 sv.c_str(), size_bits(size));
        else
            line("uint8_t k%s = (uint8_t)(%s > %s);", t.c_str(), sv.c_str(), dv.c_str());
        if (need(F_C))
            line("cpu_state.c = k%s;", t.c_str());
        // X copies the carry except in a compare, which must leave it alone.
        if (!keep_x && need(F_X))
            line("cpu_state.x = k%s;", t.c_str());
    }
    needed_nz(t, size);
    // An addition overflows when the result's sign differs from both operands: 0x7F + 0x01 = 0x80
    // gives (0x01 ^ 0x80) & (0x7F ^ 0x80) = 0x81, whose bit 7 sets V. A subtraction needs operands
    // of unlike sign and a result unlike d: 0x80 - 0x01 = 0x7F gives 0x81 as well.
    if (need(F_V)) {
        std::string v = add ? fmt("(%s ^ %s) & (%s ^ %s)", sv.c_str(), t.c_str(), dv.c_str(), t.c_str())
                            : fmt("(%s ^ %s) & (%s ^ %s)", sv.c_str(), dv.c_str(), t.c_str(), dv.c_str());
        line("cpu_state.v = %s;", top_bit(v, size).c_str());
    }
    return t;
}

std::string add_result(const std::string& s, const std::string& d, int size)
{
    // The add kind is called for bytes and words with all five flags wanted; a long add, or one
    // with fewer flags wanted, is written out.
    if (E.needed != F_ALL || size == 4)
        return arith_partial(s, d, size, true, false);
    std::string t = new_temp("r");
    line("uint32_t %s = flags_add%d((%s)(%s), (%s)(%s));", t.c_str(), size_bits(size),
         ctype(size), s.c_str(), ctype(size), d.c_str());
    return t;
}

std::string sub_result(const std::string& s, const std::string& d, int size)
{
    // Unlike the add, a long subtraction with all five flags wanted is also done by a kind.
    if (E.needed != F_ALL)
        return arith_partial(s, d, size, false, false);
    std::string t = new_temp("r");
    line("uint32_t %s = flags_sub%d((%s)(%s), (%s)(%s));", t.c_str(), size_bits(size), ctype(size),
         s.c_str(), ctype(size), d.c_str());
    return t;
}

void compare(const std::string& s, const std::string& d, int size)
{
    if (!(E.needed & F_NZVC)) {
        line("(void)(%s);", s.c_str()); // read for its accesses only
        line("(void)(%s);", d.c_str());
        return;
    }
    // Called for its flag lines alone, with the result ignored; the last argument stops X from
    // changing.
    if ((E.needed & F_NZVC) != F_NZVC) {
        arith_partial(s, d, size, false, true);
        return;
    }
    line("flags_cmp%d((%s)(%s), (%s)(%s));", size_bits(size), ctype(size), s.c_str(), ctype(size),
         d.c_str());
}

std::string addx_result(const std::string& s, const std::string& d, int size)
{
    std::string t = new_temp("r");
    if (size == 1) {
        line("uint32_t %s = flags_addx8((uint8_t)(%s), (uint8_t)(%s));", t.c_str(), s.c_str(),
             d.c_str());
        return t;
    }
    std::string sv = value_temp(s), dv = value_temp(d), w = new_temp("w");
    // The 64-bit sum keeps the carry out of a long, and takes in X before the lines below
    // overwrite it. The word sum 0xFFFF + 0 with X = 1 is 0x10000: the result is 0, and C and X
    // become 1.
    line("uint64_t %s = (uint64_t)%s + %s + cpu_state.x;", w.c_str(), dv.c_str(), sv.c_str());
    line("uint32_t %s = (uint32_t)%s & %s;", t.c_str(), w.c_str(), hex(size_mask(size)).c_str());
    line("cpu_state.c = (uint8_t)((%s >> %d) & 1u);", w.c_str(), size_bits(size));
    line("cpu_state.x = cpu_state.c;");
    line("cpu_state.n = %s;", top_bit(t, size).c_str());
    // A nonzero result clears Z and a zero result leaves it, so after a chain of ADDX it tells
    // whether the whole multi-word sum is zero.
    line("if (%s != 0) cpu_state.z = 0;", t.c_str());
    line("cpu_state.v = %s;",
         top_bit(fmt("(%s ^ %s) & (%s ^ %s)", sv.c_str(), t.c_str(), dv.c_str(), t.c_str()), size)
             .c_str());
    return t;
}

// At each size one kind does the operation and its flags, so E.needed is not consulted.
std::string subx_result(const std::string& s, const std::string& d, int size)
{
    std::string t = new_temp("r");
    line("uint32_t %s = flags_subx%d((%s)(%s), (%s)(%s));", t.c_str(), size_bits(size),
         ctype(size), s.c_str(), ctype(size), d.c_str());
    return t;
}

std::string neg_result(const std::string& v, int size)
{
    // Negation is 0 - v, so the partial form gets 0 as the value subtracted from.
    if (E.needed != F_ALL)
        return arith_partial(v, "0u", size, false, false);
    std::string t = new_temp("r");
    if (size == 1) {
        line("uint32_t %s = flags_neg8((uint8_t)(%s));", t.c_str(), v.c_str());
        return t;
    }
    std::string sv = value_temp(v);
    line("uint32_t %s = (0u - %s) & %s;", t.c_str(), sv.c_str(), hex(size_mask(size)).c_str());
    // Subtracting a nonzero value from 0 borrows. V is set for the most negative value, which is
    // its own negative: 0x8000 gives 0x8000, so the top bit is set in both.
    line("cpu_state.c = (uint8_t)(%s != 0);", sv.c_str());
    line("cpu_state.x = cpu_state.c;");
    flags_nz(t, size);
    line("cpu_state.v = %s;", top_bit(fmt("%s & %s", sv.c_str(), t.c_str()), size).c_str());
    return t;
}

std::string negx_result(const std::string& v, int size)
{
    std::string t = new_temp("r");
    // A long has a kind of its own; bytes and words use the subtract-with-X kind with 0 as the
    // destination.
    if (size == 4)
        line("uint32_t %s = flags_negx32(%s);", t.c_str(), v.c_str());
    else
        line("uint32_t %s = flags_subx%d((%s)(%s), 0);", t.c_str(), size_bits(size), ctype(size),
             v.c_str());
    return t;
}

// The sixteen conditions on the flag bytes.
std::string condition(int cc)
{
    // Indexed by the opcode's condition field, in which a condition and its opposite are
    // neighbours. Each text is a single term, so DBcc can put ! in front of it.
    static const char* const c[16] = {
        "1", "0",
        "(!cpu_state.c && !cpu_state.z)", "(cpu_state.c || cpu_state.z)",
        "(!cpu_state.c)", "(cpu_state.c)", "(!cpu_state.z)", "(cpu_state.z)",
        "(!cpu_state.v)", "(cpu_state.v)", "(!cpu_state.n)", "(cpu_state.n)",
        "(cpu_state.n == cpu_state.v)", "(cpu_state.n != cpu_state.v)",
        "(!cpu_state.z && cpu_state.n == cpu_state.v)",
        "(cpu_state.z || cpu_state.n != cpu_state.v)"};
    return c[cc & 15];
}

// ---- control flow ------------------------------------------------------------------------

void leave_to(uint32_t pc)
{
    line("cpu_state.pc = %s;", hex(pc).c_str());
    line("return;");
}

// A taken branch: on to the target's block (with the limit check when it goes backward), or
// out with an odd target.
// ---- waiting loops ---------------------------------------------------------------------------

// A loop that only reads plain memory into registers and tests it, and branches back on the
// result, is a wait: until something outside the routine changes memory (an interrupt or a
// device, neither of which can act while the routine runs) each turn reads the same values,
// leaves the same registers and flags and takes the same time. Such a loop, once it has
// turned, is moved on by whole turns to the first turn end at or past the cycle limit, where
// it would have left anyway: the same cycles, instruction count, registers and flags, with the
// reads it would have repeated left out. It is done only while every page it reads is present,
// so never under verification, which logs each access and runs with the pages taken out.
struct wait_read {
    std::string address; // an expression of registers that the loop does not write, or a constant
    int size;
};

// The effective address of a memory operand for the wait check, or "" when it is not a
// stable read (a stepping mode, or a base or index register the loop writes).
std::string stable_address(const insn* in, int mode, int reg, int ext, uint32_t written)
{
    uint32_t a = in->addr;
    // Bit numbers follow any_reg: 0 to 7 are the data registers, 8 to 15 the address registers.
    auto reg_ok = [&](int r) { return !(written & (1u << r)); };
    switch (mode) {
    case M68K_EA_AI:
        return reg_ok(8 + reg) ? areg(reg) : "";
    case M68K_EA_DI:
        return reg_ok(8 + reg) ? "(" + areg(reg) + " + " +
                                     hex((uint32_t)(int32_t)(int16_t)in->words[ext]) + ")"
                               : "";
    case M68K_EA_IX: {
        uint16_t x = in->words[ext];
        if (!reg_ok(8 + reg) || !reg_ok(x >> 12))
            return "";
        std::string idx = (x & 0x800) ? any_reg(x >> 12)
                                      : "(uint32_t)(int32_t)(int16_t)" + any_reg(x >> 12);
        return "(" + areg(reg) + " + " + hex((uint32_t)(int32_t)(int8_t)(x & 0xFF)) + " + " + idx + ")";
    }
    case M68K_EA_AW:
        return hex((uint32_t)(int32_t)(int16_t)in->words[ext]);
    case M68K_EA_AL:
        return hex((uint32_t)in->words[ext] << 16 | in->words[ext + 1]);
    case M68K_EA_PCDI:
        return hex(a + 2 * (uint32_t)ext + (uint32_t)(int32_t)(int16_t)in->words[ext]);
    default:
        return "";
    }
}

// Whether the instructions from target to the branch (falling through one to the next, with no
// label between, so that reaching the branch means a whole turn has run) form a wait; if so its
// turn's cycles and instructions and the memory it reads.
bool wait_loop(uint32_t target, int64_t* turn_cycles, int* turn_insns, std::vector<wait_read>* reads)
{
    const insn* branch = E.in;
    // read_first collects registers that a turn reads before writing them. A register in both sets
    // carries a value from turn to turn: CMP.W (A0),D0 followed by MOVE.W (A0),D0 puts D0 in both,
    // and the loop is refused.
    uint32_t written = 0, read_first = 0; // registers 0-15
    *turn_cycles = 0;
    *turn_insns = 0;
    reads->clear();
    auto reads_reg = [&](int r) {
        if (!(written & (1u << r)))
            read_first |= 1u << r;
    };
    for (uint32_t a = target;;) {
        auto it = E.code->find(a);
        if (it == E.code->end() || !it->second.translatable)
            return false;
        const insn* in = &it->second;
        // Reached only through target: a label further in could start a turn half-way.
        if (a != target && E.labels->count(a))
            return false;
        *turn_cycles += m68k_timing_base_cycles(in->op);
        *turn_insns += 1;
        // The branch has been counted before the walk stops, so its cycles and instruction belong
        // to the turn. Base cycles are the full cost here, because the accepted operations and a
        // taken BRA or Bcc add nothing to their headers.
        if (in == branch)
            break;
        // The way to the branch must be straight-line code; an instruction that jumps, leaves the
        // routine or runs past the branch ends the check.
        if (in->flow != FLOW_NEXT || in->has_target || in->next > branch->addr)
            return false;
        unsigned kind = in->info.kind;
        int mode = in->info.ea_mode, reg = in->op & 7, size = in->info.size;
        int src_ext = in->layout.src_ext;
        // The source operand (or the tested one).
        if (mode == M68K_EA_DN)
            reads_reg(reg);
        else if (mode == M68K_EA_AN)
            reads_reg(8 + reg);
        else if (mode != M68K_EA_IMM) {
            std::string addr = stable_address(in, mode, reg, src_ext, written);
            if (addr.empty())
                return false;
            // BTST reads one byte of memory whatever size the decode gives.
            if (kind == M68K_K_BTST_I || kind == M68K_K_BTST_R)
                size = 1;
            reads->push_back({addr, size});
        }
        int r9 = (in->op >> 9) & 7;
        switch (kind) {
        case M68K_K_MOVE:
            // A MOVE to memory could change what the loop reads, so the destination has to be a
            // data register.
            if (in->info.dst_mode != M68K_EA_DN)
                return false;
            written |= 1u << r9;
            break;
        case M68K_K_MOVEA:
            written |= 1u << (8 + r9);
            break;
        case M68K_K_TST:
        case M68K_K_CMPI:
            break;
        case M68K_K_CMP:
            reads_reg(r9);
            break;
        case M68K_K_CMPA:
            reads_reg(8 + r9);
            break;
        case M68K_K_BTST_R:
            reads_reg(r9);
            break;
        case M68K_K_BTST_I:
            break;
        // Other operations are refused; among them are ones that write memory, step a register on
        // each turn or add cycles beyond their header.
        default:
            return false;
        }
        a = in->next;
    }
    // A register the loop writes must not carry a value from one turn into the next.
    return (written & read_first) == 0;
}

// Writes the taken side of BRA, Bcc and DBcc. An odd target, or one that is not in the decoded
// code, leaves the routine with pc set to it; otherwise the text ends in a goto. The caller must
// have emitted the cycle adjustment of the taken path before, since nothing after this text runs.
void branch_to(uint32_t target)
{
    if ((target & 1) || E.code->find(target) == E.code->end()) {
        leave_to(target);
        return;
    }
    // Backward includes a branch to itself. A loop contains at least one backward branch, so
    // checking the limit at these is enough to keep a routine from looping on past it.
    if (target <= E.in->addr) {
        line("if (cpu_state.cycles >= cpu_state.cycle_limit) { cpu_state.pc = %s; return; }",
             hex(target).c_str());
        int64_t turn_cycles;
        int turn_insns;
        std::vector<wait_read> reads;
        unsigned kind = E.in->info.kind;
        // DBcc is left out, because its counter changes each time it branches.
        if ((kind == M68K_K_BCC || kind == M68K_K_BRA) &&
            wait_loop(target, &turn_cycles, &turn_insns, &reads)) {
            std::string present;
            for (const wait_read& r : reads) {
                present += " && bus_read_pages[((" + r.address + ") & 0xFFFFFFu) >> 16]";
                // A long may cross into the next page, so the page of its second word is tested
                // too.
                if (r.size == 4)
                    present += " && bus_read_pages[((" + r.address + " + 2u) & 0xFFFFFFu) >> 16]";
            }
            line("if (1%s) { // a wait: on by whole turns to the limit", present.c_str());
            // Rounds the cycles that remain up to whole turns. With 50 cycles left and a turn of
            // 22, (50 + 21) / 22 = 3 turns, which end 16 cycles past the limit. The check above
            // has already returned when no cycles were left, so turns is at least 1.
            line("    int64_t turns = (cpu_state.cycle_limit - cpu_state.cycles + %lld) / %lld;",
                 (long long)turn_cycles - 1, (long long)turn_cycles);
            line("    cpu_state.cycles += turns * %lld;", (long long)turn_cycles);
            line("    cpu_state.instructions += (uint64_t)turns * %du;", turn_insns);
            line("    cpu_state.pc = %s;", hex(target).c_str());
            line("    return;");
            line("}");
        }
    }
    line("goto L_%06X;", target);
}

// ---- shifts and rotates ------------------------------------------------------------------

enum { SH_AS, SH_LS, SH_ROX, SH_RO };

// Tells which combinations can be called as a kind. Bytes lack the left logical shift and the left
// rotate through X, words have the full set, and longs lack the left arithmetic shift and both
// plain rotates.
bool shift_has_kind(int type, bool left, int size)
{
    if (size == 1)
        return !(left && (type == SH_LS || type == SH_ROX));
    if (size == 2)
        return true;
    return type == SH_LS || (type == SH_AS && !left) || type == SH_ROX;
}

// The name lives in a static buffer that the next call overwrites, so it has to be used at once,
// as shift_value does. Results look like shift_asr8 or rotate_roxl16.
const char* shift_kind_name(int type, bool left, int size)
{
    static char name[32];
    static const char* const stem[4] = {"shift_as", "shift_ls", "rotate_rox", "rotate_ro"};
    std::snprintf(name, sizeof name, "%s%c%d", stem[type], left ? 'l' : 'r', size_bits(size));
    return name;
}

// The same steps as the kinds, written out for the sizes that have no kind.
std::string shift_inline(int type, bool left, int size, const std::string& value,
                         const std::string& count)
{
    int bits = size_bits(size);
    std::string mask = fmt("0x%llXull", (unsigned long long)size_mask(size));
    std::string v = new_temp("w"), n = new_temp("n"), r = new_temp("r");
    // Working in 64 bits keeps a shift by 32 defined for longs and leaves room for bits pushed
    // above the operand until the mask removes them.
    line("uint64_t %s = (uint64_t)(%s);", v.c_str(), value.c_str());
    // The count can be as high as 63, more than the operand's width, so the cases below handle
    // large counts themselves.
    line("uint32_t %s = (%s) & 63u;", n.c_str(), count.c_str());
    line("uint64_t %s = %s;", r.c_str(), v.c_str());
    line("cpu_state.v = 0;");
    // A count of 0 leaves the value and X alone and sets C to 0, or to X for the rotates through
    // X. The else opened here is closed by the lone brace after the switch.
    if (type == SH_ROX)
        line("if (%s == 0) { cpu_state.c = cpu_state.x; } else {", n.c_str());
    else
        line("if (%s == 0) { cpu_state.c = 0; } else {", n.c_str());
    switch (type) {
    case SH_LS:
        if (left) {
            // At a count equal to the width the value is gone but C is still the last bit pushed
            // out; beyond the width C is 0 too. Shifting byte 0x81 left by 1 gives 0x02 with C =
            // (0x81 >> 7) & 1 = 1.
            line("if (%s > %d) { %s = 0; cpu_state.c = 0; }", n.c_str(), bits, r.c_str());
            line("else { %s = (%s << %s) & %s; cpu_state.c = (uint8_t)((%s >> (%d - %s)) & 1u); }",
                 r.c_str(), v.c_str(), n.c_str(), mask.c_str(), v.c_str(), bits, n.c_str());
        } else {
            line("if (%s > %d) { %s = 0; cpu_state.c = 0; }", n.c_str(), bits, r.c_str());
            line("else { %s = %s >> %s; cpu_state.c = (uint8_t)((%s >> (%s - 1)) & 1u); }",
                 r.c_str(), v.c_str(), n.c_str(), v.c_str(), n.c_str());
        }
        line("cpu_state.x = cpu_state.c;");
        break;
    case SH_AS:
        if (left) {
            // From the operand's width on the result is 0. C is the old bit 0 at exactly the width
            // and 0 beyond, and V is set for a nonzero value, since its sign has changed on the
            // way to 0.
            line("if (%s >= %d) { %s = 0; cpu_state.c = (uint8_t)(%s == %d ? (%s & 1u) : 0u); "
                 "cpu_state.v = (uint8_t)(%s != 0); }",
                 n.c_str(), bits, r.c_str(), n.c_str(), bits, v.c_str(), v.c_str());
            line("else { %s = (%s << %s) & %s; cpu_state.c = (uint8_t)((%s >> (%d - %s)) & 1u);",
                 r.c_str(), v.c_str(), n.c_str(), mask.c_str(), v.c_str(), bits, n.c_str());
            // V is set if the sign changes at some step, that is, if the top n + 1 bits are not
            // all alike. For a long and n = 1, 0x40000000 >> 30 is 1, neither 0 nor ones (3), so V
            // = 1; 0xC0000000 gives 3 and V = 0.
            line("  uint64_t top = %s >> (%d - %s); uint64_t ones = (1ull << (%s + 1)) - 1;",
                 v.c_str(), bits - 1, n.c_str(), n.c_str());
            line("  cpu_state.v = (uint8_t)(top != 0 && top != ones); }");
        } else {
            line("int64_t sv = (int64_t)(int%d_t)(uint%d_t)%s;", bits, bits, v.c_str());
            line("if (%s >= %d) { %s = sv < 0 ? %s : 0; cpu_state.c = (uint8_t)(sv < 0); }",
                 n.c_str(), bits, r.c_str(), mask.c_str());
            line("else { %s = (uint64_t)(sv >> %s) & %s; cpu_state.c = (uint8_t)((%s >> (%s - 1)) & 1u); }",
                 r.c_str(), n.c_str(), mask.c_str(), v.c_str(), n.c_str());
        }
        line("cpu_state.x = cpu_state.c;");
        break;
    case SH_RO:
        // A multiple of the width turns the value back onto itself, so m is 0 and the rotation is
        // skipped. C is still taken from the value, because the count itself is not 0: ROL.L by 32
        // sets C to bit 0.
        line("uint32_t m = %s %% %d;", n.c_str(), bits);
        if (left) {
            line("if (m) %s = ((%s << m) | (%s >> (%d - m))) & %s;", r.c_str(), v.c_str(), v.c_str(),
                 bits, mask.c_str());
            // The last bit carried round lands in bit 0 when rotating left and in the top bit when
            // rotating right, so C is read from the result at that place.
            line("cpu_state.c = (uint8_t)(%s & 1u);", r.c_str());
        } else {
            line("if (m) %s = ((%s >> m) | (%s << (%d - m))) & %s;", r.c_str(), v.c_str(), v.c_str(),
                 bits, mask.c_str());
            line("cpu_state.c = (uint8_t)((%s >> %d) & 1u);", r.c_str(), bits - 1);
        }
        break;
    default:
        // X joins the value as one more bit above it, so the ring has 9, 17 or 33 places. For byte
        // 0x80, X = 0 and one step left, q goes from 0x080 to 0x100: the result is 0x00 and X is
        // 1.
        line("uint32_t m = %s %% %d;", n.c_str(), bits + 1);
        line("if (m) { const uint64_t wide = (1ull << %d) - 1; uint64_t q = ((uint64_t)cpu_state.x << %d) | %s;",
             bits + 1, bits, v.c_str());
        if (left)
            line("  q = ((q << m) | (q >> (%d - m))) & wide;", bits + 1);
        else
            line("  q = ((q >> m) | (q << (%d - m))) & wide;", bits + 1);
        line("  %s = q & %s; cpu_state.x = (uint8_t)((q >> %d) & 1u); }", r.c_str(), mask.c_str(),
             bits);
        // Stands outside the if, so C equals X even when the count is a full turn of the ring.
        line("cpu_state.c = cpu_state.x;");
        break;
    }
    line("}");
    std::string res = new_temp("r");
    line("uint32_t %s = (uint32_t)%s;", res.c_str(), r.c_str());
    // N and Z are set for a count of 0 as well, so this follows the closing brace.
    flags_nz(res, size);
    return res;
}

// A shift or rotate by a constant count whose flags no later instruction reads: the result
// alone (X included: the rotates through X are never taken this way).
std::string shift_result_only(int type, bool left, int size, const std::string& v, int k)
{
    int bits = size_bits(size);
    std::string mask = hex(size_mask(size)), t = new_temp("r");
    std::string r;
    // A byte rotated by 8 has m = 0 and comes back unchanged; both shift distances otherwise lie
    // between 1 and the width less 1.
    if (type == SH_RO) {
        int m = k % bits;
        r = m == 0 ? v
                   : left ? fmt("((%s << %d) | (%s >> %d)) & %s", v.c_str(), m, v.c_str(), bits - m, mask.c_str())
                          : fmt("((%s >> %d) | (%s << %d)) & %s", v.c_str(), m, v.c_str(), bits - m, mask.c_str());
    } else if (left) {
        // The shift is done in 64 bits, and the mask drops what has left the operand.
        r = fmt("(uint32_t)((uint64_t)%s << %d) & %s", v.c_str(), k, mask.c_str());
    } else if (type == SH_LS) {
        // Both callers pass a value already cut to its size, so zeros move in from above and no
        // mask is needed.
        r = fmt("%s >> %d", v.c_str(), k);
    } else {
        // The cast to the signed type of the operand's width makes the shift bring down copies of
        // the sign: byte 0x80 by 1 gives 0xFFFFFFC0, masked to 0xC0.
        r = fmt("(uint32_t)((int32_t)(int%d_t)(uint%d_t)%s >> %d) & %s", bits, bits, v.c_str(), k,
                mask.c_str());
    }
    line("uint32_t %s = %s;", t.c_str(), r.c_str());
    return t;
}

// Picks one of three forms: the bare result if the count is constant and no flag the operation
// writes is wanted, the inline steps if no kind exists, else the kind. constant_count is 0 for a
// count held in a register; that rules out the bare form, which could not cope with counts beyond
// the width.
std::string shift_value(int type, bool left, int size, const std::string& value,
                        const std::string& count, int constant_count)
{
    // The plain rotates leave X alone, so a wanted X does not keep them from the bare form.
    uint8_t defined = F_NZVC | (type != SH_RO ? F_X : 0);
    if (constant_count > 0 && type != SH_ROX && !(E.needed & defined))
        return shift_result_only(type, left, size, value, constant_count);
    if (!shift_has_kind(type, left, size))
        return shift_inline(type, left, size, value, count);
    std::string t = new_temp("r");
    line("uint32_t %s = %s((%s)(%s), %s);", t.c_str(), shift_kind_name(type, left, size),
         ctype(size), value.c_str(), count.c_str());
    return t;
}

// ---- the operations ----------------------------------------------------------------------

int op_reg9()
{
    return (E.in->op >> 9) & 7;
}

int op_reg0()
{
    return E.in->op & 7;
}

// The size is passed in because some operations fix it themselves: TAS works on a byte, multiplies
// and divides read a word.
operand ea_operand(int size)
{
    const insn* in = E.in;
    return make_operand(in->info.ea_mode, in->op & 7, size, in->layout.src_ext);
}

// OR, AND, EOR, ADD, SUB with their result and flags.
enum alu_kind { ALU_OR, ALU_AND, ALU_EOR, ALU_ADD, ALU_SUB };

// The arguments are source, then destination, so ALU_SUB yields d - s. The flag lines are appended
// while the result is being made, before the caller stores it.
std::string alu(int k, const std::string& s, const std::string& d, int size)
{
    switch (k) {
    case ALU_OR: return logic_result("(" + d + ") | (" + s + ")", size);
    case ALU_AND: return logic_result("(" + d + ") & (" + s + ")", size);
    case ALU_EOR: return logic_result("(" + d + ") ^ (" + s + ")", size);
    case ALU_ADD: return add_result(s, d, size);
    default: return sub_result(s, d, size);
    }
}

// A read-modify-write of the instruction's effective address.
template <class F> void modify(operand* o, F f)
{
    // f receives the name of a temporary, appends the lines of the operation and returns the text
    // of the result. For memory the address is computed once and serves read and write, so (An)+
    // and -(An) step once.
    if (o->mode == M68K_EA_DN) {
        std::string d = value_temp(read_operand(o));
        set_dreg(o->reg, o->size, f(d));
        return;
    }
    compute_address(o);
    std::string d = read_mem(o->size, o->addr);
    std::string r = f(d);
    write_mem(o->size, o->addr, r);
}

void emit_alu_ea_to_reg(int k)
{
    int size = E.in->info.size;
    operand src = ea_operand(size);
    // Both operands are held in temporaries before the register is written, so the flag lines see
    // the old values even when source and destination are the same register.
    std::string s = value_temp(read_operand(&src));
    int n = op_reg9();
    std::string d = value_temp("(" + dreg(n) + " & " + hex(size_mask(size)) + ")");
    set_dreg(n, size, alu(k, s, d, size));
}

void emit_alu_reg_to_ea(int k)
{
    int size = E.in->info.size;
    std::string s = value_temp("(" + dreg(op_reg9()) + " & " + hex(size_mask(size)) + ")");
    operand dst = ea_operand(size);
    modify(&dst, [&](const std::string& d) { return alu(k, s, d, size); });
}

void emit_alu_imm(int k)
{
    int size = E.in->info.size;
    // The immediate starts at word 1, directly after the opcode; the destination's own extension
    // words are found through the decoded src_ext.
    operand imm = make_operand(M68K_EA_IMM, 0, size, 1);
    std::string s = hex(immediate(imm));
    operand dst = ea_operand(size);
    modify(&dst, [&](const std::string& d) { return alu(k, s, d, size); });
}

void emit_move()
{
    const insn* in = E.in;
    int size = in->info.size;
    operand src = ea_operand(size);
    // The value is fixed before the destination address is worked out: MOVE.L A0,(A0)+ steps A0
    // first in the generated text and still stores the old A0.
    std::string v = value_temp(read_operand(&src));
    logic_flags(v, size);
    operand dst = make_operand(in->info.dst_mode, op_reg9(), size, in->layout.dst_ext);
    if (dst.mode == M68K_EA_DN) {
        set_dreg(dst.reg, size, v);
    } else if (dst.mode == M68K_EA_PD && size == 4) {
        std::string a = new_temp("a");
        line("uint32_t %s = %s - 4u;", a.c_str(), areg(dst.reg).c_str());
        line("%s = %s;", areg(dst.reg).c_str(), a.c_str());
        write_long_low_first(a, v);
    } else {
        compute_address(&dst);
        write_mem(size, dst.addr, v);
    }
}

// A word 0x8000 becomes 0xFFFF8000; a long passes through unchanged.
std::string sign_extend(const std::string& v, int size)
{
    if (size == 1)
        return "(uint32_t)(int32_t)(int8_t)(" + v + ")";
    if (size == 2)
        return "(uint32_t)(int32_t)(int16_t)(" + v + ")";
    return v;
}

void emit_movem(bool load)
{
    const insn* in = E.in;
    int size = in->info.size;
    uint16_t mask = word(1);
    // The register list is part of the instruction, so its cost is summed at translation time: two
    // longs add 16 cycles. They are added before the accesses, so a device reached by one of them
    // sees the full count.
    int count = __builtin_popcount(mask);
    if (count)
        line("cpu_state.cycles += %d;", count * (size == 4 ? 8 : 4));
    int r = op_reg0();
    operand o = make_operand(in->info.ea_mode, r, size, in->layout.src_ext);
    // In the pre-decrement form mask bit 0 stands for A7 and bit 15 for D0, and addresses run
    // downward. A long store with mask 0x8001 puts A7 at base - 4 and D0 at base - 8, where An
    // ends.
    if (!load && o.mode == M68K_EA_PD) {
        std::string base = value_temp(areg(r));
        uint32_t off = 0;
        for (int i = 0; i < 16; i++) {
            if (!(mask & (1u << i)))
                continue;
            off += (uint32_t)size;
            std::string a = fmt("%s - %uu", base.c_str(), off);
            std::string v = any_reg(15 - i);
            if (size == 4)
                write_long_low_first(a, v);
            else
                write_word(a, v + " & 0xFFFFu");
        }
        // An is updated after the stores, so if it is in the list its starting value is what gets
        // stored.
        line("%s = %s - %uu;", areg(r).c_str(), base.c_str(), off);
        return;
    }
    std::string base;
    // compute_address would step An by one operand, but here it must move by the whole list, so
    // the base is taken directly and An is set at the end.
    if (load && o.mode == M68K_EA_PI)
        base = value_temp(areg(r));
    else
        base = value_temp(compute_address(&o));
    uint32_t off = 0;
    for (int i = 0; i < 16; i++) {
        if (!(mask & (1u << i)))
            continue;
        std::string a = off ? fmt("%s + %uu", base.c_str(), off) : base;
        // The addresses are built on the base temporary, so loading An itself does not disturb
        // those that follow.
        if (load) {
            std::string v = read_mem(size, a);
            // A word load fills the whole register with its sign, for data registers as well as
            // address registers.
            line("%s = %s;", any_reg(i).c_str(), sign_extend(v, size).c_str());
        } else if (size == 4) {
            line("native_write32(%s, %s);", a.c_str(), any_reg(i).c_str());
        } else {
            write_word(a, any_reg(i) + " & 0xFFFFu");
        }
        off += (uint32_t)size;
    }
    // Coming after the loads, this overrides a value that was loaded into An itself.
    if (load && o.mode == M68K_EA_PI)
        line("%s = %s + %uu;", areg(r).c_str(), base.c_str(), off);
}

// Moves the bytes of a data register to or from every second address, the high byte first. A long
// 0x11223344 goes out as 0x11 at a, 0x22 at a + 2, 0x33 at a + 4 and 0x44 at a + 6; the bytes
// between are left alone.
void emit_movep(bool to_memory)
{
    int size = E.in->info.size;
    std::string a = value_temp(areg(op_reg0()) + " + " + hex((uint32_t)(int32_t)(int16_t)word(1)));
    int n = op_reg9();
    if (to_memory) {
        std::string v = value_temp(dreg(n));
        for (int i = 0; i < size; i++)
            write_mem(1, fmt("%s + %du", a.c_str(), 2 * i),
                      fmt("%s >> %d", v.c_str(), 8 * (size - 1 - i)));
        return;
    }
    std::string acc = new_temp("v");
    line("uint32_t %s = 0;", acc.c_str());
    for (int i = 0; i < size; i++) {
        std::string b = read_mem(1, fmt("%s + %du", a.c_str(), 2 * i));
        // New bytes enter at the low end, so the first one read ends up highest.
        line("%s = (%s << 8) | %s;", acc.c_str(), acc.c_str(), b.c_str());
    }
    set_dreg(n, size, acc);
}

void emit_bit(int kind)
{
    const insn* in = E.in;
    bool imm = kind == M68K_K_BTST_I || kind == M68K_K_BCHG_I || kind == M68K_K_BCLR_I ||
               kind == M68K_K_BSET_I;
    // Relies on the kinds of each form having consecutive values in the order test, change, clear,
    // set.
    int op = (kind - (imm ? M68K_K_BTST_I : M68K_K_BTST_R)); // 0 tst, 1 chg, 2 clr, 3 set
    std::string bit = imm ? hex(word(1)) : value_temp(dreg(op_reg9()));
    int mode = in->info.ea_mode;
    int r = op_reg0();
    auto apply = [&](const std::string& v, const std::string& m) {
        switch (op) {
        case 1: return fmt("(%s ^ %s)", v.c_str(), m.c_str());
        case 2: return fmt("(%s & ~%s)", v.c_str(), m.c_str());
        default: return fmt("(%s | %s)", v.c_str(), m.c_str());
        }
    };
    if (mode == M68K_EA_DN) {
        // A register takes the bit number modulo 32, while memory is a single byte and takes it
        // modulo 8: number 10 means bit 10 of a register but bit 2 of a byte.
        std::string m = value_temp(fmt("1u << ((%s) & 31u)", bit.c_str()));
        // Z reports the bit as it was before the change, so it is written ahead of the register.
        line("cpu_state.z = (uint8_t)((%s & %s) == 0);", dreg(r).c_str(), m.c_str());
        if (op != 0)
            line("%s = %s;", dreg(r).c_str(), apply(dreg(r), m).c_str());
        return;
    }
    std::string m = value_temp(fmt("1u << ((%s) & 7u)", bit.c_str()));
    operand o = make_operand(mode, r, 1, in->layout.src_ext);
    // The test alone goes through read_operand, which can also take an immediate operand, and
    // stores nothing back.
    if (op == 0) {
        std::string v = read_operand(&o);
        line("cpu_state.z = (uint8_t)(((%s) & %s) == 0);", v.c_str(), m.c_str());
        return;
    }
    compute_address(&o);
    std::string v = read_mem(1, o.addr);
    line("cpu_state.z = (uint8_t)((%s & %s) == 0);", v.c_str(), m.c_str());
    write_mem(1, o.addr, apply(v, m));
}

void emit_shift_register()
{
    const insn* in = E.in;
    int size = in->info.size;
    int type = (in->op >> 3) & 3;
    bool left = in->op & 0x100;
    int c = op_reg9();
    int r = op_reg0();
    std::string count;
    int k = 0;
    // With opcode bit 5 set the count comes from a register, modulo 64; otherwise the field gives
    // 1 to 7 directly and 0 means 8. Each position costs 2 cycles, so 0xE048, a word shifted right
    // by 8, adds 16.
    if (in->op & 0x20) {
        // k stays 0 on this path, which tells shift_value that the count is unknown at translation
        // time.
        count = value_temp(dreg(c) + " & 63u");
        line("cpu_state.cycles += 2 * (int64_t)%s;", count.c_str());
    } else {
        k = c == 0 ? 8 : c;
        line("cpu_state.cycles += %d;", 2 * k);
        count = fmt("%du", k);
    }
    std::string v = value_temp("(" + dreg(r) + " & " + hex(size_mask(size)) + ")");
    set_dreg(r, size, shift_value(type, left, size, v, count, k));
}

void emit_shift_memory()
{
    const insn* in = E.in;
    // The memory form shifts one word by one position. Its type sits in bits 9 and 10, where the
    // register form keeps its count.
    int type = (in->op >> 9) & 3;
    bool left = in->op & 0x100;
    operand o = ea_operand(2);
    compute_address(&o);
    std::string v = read_mem(2, o.addr);
    write_mem(2, o.addr, shift_value(type, left, 2, v, "1u", 1));
}

// The routine ends after the service call, as execution goes on at the handler. The address to
// return to differs by caller: the instruction itself for illegal, line A and line F opcodes, the
// next instruction for TRAP.
void emit_exception(uint32_t vector, uint32_t return_pc)
{
    line("exec_exception(%uu, %s);", vector, hex(return_pc).c_str());
    line("return;");
}

// The status-register and control forms, and every data operation.
void emit_operation()
{
    const insn* in = E.in;
    unsigned kind = in->info.kind;
    // A decoded size of 0 counts as 1, so the masks and type names below are those of a byte.
    int size = in->info.size ? in->info.size : 1;
    switch (kind) {
    case M68K_K_ILLEGAL: emit_exception(4, in->addr); return;
    case M68K_K_LINEA: emit_exception(10, in->addr); return;
    case M68K_K_LINEF: emit_exception(11, in->addr); return;
    case M68K_K_TRAP: emit_exception(32 + (in->op & 15), in->next); return;
    case M68K_K_NOP: return;

    case M68K_K_ORI: emit_alu_imm(ALU_OR); return;
    case M68K_K_ANDI: emit_alu_imm(ALU_AND); return;
    case M68K_K_EORI: emit_alu_imm(ALU_EOR); return;
    case M68K_K_ADDI: emit_alu_imm(ALU_ADD); return;
    case M68K_K_SUBI: emit_alu_imm(ALU_SUB); return;
    case M68K_K_OR_ER: emit_alu_ea_to_reg(ALU_OR); return;
    case M68K_K_AND_ER: emit_alu_ea_to_reg(ALU_AND); return;
    case M68K_K_ADD_ER: emit_alu_ea_to_reg(ALU_ADD); return;
    case M68K_K_SUB_ER: emit_alu_ea_to_reg(ALU_SUB); return;
    case M68K_K_OR_RE: emit_alu_reg_to_ea(ALU_OR); return;
    case M68K_K_AND_RE: emit_alu_reg_to_ea(ALU_AND); return;
    case M68K_K_EOR: emit_alu_reg_to_ea(ALU_EOR); return;
    case M68K_K_ADD_RE: emit_alu_reg_to_ea(ALU_ADD); return;
    case M68K_K_SUB_RE: emit_alu_reg_to_ea(ALU_SUB); return;

    case M68K_K_CMPI: {
        operand imm = make_operand(M68K_EA_IMM, 0, size, 1);
        std::string s = hex(immediate(imm));
        operand o = ea_operand(size);
        std::string d = read_operand(&o);
        compare(s, d, size);
        return;
    }
    case M68K_K_CMP: {
        operand o = ea_operand(size);
        std::string s = value_temp(read_operand(&o));
        compare(s, "(" + dreg(op_reg9()) + " & " + hex(size_mask(size)) + ")", size);
        return;
    }
    case M68K_K_CMPA: {
        operand o = ea_operand(size);
        // A word source is sign-extended, and the compare covers the full 32 bits of An: a source
        // of 0x8000 is compared as 0xFFFF8000.
        std::string s = value_temp(sign_extend(read_operand(&o), size));
        compare(s, areg(op_reg9()), 4);
        return;
    }
    case M68K_K_CMPM: {
        // The operands are read one after the other. If both name the same register, the second
        // read uses the address the first has already stepped.
        operand a = make_operand(M68K_EA_PI, op_reg0(), size, 0);
        std::string s = read_operand(&a);
        operand b = make_operand(M68K_EA_PI, op_reg9(), size, 0);
        std::string d = read_operand(&b);
        compare(s, d, size);
        return;
    }
    case M68K_K_ADDA:
    case M68K_K_SUBA: {
        operand o = ea_operand(size);
        std::string s = value_temp(sign_extend(read_operand(&o), size));
        // Uses all 32 bits whatever the operand size and writes no flags.
        line("%s %s= %s;", areg(op_reg9()).c_str(), kind == M68K_K_ADDA ? "+" : "-", s.c_str());
        return;
    }
    case M68K_K_ADDQ:
    case M68K_K_SUBQ: {
        // The field holds 1 to 7, with 8 coded as 0: ((0 - 1) & 7) + 1 = 8 and ((3 - 1) & 7) + 1 =
        // 3.
        uint32_t q = (uint32_t)(((op_reg9() - 1) & 7) + 1);
        // An address register takes the step in full 32 bits and without flags, which is why
        // flag_effect gives this mode an empty def.
        if (in->info.ea_mode == M68K_EA_AN) {
            line("%s %s= %uu;", areg(op_reg0()).c_str(), kind == M68K_K_ADDQ ? "+" : "-", q);
            return;
        }
        operand o = ea_operand(size);
        modify(&o, [&](const std::string& d) {
            return kind == M68K_K_ADDQ ? add_result(hex(q), d, size) : sub_result(hex(q), d, size);
        });
        return;
    }
    case M68K_K_ADDX_RR:
    case M68K_K_SUBX_RR:
    case M68K_K_ABCD_RR:
    case M68K_K_SBCD_RR: {
        std::string s = value_temp("(" + dreg(op_reg0()) + " & " + hex(size_mask(size)) + ")");
        int n = op_reg9();
        std::string d = value_temp("(" + dreg(n) + " & " + hex(size_mask(size)) + ")");
        std::string r;
        if (kind == M68K_K_ADDX_RR)
            r = addx_result(s, d, size);
        else if (kind == M68K_K_SUBX_RR)
            r = subx_result(s, d, size);
        else
            r = value_temp(fmt("%s((uint8_t)%s, (uint8_t)%s)",
                               kind == M68K_K_ABCD_RR ? "bcd_add8" : "bcd_sub8", s.c_str(), d.c_str()));
        set_dreg(n, size, r);
        return;
    }
    case M68K_K_ADDX_MM:
    case M68K_K_SUBX_MM:
    case M68K_K_ABCD_MM:
    case M68K_K_SBCD_MM: {
        // The source is stepped and read before the destination. With the same register for both,
        // the destination lies one step below the source.
        operand a = make_operand(M68K_EA_PD, op_reg0(), size, 0);
        std::string s = read_operand(&a);
        operand b = make_operand(M68K_EA_PD, op_reg9(), size, 0);
        compute_address(&b);
        std::string d = read_mem(size, b.addr);
        std::string r;
        if (kind == M68K_K_ADDX_MM)
            r = addx_result(s, d, size);
        else if (kind == M68K_K_SUBX_MM)
            r = subx_result(s, d, size);
        else
            r = value_temp(fmt("%s((uint8_t)%s, (uint8_t)%s)",
                               kind == M68K_K_ABCD_MM ? "bcd_add8" : "bcd_sub8", s.c_str(), d.c_str()));
        write_mem(size, b.addr, r);
        return;
    }
    case M68K_K_NEG: {
        operand o = ea_operand(size);
        modify(&o, [&](const std::string& d) { return neg_result(d, size); });
        return;
    }
    case M68K_K_NEGX: {
        operand o = ea_operand(size);
        modify(&o, [&](const std::string& d) { return negx_result(d, size); });
        return;
    }
    case M68K_K_NOT: {
        operand o = ea_operand(size);
        modify(&o, [&](const std::string& d) {
            return logic_result("~(" + d + ") & " + hex(size_mask(size)), size);
        });
        return;
    }
    case M68K_K_CLR: {
        // The result is known to be 0, so the flags that are wanted are constants.
        if (need(F_N))
            line("cpu_state.n = 0;");
        if (need(F_Z))
            line("cpu_state.z = 1;");
        if (need(F_V))
            line("cpu_state.v = 0;");
        if (need(F_C))
            line("cpu_state.c = 0;");
        operand o = ea_operand(size);
        // write_operand expects the address of a memory operand to be ready; a register needs
        // none.
        if (o.mode != M68K_EA_DN)
            compute_address(&o);
        write_operand(o, "0u");
        return;
    }
    case M68K_K_TST: {
        operand o = ea_operand(size);
        std::string v = read_operand(&o);
        logic_flags(v, size);
        return;
    }
    case M68K_K_TAS: {
        operand o = ea_operand(1);
        // N and Z describe the byte as read, before bit 7 is set in it.
        modify(&o, [&](const std::string& d) {
            logic_flags(d, 1);
            return "(" + d + " | 0x80u)";
        });
        return;
    }
    case M68K_K_NBCD: {
        operand o = ea_operand(1);
        std::string d;
        if (o.mode == M68K_EA_DN) {
            d = value_temp("(" + dreg(o.reg) + " & 0xFFu)");
        } else {
            compute_address(&o);
            d = read_mem(1, o.addr);
        }
        std::string out = new_temp("b");
        line("uint8_t %s = 0;", out.c_str());
        // The store is conditional: when bcd_neg8 returns 0 the operand stays as it was. The
        // address is computed ahead of the if, so an address register steps either way.
        line("if (bcd_neg8((uint8_t)%s, &%s)) {", d.c_str(), out.c_str());
        write_operand(o, out);
        line("}");
        return;
    }
    case M68K_K_MULU:
    case M68K_K_MULS: {
        operand o = ea_operand(2);
        std::string s = value_temp(read_operand(&o));
        int n = op_reg9();
        std::string p = new_temp("p");
        // flag_effect counts both multiplies as writing N, Z, V and C. No line here does so for
        // MULU, so that falls to arith_mulu16. The signed product fits 32 bits even for -32768
        // times -32768, which is 0x40000000.
        if (kind == M68K_K_MULU) {
            line("uint32_t %s = arith_mulu16((uint16_t)%s, (uint16_t)%s);", p.c_str(), s.c_str(),
                 dreg(n).c_str());
        } else {
            line("uint32_t %s = (uint32_t)((int32_t)(int16_t)%s * (int32_t)(int16_t)%s);", p.c_str(),
                 s.c_str(), dreg(n).c_str());
            logic_flags(p, 4);
        }
        line("%s = %s;", dreg(n).c_str(), p.c_str());
        return;
    }
    case M68K_K_DIVU: {
        operand o = ea_operand(2);
        std::string s = value_temp(read_operand(&o));
        int n = op_reg9();
        // The test precedes the register and flag changes of the division, so the exception sees
        // them as they were. Exception 5 returns to the next instruction.
        line("if (%s == 0) { exec_exception(5u, %s); return; }", s.c_str(), hex(in->next).c_str());
        std::string q = new_temp("q");
        // The quotient must fit in 16 bits. 0x20000 / 1 does not, so V is set and Dn is kept;
        // 100007 / 10 gives quotient 10000 and remainder 7, stored as 0x00072710.
        line("uint32_t %s = %s / %s;", q.c_str(), dreg(n).c_str(), s.c_str());
        line("if (%s > 0xFFFFu) { cpu_state.v = 1; } else {", q.c_str());
        line("    %s = ((%s %% %s) << 16) | %s;", dreg(n).c_str(), dreg(n).c_str(), s.c_str(),
             q.c_str());
        line("    cpu_state.n = (uint8_t)((%s >> 15) & 1u); cpu_state.z = (uint8_t)(%s == 0);",
             q.c_str(), q.c_str());
        line("    cpu_state.v = 0; cpu_state.c = 0;");
        line("}");
        return;
    }
    case M68K_K_DIVS: {
        operand o = ea_operand(2);
        std::string s = value_temp(read_operand(&o));
        // The helper gets the address of Dn and delivers its result there; once state_in_locals
        // has run, that is the address of a local. A false return leads to exception 5.
        line("if (!arith_divs16((uint16_t)%s, &%s)) { exec_exception(5u, %s); return; }", s.c_str(),
             dreg(op_reg9()).c_str(), hex(in->next).c_str());
        return;
    }
    case M68K_K_CHK: {
        operand o = ea_operand(2);
        // Bound and value are compared as signed words: with a bound of 10, the value 10 passes,
        // while 11 and -1 take exception 6. N is written on the exception path alone, so
        // flag_effect leaves it out of def.
        std::string b = value_temp("(uint32_t)(int32_t)(int16_t)" + read_operand(&o));
        std::string v = value_temp("(uint32_t)(int32_t)(int16_t)" + dreg(op_reg9()));
        line("cpu_state.z = (uint8_t)(%s == 0); cpu_state.v = 0; cpu_state.c = 0;", v.c_str());
        line("if ((int32_t)%s < 0 || (int32_t)%s > (int32_t)%s) {", v.c_str(), v.c_str(), b.c_str());
        line("    cpu_state.n = (uint8_t)((int32_t)%s < 0);", v.c_str());
        line("    exec_exception(6u, %s);", hex(in->next).c_str());
        line("    return;");
        line("}");
        return;
    }
    case M68K_K_BTST_I: case M68K_K_BCHG_I: case M68K_K_BCLR_I: case M68K_K_BSET_I:
    case M68K_K_BTST_R: case M68K_K_BCHG_R: case M68K_K_BCLR_R: case M68K_K_BSET_R:
        emit_bit((int)kind);
        return;
    case M68K_K_MOVEQ: {
        // Value and flags are all known at translation time: an opcode byte of 0xFF loads
        // 0xFFFFFFFF with N = 1 and Z = 0.
        uint32_t v = (uint32_t)(int32_t)(int8_t)(in->op & 0xFF);
        line("%s = %s;", dreg(op_reg9()).c_str(), hex(v).c_str());
        if (need(F_N))
            line("cpu_state.n = %d;", (int)(v >> 31));
        if (need(F_Z))
            line("cpu_state.z = %d;", v == 0);
        if (need(F_V))
            line("cpu_state.v = 0;");
        if (need(F_C))
            line("cpu_state.c = 0;");
        return;
    }
    case M68K_K_SWAP: {
        int r = op_reg0();
        line("%s = (%s << 16) | (%s >> 16);", dreg(r).c_str(), dreg(r).c_str(), dreg(r).c_str());
        // The flags are read from the register after the swap, so N is the new bit 31.
        logic_flags(dreg(r), 4);
        return;
    }
    case M68K_K_EXT: {
        int r = op_reg0();
        if (size == 2) {
            // The casts bind tighter than &, so byte 0x80 becomes 0xFFFFFF80 and then 0xFF80.
            // set_dreg keeps the upper word of the register.
            std::string v = value_temp("(uint32_t)(int32_t)(int8_t)" + dreg(r) + " & 0xFFFFu");
            set_dreg(r, 2, v);
            logic_flags(v, 2);
        } else {
            line("%s = (uint32_t)(int32_t)(int16_t)%s;", dreg(r).c_str(), dreg(r).c_str());
            logic_flags(dreg(r), 4);
        }
        return;
    }
    case M68K_K_EXG_DD:
    case M68K_K_EXG_AA:
    case M68K_K_EXG_DA: {
        // Bits 9 to 11 name x and bits 0 to 2 name y; adding 8 makes any_reg take an address
        // register. In the mixed form x is the data register and y the address register.
        int x = op_reg9(), y = op_reg0();
        if (kind == M68K_K_EXG_AA)
            x += 8;
        if (kind != M68K_K_EXG_DD)
            y += 8;
        std::string t = value_temp(any_reg(x));
        line("%s = %s;", any_reg(x).c_str(), any_reg(y).c_str());
        line("%s = %s;", any_reg(y).c_str(), t.c_str());
        return;
    }
    case M68K_K_MOVE: emit_move(); return;
    case M68K_K_MOVEA: {
        operand o = ea_operand(size);
        std::string v = value_temp(sign_extend(read_operand(&o), size));
        line("%s = %s;", areg(op_reg9()).c_str(), v.c_str());
        return;
    }
    case M68K_K_MOVEM_STORE: emit_movem(false); return;
    case M68K_K_MOVEM_LOAD: emit_movem(true); return;
    case M68K_K_MOVEP_MR: emit_movep(false); return;
    case M68K_K_MOVEP_RM: emit_movep(true); return;
    case M68K_K_LEA: {
        operand o = ea_operand(4);
        // The address itself is the result, so no memory access is emitted.
        std::string a = compute_address(&o);
        line("%s = %s;", areg(op_reg9()).c_str(), a.c_str());
        return;
    }
    case M68K_K_PEA: {
        operand o = ea_operand(4);
        std::string a = value_temp(compute_address(&o));
        line("native_push32(%s);", a.c_str());
        return;
    }
    case M68K_K_LINK: {
        int r = op_reg0();
        // The order matters: An is pushed, then takes the stack pointer that now points at its
        // saved copy, and then A7 moves by the displacement. 0xFFF8 extends to 0xFFFFFFF8, and
        // adding it lowers A7 by 8.
        std::string v = value_temp(areg(r));
        line("native_push32(%s);", v.c_str());
        line("%s = cpu_state.a[7];", areg(r).c_str());
        line("cpu_state.a[7] += %s;", hex((uint32_t)(int32_t)(int16_t)word(1)).c_str());
        return;
    }
    case M68K_K_UNLK: {
        int r = op_reg0();
        // A7 returns to the frame before the pop, and An receives the popped value after the pop
        // has moved A7.
        line("cpu_state.a[7] = %s;", areg(r).c_str());
        std::string v = new_temp("v");
        line("uint32_t %s = native_pop32();", v.c_str());
        line("%s = %s;", areg(r).c_str(), v.c_str());
        return;
    }
    case M68K_K_MOVE_FROM_SR: {
        // The packed status holds every flag, so flag_effect marks all of them as read for this
        // kind.
        std::string v = value_temp("native_sr_pack()");
        operand o = ea_operand(2);
        if (o.mode != M68K_EA_DN)
            compute_address(&o);
        write_operand(o, v);
        return;
    }
    case M68K_K_MOVE_TO_CCR: {
        operand o = ea_operand(2);
        std::string v = read_operand(&o);
        line("native_ccr_unpack((uint16_t)(%s));", v.c_str());
        return;
    }
    case M68K_K_ORI_CCR:
    case M68K_K_ANDI_CCR:
    case M68K_K_EORI_CCR: {
        const char* op = kind == M68K_K_ORI_CCR ? "|" : kind == M68K_K_ANDI_CCR ? "&" : "^";
        // The mask 0x1F keeps the five flag bits of the packed status, and the immediate is cut to
        // its low byte.
        line("native_ccr_unpack((uint16_t)((native_sr_pack() & 0x1Fu) %s %s));", op,
             hex(word(1) & 0xFF).c_str());
        return;
    }
    case M68K_K_MOVE_TO_SR: {
        operand o = ea_operand(2);
        std::string v = value_temp(read_operand(&o));
        // pc has its final value before exec_write_sr runs, and the routine returns after it. The
        // decode gives these forms no fall-through: the next instruction is a continuation,
        // entered by way of pc.
        line("cpu_state.pc = %s;", hex(in->next).c_str());
        line("exec_write_sr((uint16_t)%s);", v.c_str());
        line("return;");
        return;
    }
    case M68K_K_ORI_SR:
    case M68K_K_ANDI_SR:
    case M68K_K_EORI_SR: {
        const char* op = kind == M68K_K_ORI_SR ? "|" : kind == M68K_K_ANDI_SR ? "&" : "^";
        line("cpu_state.pc = %s;", hex(in->next).c_str());
        line("exec_write_sr((uint16_t)(native_sr_pack() %s %s));", op, hex(word(1)).c_str());
        line("return;");
        return;
    }
    case M68K_K_MOVE_TO_USP:
    case M68K_K_MOVE_FROM_USP: {
        int r = op_reg0();
        // With opcode bit 3 set the user stack pointer goes to An, otherwise An goes to it. In
        // supervisor state that pointer is kept in other_sp; in user state it is A7 itself.
        if (in->op & 8)
            line("%s = cpu_state.s ? cpu_state.other_sp : cpu_state.a[7];", areg(r).c_str());
        else
            line("if (cpu_state.s) cpu_state.other_sp = %s; else cpu_state.a[7] = %s;",
                 areg(r).c_str(), areg(r).c_str());
        return;
    }
    case M68K_K_SCC: {
        int cc = (in->op >> 8) & 15;
        operand o = ea_operand(1);
        if (o.mode == M68K_EA_DN) {
            // Conditions 0 and 1 are true and false, so the byte is a constant and no flag is
            // read.
            if (cc <= 1) {
                set_dreg(o.reg, 1, cc == 0 ? "0xFFu" : "0u");
                return;
            }
            // The condition goes into a temporary because it decides both the byte and the 2 extra
            // cycles.
            std::string t = value_temp(condition(cc));
            set_dreg(o.reg, 1, "(" + t + " ? 0xFFu : 0u)");
            line("if (%s) cpu_state.cycles += 2;", t.c_str());
            return;
        }
        std::string t = value_temp(condition(cc));
        compute_address(&o);
        write_mem(1, o.addr, "(" + t + " ? 0xFFu : 0u)");
        return;
    }
    case M68K_K_SHIFT_REG: emit_shift_register(); return;
    case M68K_K_SHIFT_MEM: emit_shift_memory(); return;

    case M68K_K_BRA:
        branch_to(in->target);
        return;
    case M68K_K_BCC: {
        // branch_to's text ends in a goto or a return, so the line after the closing brace is
        // reached when the branch is not taken. It corrects the header's count by +2 for the word
        // form and by -2 for the byte form.
        int cc = (in->op >> 8) & 15;
        bool word_form = (in->op & 0xFF) == 0;
        line("if (%s) {", condition(cc).c_str());
        branch_to(in->target);
        line("}");
        line("cpu_state.cycles %s= 2;", word_form ? "+" : "-");
        return;
    }
    case M68K_K_DBCC: {
        int cc = (in->op >> 8) & 15;
        // The condition is true at once, so the counter is left alone and the block falls through
        // with the header's cycles.
        if (cc == 0)
            return;
        int r = op_reg0();
        line("if (!%s) {", condition(cc).c_str());
        std::string w = new_temp("c");
        // The counter is the low word; the upper half of the register is kept. A counter of 0
        // becomes 0xFFFF, which ends the loop at a cost of 2 more cycles, while a taken branch
        // costs 2 fewer. If the condition holds, the counter and the header's cycles stand.
        line("uint32_t %s = (%s - 1u) & 0xFFFFu;", w.c_str(), dreg(r).c_str());
        line("%s = (%s & 0xFFFF0000u) | %s;", dreg(r).c_str(), dreg(r).c_str(), w.c_str());
        line("if (%s == 0xFFFFu) { cpu_state.cycles += 2; } else {", w.c_str());
        line("cpu_state.cycles -= 2;");
        branch_to(in->target);
        line("}");
        line("}");
        return;
    }
    case M68K_K_BSR:
        // A call leaves the routine: the return address is pushed, and the callee is reached
        // through pc even if its code is known here.
        line("native_push32(%s);", hex(in->next).c_str());
        leave_to(in->target);
        return;
    case M68K_K_JSR:
    case M68K_K_JMP: {
        operand o = ea_operand(4);
        // The target is worked out before the push, since JSR 4(A7) must use A7 as it was.
        std::string t = value_temp(compute_address(&o));
        if (kind == M68K_K_JSR)
            line("native_push32(%s);", hex(in->next).c_str());
        line("cpu_state.pc = %s;", t.c_str());
        line("return;");
        return;
    }
    case M68K_K_RTS:
        line("cpu_state.pc = native_pop32();");
        line("return;");
        return;
    case M68K_K_RTE: {
        std::string sr = new_temp("s");
        // The status word lies on top of the stack with pc above it. Both are taken off before
        // exec_write_sr runs, because that call may switch stacks.
        line("uint32_t %s = native_read16(cpu_state.a[7]);", sr.c_str());
        line("cpu_state.a[7] += 2;");
        line("cpu_state.pc = native_pop32();");
        line("exec_write_sr((uint16_t)%s);", sr.c_str());
        line("return;");
        return;
    }
    default:
        // Never reached: every decoded kind is handled above or left to the interpreter.
        line("cpu_state.pc = %s;", hex(in->addr).c_str());
        line("return;");
        return;
    }
}

// ---- flag liveness -------------------------------------------------------------------------

// The flags a condition reads.
uint8_t condition_flags(int cc)
{
    // A condition and its opposite read the same flags, so the entries come in equal pairs;
    // conditions 0 and 1 read none.
    static const uint8_t f[16] = {0,         0,         F_C | F_Z, F_C | F_Z, F_C,       F_C,
                                  F_Z,       F_Z,       F_V,       F_V,       F_N,       F_N,
                                  F_N | F_V, F_N | F_V, F_N | F_V | F_Z,
                                  F_N | F_V | F_Z};
    return f[cc & 15];
}

// What an instruction does with the flags: the ones it reads, the ones it always writes, and
// whether it can leave the routine (then every flag counts as read, before and after it: the
// next code, or the exception frame, takes them all).
void flag_effect(const insn* in, uint8_t* use, uint8_t* def, bool* leaves)
{
    *use = 0;
    *def = 0;
    *leaves = !in->translatable || in->flow == FLOW_LEAVE;
    if (!in->translatable)
        return;
    unsigned kind = in->info.kind;
    int mode = in->info.ea_mode;
    // def may list a flag only if it is written on every path that stays in the routine; one too
    // many lets an earlier instruction skip a flag whose old value is still read. One too few
    // costs some extra code. For use it is the other way round.
    switch (kind) {
    case M68K_K_MOVE: case M68K_K_MOVEQ: case M68K_K_TST: case M68K_K_AND_ER: case M68K_K_AND_RE:
    case M68K_K_OR_ER: case M68K_K_OR_RE: case M68K_K_EOR: case M68K_K_ANDI: case M68K_K_ORI:
    case M68K_K_EORI: case M68K_K_NOT: case M68K_K_CLR: case M68K_K_SWAP: case M68K_K_EXT:
    case M68K_K_MULU: case M68K_K_MULS: case M68K_K_TAS: case M68K_K_CMP: case M68K_K_CMPI:
    case M68K_K_CMPM: case M68K_K_CMPA:
        *def = F_NZVC;
        break;
    case M68K_K_ADD_ER: case M68K_K_ADD_RE: case M68K_K_SUB_ER: case M68K_K_SUB_RE:
    case M68K_K_ADDI: case M68K_K_SUBI: case M68K_K_NEG:
        *def = F_ALL;
        break;
    case M68K_K_ADDQ: case M68K_K_SUBQ:
        *def = mode == M68K_EA_AN ? 0 : F_ALL;
        break;
    case M68K_K_ADDX_RR: case M68K_K_ADDX_MM: case M68K_K_SUBX_RR: case M68K_K_SUBX_MM:
    case M68K_K_NEGX: case M68K_K_ABCD_RR: case M68K_K_ABCD_MM: case M68K_K_SBCD_RR:
    case M68K_K_SBCD_MM: case M68K_K_NBCD:
        *use = F_X | F_Z; // Z is only ever cleared
        *def = F_X | F_N | F_V | F_C;
        break;
    case M68K_K_CHK:
        *def = F_Z | F_V | F_C;
        *leaves = true;
        break;
    case M68K_K_DIVU: case M68K_K_DIVS:
        *leaves = true; // a zero divisor leaves before any flag changes
        break;
    case M68K_K_BTST_I: case M68K_K_BCHG_I: case M68K_K_BCLR_I: case M68K_K_BSET_I:
    case M68K_K_BTST_R: case M68K_K_BCHG_R: case M68K_K_BCLR_R: case M68K_K_BSET_R:
        *def = F_Z;
        break;
    case M68K_K_SHIFT_REG: case M68K_K_SHIFT_MEM: {
        int type = kind == M68K_K_SHIFT_REG ? (in->op >> 3) & 3 : (in->op >> 9) & 3;
        // A count from a register may be 0, which leaves X as it was, so X does not count as
        // written then.
        bool count_in_register = kind == M68K_K_SHIFT_REG && (in->op & 0x20);
        *def = F_NZVC | (type != SH_RO && !count_in_register ? F_X : 0);
        // X is rotated into the value, and at a count of 0 it is copied to C.
        if (type == SH_ROX)
            *use = F_X;
        break;
    }
    case M68K_K_MOVE_TO_CCR:
        *def = F_ALL;
        break;
    case M68K_K_ANDI_CCR: case M68K_K_ORI_CCR: case M68K_K_EORI_CCR:
        *use = F_ALL;
        *def = F_ALL;
        break;
    case M68K_K_MOVE_FROM_SR:
        *use = F_ALL;
        break;
    case M68K_K_SCC:
        *use = condition_flags((in->op >> 8) & 15);
        break;
    case M68K_K_BCC: case M68K_K_DBCC: case M68K_K_BRA:
        if (kind != M68K_K_BRA)
            *use = condition_flags((in->op >> 8) & 15);
        // A backward branch leaves at the cycle limit, an odd target at once.
        if (in->has_target && ((in->target & 1) || in->target <= in->addr))
            *leaves = true;
        break;
    // Kinds without a case here, such as LEA, MOVEA or EXG, neither read nor write flags, unless
    // they leave the routine, which was settled above.
    default:
        break;
    }
}

// The flags each block must produce: those that a later instruction of the routine, or the
// code after the routine leaves, reads before they are written again.
std::map<uint32_t, uint8_t> flags_needed(const routine_plan* plan)
{
    // live_in is what is wanted on entry to the block and live_out what is wanted after it; succ
    // holds indices into nodes.
    struct node {
        uint8_t use, def, live_in, live_out;
        bool leaves;
        std::vector<size_t> succ;
    };
    std::map<uint32_t, size_t> index;
    for (size_t i = 0; i < plan->blocks.size(); i++)
        index[plan->blocks[i]->addr] = i;
    std::vector<node> nodes(plan->blocks.size());
    for (size_t i = 0; i < nodes.size(); i++) {
        const insn* in = plan->blocks[i];
        node& n = nodes[i];
        flag_effect(in, &n.use, &n.def, &n.leaves);
        // An instruction that may leave can do so before it writes its flags. Counting the full
        // set as read keeps def from hiding any flag from the instructions before it.
        if (n.leaves)
            n.use = F_ALL;
        n.live_in = n.live_out = 0;
        if (!in->translatable)
            continue;
        // A successor without a block in this plan means that the routine is left there, so the
        // full set is wanted after this block.
        auto add = [&](uint32_t a) {
            auto it = index.find(a);
            if (it != index.end())
                n.succ.push_back(it->second);
            else
                n.leaves = true;
        };
        if (in->may_fall)
            add(in->next);
        if (in->has_target && !(in->target & 1))
            add(in->target);
    }
    // Wants travel from a block to the ones before it, so the blocks are taken last to first, and
    // loops need further passes. The sets start empty and can only grow, so the passes come to an
    // end.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = nodes.size(); i-- > 0;) {
            node& n = nodes[i];
            uint8_t out = n.leaves ? F_ALL : 0;
            for (size_t s : n.succ)
                out |= nodes[s].live_in;
            // Wanted on entry is what the block reads plus what is wanted after it and not written
            // by it. If X alone is wanted after a MOVE, it passes through, and an ADD before the
            // MOVE has to produce just X.
            uint8_t in = (uint8_t)(n.use | (out & ~n.def));
            if (out != n.live_out || in != n.live_in) {
                n.live_out = out;
                n.live_in = in;
                changed = true;
            }
        }
    }
    std::map<uint32_t, uint8_t> needed;
    // Emission needs live_out: the flags that are read after the instruction, not those it reads
    // itself.
    for (size_t i = 0; i < nodes.size(); i++)
        needed[plan->blocks[i]->addr] = nodes[i].live_out;
    return needed;
}

std::string comment_text(uint32_t address)
{
    char text[160];
    m68k_disassemble(text, address, M68K_CPU_TYPE_68000);
    std::string s;
    // A backslash at the end of a // comment would join the next generated line to it, and a
    // control character could end the comment early.
    for (const char* p = text; *p; p++)
        s += (*p == '\\' || (unsigned char)*p < 0x20) ? '?' : *p;
    return s;
}

// Points at a local of emit_routine, so it is valid during that call only.
const std::map<uint32_t, uint8_t>* live_flags;

// A BRA forward to the block that follows it: its block is its header alone.
bool bra_to_next(const insn* in, const insn* next)
{
    // The test target > addr keeps backward branches out, since those need the limit check that
    // branch_to writes.
    return in->info.kind == M68K_K_BRA && next && next->addr == in->target && in->target > in->addr;
}

void emit_block(const insn* in, const insn* next_block)
{
    E.in = in;
    // at throws for a block without an entry; flags_needed makes one for each block of the plan.
    E.needed = live_flags->at(in->addr);
    if (E.labels->count(in->addr))
        E.out += fmt("L_%06X:\n", in->addr);
    // The routine is left with pc at this instruction and ahead of the header lines, so neither
    // its cycles nor its count are added here.
    if (!in->translatable) {
        E.out += fmt("    // %06X: left to the interpreter\n", in->addr);
        E.out += "    {\n";
        leave_to(in->addr);
        E.out += "    }\n";
        return;
    }
    E.out += fmt("    // %06X: %s\n", in->addr, comment_text(in->addr).c_str());
    // The braces give the temporaries a scope of their own. C++ does not let a goto jump past an
    // initialised variable into its scope, and labels stand outside the braces.
    E.out += "    {\n";
    // The header precedes the operation, because the operation may end in a goto or a return.
    line("cpu_state.cycles += %u;", m68k_timing_base_cycles(in->op));
    line("cpu_state.instructions += 1;");
    if (!bra_to_next(in, next_block))
        emit_operation();
    // When another block is laid out behind this one, running off the end of the braces would
    // enter the wrong instruction.
    if (in->may_fall && (!next_block || next_block->addr != in->next))
        line("goto L_%06X;", in->next);
    E.out += "    }\n";
}

// The routine keeps the cycle and instruction counters and the sixteen registers in locals,
// which the compiler can hold in host registers: a store through a page pointer may alias
// cpu_state as far as it knows, so working on cpu_state itself would reload and store them
// around every memory access. No slow path reads or writes them, so cpu_state.cycles is brought
// up to date before every call that can reach a device (each slow path and memory kind), A7
// around the stack kinds, which move it, and everything before each service call and each
// return; after a service, which adds its own cycles and may switch stacks, the counter and A7
// are taken back from cpu_state. The blocks are written against cpu_state and turned into this
// form here.
void replace_all(std::string* text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text. Where the new text contains the old, as with
    // return;, searching from the same place would replace it again without end.
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
        text->replace(at, from.size(), to);
}

// Inserts tail after the statement that the call at `at` is part of (the next ");").
size_t after_call(std::string* body, size_t at, const std::string& tail)
{
    // Relies on the call being the last thing in its statement, so that the first ); from here on
    // closes it. The result is the position behind the tail, where the caller resumes its search.
    size_t end = body->find(");", at);
    body->insert(end + 2, tail);
    return end + 2 + tail.size();
}

std::string state_in_locals(std::string body, std::string* declarations)
{
    // The counters are renamed first: text inserted further down names cpu_state.cycles and has to
    // keep that name.
    replace_all(&body, "cpu_state.cycles", "cyc");
    replace_all(&body, "cpu_state.instructions", "ins");
    std::string flush_regs, reg_list;
    *declarations = "    int64_t cyc = cpu_state.cycles;\n    uint64_t ins = cpu_state.instructions;\n";
    // A register that the body does not mention gets no local and no write-back. A7 gets one
    // regardless, because the text added after stack and service calls uses r_a7.
    for (int r = 0; r < 16; r++) {
        std::string field = fmt("cpu_state.%c[%d]", r < 8 ? 'd' : 'a', r & 7);
        std::string local = fmt("r_%c%d", r < 8 ? 'd' : 'a', r & 7);
        if (body.find(field) == std::string::npos && r != 15)
            continue;
        replace_all(&body, field, local);
        *declarations += "    uint32_t " + local + " = " + field + ";\n";
        // The stores are joined by commas, so the list can stand inside an expression as well as
        // in a statement.
        flush_regs += field + " = " + local + ", ";
    }
    static const char* const reach_devices[] = {
        "bus_read8(",     "bus_write8(",     "bus_write16(",   "native_read8(",
        "native_read16(", "native_read32(",  "native_write8(", "native_write16(",
        "native_write32("};
    for (const char* f : reach_devices) {
        std::string name(f, std::strlen(f) - 1);
        // A call f(x) becomes (cpu_state.cycles = cyc, f)(x): the comma operator stores the
        // counter and then yields the function to call. This also works inside an expression, such
        // as the ?: of a byte read. The name is now followed by a closing bracket, so it does not
        // match again.
        replace_all(&body, f, "(cpu_state.cycles = cyc, " + name + ")(");
    }
    for (const char* f : {"native_push32(", "native_pop32("}) {
        std::string name(f, std::strlen(f) - 1);
        std::string sync = "(cpu_state.cycles = cyc, cpu_state.a[7] = r_a7, " + name + ")(";
        for (size_t at = body.find(f); at != std::string::npos; at = body.find(f, at)) {
            body.replace(at, std::strlen(f), sync);
            // The kind has moved cpu_state.a[7], so the local is read back once the statement is
            // complete and a popped value has reached its place.
            at = after_call(&body, at + sync.size(), " r_a7 = cpu_state.a[7];");
        }
    }
    for (const char* f : {"exec_exception(", "exec_write_sr("}) {
        std::string name(f, std::strlen(f) - 1);
        std::string sync = "(" + flush_regs + "cpu_state.cycles = cyc, cpu_state.instructions = ins, " +
                           name + ")(";
        for (size_t at = body.find(f); at != std::string::npos; at = body.find(f, at)) {
            body.replace(at, std::strlen(f), sync);
            // A return; after the service writes the locals to cpu_state. Without taking these two
            // back, it would store the old counter and stack pointer over what the service left
            // there.
            at = after_call(&body, at + sync.size(), " cyc = cpu_state.cycles; r_a7 = cpu_state.a[7];");
        }
    }
    // Comes after the renaming, so the cpu_state names in the inserted stores survive. The braces
    // keep the stores and the return together as one statement.
    replace_all(&body, "return;", "{ " + flush_regs +
                                      "cpu_state.cycles = cyc, cpu_state.instructions = ins; return; }");
    return body;
}

} // namespace

// Returns the complete function: declarations of the locals, a switch that jumps to the entry
// named by cpu_state.pc, then the blocks in plan order, where one runs into the next if they are
// adjacent.
std::string emit_routine(const routine_plan* plan, const std::map<uint32_t, insn>* code)
{
    E.out.clear();
    E.temp = 0;
    E.helper_memory = plan->helper_memory;
    E.code = code;

    // Labels: the entries, the in-routine branch targets, and the next instructions that a
    // block reaches by a jump because another block lies in between.
    std::set<uint32_t> labels(plan->entries.begin(), plan->entries.end());
    for (size_t i = 0; i < plan->blocks.size(); i++) {
        const insn* in = plan->blocks[i];
        const insn* next = i + 1 < plan->blocks.size() ? plan->blocks[i + 1] : nullptr;
        if (!in->translatable)
            continue;
        // This is the test by which branch_to chooses a goto over leaving, so such a goto finds
        // its label.
        if (in->has_target && !(in->target & 1) && code->count(in->target)) {
            // A BRA to the block right behind it emits no goto and asks for no label.
            if (!bra_to_next(in, next))
                labels.insert(in->target);
        }
        if (in->may_fall && (!next || next->addr != in->next))
            labels.insert(in->next);
    }
    E.labels = &labels;
    std::map<uint32_t, uint8_t> needed = flags_needed(plan);
    live_flags = &needed;

    for (size_t i = 0; i < plan->blocks.size(); i++)
        emit_block(plan->blocks[i], i + 1 < plan->blocks.size() ? plan->blocks[i + 1] : nullptr);
    std::string declarations;
    // Works on the finished text, since it has to see which registers the whole body uses. The
    // declarations go ahead of the switch, because its gotos may not jump past them.
    std::string body = state_in_locals(E.out, &declarations);
    std::string head = fmt("void routine_%06X(void)\n{\n", plan->name) + declarations;
    head += "    switch (cpu_state.pc) {\n";
    for (uint32_t e : plan->entries)
        head += fmt("    case 0x%06Xu: goto L_%06X;\n", e, e);
    // A pc that is not one of the plan's entries is handed to exec_fatal_entry.
    head += "    default: exec_fatal_entry(cpu_state.pc);\n    }\n";
    return head + body + "}\n";
}
