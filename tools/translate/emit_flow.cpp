// Leaving and branching: the exits through the routine's stubs, branches inside the routine
// with the cycle-limit check of backward ones, waiting loops moved on by whole turns, calls,
// returns, status-register writes and exceptions.
#include "bus/bus.h"
#include "tools/translate/emit_internal.h"

static void emit_leave_computed(const std::string& pc)
{
    emit.uses_leave = true;
    emit_line("cpu_state.pc = %s;", pc.c_str());
    emit_line("goto leave;");
}

void emit_leave_to(uint32_t pc)
{
    emit_leave_computed(emit_hex(pc));
}

void emit_raise(uint32_t vector, uint32_t return_pc)
{
    emit.uses_raise = true;
    emit_line("raise_vector = %uu;", vector);
    emit_line("raise_pc = %s;", emit_hex(return_pc).c_str());
    emit_line("goto raise;");
}

static void emit_write_sr_and_leave(const std::string& sr, uint32_t next_pc)
{
    emit.uses_write_sr = true;
    emit_line("sr_value = (uint16_t)(%s);", sr.c_str());
    emit_line("cpu_state.pc = %s;", emit_hex(next_pc).c_str());
    emit_line("goto write_sr;");
}

// ---- waiting loops ---------------------------------------------------------------------------

// A waiting loop: the straight run of instructions from a backward branch's target to the
// branch, which only reads memory into registers and tests it. Its turn is a function of the
// registers and flags it writes, the registers it only reads and the memory it reads. The
// registers it only reads cannot change, memory cannot change while the routine runs when the
// turn writes none and reads only plain memory (no device, and interrupts come only between
// routines), and the turn's time is fixed. So once a turn leaves the registers and flags it
// writes as the turn before left them, every later turn does the same, and the loop is moved on
// by whole turns to the first turn end at or past the cycle limit, where it would have left: the
// same cycles, instruction count, registers, flags and exit. The test runs after every turn, so
// a loop that is not waiting (a list walked to its end) simply runs.
struct wait_read {
    std::string address; // an expression of registers the turn does not write, or a constant
    int size;
};

struct wait_shape {
    int64_t turn_cycles;
    int turn_insns;
    uint16_t written;    // registers the turn writes (D0-D7 bits 0-7, A0-A7 bits 8-15)
    uint8_t flags;       // flags it writes
    std::vector<wait_read> reads;
};

enum { WAIT_TURN_MAX = 16 };

// The address of a memory source for the wait test, or "" when it steps a register.
static std::string wait_address(const insn* in, int mode, int reg, int ext, uint16_t* address_regs)
{
    uint32_t a = in->addr;
    switch (mode) {
    case M68K_EA_AI:
        *address_regs |= (uint16_t)(1u << (8 + reg));
        return emit_areg(reg);
    case M68K_EA_DI:
        *address_regs |= (uint16_t)(1u << (8 + reg));
        return "(" + emit_areg(reg) + " + " + emit_hex((uint32_t)(int32_t)(int16_t)in->words[ext]) + ")";
    case M68K_EA_IX: {
        uint16_t x = in->words[ext];
        *address_regs |= (uint16_t)(1u << (8 + reg) | 1u << (x >> 12));
        return "(" + emit_areg(reg) + " + " + emit_hex((uint32_t)(int32_t)(int8_t)(x & 0xFF)) +
               " + " + emit_index_term(x) + ")";
    }
    case M68K_EA_AW:
        return emit_hex((uint32_t)(int32_t)(int16_t)in->words[ext]);
    case M68K_EA_AL:
        return emit_hex((uint32_t)in->words[ext] << 16 | in->words[ext + 1]);
    case M68K_EA_PCDI:
        return emit_hex(a + 2 * (uint32_t)ext + (uint32_t)(int32_t)(int16_t)in->words[ext]);
    case M68K_EA_PCIX: {
        uint16_t x = in->words[ext];
        *address_regs |= (uint16_t)(1u << (x >> 12));
        return "(" + emit_hex(a + 2 * (uint32_t)ext + (uint32_t)(int32_t)(int8_t)(x & 0xFF)) +
               " + " + emit_index_term(x) + ")";
    }
    default:
        return "";
    }
}

static bool wait_shape_of(uint32_t target, wait_shape* w)
{
    const insn* branch = emit.in;
    unsigned branch_kind = branch->info.kind;
    if (branch_kind != M68K_K_BCC && branch_kind != M68K_K_BRA)
        return false;
    uint16_t address_regs = 0;
    w->turn_cycles = 0;
    w->turn_insns = 0;
    w->written = 0;
    w->flags = 0;
    w->reads.clear();
    for (uint32_t a = target;;) {
        auto it = emit.code->find(a);
        if (it == emit.code->end() || !emit.held.count(a) || !it->second.translatable)
            return false;
        const insn* in = &it->second;
        // Reached only through target: a label further in could start a turn half-way.
        if (a != target && emit.labels.count(a))
            return false;
        if (++w->turn_insns > WAIT_TURN_MAX)
            return false;
        w->turn_cycles += m68k_timing_base_cycles(in->op);
        if (in == branch)
            break;
        if (in->flow != FLOW_NEXT || in->has_target || in->next > branch->addr)
            return false;
        unsigned kind = in->info.kind;
        int mode = in->info.ea_mode, reg = in->op & 7, size = in->info.size;
        int r9 = (in->op >> 9) & 7;
        switch (kind) {
        case M68K_K_MOVE:
            if (in->info.dst_mode != M68K_EA_DN)
                return false;
            w->written |= (uint16_t)(1u << r9);
            w->flags |= F_NZVC;
            break;
        case M68K_K_MOVEA:
            w->written |= (uint16_t)(1u << (8 + r9));
            break;
        case M68K_K_TST: case M68K_K_CMPI: case M68K_K_CMP: case M68K_K_CMPA:
            w->flags |= F_NZVC;
            break;
        case M68K_K_BTST_R: case M68K_K_BTST_I:
            w->flags |= F_Z;
            size = 1; // a bit of a byte in memory
            break;
        default:
            return false;
        }
        if (mode != M68K_EA_DN && mode != M68K_EA_AN && mode != M68K_EA_IMM) {
            std::string address = wait_address(in, mode, reg, in->layout.src_ext, &address_regs);
            if (address.empty())
                return false;
            w->reads.push_back({address, size});
        }
        a = in->next;
    }
    // A constant address is decided now: outside plain memory the loop is no wait.
    for (const wait_read& r : w->reads) {
        uint32_t c;
        if (emit_constant(r.address, &c) &&
            (!bus_plain_page((c & 0xFFFFFFu) >> 16) ||
             (r.size == 4 && !bus_plain_page(((c + 2u) & 0xFFFFFFu) >> 16))))
            return false;
    }
    return (address_regs & w->written) == 0;
}

// Whether an address lies in plain memory, the pages whose reads come from ROM or RAM without
// a device, as a condition on the address expression (or decided now for a constant).
static std::string plain_condition(const std::string& address)
{
    std::string page = "((((" + address + ") & 0xFFFFFFu) >> 16))";
    std::string any;
    for (uint32_t p = 0; p < 256;) {
        if (!bus_plain_page(p)) {
            p++;
            continue;
        }
        uint32_t end = p;
        while (end < 256 && bus_plain_page(end))
            end++;
        std::string range;
        if (p == 0)
            range = page + " < " + emit_hex(end);
        else if (end == 256)
            range = page + " >= " + emit_hex(p);
        else
            range = "(" + page + " - " + emit_hex(p) + ") < " + emit_hex(end - p);
        any += (any.empty() ? "" : " || ") + range;
        p = end;
    }
    return any.empty() ? "0" : "(" + any + ")";
}

// The fixed-point test after a turn and the move to the limit; returns the loop's number.
static int emit_wait(uint32_t target, const wait_shape& w)
{
    int n = ++emit.wait_loops;
    std::string cond = emit_fmt("wait%d_turned", n);
    std::string save;
    std::string& decl = emit.wait_declarations;
    decl += emit_fmt("    uint8_t wait%d_turned = 0;\n", n);
    for (int r = 0; r < 16; r++) {
        if (!(w.written & (1u << r)))
            continue;
        std::string reg = emit_reg(r);
        std::string snap = emit_fmt("wait%d_%s", n, reg.c_str() + 2);
        decl += "    uint32_t " + snap + " = 0;\n";
        cond += " && " + reg + " == " + snap;
        save += snap + " = " + reg + "; ";
    }
    static const struct { uint8_t bit; char name; } flags[] = {
        {F_N, 'n'}, {F_Z, 'z'}, {F_V, 'v'}, {F_C, 'c'}};
    for (const auto& f : flags) {
        if (!(w.flags & f.bit))
            continue;
        std::string snap = emit_fmt("wait%d_%c", n, f.name);
        decl += "    uint8_t " + snap + " = 0;\n";
        cond += emit_fmt(" && cpu_state.%c == %s", f.name, snap.c_str());
        save += emit_fmt("%s = cpu_state.%c; ", snap.c_str(), f.name);
    }
    for (const wait_read& r : w.reads) {
        uint32_t c;
        if (emit_constant(r.address, &c))
            continue;
        cond += " && " + plain_condition(r.address);
        if (r.size == 4)
            cond += " && " + plain_condition("(" + r.address + ") + 2u");
    }
    emit_line("// a waiting loop: once a turn repeats the one before, on by whole turns to the limit");
    emit_line("if (%s) {", cond.c_str());
    emit_line("int64_t turns = (cpu_state.cycle_limit - cyc - 1) / %lld + 1;",
              (long long)w.turn_cycles);
    emit_line("cyc += turns * %lld;", (long long)w.turn_cycles);
    emit_line("ins += (uint64_t)turns * %du;", w.turn_insns);
    emit.uses_leave = true;
    emit_line("cpu_state.pc = %s;", emit_hex(target).c_str());
    emit_line("goto leave;");
    emit_line("}");
    emit_line("wait%d_turned = 1;", n);
    if (!save.empty()) {
        save.pop_back();
        emit_line("%s", save.c_str());
    }
    return n;
}

// ---- branches ----------------------------------------------------------------------------

// A taken branch: on to the target's block (with the limit check when it goes backward), or
// out with a target the routine does not hold. Returns the number of the waiting loop it
// closes, or 0.
static int branch_to(uint32_t target)
{
    if ((target & 1) || !emit.held.count(target)) {
        emit_leave_to(target);
        return 0;
    }
    int wait = 0;
    if (target <= emit.in->addr) {
        emit_line("if (cyc >= cpu_state.cycle_limit) {");
        emit_line("cpu_state.pc = %s;", emit_hex(target).c_str());
        emit_line("goto leave;");
        emit_line("}");
        emit.uses_leave = true;
        wait_shape w;
        if (wait_shape_of(target, &w))
            wait = emit_wait(target, w);
    }
    emit_line("goto L_%06X;", target);
    return wait;
}

static void emit_bcc(void)
{
    const insn* in = emit.in;
    int cc = (in->op >> 8) & 15;
    bool word_form = (in->op & 0xFF) == 0;
    emit_line("if (%s) {", emit_condition(cc).c_str());
    int wait = branch_to(in->target);
    emit_line("}");
    emit_line("cyc %s= 2;", word_form ? "+" : "-");
    if (wait)
        emit_line("wait%d_turned = 0; // a later visit starts afresh", wait);
}

static void emit_dbcc(void)
{
    const insn* in = emit.in;
    int cc = (in->op >> 8) & 15;
    if (cc == 0)
        return; // DBT never branches
    std::string d = emit_dreg(in->op & 7);
    emit_line("if (!%s) {", emit_condition(cc).c_str());
    std::string w = emit_temp("c");
    emit_line("uint32_t %s = (%s - 1u) & 0xFFFFu;", w.c_str(), d.c_str());
    emit_line("%s = (%s & 0xFFFF0000u) | %s;", d.c_str(), d.c_str(), w.c_str());
    emit_line("if (%s == 0xFFFFu) {", w.c_str());
    emit_line("cyc += 2;");
    emit_line("} else {");
    emit_line("cyc -= 2;");
    branch_to(in->target);
    emit_line("}");
    emit_line("}");
}

// ---- calls, returns, status-register writes, exceptions ----------------------------------

static void emit_jump(bool call)
{
    const insn* in = emit.in;
    operand o = emit_ea_operand(4);
    std::string t = emit_value_temp(emit_address(&o)); // before A7 changes
    if (call)
        emit_push32(emit_hex(in->next));
    emit_leave_computed(t);
}

static void emit_rte(void)
{
    std::string sp = emit_areg(7);
    std::string sr = emit_read_mem(2, sp);
    emit_line("%s += 2;", sp.c_str());
    std::string pc = emit_pop32();
    emit_line("cpu_state.pc = %s;", pc.c_str());
    emit.uses_write_sr = true;
    emit_line("sr_value = (uint16_t)%s;", sr.c_str());
    emit_line("goto write_sr;");
}

bool emit_control(void)
{
    const insn* in = emit.in;
    unsigned kind = in->info.kind;
    switch (kind) {
    case M68K_K_ILLEGAL: emit_raise(4, in->addr); return true;
    case M68K_K_LINEA: emit_raise(10, in->addr); return true;
    case M68K_K_LINEF: emit_raise(11, in->addr); return true;
    case M68K_K_TRAP: emit_raise(32 + (in->op & 15), in->next); return true;
    case M68K_K_BRA: branch_to(in->target); return true;
    case M68K_K_BCC: emit_bcc(); return true;
    case M68K_K_DBCC: emit_dbcc(); return true;
    case M68K_K_BSR:
        emit_push32(emit_hex(in->next));
        emit_leave_to(in->target);
        return true;
    case M68K_K_JSR: emit_jump(true); return true;
    case M68K_K_JMP: emit_jump(false); return true;
    case M68K_K_RTS: emit_leave_computed(emit_pop32()); return true;
    case M68K_K_RTE: emit_rte(); return true;
    case M68K_K_MOVE_TO_SR: {
        operand o = emit_ea_operand(2);
        std::string v = emit_value_temp(emit_read_operand(&o));
        emit_write_sr_and_leave(v, in->next);
        return true;
    }
    case M68K_K_ORI_SR:
    case M68K_K_ANDI_SR:
    case M68K_K_EORI_SR: {
        const char* op = kind == M68K_K_ORI_SR ? "|" : kind == M68K_K_ANDI_SR ? "&" : "^";
        emit_write_sr_and_leave(emit_fmt("%s() %s %s", emit_kind("native_sr_pack"), op,
                                         emit_hex(emit_word(1)).c_str()),
                                in->next);
        return true;
    }
    default:
        return false;
    }
}
