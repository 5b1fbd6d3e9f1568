/*
 * Backs the 68000 interpreter's memory callbacks with one byte array, high byte first. Data
 * callbacks touch the array and then call record, which, while logging is on, appends to test_log
 * and runs the hook if one is set. Immediate and disassembler reads bypass record, so instruction
 * fetches leave no entry. The test_bus functions bypass it too, so tests can set up and check
 * memory without disturbing the log.
 */
#include "m68k_test_bus.h"

#include <cstdio>

#include "m68k.h"

uint8_t test_mem[(1u << 24) + 4];
std::vector<test_access> test_log;
bool test_log_on;
void (*test_access_hook)(const test_access &a);

// Callbacks call this after touching test_mem, so a hook finds a write already in memory and its
// entry already in test_log.
static void record(char kind, int size, uint32_t address, uint32_t value)
{
    if (!test_log_on)
        return;
    test_access a{kind, size, address, value};
    test_log.push_back(a);
    if (test_access_hook)
        test_access_hook(a);
}

uint32_t test_bus_read16(uint32_t a)
{
    // Drops bits 24-31 and bit 0: 0x01ABCDEF reads the word at 0xABCDEE, while the log keeps the
    // address as passed.
    a &= 0xFFFFFE;
    return (uint32_t)(test_mem[a] << 8) | test_mem[a + 1];
}

void test_bus_write16(uint32_t a, uint32_t v)
{
    a &= 0xFFFFFE;
    test_mem[a] = (uint8_t)(v >> 8);
    test_mem[a + 1] = (uint8_t)v;
}

void test_bus_write32(uint32_t a, uint32_t v)
{
    // Each half is masked by itself, so a long at 0xFFFFFE puts its low word at 0.
    test_bus_write16(a, v >> 16);
    test_bus_write16(a + 2, v & 0xFFFF);
}

std::string test_access_text(const std::vector<test_access> &log)
{
    std::string s;
    char buf[64];
    for (const test_access &a : log) {
        std::snprintf(buf, sizeof buf, "%c%d %06X=%X ", a.kind, a.size, a.address, a.value);
        s += buf;
    }
    return s;
}

extern "C" {

unsigned int m68k_read_memory_8(unsigned int a)
{
    uint32_t v = test_mem[a & 0xFFFFFF];
    record('r', 1, a, v);
    return v;
}

unsigned int m68k_read_memory_16(unsigned int a)
{
    uint32_t v = test_bus_read16(a);
    record('r', 2, a, v);
    return v;
}

unsigned int m68k_read_memory_32(unsigned int a)
{
    uint32_t v = (test_bus_read16(a) << 16) | test_bus_read16(a + 2);
    record('r', 4, a, v);
    return v;
}

unsigned int m68k_read_immediate_16(unsigned int a)
{
    return test_bus_read16(a);
}

unsigned int m68k_read_immediate_32(unsigned int a)
{
    return (test_bus_read16(a) << 16) | test_bus_read16(a + 2);
}

unsigned int m68k_read_disassembler_16(unsigned int a)
{
    return test_bus_read16(a);
}

unsigned int m68k_read_disassembler_32(unsigned int a)
{
    return (test_bus_read16(a) << 16) | test_bus_read16(a + 2);
}

void m68k_write_memory_8(unsigned int a, unsigned int v)
{
    test_mem[a & 0xFFFFFF] = (uint8_t)v;
    record('w', 1, a, v);
}

void m68k_write_memory_16(unsigned int a, unsigned int v)
{
    test_bus_write16(a, v);
    record('w', 2, a, v);
}

void m68k_write_memory_32(unsigned int a, unsigned int v)
{
    test_bus_write32(a, v);
    record('w', 4, a, v);
}
}
