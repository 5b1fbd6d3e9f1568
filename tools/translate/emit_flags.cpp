// Flags and their liveness. A flag that a later instruction of the routine writes before
// anything reads it is not computed; every exit of the routine (leaving, exceptions,
// status-register writes, backward branches at the limit, a write to the bank register) counts
// as reading all five, so wherever anyone can look the flags are the interpreter's. The flag
// computations call a condition-code kind when every flag it sets is needed, and otherwise
// write out only the needed ones.
#include <deque>

#include "tools/translate/emit_internal.h"

// ---- liveness ------------------------------------------------------------------------------

static uint8_t condition_flags(int cc)
{
    static const uint8_t f[16] = {0,         0,         F_C | F_Z, F_C | F_Z, F_C,       F_C,
                                  F_Z,       F_Z,       F_V,       F_V,       F_N,       F_N,
                                  F_N | F_V, F_N | F_V, F_N | F_V | F_Z,
                                  F_N | F_V | F_Z};
    return f[cc & 15];
}

// Whether an instruction of a bank-window routine may end it by a write to the bank register.
static bool insn_bank_exit(const insn* in, bool bank_window)
{
    return bank_window && in->writes_memory;
}

// What an instruction does with the flags: the ones it reads, the ones it always writes, and
// whether it can leave the routine (then every flag counts as read, before and after it: the
// next code, or the exception frame, takes them all).
static void flag_effect(const insn* in, bool bank_window, uint8_t* use, uint8_t* def, bool* leaves)
{
    *use = 0;
    *def = 0;
    *leaves = !in->translatable || in->flow == FLOW_LEAVE || insn_bank_exit(in, bank_window);
    if (!in->translatable)
        return;
    unsigned kind = in->info.kind;
    int mode = in->info.ea_mode;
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
        bool count_in_register = kind == M68K_K_SHIFT_REG && (in->op & 0x20);
        *def = F_NZVC | (type != SH_RO && !count_in_register ? F_X : 0);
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
    default:
        break;
    }
}

// Backward dataflow over the routine's blocks with a work list: a block's live-in can only
// grow, by at most five flags, so each block is revisited a bounded number of times.
std::map<uint32_t, uint8_t> flags_needed(const routine_plan* plan, const std::set<uint32_t>& held,
                                         bool bank_window)
{
    struct node {
        uint8_t use, def, live_in, live_out;
        bool leaves;
        std::vector<size_t> succ, pred;
    };
    size_t count = plan->blocks.size();
    std::map<uint32_t, size_t> index;
    for (size_t i = 0; i < count; i++)
        index[plan->blocks[i]->addr] = i;
    std::vector<node> nodes(count);
    for (size_t i = 0; i < count; i++) {
        const insn* in = plan->blocks[i];
        node& n = nodes[i];
        flag_effect(in, bank_window, &n.use, &n.def, &n.leaves);
        if (n.leaves)
            n.use = F_ALL;
        n.live_in = n.live_out = 0;
        if (!in->translatable)
            continue;
        auto add = [&](uint32_t a) {
            auto it = index.find(a);
            if (it != index.end() && held.count(a))
                n.succ.push_back(it->second);
            else
                n.leaves = true;
        };
        if (in->may_fall)
            add(in->next);
        if (in->has_target && !(in->target & 1))
            add(in->target);
    }
    for (size_t i = 0; i < count; i++)
        for (size_t s : nodes[i].succ)
            nodes[s].pred.push_back(i);
    std::deque<size_t> work;
    std::vector<bool> queued(count, true);
    for (size_t i = count; i-- > 0;)
        work.push_back(i);
    while (!work.empty()) {
        size_t i = work.front();
        work.pop_front();
        queued[i] = false;
        node& n = nodes[i];
        uint8_t out = n.leaves ? F_ALL : 0;
        for (size_t s : n.succ)
            out |= nodes[s].live_in;
        uint8_t in = (uint8_t)(n.use | (out & ~n.def));
        n.live_out = out;
        if (in == n.live_in)
            continue;
        n.live_in = in;
        for (size_t p : n.pred)
            if (!queued[p]) {
                queued[p] = true;
                work.push_back(p);
            }
    }
    std::map<uint32_t, uint8_t> needed;
    for (size_t i = 0; i < count; i++)
        needed[plan->blocks[i]->addr] = nodes[i].live_out;
    return needed;
}

// ---- computations --------------------------------------------------------------------------

bool emit_need(uint8_t f)
{
    return (emit.needed & f) != 0;
}

static std::string emit_top_bit(const std::string& v, int size)
{
    return emit_fmt("(uint8_t)(((%s) >> %d) & 1u)", v.c_str(), size_bits(size) - 1);
}

void emit_flags_nz(const std::string& r, int size)
{
    emit_line("cpu_state.n = %s;", emit_top_bit(r, size).c_str());
    emit_line("cpu_state.z = (uint8_t)(((%s) & %s) == 0);", r.c_str(), emit_hex(size_mask(size)).c_str());
}

// N and Z of r where a later instruction reads them.
static void emit_needed_nz(const std::string& r, int size)
{
    if (emit_need(F_N))
        emit_line("cpu_state.n = %s;", emit_top_bit(r, size).c_str());
    if (emit_need(F_Z))
        emit_line("cpu_state.z = (uint8_t)(((%s) & %s) == 0);", r.c_str(),
                  emit_hex(size_mask(size)).c_str());
}

// The flags of a logic result (N and Z from it, V = C = 0): through the kind when all four are
// read later, else only those that are.
void emit_logic_flags(const std::string& r, int size)
{
    if ((emit.needed & F_NZVC) == F_NZVC) {
        emit_line("%s((%s)(%s));", emit_kind(emit_fmt("flags_logic%d", size_bits(size)).c_str()),
                  size_ctype(size), r.c_str());
        return;
    }
    emit_needed_nz(r, size);
    if (emit_need(F_V))
        emit_line("cpu_state.v = 0;");
    if (emit_need(F_C))
        emit_line("cpu_state.c = 0;");
}

// The result of a logic operation with its flags.
std::string emit_logic_result(const std::string& r, int size)
{
    std::string t = emit_temp("r");
    if ((emit.needed & F_NZVC) == F_NZVC) {
        emit_line("uint32_t %s = %s((%s)(%s));", t.c_str(),
                  emit_kind(emit_fmt("flags_logic%d", size_bits(size)).c_str()), size_ctype(size),
                  r.c_str());
        return t;
    }
    emit_line("uint32_t %s = (%s) & %s;", t.c_str(), r.c_str(), emit_hex(size_mask(size)).c_str());
    emit_logic_flags(t, size);
    return t;
}

// d + s or d - s (or the compare, which keeps X) with the flags that are read later. Returns
// the result's temporary; for a compare, "" when no flag but C is needed.
static std::string arith_partial(const std::string& s, const std::string& d, int size, bool add,
                                 bool keep_x)
{
    std::string sv = emit_value_temp(s), dv = emit_value_temp(d);
    uint32_t mask = size_mask(size);
    bool carry = emit_need(F_C) || (!keep_x && emit_need(F_X));
    bool result = !keep_x || emit_need(F_N | F_Z | F_V);
    std::string t;
    if (result) {
        t = emit_temp("r");
        emit_line("uint32_t %s = (%s %s %s) & %s;", t.c_str(), dv.c_str(), add ? "+" : "-",
                  sv.c_str(), emit_hex(mask).c_str());
    }
    if (carry) {
        std::string k = emit_temp("k");
        if (add && size == 4)
            emit_line("uint8_t %s = (uint8_t)(%s < %s);", k.c_str(), t.c_str(), dv.c_str());
        else if (add)
            emit_line("uint8_t %s = (uint8_t)(((%s + %s) >> %d) & 1u);", k.c_str(), dv.c_str(),
                      sv.c_str(), size_bits(size));
        else
            emit_line("uint8_t %s = (uint8_t)(%s > %s);", k.c_str(), sv.c_str(), dv.c_str());
        if (emit_need(F_C))
            emit_line("cpu_state.c = %s;", k.c_str());
        if (!keep_x && emit_need(F_X))
            emit_line("cpu_state.x = %s;", k.c_str());
    }
    if (!result)
        return "";
    emit_needed_nz(t, size);
    if (emit_need(F_V)) {
        std::string v = add ? emit_fmt("(%s ^ %s) & (%s ^ %s)", sv.c_str(), t.c_str(), dv.c_str(), t.c_str())
                            : emit_fmt("(%s ^ %s) & (%s ^ %s)", sv.c_str(), dv.c_str(), t.c_str(), dv.c_str());
        emit_line("cpu_state.v = %s;", emit_top_bit(v, size).c_str());
    }
    return t;
}

std::string emit_add_result(const std::string& s, const std::string& d, int size)
{
    if (emit.needed != F_ALL || size == 4)
        return arith_partial(s, d, size, true, false);
    std::string t = emit_temp("r");
    emit_line("uint32_t %s = %s((%s)(%s), (%s)(%s));", t.c_str(),
              emit_kind(emit_fmt("flags_add%d", size_bits(size)).c_str()), size_ctype(size),
              s.c_str(), size_ctype(size), d.c_str());
    return t;
}

std::string emit_sub_result(const std::string& s, const std::string& d, int size)
{
    if (emit.needed != F_ALL)
        return arith_partial(s, d, size, false, false);
    std::string t = emit_temp("r");
    emit_line("uint32_t %s = %s((%s)(%s), (%s)(%s));", t.c_str(),
              emit_kind(emit_fmt("flags_sub%d", size_bits(size)).c_str()), size_ctype(size),
              s.c_str(), size_ctype(size), d.c_str());
    return t;
}

// The operands have been read (their accesses made); only the flags are left.
void emit_compare(const std::string& s, const std::string& d, int size)
{
    if (!(emit.needed & F_NZVC))
        return;
    if ((emit.needed & F_NZVC) != F_NZVC) {
        arith_partial(s, d, size, false, true);
        return;
    }
    emit_line("%s((%s)(%s), (%s)(%s));", emit_kind(emit_fmt("flags_cmp%d", size_bits(size)).c_str()),
              size_ctype(size), s.c_str(), size_ctype(size), d.c_str());
}

std::string emit_addx_result(const std::string& s, const std::string& d, int size)
{
    std::string t = emit_temp("r");
    if (size == 1) {
        emit_line("uint32_t %s = %s((uint8_t)(%s), (uint8_t)(%s));", t.c_str(),
                  emit_kind("flags_addx8"), s.c_str(), d.c_str());
        return t;
    }
    std::string sv = emit_value_temp(s), dv = emit_value_temp(d), w = emit_temp("w");
    emit_line("uint64_t %s = (uint64_t)%s + %s + cpu_state.x;", w.c_str(), dv.c_str(), sv.c_str());
    emit_line("uint32_t %s = (uint32_t)%s & %s;", t.c_str(), w.c_str(), emit_hex(size_mask(size)).c_str());
    emit_line("cpu_state.c = (uint8_t)((%s >> %d) & 1u);", w.c_str(), size_bits(size));
    emit_line("cpu_state.x = cpu_state.c;");
    emit_line("cpu_state.n = %s;", emit_top_bit(t, size).c_str());
    emit_line("if (%s != 0) cpu_state.z = 0;", t.c_str());
    emit_line("cpu_state.v = %s;",
              emit_top_bit(emit_fmt("(%s ^ %s) & (%s ^ %s)", sv.c_str(), t.c_str(), dv.c_str(), t.c_str()),
                           size).c_str());
    return t;
}

std::string emit_subx_result(const std::string& s, const std::string& d, int size)
{
    std::string t = emit_temp("r");
    emit_line("uint32_t %s = %s((%s)(%s), (%s)(%s));", t.c_str(),
              emit_kind(emit_fmt("flags_subx%d", size_bits(size)).c_str()), size_ctype(size),
              s.c_str(), size_ctype(size), d.c_str());
    return t;
}

std::string emit_neg_result(const std::string& v, int size)
{
    if (emit.needed != F_ALL)
        return arith_partial(v, "0u", size, false, false);
    std::string t = emit_temp("r");
    if (size == 1) {
        emit_line("uint32_t %s = %s((uint8_t)(%s));", t.c_str(), emit_kind("flags_neg8"), v.c_str());
        return t;
    }
    std::string sv = emit_value_temp(v);
    emit_line("uint32_t %s = (0u - %s) & %s;", t.c_str(), sv.c_str(), emit_hex(size_mask(size)).c_str());
    emit_line("cpu_state.c = (uint8_t)(%s != 0);", sv.c_str());
    emit_line("cpu_state.x = cpu_state.c;");
    emit_flags_nz(t, size);
    emit_line("cpu_state.v = %s;", emit_top_bit(emit_fmt("%s & %s", sv.c_str(), t.c_str()), size).c_str());
    return t;
}

std::string emit_negx_result(const std::string& v, int size)
{
    std::string t = emit_temp("r");
    if (size == 4)
        emit_line("uint32_t %s = %s(%s);", t.c_str(), emit_kind("flags_negx32"), v.c_str());
    else
        emit_line("uint32_t %s = %s((%s)(%s), 0);", t.c_str(),
                  emit_kind(emit_fmt("flags_subx%d", size_bits(size)).c_str()), size_ctype(size),
                  v.c_str());
    return t;
}

// The sixteen conditions on the flag bytes.
std::string emit_condition(int cc)
{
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
