/*
 * Holds the CPU state, cycle base and pending interrupt bits the video code works on, and logs
 * calls in order until fake_exec_clear empties both logs.
 */
#include "tests/video/fakes.h"

#include "exec/exec.h"
#include "startup/runtime.h"

cpu_state_type cpu_state;
int64_t frame_base_cycles;
uint8_t irq_pending;

std::vector<int64_t> fake_lower_limit_calls;
std::vector<uint8_t> fake_update_irq_calls;

void fake_exec_clear(void) {
    fake_lower_limit_calls.clear();
    fake_update_irq_calls.clear();
}

void exec_lower_limit(int64_t deadline) {
    fake_lower_limit_calls.push_back(deadline);
}

void exec_update_irq(void) {
    fake_update_irq_calls.push_back(irq_pending);
}
