// With the real interpreter there is nothing to reset but its pending level.
#include "m68k.h"
#include "tests/exec/exec_test_support.h"

void test_interp_reset(void)
{
    m68k_set_irq(0);
}
