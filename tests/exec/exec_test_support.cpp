#include "tests/exec/exec_test_support.h"

#include <cstdio>
#include <cstring>

#include "m68k.h"
#include "startup/runtime.h"

int script_steps;
std::vector<uint32_t> script_trace;
static std::vector<script_insn> script;

static int script_step(void)
{
    uint32_t pc = m68k_get_reg(nullptr, M68K_REG_PC);
    script_steps++;
    script_trace.push_back(pc);
    for (const script_insn& insn : script) {
        if (insn.pc != pc)
            continue;
        m68k_set_reg(M68K_REG_PC, insn.next);
        if (insn.effect)
            insn.effect();
        return insn.cycles;
    }
    m68k_set_reg(M68K_REG_PC, pc + 2);
    return 4;
}

void script_set(const std::vector<script_insn>& program)
{
    script = program;
    fake_m68k_step = script_step;
}

void ExecTest::SetUp()
{
    fake_bus_reset();
    fake_m68k_reset();
    script.clear();
    script_steps = 0;
    script_trace.clear();
    fake_m68k_step = script_step;
    fake_calls.clear();
    fake_timer_deadline = INT64_MAX;
    fake_timer_next = INT64_MAX;
    watchdog_deadline = INT64_MAX;
    std::memset(&cpu_state, 0, sizeof cpu_state);
    irq_pending = 0;
    exec_native_instructions = exec_interp_instructions = exec_native_blocks = 0;
    std::memset(profile_table, 0, sizeof profile_table);
    profile_miss_count = 0;
    verify_enabled = verify_replaying = 0;
    verify_blocks = verify_mismatches = 0;
    exec_interp_holds_cpu = 0;
    init({});
}

void ExecTest::init(const std::vector<native_entry>& rows, int interp_only)
{
    exec_init(rows.data(), rows.size(), interp_only);
}

std::string trace_text(const std::vector<bus_log_entry>& trace)
{
    std::string out;
    for (const bus_log_entry& e : trace) {
        char line[48];
        std::snprintf(line, sizeof line, "%s%d $%06X=%X\n", e.is_write ? "W" : "R", e.size * 8,
                      e.address, e.value);
        out += line;
    }
    return out;
}
