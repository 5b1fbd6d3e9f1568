// Flat 16 MB memory behind the interpreter's callbacks, with a log of data accesses, for the
// interpreter's tests.
#ifndef QUILLON_TESTS_M68K_TEST_BUS_H
#define QUILLON_TESTS_M68K_TEST_BUS_H

#include <cstdint>
#include <string>
#include <vector>

struct test_access {
    char kind;         // 'r' read, 'w' write
    int size;          // 1, 2 or 4 (a long callback)
    uint32_t address;  // as passed to the callback
    uint32_t value;
    bool operator==(const test_access &o) const
    {
        return kind == o.kind && size == o.size && address == o.address && value == o.value;
    }
};

extern uint8_t test_mem[(1u << 24) + 4];
extern std::vector<test_access> test_log;
extern bool test_log_on;
// Called after every logged data access when set (for m68k_end_timeslice tests).
extern void (*test_access_hook)(const test_access &a);

void test_bus_write16(uint32_t address, uint32_t value);
void test_bus_write32(uint32_t address, uint32_t value);
uint32_t test_bus_read16(uint32_t address);
std::string test_access_text(const std::vector<test_access> &log);

#endif
