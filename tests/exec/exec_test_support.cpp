/*
 * Puts the shared state of the core, the fakes and the interpreter back to a known start before a
 * test, installs the table of native routines, and turns a bus trace into text that a test can
 * compare with one string.
 */
#include "tests/exec/exec_test_support.h"

#include <cstdio>
#include <cstring>

#include "startup/runtime.h"

void ExecTest::SetUp()
{
    fake_bus_reset();
    test_interp_reset();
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
        // Sizes are in bytes, so a two-byte write of 0x1234 at 0x100000 becomes "W16
        // $100000=1234".
        std::snprintf(line, sizeof line, "%s%d $%06X=%X\n", e.is_write ? "W" : "R", e.size * 8,
                      e.address, e.value);
        out += line;
    }
    return out;
}
