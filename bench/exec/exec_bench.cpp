// The dispatcher's cost per native routine call and per interpreted instruction in mixed
// mode. Each figure is the fastest of several runs.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "exec/exec_internal.h"
#include "m68k.h"
#include "tests/exec/exec_fakes.h"
#include "tests/exec/exec_routines.h"

enum { RUNS = 7 };

// One 4-cycle instruction and back to the dispatcher: the whole call is dispatcher overhead.
static void routine_one_instruction(void)
{
    switch (cpu_state.pc) {
    case 0x001000:
        goto L_001000;
    case 0x001002:
        goto L_001002;
    default:
        exec_fatal_entry(cpu_state.pc);
    }
L_001000:
    routine_insn(4);
    cpu_state.pc = 0x001002;
    return;
L_001002:
    routine_insn(4);
    cpu_state.pc = 0x001000;
}

// A loop that stays in the routine: the bare cost of native code for comparison.
static void routine_loop(void)
{
    routine_enter(0x002000);
L_002000:
    routine_insn(4);
    routine_insn(10);
    if (routine_loop_leaves(0x002000))
        return;
    goto L_002000;
}

static double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

static void reset_cpu(uint32_t pc)
{
    std::memset(&cpu_state, 0, sizeof cpu_state);
    exec_sr_unpack(0x2700);
    cpu_state.a[7] = 0x10F400;
    cpu_state.pc = pc;
}

// Fastest nanoseconds per unit of exec_run over `cycles` cycles; units() counts what ran.
template <class F>
static double best_ns(int64_t cycles, uint32_t pc, F units)
{
    double best = 1e30;
    for (int r = 0; r < RUNS; r++) {
        reset_cpu(pc);
        uint64_t before = units();
        auto t0 = std::chrono::steady_clock::now();
        exec_run(cycles);
        double s = seconds_since(t0);
        double per = s * 1e9 / static_cast<double>(units() - before);
        if (per < best)
            best = per;
    }
    return best;
}

static double raw_step_ns(int64_t steps)
{
    double best = 1e30;
    for (int r = 0; r < RUNS; r++) {
        reset_cpu(0x100000);
        exec_state_to_interp();
        auto t0 = std::chrono::steady_clock::now();
        for (int64_t i = 0; i < steps; i++)
            m68k_execute(1);
        double per = seconds_since(t0) * 1e9 / static_cast<double>(steps);
        exec_state_from_interp();
        if (per < best)
            best = per;
    }
    return best;
}

int main()
{
    fake_bus_reset();
    const native_entry rows[] = {{0x001000, routine_one_instruction},
                                 {0x001002, routine_one_instruction},
                                 {0x002000, routine_loop}};
    exec_init(rows, 3, 0);
    // 0x100000 (work RAM, no routines): ADDQ.W #1,D0 (4 cycles); BRA.S $100000 (10 cycles).
    fake_mem_write_words(0x100000, {0x5240, 0x60FC});

    const int64_t calls = 20000000;
    double per_call = best_ns(calls * 4, 0x001000, [] { return exec_native_blocks; });
    double per_loop_insn =
        best_ns(calls * 14, 0x002000, [] { return exec_native_instructions; });
    const int64_t steps = 5000000;
    double per_mixed = best_ns(steps * 7, 0x100000, [] { return exec_interp_instructions; });
    double per_raw = raw_step_ns(steps);
    exec_interp_only = 1;
    double per_slice_cycle = best_ns(steps * 7, 0x100000, [] {
        return static_cast<uint64_t>(cpu_state.cycles);
    });

    std::printf("native routine call through the dispatcher: %.2f ns per call\n", per_call);
    std::printf("native instruction inside a routine's loop:  %.2f ns per instruction\n",
                per_loop_insn);
    std::printf("mixed-mode interpreted instruction:          %.2f ns per instruction\n",
                per_mixed);
    std::printf("  of which the interpreter's m68k_execute(1): %.2f ns, the dispatcher %.2f ns\n",
                per_raw, per_mixed - per_raw);
    std::printf("interpreter-only slices:                     %.0f million cycles per second\n",
                1e3 / per_slice_cycle);
    return 0;
}
