// The routine's frame: the locals loaded before the entry switch, the blocks in address order
// (label, comment, cycle header, instruction count, the operation, the way on), and the exit
// stubs that store the locals back: `leave` for every exit to a PC, `raise` for exception
// entry and `write_sr` for status-register writes, both of which leave at once.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "m68k.h"
#include "tools/translate/emit_internal.h"

emit_routine_state emit;

// One statement line, indented by the braces the lines before it opened: a line that begins
// with "}" closes one before it is written, one that ends with "{" opens one after.
void emit_line(const char* fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    size_t n = std::strlen(buf);
    if (n && buf[0] == '}' && emit.depth > 0)
        emit.depth--;
    emit.body.append(8 + 4 * (size_t)emit.depth, ' ');
    emit.body.append(buf, n);
    emit.body += '\n';
    if (n && buf[n - 1] == '{')
        emit.depth++;
}

std::string emit_fmt(const char* fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

std::string emit_temp(const char* stem)
{
    return emit_fmt("%s%d", stem, emit.temp++);
}

std::string emit_hex(uint32_t v)
{
    return emit_fmt("0x%Xu", v);
}

const char* emit_kind(const char* name)
{
    auto it = emit.kinds->insert(name).first;
    return it->c_str();
}

static std::string comment_text(uint32_t address)
{
    char text[160];
    m68k_disassemble(text, address, M68K_CPU_TYPE_68000);
    std::string s;
    for (const char* p = text; *p; p++)
        s += (*p == '\\' || (unsigned char)*p < 0x20) ? '?' : *p;
    return s;
}

// A BRA forward to the block that follows it: its block is its header alone.
static bool bra_to_next(const insn* in, const insn* next)
{
    return in->info.kind == M68K_K_BRA && next && next->addr == in->target && in->target > in->addr;
}

// The way on after the operation: a write that reached the bank register leaves, then the
// fall-through goes to the next instruction's block, by a jump when another block lies in
// between, or out when the routine does not hold it.
static void emit_way_on(const insn* in, const insn* next_block)
{
    // The flag liveness took the bank exit from the decode's writes_memory: the two must agree.
    if ((emit.bank_leave || emit.block_bank_checks) && !in->writes_memory) {
        std::fprintf(stderr, "fatal: the write at $%06X is not one the decode expects\n", in->addr);
        std::abort();
    }
    if (emit.bank_leave) {
        emit_leave_to(in->next);
    } else if (emit.block_bank_checks) {
        emit_line("// a write reached the bank register: the window may show another bank");
        emit_line("if (bank_written) {");
        emit_line("cpu_state.pc = %s;", emit_hex(in->next).c_str());
        emit_line("goto leave;");
        emit_line("}");
        emit.uses_leave = true;
    }
    if (!in->may_fall)
        return;
    if (!emit.held.count(in->next))
        emit_leave_to(in->next);
    else if (!next_block || next_block->addr != in->next)
        emit_line("goto L_%06X;", in->next);
}

static void emit_block(const insn* in, const insn* next_block)
{
    emit.in = in;
    emit.needed = emit.live_out.at(in->addr);
    emit.bank_leave = false;
    emit.block_bank_checks = 0;
    emit.depth = 0;
    if (emit.labels.count(in->addr))
        emit.body += emit_fmt("L_%06X:\n", in->addr);
    if (!in->translatable) {
        emit.body += emit_fmt("    // %06X: left to the interpreter\n    {\n", in->addr);
        emit_leave_to(in->addr);
        emit.body += "    }\n";
        return;
    }
    emit.body += emit_fmt("    // %06X: %s\n    {\n", in->addr, comment_text(in->addr).c_str());
    emit_line("cyc += %u;", m68k_timing_base_cycles(in->op));
    emit_line("ins += 1;");
    if (!bra_to_next(in, next_block) && !emit_control() && !emit_data() && !emit_shift())
        emit_leave_to(in->addr); // never reached: every decoded kind has an emitter
    emit_way_on(in, next_block);
    emit.body += "    }\n";
}

static std::string store_back(void)
{
    std::string s = "    cpu_state.cycles = cyc;\n    cpu_state.instructions = ins;\n";
    for (int r = 0; r < 16; r++)
        if (emit.regs_used & (1u << r))
            s += emit_fmt("    cpu_state.%c[%d] = r_%c%d;\n", r < 8 ? 'd' : 'a', r & 7,
                          r < 8 ? 'd' : 'a', r & 7);
    return s;
}

static std::string frame_head(const routine_plan* plan)
{
    std::string s = emit_fmt("void routine_%06X(void)\n{\n", plan->name);
    s += "    int64_t cyc = cpu_state.cycles;\n    uint64_t ins = cpu_state.instructions;\n";
    for (int r = 0; r < 16; r++)
        if (emit.regs_used & (1u << r))
            s += emit_fmt("    uint32_t r_%c%d = cpu_state.%c[%d];\n", r < 8 ? 'd' : 'a', r & 7,
                          r < 8 ? 'd' : 'a', r & 7);
    if (emit.uses_raise)
        s += "    uint32_t raise_vector = 0;\n    uint32_t raise_pc = 0;\n";
    if (emit.uses_write_sr)
        s += "    uint16_t sr_value = 0;\n";
    if (emit.uses_bank_written)
        s += "    uint8_t bank_written = 0;\n";
    s += emit.wait_declarations;
    s += "    switch (cpu_state.pc) {\n";
    for (uint32_t e : plan->entries)
        s += emit_fmt("    case 0x%06Xu: goto L_%06X;\n", e, e);
    s += "    default: exec_fatal_entry(cpu_state.pc);\n    }\n";
    return s;
}

static std::string frame_tail(void)
{
    std::string s;
    std::string store = store_back();
    if (emit.uses_leave)
        s += "leave:\n" + store + "    return;\n";
    if (emit.uses_raise)
        s += "raise:\n" + store + "    exec_exception(raise_vector, raise_pc);\n    return;\n";
    if (emit.uses_write_sr)
        s += "write_sr:\n" + store + "    exec_write_sr(sr_value);\n    return;\n";
    return s;
}

std::string emit_routine(const routine_plan* plan, const std::map<uint32_t, insn>* code,
                         std::set<std::string>* kinds)
{
    emit.body.clear();
    emit.temp = 0;
    emit.helper_memory = plan->helper_memory;
    emit.code = code;
    emit.kinds = kinds;
    emit.regs_used = 0;
    emit.uses_leave = emit.uses_raise = emit.uses_write_sr = false;
    emit.bank_window = code_window(plan->name) == 1;
    emit.uses_bank_written = false;
    emit.wait_declarations.clear();
    emit.wait_loops = 0;
    emit.held.clear();
    for (const insn* in : plan->blocks)
        emit.held.insert(in->addr);

    // Labels: the entries, the branch targets the routine holds, and the next instructions that
    // a block reaches by a jump because another block lies in between.
    emit.labels = std::set<uint32_t>(plan->entries.begin(), plan->entries.end());
    for (size_t i = 0; i < plan->blocks.size(); i++) {
        const insn* in = plan->blocks[i];
        const insn* next = i + 1 < plan->blocks.size() ? plan->blocks[i + 1] : nullptr;
        if (!in->translatable)
            continue;
        if (in->has_target && !(in->target & 1) && emit.held.count(in->target) &&
            !bra_to_next(in, next))
            emit.labels.insert(in->target);
        if (in->may_fall && emit.held.count(in->next) && (!next || next->addr != in->next))
            emit.labels.insert(in->next);
    }
    emit.live_out = flags_needed(plan, emit.held, emit.bank_window);

    for (size_t i = 0; i < plan->blocks.size(); i++)
        emit_block(plan->blocks[i], i + 1 < plan->blocks.size() ? plan->blocks[i + 1] : nullptr);
    return frame_head(plan) + emit.body + frame_tail() + "}\n";
}
