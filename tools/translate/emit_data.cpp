// The data operations, one emitter per instruction family, reached from the decode row's kind:
// moves, the two-operand arithmetic and logic, compares and tests, the extended and decimal
// arithmetic, the one-operand operations, bit operations, multiply and divide, the condition
// codes as data, and the stack frame. Operand reads and register steps come first, in the
// 68000's order, then the result, the flags the routine needs and the writes.
#include "tools/translate/emit_internal.h"

namespace {

// Bits 9-11 of the opcode word. The opcode 0x2200, MOVE.L D0,D1, gives 1. Most two-operand
// families name their destination register here, but the register forms that write to the
// effective address take their source from it.
int reg9(void)
{
    return (emit.in->op >> 9) & 7;
}

int reg0(void)
{
    return emit.in->op & 7;
}

// A decode row whose size is 0 counts as a byte operation. The move, MOVEM and MOVEP emitters read
// info.size directly and do not get this fallback.
int op_size(void)
{
    return emit.in->info.size ? emit.in->info.size : 1;
}

// A read-modify-write of the instruction's effective address.
template <class F> void modify(operand* o, F f)
{
    // A data register has no address, so it is read, changed and set in place. The old value goes
    // into a temporary first, because f may use it several times and may emit flag lines of its
    // own before the register is set.
    if (o->mode == M68K_EA_DN) {
        std::string d = emit_value_temp(emit_read_operand(o));
        emit_set_dreg(o->reg, o->size, f(d));
        return;
    }
    // The address is worked out once and used for both the read and the write, so a postincrement
    // or predecrement register steps a single time. f runs between the two, which puts its flag
    // lines after the read and before the store.
    emit_address(o);
    std::string d = emit_read_mem(o->size, o->addr);
    std::string r = f(d);
    emit_write_mem(o->size, o->addr, r);
}

// ---- moves ---------------------------------------------------------------------------------

void emit_move(void)
{
    const insn* in = emit.in;
    int size = in->info.size;
    operand src = emit_ea_operand(size);
    // The source value is held in a temporary before the destination is touched, since the
    // destination may step or overwrite the register the value came from.
    std::string v = emit_value_temp(emit_read_operand(&src));
    emit_logic_flags(v, size);
    // MOVE keeps its destination register in bits 9-11 and has a destination mode of its own, so
    // the operand is built by hand here and its extension words start at dst_ext.
    operand dst = emit_operand(in->info.dst_mode, reg9(), size, in->layout.dst_ext);
    if (dst.mode == M68K_EA_DN) {
        emit_set_dreg(dst.reg, size, v);
    } else if (dst.mode == M68K_EA_PD && size == 4) {
        // A long store to a predecrement destination takes its own path: the new address goes into
        // a temporary, the register is stepped by 4, and emit_write_long_low_first does the store.
        // MOVEM uses the same writer for its predecrement longs.
        std::string an = emit_areg(dst.reg);
        std::string a = emit_temp("a");
        emit_line("uint32_t %s = %s - 4u;", a.c_str(), an.c_str());
        emit_line("%s = %s;", an.c_str(), a.c_str());
        emit_write_long_low_first(a, v);
    } else {
        emit_address(&dst);
        emit_write_mem(size, dst.addr, v);
    }
}

void emit_movea(void)
{
    int size = op_size();
    operand o = emit_ea_operand(size);
    // A word source is widened to 32 bits, as an address register is always written whole. The
    // read and its register step come before the assignment, so MOVEA.L (A0)+,A0 ends with the
    // loaded value and not the stepped address. No flags change.
    std::string v = emit_value_temp(emit_sign_extend(emit_read_operand(&o), size));
    emit_line("%s = %s;", emit_areg(reg9()).c_str(), v.c_str());
}

void emit_moveq(void)
{
    // The operand is the opcode's low byte, sign-extended while translating. 0x70FF gives
    // 0xFFFFFFFF, so N is emitted as 1 and Z as 0. Every result is a constant, and a flag line
    // appears only where emit_need asks for that flag.
    uint32_t v = (uint32_t)(int32_t)(int8_t)(emit.in->op & 0xFF);
    emit_line("%s = %s;", emit_dreg(reg9()).c_str(), emit_hex(v).c_str());
    if (emit_need(F_N))
        emit_line("cpu_state.n = %d;", (int)(v >> 31));
    if (emit_need(F_Z))
        emit_line("cpu_state.z = %d;", v == 0);
    if (emit_need(F_V))
        emit_line("cpu_state.v = 0;");
    if (emit_need(F_C))
        emit_line("cpu_state.c = 0;");
}

void emit_movem(void)
{
    const insn* in = emit.in;
    bool load = in->info.kind == M68K_K_MOVEM_LOAD;
    int size = in->info.size;
    // The register mask is the word right after the opcode, so the extension words of the
    // effective address start after it, at src_ext.
    uint16_t mask = emit_word(1);
    int count = __builtin_popcount(mask);
    // The mask is known while translating, so the cost per register is summed into one constant:
    // three longs add 24 cycles, three words 12. An empty mask adds no line.
    if (count)
        emit_line("cyc += %d;", count * (size == 4 ? 8 : 4));
    int r = reg0();
    operand o = emit_operand(in->info.ea_mode, r, size, in->layout.src_ext);
    // For the predecrement store the mask runs backwards: bit 0 is register 15 (A7) and bit 15 is
    // register 0 (D0). With mask 0x0003 and longs, A7 goes to base - 4 and A6 to base - 8, and the
    // address register ends at base - 8.
    if (!load && o.mode == M68K_EA_PD) {
        std::string base = emit_value_temp(emit_areg(r));
        uint32_t off = 0;
        for (int i = 0; i < 16; i++) {
            if (!(mask & (1u << i)))
                continue;
            off += (uint32_t)size;
            std::string a = emit_fmt("%s - %uu", base.c_str(), off);
            std::string v = emit_reg(15 - i);
            if (size == 4)
                emit_write_long_low_first(a, v);
            else
                emit_write_mem(2, a, v + " & 0xFFFFu");
        }
        // The address register is changed only after all stores, so if it is in the list itself,
        // the value stored is the one it had at the start.
        emit_line("%s = %s - %uu;", emit_areg(r).c_str(), base.c_str(), off);
        return;
    }
    std::string base;
    // The postincrement register is read plainly here, because its step depends on the whole list
    // and not on one operand. It is applied once, after the loop.
    if (load && o.mode == M68K_EA_PI)
        base = emit_value_temp(emit_areg(r));
    else
        base = emit_value_temp(emit_address(&o));
    uint32_t off = 0;
    for (int i = 0; i < 16; i++) {
        if (!(mask & (1u << i)))
            continue;
        std::string a = off ? emit_fmt("%s + %uu", base.c_str(), off) : base;
        if (load) {
            std::string v = emit_read_mem(size, a);
            // A word load fills the whole register with the sign-extended word, for data registers
            // as well as address registers.
            emit_line("%s = %s;", emit_reg(i).c_str(), emit_sign_extend(v, size).c_str());
        } else if (size == 4) {
            emit_write_mem(4, a, emit_reg(i));
        } else {
            emit_write_mem(2, a, emit_reg(i) + " & 0xFFFFu");
        }
        off += (uint32_t)size;
    }
    // The final address comes from the saved base, not from the register, which the loop may have
    // loaded. MOVEM.L (A0)+,D0/A0 therefore leaves A0 at base + 8 and drops the value read for it.
    if (load && o.mode == M68K_EA_PI)
        emit_line("%s = %s + %uu;", emit_areg(r).c_str(), base.c_str(), off);
}

void emit_movep(void)
{
    bool to_memory = emit.in->info.kind == M68K_K_MOVEP_RM;
    int size = emit.in->info.size;
    // The address is the address register plus the signed displacement word. It is fixed in a
    // temporary, and the register itself never changes.
    std::string a = emit_value_temp(emit_areg(reg0()) + " + " +
                                    emit_hex((uint32_t)(int32_t)(int16_t)emit_word(1)));
    int n = reg9();
    if (to_memory) {
        std::string v = emit_value_temp(emit_dreg(n));
        // The bytes go to every second address, highest first. A long uses shifts 24, 16, 8 and 0
        // at offsets 0, 2, 4 and 6; a word uses shifts 8 and 0 at offsets 0 and 2.
        for (int i = 0; i < size; i++)
            emit_write_mem(1, emit_fmt("%s + %du", a.c_str(), 2 * i),
                           emit_fmt("%s >> %d", v.c_str(), 8 * (size - 1 - i)));
        return;
    }
    // The load mirrors the store: each byte is shifted in below the earlier ones, so the first
    // byte read ends up highest. The data register is set once, after the last read.
    std::string acc = emit_temp("v");
    emit_line("uint32_t %s = 0;", acc.c_str());
    for (int i = 0; i < size; i++) {
        std::string b = emit_read_mem(1, emit_fmt("%s + %du", a.c_str(), 2 * i));
        emit_line("%s = (%s << 8) | %s;", acc.c_str(), acc.c_str(), b.c_str());
    }
    emit_set_dreg(n, size, acc);
}

void emit_exg(void)
{
    unsigned kind = emit.in->info.kind;
    int x = reg9(), y = reg0();
    // Registers are numbered 0-7 for D0-D7 and 8-15 for A0-A7. The AA form moves both numbers up
    // by 8, the DA form only y, and the DD form neither.
    if (kind == M68K_K_EXG_AA)
        x += 8;
    if (kind != M68K_K_EXG_DD)
        y += 8;
    std::string t = emit_value_temp(emit_reg(x));
    emit_line("%s = %s;", emit_reg(x).c_str(), emit_reg(y).c_str());
    emit_line("%s = %s;", emit_reg(y).c_str(), t.c_str());
}

void emit_swap(void)
{
    std::string d = emit_dreg(reg0());
    emit_line("%s = (%s << 16) | (%s >> 16);", d.c_str(), d.c_str(), d.c_str());
    emit_logic_flags(d, 4);
}

void emit_ext(void)
{
    int r = reg0();
    std::string d = emit_dreg(r);
    if (op_size() == 2) {
        // The word form extends the low byte and replaces only the low word: 0x12345680 becomes
        // 0x1234FF80. The mask keeps the sign bits above bit 15 out of the value the flags are
        // taken from.
        std::string v = emit_value_temp("(uint32_t)(int32_t)(int8_t)" + d + " & 0xFFFFu");
        emit_set_dreg(r, 2, v);
        emit_logic_flags(v, 2);
    } else {
        emit_line("%s = (uint32_t)(int32_t)(int16_t)%s;", d.c_str(), d.c_str());
        emit_logic_flags(d, 4);
    }
}

void emit_clr(void)
{
    // The flags do not depend on the operand, so they are constants and come before the address
    // work.
    if (emit_need(F_N))
        emit_line("cpu_state.n = 0;");
    if (emit_need(F_Z))
        emit_line("cpu_state.z = 1;");
    if (emit_need(F_V))
        emit_line("cpu_state.v = 0;");
    if (emit_need(F_C))
        emit_line("cpu_state.c = 0;");
    operand o = emit_ea_operand(op_size());
    // A memory operand needs its address worked out before emit_write_operand can store to it; a
    // data register has none.
    if (o.mode != M68K_EA_DN)
        emit_address(&o);
    emit_write_operand(o, "0u");
}

// ---- two-operand arithmetic and logic --------------------------------------------------

enum alu_kind { ALU_OR, ALU_AND, ALU_EOR, ALU_ADD, ALU_SUB };

// Takes and returns C expression text. s is the source and d the destination, and the order
// matters for subtraction, which is d - s. The logic cases add parentheses so that a compound
// operand keeps its grouping.
std::string alu(int k, const std::string& s, const std::string& d, int size)
{
    switch (k) {
    case ALU_OR: return emit_logic_result("(" + d + ") | (" + s + ")", size);
    case ALU_AND: return emit_logic_result("(" + d + ") & (" + s + ")", size);
    case ALU_EOR: return emit_logic_result("(" + d + ") ^ (" + s + ")", size);
    case ALU_ADD: return emit_add_result(s, d, size);
    default: return emit_sub_result(s, d, size);
    }
}

// Folds the immediate, to-register and to-memory forms of an operation into one value. Any kind
// not listed counts as subtraction, so a new kind sent to emit_alu needs its own case here unless
// it subtracts.
int alu_of(unsigned kind)
{
    switch (kind) {
    case M68K_K_ORI: case M68K_K_OR_ER: case M68K_K_OR_RE: return ALU_OR;
    case M68K_K_ANDI: case M68K_K_AND_ER: case M68K_K_AND_RE: return ALU_AND;
    case M68K_K_EORI: case M68K_K_EOR: return ALU_EOR;
    case M68K_K_ADDI: case M68K_K_ADD_ER: case M68K_K_ADD_RE: return ALU_ADD;
    default: return ALU_SUB;
    }
}

void emit_alu(void)
{
    unsigned kind = emit.in->info.kind;
    int k = alu_of(kind);
    int size = op_size();
    if (kind == M68K_K_OR_ER || kind == M68K_K_AND_ER || kind == M68K_K_ADD_ER ||
        kind == M68K_K_SUB_ER) {
        // In the ER forms the effective address is the source. It is read into a temporary before
        // the data register, so its accesses and register steps come first.
        operand src = emit_ea_operand(size);
        std::string s = emit_value_temp(emit_read_operand(&src));
        int n = reg9();
        std::string d = emit_value_temp(emit_low(emit_dreg(n), size));
        emit_set_dreg(n, size, alu(k, s, d, size));
        return;
    }
    std::string s;
    if (kind == M68K_K_ORI || kind == M68K_K_ANDI || kind == M68K_K_EORI || kind == M68K_K_ADDI ||
        kind == M68K_K_SUBI)
        s = emit_hex(emit_immediate(emit_operand(M68K_EA_IMM, 0, size, 1)));
    else
        s = emit_value_temp(emit_low(emit_dreg(reg9()), size));
    // In the remaining forms the effective address is the destination, and s is already fixed by
    // now, as a constant or a temporary. The immediate starts at word 1, directly after the
    // opcode.
    operand dst = emit_ea_operand(size);
    modify(&dst, [&](const std::string& d) { return alu(k, s, d, size); });
}

void emit_quick(void)
{
    const insn* in = emit.in;
    bool add = in->info.kind == M68K_K_ADDQ;
    // The three-bit field holds 1 to 7 as they are, and 0 stands for 8: (0 - 1) & 7 is 7, plus 1
    // is 8.
    uint32_t q = (uint32_t)(((reg9() - 1) & 7) + 1);
    // On an address register the step acts on all 32 bits whatever the size, and no flags change.
    if (in->info.ea_mode == M68K_EA_AN) {
        emit_line("%s %s= %uu;", emit_areg(reg0()).c_str(), add ? "+" : "-", q);
        return;
    }
    int size = op_size();
    operand o = emit_ea_operand(size);
    modify(&o, [&](const std::string& d) {
        return add ? emit_add_result(emit_hex(q), d, size) : emit_sub_result(emit_hex(q), d, size);
    });
}

void emit_address_arith(void)
{
    int size = op_size();
    operand o = emit_ea_operand(size);
    // A word source is sign-extended and the full register is changed: ADDA.W with 0xFFFE lowers
    // it by 2. No flags are emitted.
    std::string s = emit_value_temp(emit_sign_extend(emit_read_operand(&o), size));
    emit_line("%s %s= %s;", emit_areg(reg9()).c_str(),
              emit.in->info.kind == M68K_K_ADDA ? "+" : "-", s.c_str());
}

// ---- compares and tests ------------------------------------------------------------------

bool flags_dead(void)
{
    // X is left out of the test because compares and TST do not change it. A routine that still
    // needs only X can therefore skip the flag work.
    return !(emit.needed & F_NZVC);
}

void emit_cmp(void)
{
    const insn* in = emit.in;
    unsigned kind = in->info.kind;
    int size = op_size();
    if (kind == M68K_K_CMPM) {
        // CMPM reads its source through the register in bits 0-2 first, then its destination
        // through the one in bits 9-11. If both are the same register, the second access uses the
        // stepped address.
        operand a = emit_operand(M68K_EA_PI, reg0(), size, 0);
        operand b = emit_operand(M68K_EA_PI, reg9(), size, 0);
        if (flags_dead()) {
            // With no flag wanted the comparison is dropped, but both operands are still touched
            // so that their accesses and postincrements happen.
            emit_touch_operand(&a);
            emit_touch_operand(&b);
            return;
        }
        // The two reads are separate statements because each emits lines, and C++ does not fix the
        // order in which call arguments are evaluated.
        std::string s = emit_read_operand(&a);
        std::string d = emit_read_operand(&b);
        emit_compare(s, d, size);
        return;
    }
    operand o = emit_ea_operand(size);
    if (flags_dead()) {
        emit_touch_operand(&o); // the source is read for its accesses alone
        return;
    }
    if (kind == M68K_K_CMPI) {
        std::string s = emit_hex(emit_immediate(emit_operand(M68K_EA_IMM, 0, size, 1)));
        emit_compare(s, emit_read_operand(&o), size);
    } else if (kind == M68K_K_CMP) {
        std::string s = emit_value_temp(emit_read_operand(&o));
        emit_compare(s, emit_low(emit_dreg(reg9()), size), size);
    } else {
        // The remaining kind, CMPA, always compares 32 bits. A word source of 0x8000 is compared
        // as 0xFFFF8000 with the whole address register.
        std::string s = emit_value_temp(emit_sign_extend(emit_read_operand(&o), size));
        emit_compare(s, emit_areg(reg9()), 4);
    }
}

void emit_tst(void)
{
    operand o = emit_ea_operand(op_size());
    if (flags_dead()) {
        emit_touch_operand(&o);
        return;
    }
    emit_logic_flags(emit_read_operand(&o), op_size());
}

void emit_tas(void)
{
    operand o = emit_ea_operand(1);
    // The flags describe the old value, so they are emitted before the changed one is returned. An
    // operand of 0 sets Z and is written back as 0x80.
    modify(&o, [&](const std::string& d) {
        emit_logic_flags(d, 1);
        return "(" + d + " | 0x80u)";
    });
}

// ---- extended and decimal arithmetic -----------------------------------------------------

std::string extended(unsigned kind, const std::string& s, const std::string& d, int size)
{
    switch (kind) {
    case M68K_K_ADDX_RR: case M68K_K_ADDX_MM: return emit_addx_result(s, d, size);
    case M68K_K_SUBX_RR: case M68K_K_SUBX_MM: return emit_subx_result(s, d, size);
    // The decimal helpers take the source byte first and the destination byte second. The call's
    // result goes into a temporary, so the text handed back can be used without calling the helper
    // again.
    case M68K_K_ABCD_RR: case M68K_K_ABCD_MM:
        return emit_value_temp(emit_fmt("%s((uint8_t)%s, (uint8_t)%s)", emit_kind("bcd_add8"),
                                        s.c_str(), d.c_str()));
    default:
        return emit_value_temp(emit_fmt("%s((uint8_t)%s, (uint8_t)%s)", emit_kind("bcd_sub8"),
                                        s.c_str(), d.c_str()));
    }
}

void emit_extended(void)
{
    unsigned kind = emit.in->info.kind;
    int size = op_size();
    if (kind == M68K_K_ADDX_RR || kind == M68K_K_SUBX_RR || kind == M68K_K_ABCD_RR ||
        kind == M68K_K_SBCD_RR) {
        std::string s = emit_value_temp(emit_low(emit_dreg(reg0()), size));
        int n = reg9();
        std::string d = emit_value_temp(emit_low(emit_dreg(n), size));
        emit_set_dreg(n, size, extended(kind, s, d, size));
        return;
    }
    // The memory forms step and read the source before the destination is even built. With the
    // same register for both, as in ADDX.L -(A0),-(A0), the source is at A0 - 4 and the
    // destination at A0 - 8.
    operand a = emit_operand(M68K_EA_PD, reg0(), size, 0);
    std::string s = emit_read_operand(&a);
    operand b = emit_operand(M68K_EA_PD, reg9(), size, 0);
    // The destination address is kept for the write, so the predecrement happens once.
    emit_address(&b);
    std::string d = emit_read_mem(size, b.addr);
    emit_write_mem(size, b.addr, extended(kind, s, d, size));
}

void emit_nbcd(void)
{
    operand o = emit_ea_operand(1);
    std::string d;
    if (o.mode == M68K_EA_DN) {
        d = emit_value_temp(emit_low(emit_dreg(o.reg), 1));
    } else {
        // The address and any register step are emitted outside the condition below, so they take
        // place whether or not the result is stored.
        emit_address(&o);
        d = emit_read_mem(1, o.addr);
    }
    std::string out = emit_temp("b");
    emit_line("uint8_t %s = 0;", out.c_str());
    // The result is written back only when bcd_neg8 returns true; it delivers the new byte through
    // the pointer. The lines of emit_write_operand fall between this opening brace and the one
    // closed after them.
    emit_line("if (%s((uint8_t)%s, &%s)) {", emit_kind("bcd_neg8"), d.c_str(), out.c_str());
    emit_write_operand(o, out);
    emit_line("}");
}

// ---- one-operand operations ----------------------------------------------------------------

void emit_unary(void)
{
    unsigned kind = emit.in->info.kind;
    int size = op_size();
    operand o = emit_ea_operand(size);
    modify(&o, [&](const std::string& d) {
        if (kind == M68K_K_NEG)
            return emit_neg_result(d, size);
        if (kind == M68K_K_NEGX)
            return emit_negx_result(d, size);
        // NOT is the remaining kind. The complement is taken in 32 bits and then cut to the
        // operand size: for the byte 0x0F, 0xFFFFFFF0 becomes 0xF0.
        return emit_logic_result("~(" + d + ") & " + emit_hex(size_mask(size)), size);
    });
}

// ---- bit operations ------------------------------------------------------------------------

void emit_bit(void)
{
    const insn* in = emit.in;
    unsigned kind = in->info.kind;
    bool imm = kind == M68K_K_BTST_I || kind == M68K_K_BCHG_I || kind == M68K_K_BCLR_I ||
               kind == M68K_K_BSET_I;
    // This relies on the four kinds of each form being consecutive and in this order in the kind
    // enumeration. Reordering them there would silently swap the operations.
    int op = (int)kind - (imm ? M68K_K_BTST_I : M68K_K_BTST_R); // 0 tst, 1 chg, 2 clr, 3 set
    std::string bit = imm ? emit_hex(emit_word(1)) : emit_value_temp(emit_dreg(reg9()));
    int mode = in->info.ea_mode;
    int r = reg0();
    auto apply = [&](const std::string& v, const std::string& m) {
        switch (op) {
        case 1: return emit_fmt("(%s ^ %s)", v.c_str(), m.c_str());
        case 2: return emit_fmt("(%s & ~%s)", v.c_str(), m.c_str());
        default: return emit_fmt("(%s | %s)", v.c_str(), m.c_str());
        }
    };
    if (mode == M68K_EA_DN) {
        std::string d = emit_dreg(r);
        // In a data register the bit number counts modulo 32, so 35 selects bit 3. In memory,
        // further down, it counts modulo 8, so 10 selects bit 2 of the byte.
        std::string m = emit_value_temp(emit_fmt("1u << ((%s) & 31u)", bit.c_str()));
        // Z is the only flag the bit operations change, and it reports the bit before the change,
        // so this line has to precede the update.
        emit_line("cpu_state.z = (uint8_t)((%s & %s) == 0);", d.c_str(), m.c_str());
        if (op != 0)
            emit_line("%s = %s;", d.c_str(), apply(d, m).c_str());
        return;
    }
    std::string m = emit_value_temp(emit_fmt("1u << ((%s) & 7u)", bit.c_str()));
    operand o = emit_operand(mode, r, 1, in->layout.src_ext);
    // BTST only reads, so it takes the general operand read and needs no address for a write. The
    // other three work out the address once for both their read and their write.
    if (op == 0) {
        std::string v = emit_read_operand(&o);
        emit_line("cpu_state.z = (uint8_t)(((%s) & %s) == 0);", v.c_str(), m.c_str());
        return;
    }
    emit_address(&o);
    std::string v = emit_read_mem(1, o.addr);
    emit_line("cpu_state.z = (uint8_t)((%s & %s) == 0);", v.c_str(), m.c_str());
    emit_write_mem(1, o.addr, apply(v, m));
}

// ---- multiply, divide and the bound check -----------------------------------------------

void emit_mul(void)
{
    operand o = emit_ea_operand(2);
    std::string s = emit_value_temp(emit_read_operand(&o));
    std::string d = emit_dreg(reg9());
    std::string p = emit_temp("p");
    if (emit.in->info.kind == M68K_K_MULU) {
        emit_line("uint32_t %s = %s((uint16_t)%s, (uint16_t)%s);", p.c_str(),
                  emit_kind("arith_mulu16"), s.c_str(), d.c_str());
    } else {
        // Only the low words are multiplied, as signed values, and the product fills the whole
        // register: 0xFFFF times 2 gives 0xFFFFFFFE. Even -32768 times -32768 fits in 32 bits.
        emit_line("uint32_t %s = (uint32_t)((int32_t)(int16_t)%s * (int32_t)(int16_t)%s);",
                  p.c_str(), s.c_str(), d.c_str());
        emit_logic_flags(p, 4);
    }
    emit_line("%s = %s;", d.c_str(), p.c_str());
}

void emit_div(void)
{
    const insn* in = emit.in;
    operand o = emit_ea_operand(2);
    std::string s = emit_value_temp(emit_read_operand(&o));
    std::string d = emit_dreg(reg9());
    if (in->info.kind == M68K_K_DIVS) {
        // The signed division is left to the helper, which gets the address of the data register.
        // A false return raises exception 5, with the next instruction as the place to return to.
        emit_line("if (!%s((uint16_t)%s, &%s)) {", emit_kind("arith_divs16"), s.c_str(), d.c_str());
        emit_raise(5, in->next);
        emit_line("}");
        return;
    }
    // The zero test has to come before the quotient line, which counts on the raised exception
    // leaving the routine.
    emit_line("if (%s == 0) {", s.c_str());
    emit_raise(5, in->next);
    emit_line("}");
    std::string q = emit_temp("q");
    emit_line("uint32_t %s = %s / %s;", q.c_str(), d.c_str(), s.c_str());
    // A quotient above 16 bits sets V and leaves the register and the other flags as they were:
    // 0x20000 divided by 1 ends here.
    emit_line("if (%s > 0xFFFFu) {", q.c_str());
    emit_line("cpu_state.v = 1;");
    emit_line("} else {");
    // The remainder goes into the high word and the quotient into the low word: 100 divided by 7
    // gives 0x0002000E. The register is overwritten here, so the flags below are taken from the
    // quotient temporary.
    emit_line("%s = ((%s %% %s) << 16) | %s;", d.c_str(), d.c_str(), s.c_str(), q.c_str());
    emit_line("cpu_state.n = (uint8_t)((%s >> 15) & 1u);", q.c_str());
    emit_line("cpu_state.z = (uint8_t)(%s == 0);", q.c_str());
    emit_line("cpu_state.v = 0;");
    emit_line("cpu_state.c = 0;");
    emit_line("}");
}

void emit_chk(void)
{
    const insn* in = emit.in;
    operand o = emit_ea_operand(2);
    std::string b = emit_value_temp("(uint32_t)(int32_t)(int16_t)" + emit_read_operand(&o));
    std::string v = emit_value_temp("(uint32_t)(int32_t)(int16_t)" + emit_dreg(reg9()));
    emit_line("cpu_state.z = (uint8_t)(%s == 0);", v.c_str());
    emit_line("cpu_state.v = 0;");
    emit_line("cpu_state.c = 0;");
    // Both ends of the range are allowed. With a bound of 10, the values 0 and 10 pass, while 11
    // and -1 raise exception 6. With a negative bound every value raises it.
    emit_line("if ((int32_t)%s < 0 || (int32_t)%s > (int32_t)%s) {", v.c_str(), v.c_str(), b.c_str());
    // N changes only when the exception is raised: 1 for a negative value, 0 for one above the
    // bound. It is set before emit_raise so that the exception sees it.
    emit_line("cpu_state.n = (uint8_t)((int32_t)%s < 0);", v.c_str());
    emit_raise(6, in->next);
    emit_line("}");
}

// ---- conditions and the status register as data -----------------------------------------

void emit_scc(void)
{
    int cc = (emit.in->op >> 8) & 15;
    operand o = emit_ea_operand(1);
    if (o.mode == M68K_EA_DN) {
        // Conditions 0 (true) and 1 (false) are known while translating, so the byte is stored as
        // a constant without a test.
        if (cc <= 1) {
            emit_set_dreg(o.reg, 1, cc == 0 ? "0xFFu" : "0u");
            return;
        }
        // The condition is used twice, for the byte and for the 2 extra cycles a true result costs
        // in a register, so it is evaluated once into a temporary.
        std::string t = emit_value_temp(emit_condition(cc));
        emit_set_dreg(o.reg, 1, "(" + t + " ? 0xFFu : 0u)");
        emit_line("if (%s) cyc += 2;", t.c_str());
        return;
    }
    std::string t = emit_value_temp(emit_condition(cc));
    emit_address(&o);
    emit_write_mem(1, o.addr, "(" + t + " ? 0xFFu : 0u)");
}

void emit_sr_data(void)
{
    const insn* in = emit.in;
    unsigned kind = in->info.kind;
    if (kind == M68K_K_MOVE_FROM_SR) {
        std::string v = emit_value_temp(emit_fmt("%s()", emit_kind("native_sr_pack")));
        operand o = emit_ea_operand(2);
        if (o.mode != M68K_EA_DN)
            emit_address(&o);
        emit_write_operand(o, v);
        return;
    }
    if (kind == M68K_K_MOVE_TO_CCR) {
        operand o = emit_ea_operand(2);
        std::string v = emit_read_operand(&o);
        emit_line("%s((uint16_t)(%s));", emit_kind("native_ccr_unpack"), v.c_str());
        return;
    }
    // The three immediate forms differ only in the operator. The current value is cut to the five
    // condition bits and the immediate to its low byte: ANDI with 0xFE keeps 0x1E of 0x1F and so
    // clears only carry.
    const char* op = kind == M68K_K_ORI_CCR ? "|" : kind == M68K_K_ANDI_CCR ? "&" : "^";
    emit_line("%s((uint16_t)((%s() & 0x1Fu) %s %s));", emit_kind("native_ccr_unpack"),
              emit_kind("native_sr_pack"), op, emit_hex(emit_word(1) & 0xFF).c_str());
}

void emit_usp(void)
{
    std::string an = emit_areg(reg0());
    std::string sp = emit_areg(7);
    // Opcode bit 3 gives the direction: set, the user stack pointer is copied to the address
    // register; clear, the other way. In supervisor mode that pointer is held in other_sp, while
    // in user mode it is A7 itself.
    if (emit.in->op & 8)
        emit_line("%s = cpu_state.s ? cpu_state.other_sp : %s;", an.c_str(), sp.c_str());
    else
        emit_line("if (cpu_state.s) cpu_state.other_sp = %s; else %s = %s;", an.c_str(), sp.c_str(),
                  an.c_str());
}

// ---- addresses and the stack frame -----------------------------------------------------

void emit_lea(void)
{
    // Only the address is worked out; the memory it points to is not read, and no flags change.
    operand o = emit_ea_operand(4);
    std::string a = emit_address(&o);
    emit_line("%s = %s;", emit_areg(reg9()).c_str(), a.c_str());
}

void emit_pea(void)
{
    operand o = emit_ea_operand(4);
    emit_push32(emit_address(&o));
}

void emit_link(void)
{
    int r = reg0();
    std::string an = emit_areg(r), sp = emit_areg(7);
    emit_push32(an); // LINK A7 pushes A7 as it was before the push
    // The frame register takes A7 after the push and before the displacement is added. With A7 at
    // 0x1000, LINK A6,#-8 stores the old A6 at 0xFFC, sets A6 to 0xFFC and leaves A7 at 0xFF4.
    emit_line("%s = %s;", an.c_str(), sp.c_str());
    emit_line("%s += %s;", sp.c_str(), emit_hex((uint32_t)(int32_t)(int16_t)emit_word(1)).c_str());
}

void emit_unlk(void)
{
    std::string an = emit_areg(reg0()), sp = emit_areg(7);
    emit_line("%s = %s;", sp.c_str(), an.c_str());
    // The pop moves A7 past the saved value before the address register is set. That order makes
    // UNLK A7 end with the popped value in A7.
    std::string v = emit_pop32();
    emit_line("%s = %s;", an.c_str(), v.c_str());
}

// The empty body is there so that NOP has an entry in the table; without one emit_data would
// report it as not handled.
void emit_nop(void)
{
}

typedef void (*family_emitter)(void);

struct family_row {
    unsigned kind;
    family_emitter emit;
};

// The order of the rows has no meaning, since they are copied into an array indexed by kind. If a
// kind were listed twice, the later row would win.
const family_row families[] = {
    {M68K_K_NOP, emit_nop},
    {M68K_K_MOVE, emit_move}, {M68K_K_MOVEA, emit_movea}, {M68K_K_MOVEQ, emit_moveq},
    {M68K_K_MOVEM_STORE, emit_movem}, {M68K_K_MOVEM_LOAD, emit_movem},
    {M68K_K_MOVEP_MR, emit_movep}, {M68K_K_MOVEP_RM, emit_movep},
    {M68K_K_EXG_DD, emit_exg}, {M68K_K_EXG_AA, emit_exg}, {M68K_K_EXG_DA, emit_exg},
    {M68K_K_SWAP, emit_swap}, {M68K_K_EXT, emit_ext}, {M68K_K_CLR, emit_clr},
    {M68K_K_ORI, emit_alu}, {M68K_K_ANDI, emit_alu}, {M68K_K_EORI, emit_alu},
    {M68K_K_ADDI, emit_alu}, {M68K_K_SUBI, emit_alu},
    {M68K_K_OR_ER, emit_alu}, {M68K_K_AND_ER, emit_alu}, {M68K_K_ADD_ER, emit_alu},
    {M68K_K_SUB_ER, emit_alu}, {M68K_K_OR_RE, emit_alu}, {M68K_K_AND_RE, emit_alu},
    {M68K_K_EOR, emit_alu}, {M68K_K_ADD_RE, emit_alu}, {M68K_K_SUB_RE, emit_alu},
    {M68K_K_ADDQ, emit_quick}, {M68K_K_SUBQ, emit_quick},
    {M68K_K_ADDA, emit_address_arith}, {M68K_K_SUBA, emit_address_arith},
    {M68K_K_CMPI, emit_cmp}, {M68K_K_CMP, emit_cmp}, {M68K_K_CMPA, emit_cmp},
    {M68K_K_CMPM, emit_cmp}, {M68K_K_TST, emit_tst}, {M68K_K_TAS, emit_tas},
    {M68K_K_ADDX_RR, emit_extended}, {M68K_K_SUBX_RR, emit_extended},
    {M68K_K_ABCD_RR, emit_extended}, {M68K_K_SBCD_RR, emit_extended},
    {M68K_K_ADDX_MM, emit_extended}, {M68K_K_SUBX_MM, emit_extended},
    {M68K_K_ABCD_MM, emit_extended}, {M68K_K_SBCD_MM, emit_extended},
    {M68K_K_NBCD, emit_nbcd},
    {M68K_K_NEG, emit_unary}, {M68K_K_NEGX, emit_unary}, {M68K_K_NOT, emit_unary},
    {M68K_K_BTST_I, emit_bit}, {M68K_K_BCHG_I, emit_bit}, {M68K_K_BCLR_I, emit_bit},
    {M68K_K_BSET_I, emit_bit}, {M68K_K_BTST_R, emit_bit}, {M68K_K_BCHG_R, emit_bit},
    {M68K_K_BCLR_R, emit_bit}, {M68K_K_BSET_R, emit_bit},
    {M68K_K_MULU, emit_mul}, {M68K_K_MULS, emit_mul},
    {M68K_K_DIVU, emit_div}, {M68K_K_DIVS, emit_div}, {M68K_K_CHK, emit_chk},
    {M68K_K_SCC, emit_scc},
    {M68K_K_MOVE_FROM_SR, emit_sr_data}, {M68K_K_MOVE_TO_CCR, emit_sr_data},
    {M68K_K_ORI_CCR, emit_sr_data}, {M68K_K_ANDI_CCR, emit_sr_data},
    {M68K_K_EORI_CCR, emit_sr_data},
    {M68K_K_MOVE_TO_USP, emit_usp}, {M68K_K_MOVE_FROM_USP, emit_usp},
    {M68K_K_LEA, emit_lea}, {M68K_K_PEA, emit_pea}, {M68K_K_LINK, emit_link},
    {M68K_K_UNLK, emit_unlk},
};

} // namespace

// Emits the instruction in emit.in if its kind belongs to one of the families. It returns false,
// with nothing emitted, for any other kind, such as a branch, so the caller can handle that
// itself.
bool emit_data(void)
{
    // Static storage starts out as null pointers, so a kind without a row stays null and is told
    // apart below. The array is filled from the rows on the first call only.
    static family_emitter by_kind[M68K_K_COUNT];
    static bool ready;
    if (!ready) {
        for (const family_row& f : families)
            by_kind[f.kind] = f.emit;
        ready = true;
    }
    family_emitter e = by_kind[emit.in->info.kind];
    if (!e)
        return false;
    e();
    return true;
}
