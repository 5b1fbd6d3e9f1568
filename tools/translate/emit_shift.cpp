// Shifts and rotates: through the kinds where a kind exists, written out with the same steps
// where none does, and as the result alone for a constant count whose flags nobody reads.
#include "tools/translate/emit_internal.h"

static bool shift_has_kind(int type, bool left, int size)
{
    if (size == 1)
        return !(left && (type == SH_LS || type == SH_ROX));
    if (size == 2)
        return true;
    return type == SH_LS || (type == SH_AS && !left) || type == SH_ROX;
}

static std::string shift_kind_name(int type, bool left, int size)
{
    static const char* const stem[4] = {"shift_as", "shift_ls", "rotate_rox", "rotate_ro"};
    return emit_fmt("%s%c%d", stem[type], left ? 'l' : 'r', size_bits(size));
}

// The same steps as the kinds, written out for the sizes that have no kind.
static std::string shift_inline(int type, bool left, int size, const std::string& value,
                                const std::string& count)
{
    int bits = size_bits(size);
    std::string mask = emit_fmt("0x%llXull", (unsigned long long)size_mask(size));
    std::string v = emit_temp("w"), n = emit_temp("n"), r = emit_temp("r");
    const char* vs = v.c_str();
    const char* ns = n.c_str();
    const char* rs = r.c_str();
    emit_line("uint64_t %s = (uint64_t)(%s);", vs, value.c_str());
    emit_line("uint32_t %s = (%s) & 63u;", ns, count.c_str());
    emit_line("uint64_t %s = %s;", rs, vs);
    emit_line("cpu_state.v = 0;");
    if (type == SH_ROX)
        emit_line("if (%s == 0) { cpu_state.c = cpu_state.x; } else {", ns);
    else
        emit_line("if (%s == 0) { cpu_state.c = 0; } else {", ns);
    switch (type) {
    case SH_LS:
        emit_line("if (%s > %d) { %s = 0; cpu_state.c = 0; }", ns, bits, rs);
        if (left)
            emit_line("else { %s = (%s << %s) & %s; cpu_state.c = (uint8_t)((%s >> (%d - %s)) & 1u); }",
                      rs, vs, ns, mask.c_str(), vs, bits, ns);
        else
            emit_line("else { %s = %s >> %s; cpu_state.c = (uint8_t)((%s >> (%s - 1)) & 1u); }",
                      rs, vs, ns, vs, ns);
        emit_line("cpu_state.x = cpu_state.c;");
        break;
    case SH_AS:
        if (left) {
            emit_line("if (%s >= %d) { %s = 0; cpu_state.c = (uint8_t)(%s == %d ? (%s & 1u) : 0u); "
                      "cpu_state.v = (uint8_t)(%s != 0); }",
                      ns, bits, rs, ns, bits, vs, vs);
            emit_line("else { %s = (%s << %s) & %s; cpu_state.c = (uint8_t)((%s >> (%d - %s)) & 1u);",
                      rs, vs, ns, mask.c_str(), vs, bits, ns);
            emit_line("  uint64_t top = %s >> (%d - %s); uint64_t ones = (1ull << (%s + 1)) - 1;",
                      vs, bits - 1, ns, ns);
            emit_line("  cpu_state.v = (uint8_t)(top != 0 && top != ones); }");
        } else {
            emit_line("int64_t sv = (int64_t)(int%d_t)(uint%d_t)%s;", bits, bits, vs);
            emit_line("if (%s >= %d) { %s = sv < 0 ? %s : 0; cpu_state.c = (uint8_t)(sv < 0); }",
                      ns, bits, rs, mask.c_str());
            emit_line("else { %s = (uint64_t)(sv >> %s) & %s; cpu_state.c = (uint8_t)((%s >> (%s - 1)) & 1u); }",
                      rs, ns, mask.c_str(), vs, ns);
        }
        emit_line("cpu_state.x = cpu_state.c;");
        break;
    case SH_RO:
        emit_line("uint32_t m = %s %% %d;", ns, bits);
        if (left) {
            emit_line("if (m) %s = ((%s << m) | (%s >> (%d - m))) & %s;", rs, vs, vs, bits, mask.c_str());
            emit_line("cpu_state.c = (uint8_t)(%s & 1u);", rs);
        } else {
            emit_line("if (m) %s = ((%s >> m) | (%s << (%d - m))) & %s;", rs, vs, vs, bits, mask.c_str());
            emit_line("cpu_state.c = (uint8_t)((%s >> %d) & 1u);", rs, bits - 1);
        }
        break;
    default:
        emit_line("uint32_t m = %s %% %d;", ns, bits + 1);
        emit_line("if (m) { const uint64_t wide = (1ull << %d) - 1; uint64_t q = ((uint64_t)cpu_state.x << %d) | %s;",
                  bits + 1, bits, vs);
        if (left)
            emit_line("  q = ((q << m) | (q >> (%d - m))) & wide;", bits + 1);
        else
            emit_line("  q = ((q >> m) | (q << (%d - m))) & wide;", bits + 1);
        emit_line("  %s = q & %s; cpu_state.x = (uint8_t)((q >> %d) & 1u); }", rs, mask.c_str(), bits);
        emit_line("cpu_state.c = cpu_state.x;");
        break;
    }
    emit_line("}");
    std::string res = emit_temp("r");
    emit_line("uint32_t %s = (uint32_t)%s;", res.c_str(), rs);
    emit_flags_nz(res, size);
    return res;
}

// A shift or rotate by a constant count whose flags no later instruction reads: the result
// alone (X included: the rotates through X are never taken this way).
static std::string shift_result_only(int type, bool left, int size, const std::string& v, int k)
{
    int bits = size_bits(size);
    std::string mask = emit_hex(size_mask(size)), t = emit_temp("r");
    std::string r;
    if (type == SH_RO) {
        int m = k % bits;
        r = m == 0 ? v
                   : left ? emit_fmt("((%s << %d) | (%s >> %d)) & %s", v.c_str(), m, v.c_str(), bits - m, mask.c_str())
                          : emit_fmt("((%s >> %d) | (%s << %d)) & %s", v.c_str(), m, v.c_str(), bits - m, mask.c_str());
    } else if (left) {
        r = emit_fmt("(uint32_t)((uint64_t)%s << %d) & %s", v.c_str(), k, mask.c_str());
    } else if (type == SH_LS) {
        r = emit_fmt("%s >> %d", v.c_str(), k);
    } else {
        r = emit_fmt("(uint32_t)((int32_t)(int%d_t)(uint%d_t)%s >> %d) & %s", bits, bits, v.c_str(), k,
                     mask.c_str());
    }
    emit_line("uint32_t %s = %s;", t.c_str(), r.c_str());
    return t;
}

// The shift or rotate of value by count (a constant count also in constant_count, else 0).
static std::string emit_shift_value(int type, bool left, int size, const std::string& value,
                             const std::string& count, int constant_count)
{
    uint8_t defined = F_NZVC | (type != SH_RO ? F_X : 0);
    if (constant_count > 0 && type != SH_ROX && !(emit.needed & defined))
        return shift_result_only(type, left, size, value, constant_count);
    if (!shift_has_kind(type, left, size))
        return shift_inline(type, left, size, value, count);
    std::string t = emit_temp("r");
    emit_line("uint32_t %s = %s((%s)(%s), %s);", t.c_str(),
              emit_kind(shift_kind_name(type, left, size).c_str()), size_ctype(size), value.c_str(),
              count.c_str());
    return t;
}

static void emit_shift_register(void)
{
    const insn* in = emit.in;
    int size = in->info.size;
    int type = (in->op >> 3) & 3;
    bool left = in->op & 0x100;
    int c = (in->op >> 9) & 7;
    int r = in->op & 7;
    std::string count;
    int k = 0;
    if (in->op & 0x20) {
        count = emit_value_temp(emit_dreg(c) + " & 63u");
        emit_line("cyc += 2 * (int64_t)%s;", count.c_str());
    } else {
        k = c == 0 ? 8 : c;
        emit_line("cyc += %d;", 2 * k);
        count = emit_fmt("%du", k);
    }
    std::string v = emit_value_temp(emit_low(emit_dreg(r), size));
    emit_set_dreg(r, size, emit_shift_value(type, left, size, v, count, k));
}

static void emit_shift_memory(void)
{
    const insn* in = emit.in;
    int type = (in->op >> 9) & 3;
    bool left = in->op & 0x100;
    operand o = emit_ea_operand(2);
    emit_address(&o);
    std::string v = emit_read_mem(2, o.addr);
    emit_write_mem(2, o.addr, emit_shift_value(type, left, 2, v, "1u", 1));
}

bool emit_shift(void)
{
    switch (emit.in->info.kind) {
    case M68K_K_SHIFT_REG: emit_shift_register(); return true;
    case M68K_K_SHIFT_MEM: emit_shift_memory(); return true;
    default: return false;
    }
}
