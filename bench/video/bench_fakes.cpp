// The execution core's side of the chip, which the renderer benchmark never exercises.
#include "exec/exec.h"
#include "startup/runtime.h"

cpu_state_type cpu_state;
int64_t frame_base_cycles;
uint8_t irq_pending;

void exec_lower_limit(int64_t) {}
void exec_update_irq(void) {}
