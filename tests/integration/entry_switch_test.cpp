// The entry switch of translated routines, called directly: the routines of edges.s's program
// linked with the runtime over a flat memory. Each routine runs from any of its entries and
// ends in exec_fatal_entry at any other address.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "generated/program.h"

namespace {

std::vector<uint8_t> memory(1u << 24);

void flat_memory(void)
{
    for (int p = 0; p < 256; p++)
        bus_read_pages[p] = bus_write_pages[p] = memory.data() + (size_t)p * 0x10000;
}

// Each routine with its entry addresses, from the program's table.
std::map<native_routine, std::set<uint32_t>> routines(void)
{
    std::map<native_routine, std::set<uint32_t>> r;
    for (uint64_t i = 0; i < entry_count; i++)
        r[entry_table[i].routine].insert((uint32_t)entry_table[i].address);
    return r;
}

TEST(EntrySwitch, TheTableIsAscendingAndEveryRoutineRunsFromEachOfItsEntries)
{
    ASSERT_GT(entry_count, 10u);
    for (uint64_t i = 1; i < entry_count; i++)
        EXPECT_LT(entry_table[i - 1].address, entry_table[i].address);
    flat_memory();
    for (const auto& r : routines()) {
        for (uint32_t e : r.second) {
            SCOPED_TRACE(e);
            std::memset(&cpu_state, 0, sizeof cpu_state);
            cpu_state.s = 1;
            cpu_state.a[7] = 0x10F000;
            cpu_state.cycle_limit = 0; // leave at the first backward branch
            cpu_state.pc = e;
            r.first();
            EXPECT_GE(cpu_state.instructions, 1u);
            EXPECT_GT(cpu_state.cycles, 0);
        }
    }
}

TEST(EntrySwitch, AnyOtherAddressEndsInTheFatalEntry)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    flat_memory();
    int tried = 0;
    for (const auto& r : routines()) {
        uint32_t e = *r.second.begin();
        for (uint32_t pc : {e + 1, e + 2, e - 2, e | 0x01000000u, e | 0x80000000u}) {
            if (r.second.count(pc))
                continue;
            if (tried++ > 40)
                return;
            char message[128];
            std::snprintf(message, sizeof message,
                          "^fatal: recompiled routine entered at \\$%06X, which it does not "
                          "contain\n$",
                          pc);
            EXPECT_EXIT(
                {
                    cpu_state.pc = pc;
                    r.first();
                },
                testing::KilledBySignal(SIGABRT), message);
        }
    }
}

} // namespace
