// Runs the self-checking 68000 program assembled from selfcheck.s at build time: it computes
// values with loops, multiply and divide, sorting, MOVEM, decimal arithmetic, shifts, bit
// operations, TRAP and interrupts, compares them with the assembler's own values and leaves
// 0x600D (or the number of the failing check) at 0x8000.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "interp_stop.h"
#include "m68k.h"
#include "m68k_test_bus.h"

namespace {

TEST(m68k_selfcheck, ProgramPassesAllItsChecks)
{
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    std::memset(test_mem, 0, sizeof test_mem);
    FILE *f = std::fopen(M68K_SELFCHECK_BIN, "rb");
    ASSERT_NE(f, nullptr) << M68K_SELFCHECK_BIN;
    size_t n = std::fread(test_mem, 1, 0x8000, f);
    std::fclose(f);
    ASSERT_GT(n, 0x400u);
    interp_clear_stopped();
    m68k_set_irq(0);
    m68k_pulse_reset();
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_A7), 0x7F00u);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), 0x400u);

    int interrupts = 0;
    for (int slice = 0; slice < 10000; slice++) {
        if (interp_is_stopped()) {
            if (test_bus_read16(0x8002) != 0 || interrupts == 4)
                break;
            m68k_set_irq(2);  // wake the program; the level drops when it is taken
            interrupts++;
        }
        m68k_execute(768);
    }
    uint32_t result = (test_bus_read16(0x8000) << 16) | test_bus_read16(0x8002);
    uint32_t irqs = (test_bus_read16(0x8004) << 16) | test_bus_read16(0x8006);
    EXPECT_EQ(result, 0x600Du) << "failed check " << result;
    EXPECT_EQ(irqs, 4u);
    EXPECT_EQ(interp_is_stopped(), 1);
}

}  // namespace
