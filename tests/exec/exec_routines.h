// The pieces the hand-written native routines of the execution-core tests and benchmark are
// made of, as the translator writes them: the entry check, one instruction's accounting and the
// exit of a loop at the cycle limit. Header-only, so that the benchmark can use it without
// GoogleTest.
#ifndef QUILLON_TESTS_EXEC_ROUTINES_H
#define QUILLON_TESTS_EXEC_ROUTINES_H

#include <cstdint>

#include "generated/native_contract.h"

// The entry switch of a routine with one entry: any other PC is a fatal entry.
inline void routine_enter(uint32_t entry)
{
    if (cpu_state.pc != entry)
        exec_fatal_entry(cpu_state.pc);
}

// One instruction of `cycles` cycles done.
inline void routine_insn(int cycles)
{
    cpu_state.cycles += cycles;
    cpu_state.instructions += 1;
}

// The taken backward branch of a loop whose head is `head`: true when the cycle limit is reached
// and the routine must leave, with the PC at the head.
inline bool routine_loop_leaves(uint32_t head)
{
    if (cpu_state.cycles < cpu_state.cycle_limit)
        return false;
    cpu_state.pc = head;
    return true;
}

// ADDQ.W #1,D0 (4 cycles) without its flags, which the loops that use it never read.
inline void routine_addq_w_1_d0(void)
{
    routine_insn(4);
    cpu_state.d[0] = (cpu_state.d[0] & 0xFFFF0000u) | ((cpu_state.d[0] + 1) & 0xFFFFu);
}

#endif
