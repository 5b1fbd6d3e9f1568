// Registers, memory and effective addresses. Registers are the routine's locals; memory is
// reached through the page tables inline (byte reads, byte writes, word writes in routines that
// are not large) or through the memory kinds, with the counter stored before every call that
// can reach a device. In a routine of the bank window every write is also tested against the
// bank register, after which the routine leaves.
#include <cctype>
#include <cstdlib>

#include "bus/bus.h"
#include "tools/translate/emit_internal.h"

uint32_t size_mask(int size)
{
    return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}

int size_bits(int size)
{
    return 8 * size;
}

const char* size_ctype(int size)
{
    return size == 1 ? "uint8_t" : size == 2 ? "uint16_t" : "uint32_t";
}

std::string emit_reg(int r)
{
    emit.regs_used |= (uint16_t)(1u << r);
    return emit_fmt("r_%c%d", r < 8 ? 'd' : 'a', r & 7);
}

std::string emit_dreg(int r)
{
    return emit_reg(r);
}

std::string emit_areg(int r)
{
    return emit_reg(8 + r);
}

uint16_t emit_word(int index)
{
    return emit.in->words[index];
}

std::string emit_low(const std::string& reg, int size)
{
    if (size == 4)
        return reg;
    return "(" + reg + " & " + emit_hex(size_mask(size)) + ")";
}

void emit_set_dreg(int r, int size, const std::string& value)
{
    std::string d = emit_dreg(r);
    if (size == 4) {
        emit_line("%s = %s;", d.c_str(), value.c_str());
        return;
    }
    uint32_t mask = size_mask(size);
    emit_line("%s = (%s & %s) | ((%s) & %s);", d.c_str(), d.c_str(), emit_hex(~mask).c_str(),
              value.c_str(), emit_hex(mask).c_str());
}

// A snapshot of an expression, so that later register writes do not change it.
std::string emit_value_temp(const std::string& expr)
{
    std::string t = emit_temp("s");
    emit_line("uint32_t %s = %s;", t.c_str(), expr.c_str());
    return t;
}

std::string emit_sign_extend(const std::string& v, int size)
{
    if (size == 1)
        return "(uint32_t)(int32_t)(int8_t)(" + v + ")";
    if (size == 2)
        return "(uint32_t)(int32_t)(int16_t)(" + v + ")";
    return v;
}

// ---- memory ------------------------------------------------------------------------------

static void emit_sync_cycles(void)
{
    emit_line("cpu_state.cycles = cyc;");
}

// Writes that may reach the bank register (bus_bank_register): a constant address is decided
// now, any other is tested when the write is made.
static void bank_check(const std::string& address, bool constant, uint32_t value)
{
    if (!emit.bank_window)
        return;
    if (constant) {
        if (bus_bank_register(value))
            emit.bank_leave = true;
        return;
    }
    emit.uses_bank_written = true;
    emit.block_bank_checks++;
    emit_line("if (((%s) & %s) == %s) bank_written = 1;", address.c_str(),
              emit_hex(BUS_BANK_REGISTER_MASK).c_str(), emit_hex(BUS_BANK_REGISTER).c_str());
}

bool emit_constant(const std::string& a, uint32_t* value)
{
    if (a.size() < 4 || a.compare(0, 2, "0x") != 0 || a.back() != 'u')
        return false;
    for (size_t i = 2; i + 1 < a.size(); i++)
        if (!std::isxdigit((unsigned char)a[i]))
            return false;
    *value = (uint32_t)std::strtoul(a.c_str() + 2, nullptr, 16);
    return true;
}

static void bank_check_write(const std::string& address, int bytes)
{
    uint32_t c;
    bool constant = emit_constant(address, &c);
    bank_check(address, constant, c);
    if (bytes == 4)
        bank_check("(" + address + ") + 2u", constant, c + 2u);
}

// A byte read of the inline path into v.
static void inline_read8(const std::string& v, const std::string& address, bool keep)
{
    std::string m = emit_temp("m");
    emit_line("uint32_t %s = (%s) & 0xFFFFFFu;", m.c_str(), address.c_str());
    emit_line("const uint8_t* p%s = bus_read_pages[%s >> 16];", m.c_str(), m.c_str());
    if (!keep) {
        // A present page has nothing to do: only the slow path has an effect.
        emit_line("if (!p%s) {", m.c_str());
        emit_line("cpu_state.cycles = cyc;");
        emit_line("bus_read8(%s);", m.c_str());
        emit_line("}");
        return;
    }
    emit_line("uint32_t %s;", v.c_str());
    emit_line("if (p%s) {", m.c_str());
    emit_line("%s = p%s[%s & 0xFFFFu];", v.c_str(), m.c_str(), m.c_str());
    emit_line("} else {");
    emit_line("cpu_state.cycles = cyc;");
    emit_line("%s = bus_read8(%s);", v.c_str(), m.c_str());
    emit_line("}");
}

static void read_mem(int size, const std::string& address, const std::string& v, bool keep)
{
    if (size == 1 && !emit.helper_memory) {
        inline_read8(v, address, keep);
        return;
    }
    const char* kind = size == 1 ? "native_read8" : size == 2 ? "native_read16" : "native_read32";
    emit_sync_cycles();
    if (keep)
        emit_line("uint32_t %s = %s(%s);", v.c_str(), emit_kind(kind), address.c_str());
    else
        emit_line("(void)%s(%s);", emit_kind(kind), address.c_str());
}

std::string emit_read_mem(int size, const std::string& address)
{
    std::string v = emit_temp("v");
    read_mem(size, address, v, true);
    return v;
}

// The access alone, for a value that nobody reads.
static void emit_touch_mem(int size, const std::string& address)
{
    read_mem(size, address, "", false);
}

static void write_word(const std::string& address, const std::string& value)
{
    if (emit.helper_memory) {
        emit_sync_cycles();
        emit_line("%s(%s, (uint16_t)(%s));", emit_kind("native_write16"), address.c_str(),
                  value.c_str());
        bank_check_write(address, 2);
        return;
    }
    // The value is taken once: a store through a page may alias the locals' sources for the
    // compiler.
    std::string m = emit_temp("m"), w = emit_temp("w");
    emit_line("uint32_t %s = (%s) & 0xFFFFFEu;", m.c_str(), address.c_str());
    emit_line("uint32_t %s = %s;", w.c_str(), value.c_str());
    emit_line("uint8_t* p%s = bus_write_pages[%s >> 16];", m.c_str(), m.c_str());
    emit_line("if (p%s) {", m.c_str());
    emit_line("p%s[%s & 0xFFFFu] = (uint8_t)(%s >> 8);", m.c_str(), m.c_str(), w.c_str());
    emit_line("p%s[(%s & 0xFFFFu) + 1] = (uint8_t)%s;", m.c_str(), m.c_str(), w.c_str());
    emit_line("} else {");
    emit_line("cpu_state.cycles = cyc;");
    emit_line("bus_write16(%s, (uint16_t)%s);", m.c_str(), w.c_str());
    emit_line("}");
    bank_check_write(address, 2);
}

void emit_write_mem(int size, const std::string& address, const std::string& value)
{
    if (size == 2) {
        write_word(address, value);
        return;
    }
    if (size == 4) {
        emit_sync_cycles();
        emit_line("%s(%s, %s);", emit_kind("native_write32"), address.c_str(), value.c_str());
        bank_check_write(address, 4);
        return;
    }
    if (emit.helper_memory) {
        emit_sync_cycles();
        emit_line("%s(%s, (uint8_t)(%s));", emit_kind("native_write8"), address.c_str(),
                  value.c_str());
        bank_check_write(address, 1);
        return;
    }
    std::string m = emit_temp("m");
    emit_line("uint32_t %s = (%s) & 0xFFFFFFu;", m.c_str(), address.c_str());
    emit_line("uint8_t* p%s = bus_write_pages[%s >> 16];", m.c_str(), m.c_str());
    emit_line("if (p%s) {", m.c_str());
    emit_line("p%s[%s & 0xFFFFu] = (uint8_t)(%s);", m.c_str(), m.c_str(), value.c_str());
    emit_line("} else {");
    emit_line("cpu_state.cycles = cyc;");
    emit_line("bus_write8(%s, (uint8_t)(%s));", m.c_str(), value.c_str());
    emit_line("}");
    bank_check_write(address, 1);
}

// A long stored at a pre-decremented address: the low word first.
void emit_write_long_low_first(const std::string& address, const std::string& value)
{
    write_word("(" + address + ") + 2u", "(" + value + ") & 0xFFFFu");
    write_word(address, "(" + value + ") >> 16");
}

void emit_push32(const std::string& value)
{
    std::string sp = emit_areg(7);
    std::string v = emit_value_temp(value); // before A7 is stored: value may name it
    emit_sync_cycles();
    emit_line("cpu_state.a[7] = %s;", sp.c_str());
    emit_line("%s(%s);", emit_kind("native_push32"), v.c_str());
    emit_line("%s = cpu_state.a[7];", sp.c_str());
    bank_check_write(sp, 4);
}

std::string emit_pop32(void)
{
    std::string sp = emit_areg(7);
    std::string v = emit_temp("v");
    emit_sync_cycles();
    emit_line("cpu_state.a[7] = %s;", sp.c_str());
    emit_line("uint32_t %s = %s();", v.c_str(), emit_kind("native_pop32"));
    emit_line("%s = cpu_state.a[7];", sp.c_str());
    return v;
}

// ---- effective addresses -----------------------------------------------------------------

operand emit_operand(int mode, int reg, int size, int ext)
{
    operand o;
    o.mode = mode;
    o.reg = reg;
    o.size = size;
    o.ext = ext;
    return o;
}

operand emit_ea_operand(int size)
{
    const insn* in = emit.in;
    return emit_operand(in->info.ea_mode, in->op & 7, size, in->layout.src_ext);
}

std::string emit_index_term(uint16_t ext)
{
    std::string r = emit_reg(ext >> 12);
    if (ext & 0x800)
        return r;
    return "(uint32_t)(int32_t)(int16_t)" + r;
}

// A memory operand's address (stepping the register for (An)+ and -(An)) in a temporary, or a
// constant where the whole address is known.
std::string emit_address(operand* o)
{
    uint32_t a = emit.in->addr;
    int r = o->reg;
    std::string t;
    switch (o->mode) {
    case M68K_EA_AI:
        t = emit_temp("a");
        emit_line("uint32_t %s = %s;", t.c_str(), emit_areg(r).c_str());
        break;
    case M68K_EA_PI: {
        int step = o->size == 1 && r == 7 ? 2 : o->size;
        std::string an = emit_areg(r);
        t = emit_temp("a");
        emit_line("uint32_t %s = %s;", t.c_str(), an.c_str());
        emit_line("%s = %s + %du;", an.c_str(), t.c_str(), step);
        break;
    }
    case M68K_EA_PD: {
        int step = o->size == 1 && r == 7 ? 2 : o->size;
        std::string an = emit_areg(r);
        t = emit_temp("a");
        emit_line("uint32_t %s = %s - %du;", t.c_str(), an.c_str(), step);
        emit_line("%s = %s;", an.c_str(), t.c_str());
        break;
    }
    case M68K_EA_DI:
        t = emit_temp("a");
        emit_line("uint32_t %s = %s + %s;", t.c_str(), emit_areg(r).c_str(),
                  emit_hex((uint32_t)(int32_t)(int16_t)emit_word(o->ext)).c_str());
        break;
    case M68K_EA_IX: {
        uint16_t ext = emit_word(o->ext);
        t = emit_temp("a");
        emit_line("uint32_t %s = %s + %s + %s;", t.c_str(), emit_areg(r).c_str(),
                  emit_hex((uint32_t)(int32_t)(int8_t)(ext & 0xFF)).c_str(),
                  emit_index_term(ext).c_str());
        break;
    }
    case M68K_EA_AW:
        t = emit_hex((uint32_t)(int32_t)(int16_t)emit_word(o->ext));
        break;
    case M68K_EA_AL:
        t = emit_hex((uint32_t)emit_word(o->ext) << 16 | emit_word(o->ext + 1));
        break;
    case M68K_EA_PCDI:
        t = emit_hex(a + 2 * (uint32_t)o->ext + (uint32_t)(int32_t)(int16_t)emit_word(o->ext));
        break;
    case M68K_EA_PCIX: {
        uint16_t ext = emit_word(o->ext);
        t = emit_temp("a");
        emit_line("uint32_t %s = %s + %s;", t.c_str(),
                  emit_hex(a + 2 * (uint32_t)o->ext + (uint32_t)(int32_t)(int8_t)(ext & 0xFF)).c_str(),
                  emit_index_term(ext).c_str());
        break;
    }
    default:
        t = "0u";
        break;
    }
    o->addr = t;
    return t;
}

uint32_t emit_immediate(const operand& o)
{
    if (o.size == 4)
        return (uint32_t)emit_word(o.ext) << 16 | emit_word(o.ext + 1);
    return emit_word(o.ext) & size_mask(o.size);
}

// The operand's value, masked to its size: a register expression, a constant or a temporary.
std::string emit_read_operand(operand* o)
{
    switch (o->mode) {
    case M68K_EA_DN:
        return emit_low(emit_dreg(o->reg), o->size);
    case M68K_EA_AN:
        return emit_low(emit_areg(o->reg), o->size);
    case M68K_EA_IMM:
        return emit_hex(emit_immediate(*o));
    default:
        return emit_read_mem(o->size, emit_address(o));
    }
}

// The operand's accesses (and register steps) alone, for an instruction whose result nobody
// reads.
void emit_touch_operand(operand* o)
{
    if (o->mode == M68K_EA_DN || o->mode == M68K_EA_AN || o->mode == M68K_EA_IMM)
        return;
    emit_touch_mem(o->size, emit_address(o));
}

// Writes to an operand whose address (if any) was computed already.
void emit_write_operand(const operand& o, const std::string& value)
{
    if (o.mode == M68K_EA_DN)
        emit_set_dreg(o.reg, o.size, value);
    else if (o.mode == M68K_EA_AN)
        emit_line("%s = %s;", emit_areg(o.reg).c_str(), value.c_str());
    else
        emit_write_mem(o.size, o.addr, value);
}
