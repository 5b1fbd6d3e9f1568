// The fixture every execution-core test starts from, and a scripted program for the fake
// interpreter.
#ifndef QUILLON_TESTS_EXEC_SUPPORT_H
#define QUILLON_TESTS_EXEC_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exec/exec_internal.h"
#include "tests/exec/exec_fakes.h"

// One instruction of a scripted program: at pc it takes cycles and moves to next; effect, when
// given, runs first (memory accesses through the callbacks, register changes).
struct script_insn {
    uint32_t pc;
    int cycles;
    uint32_t next;
    std::function<void()> effect;
};

// Scripted programs exist only with the fake interpreter (fake_m68k.cpp).
// Installs the program as the fake interpreter's instructions. An address that the program
// does not hold takes 4 cycles and falls through by 2.
void script_set(const std::vector<script_insn>& program);
// Instructions the fake interpreter has executed.
extern int script_steps;
// The PCs it executed, in order.
extern std::vector<uint32_t> script_trace;

// Puts the interpreter the test binary links back to its start: the scripted one with an
// empty program, or the real one (whose registers every hand-over overwrites anyway).
void test_interp_reset(void);

// Every global of the core, the fakes and the fake interpreter back at their start values.
class ExecTest : public ::testing::Test {
protected:
    void SetUp() override;
    void init(const std::vector<native_entry>& rows, int interp_only = 0);
};

std::string trace_text(const std::vector<bus_log_entry>& trace);

#endif
