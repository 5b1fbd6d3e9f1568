// Interrupts, STOP, time slices and the register interface of the interpreter.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "interp_stop.h"
#include "m68k.h"
#include "m68k_test_bus.h"

namespace {

const uint32_t code_base = 0x1000;
const uint32_t handler_base = 0x2000;  // vector n's handler at 0x2000 + 16 n, each a NOP

class m68k_irq : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        m68k_init();
        m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    }

    void SetUp() override
    {
        std::memset(test_mem, 0, sizeof test_mem);
        for (uint32_t v = 0; v < 64; v++) {
            test_bus_write32(4 * v, handler_base + 16 * v);
            test_bus_write16(handler_base + 16 * v, 0x4E71);
        }
        test_log.clear();
        test_log_on = false;
        test_access_hook = nullptr;
        m68k_set_reg(M68K_REG_SR, 0x2700);
        m68k_set_reg(M68K_REG_A7, 0x8000);
        m68k_set_reg(M68K_REG_USP, 0x7000);
        m68k_set_reg(M68K_REG_PC, code_base);
        interp_clear_stopped();
        m68k_set_irq(0);
    }

    void TearDown() override
    {
        test_access_hook = nullptr;
        test_log_on = false;
    }

    static void code(std::initializer_list<uint32_t> words)
    {
        uint32_t a = code_base;
        for (uint32_t w : words) {
            test_bus_write16(a, w);
            a += 2;
        }
    }

    static uint32_t pc()
    {
        return m68k_get_reg(nullptr, M68K_REG_PC);
    }

    static uint32_t sr()
    {
        return m68k_get_reg(nullptr, M68K_REG_SR);
    }
};

TEST_F(m68k_irq, PendingLevelAboveMaskIsTakenAtStartOfExecute)
{
    code({0x4E71});
    m68k_set_reg(M68K_REG_SR, 0x2000);
    m68k_set_irq(3);
    test_log_on = true;
    int cycles = m68k_execute(1);
    test_log_on = false;
    // Entry (44) and then exactly one instruction: the handler's NOP (4).
    EXPECT_EQ(cycles, 44 + 4);
    EXPECT_EQ(pc(), handler_base + 16 * 27 + 2);
    EXPECT_EQ(sr(), 0x2300u);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_A7), 0x7FFAu);
    std::vector<test_access> want = {{'w', 2, 0x7FFC, 0x0000}, {'w', 2, 0x7FFE, 0x1000},
                                     {'w', 2, 0x7FFA, 0x2000}, {'r', 2, 0x006C, 0x0000},
                                     {'r', 2, 0x006E, handler_base + 16 * 27}};
    EXPECT_EQ(test_access_text(test_log), test_access_text(want));
}

TEST_F(m68k_irq, TakingAnInterruptDropsThePendingLevel)
{
    // The handler lowers the mask again without acknowledging: not taken a second time.
    test_bus_write16(handler_base + 16 * 26, 0x46FC);  // move.w #$2000,sr
    test_bus_write16(handler_base + 16 * 26 + 2, 0x2000);
    test_bus_write16(handler_base + 16 * 26 + 4, 0x4E71);
    m68k_set_reg(M68K_REG_SR, 0x2000);
    m68k_set_irq(2);
    EXPECT_EQ(m68k_execute(1), 44 + 16);
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(pc(), handler_base + 16 * 26 + 6);
    EXPECT_EQ(sr() & 0x0700, 0u);
}

TEST_F(m68k_irq, LevelAtOrBelowMaskWaits)
{
    code({0x4E71, 0x4E71});
    m68k_set_reg(M68K_REG_SR, 0x2300);
    m68k_set_irq(3);
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(pc(), code_base + 2);
    m68k_set_reg(M68K_REG_SR, 0x2700);
    m68k_set_irq(7);
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(pc(), code_base + 4);
}

TEST_F(m68k_irq, MoveToSrLoweringTheMaskTakesItAfterTheInstruction)
{
    code({0x46FC, 0x2000, 0x4E71});  // move.w #$2000,sr; nop
    m68k_set_irq(2);
    EXPECT_EQ(m68k_execute(1), 16 + 44);
    EXPECT_EQ(pc(), handler_base + 16 * 26);
    EXPECT_EQ(sr(), 0x2200u);
    EXPECT_EQ(test_bus_read16(0x7FFE), code_base + 4);  // the next instruction is pushed
    EXPECT_EQ(test_bus_read16(0x7FFA), 0x2000u);
}

TEST_F(m68k_irq, RteLoweringTheMaskTakesIt)
{
    code({0x4E73});  // rte
    test_bus_write16(0x8000, 0x2000);
    test_bus_write32(0x8002, 0x3000);
    m68k_set_irq(4);
    EXPECT_EQ(m68k_execute(1), 20 + 44);
    EXPECT_EQ(pc(), handler_base + 16 * 28);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_A7), 0x8000u);  // popped 6, pushed 6
    EXPECT_EQ(test_bus_read16(0x8002), 0u);
    EXPECT_EQ(test_bus_read16(0x8004), 0x3000u);
    EXPECT_EQ(test_bus_read16(0x8000), 0x2000u);
}

TEST_F(m68k_irq, UninitialisedAutovectorUsesVector15)
{
    code({0x4E71});
    test_bus_write32(4 * 25, 0);
    m68k_set_reg(M68K_REG_SR, 0x2000);
    m68k_set_irq(1);
    test_log_on = true;
    m68k_execute(1);
    test_log_on = false;
    EXPECT_EQ(pc(), handler_base + 16 * 15 + 2);
    ASSERT_EQ(test_log.size(), 7u);
    EXPECT_EQ(test_log[3].address, 0x64u);
    EXPECT_EQ(test_log[5].address, 0x3Cu);
    EXPECT_EQ(test_log[6].address, 0x3Eu);
}

TEST_F(m68k_irq, StopWaitsAndEndsTheSlice)
{
    code({0x4E72, 0x2000, 0x4E71});  // stop #$2000; nop
    EXPECT_EQ(m68k_execute(1000), 4);
    EXPECT_EQ(interp_is_stopped(), 1);
    EXPECT_EQ(sr(), 0x2000u);
    EXPECT_EQ(pc(), code_base + 4);
    // An interrupt ends the STOP; the return address is the instruction after it.
    m68k_set_irq(1);
    EXPECT_EQ(m68k_execute(1), 44 + 4);
    EXPECT_EQ(interp_is_stopped(), 0);
    EXPECT_EQ(test_bus_read16(0x7FFE), code_base + 4);
    EXPECT_EQ(pc(), handler_base + 16 * 25 + 2);
}

TEST_F(m68k_irq, StoppedCoreWithoutAnAdmittedInterruptIdles)
{
    code({0x4E71});
    interp_set_stopped();
    m68k_set_reg(M68K_REG_SR, 0x2300);
    m68k_set_irq(3);
    EXPECT_EQ(m68k_execute(500), 500);
    EXPECT_EQ(interp_is_stopped(), 1);
    EXPECT_EQ(pc(), code_base);
}

TEST_F(m68k_irq, StopWithAnAdmittedPendingInterruptTakesItAtOnce)
{
    code({0x4E72, 0x2000});
    m68k_set_irq(5);
    EXPECT_EQ(m68k_execute(1), 4 + 44);
    EXPECT_EQ(interp_is_stopped(), 0);
    EXPECT_EQ(pc(), handler_base + 16 * 29);
}

TEST_F(m68k_irq, StopStateCallsReachTheCore)
{
    interp_set_stopped();
    EXPECT_EQ(interp_is_stopped(), 1);
    interp_clear_stopped();
    EXPECT_EQ(interp_is_stopped(), 0);
    // A stopped core handed an admitted interrupt leaves STOP at the start of m68k_execute.
    interp_set_stopped();
    m68k_set_reg(M68K_REG_SR, 0x2000);
    m68k_set_irq(6);
    EXPECT_EQ(m68k_execute(1), 44 + 4);
    EXPECT_EQ(interp_is_stopped(), 0);
    EXPECT_EQ(test_bus_read16(0x7FFE), code_base);
}

TEST_F(m68k_irq, EndTimesliceFromAMemoryCallback)
{
    code({0x3080, 0x3080, 0x3080});  // move.w d0,(a0) three times
    m68k_set_reg(M68K_REG_A0, 0x4000);
    test_log_on = true;
    test_access_hook = [](const test_access &) { m68k_end_timeslice(); };
    EXPECT_EQ(m68k_execute(1000), 8);
    EXPECT_EQ(pc(), code_base + 2);
    // The next call goes on with the second instruction and is again cut after it.
    EXPECT_EQ(m68k_execute(1000), 8);
    EXPECT_EQ(pc(), code_base + 4);
    EXPECT_EQ(m68k_cycles_remaining(), 0);
}

TEST_F(m68k_irq, LevelSetDuringARunWaitsForTheNextCheck)
{
    // A level recorded from inside a memory callback is not taken by the instructions that
    // follow in the same run, only by a status-register write or the next m68k_execute.
    code({0x3080, 0x4E71, 0x4E71});  // move.w d0,(a0); nop; nop
    m68k_set_reg(M68K_REG_SR, 0x2000);
    m68k_set_reg(M68K_REG_A0, 0x4000);
    test_log_on = true;
    test_access_hook = [](const test_access &) { m68k_set_irq(2); };
    EXPECT_EQ(m68k_execute(12), 12);
    test_access_hook = nullptr;
    EXPECT_EQ(pc(), code_base + 4);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_A7), 0x8000u);
    EXPECT_EQ(m68k_execute(1), 44 + 4);
    EXPECT_EQ(test_bus_read16(0x7FFE), code_base + 4);
    EXPECT_EQ(pc(), handler_base + 16 * 26 + 2);
}

TEST_F(m68k_irq, ExecuteRunsWholeInstructionsUntilTheCountIsReached)
{
    code({0x4E71, 0x4E71, 0x4E71, 0x4E71});
    EXPECT_EQ(m68k_execute(10), 12);
    EXPECT_EQ(pc(), code_base + 6);
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(pc(), code_base + 8);
}

TEST_F(m68k_irq, StatusRegisterWritesMoveNoStackPointer)
{
    m68k_set_reg(M68K_REG_SR, 0x0000);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_A7), 0x8000u);
    // In user state A7 is the user stack pointer and ISP the inactive one.
    m68k_set_reg(M68K_REG_ISP, 0x9000);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_USP), 0x8000u);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_ISP), 0x9000u);
    m68k_set_reg(M68K_REG_SR, 0x2000);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_A7), 0x8000u);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_USP), 0x9000u);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_ISP), 0x8000u);
}

}  // namespace
