// The register file, the slot rule and dispatch tables, the CPU reset and the services for
// generated code.
#include <csignal>

#include "tests/exec/exec_routines.h"
#include "tests/exec/exec_test_support.h"

namespace {

int calls_a, calls_b;
void routine_a(void)
{
    calls_a++;
}
void routine_b(void)
{
    calls_b++;
}

enum window { PROM, BANK, SYSROM, NONE };

struct slot_case {
    uint32_t pc;
    window table;
    uint32_t index;
};

class ExecSlotRule : public ExecTest {};

TEST_F(ExecSlotRule, MapsEveryWindowAndMirror)
{
    const slot_case cases[] = {
        {0x000000, PROM, 0},
        {0x000122, PROM, 0x91},
        {0x000123, PROM, 0x91},       // odd: the even address below
        {0xFF000122, PROM, 0x91},     // bits 24-31 ignored
        {0x0FFFFF, PROM, 0x7FFFF},
        {0x200000, BANK, 0},
        {0x2066C6, BANK, 0x3363},
        {0x812F4509, BANK, 0x7A284},
        {0x2FFFFE, BANK, 0x7FFFF},
        {0xC00400, SYSROM, 0x200},
        {0xC20400, SYSROM, 0x200},    // mirrored every 128 KB
        {0xCE0400, SYSROM, 0x200},
        {0xCFFFFF, SYSROM, 0xFFFF},
        {0x100000, NONE, 0},          // work RAM
        {0x1FFFFE, NONE, 0},
        {0x300000, NONE, 0},          // input/output
        {0xBFFFFE, NONE, 0},
        {0xD00000, NONE, 0},          // backup RAM
        {0xFFFFFE, NONE, 0},
    };
    for (const slot_case& c : cases) {
        SCOPED_TRACE(c.pc);
        native_routine* slot = exec_native_slot(c.pc);
        switch (c.table) {
        case PROM:
            EXPECT_EQ(slot, &exec_prom_routines[c.index]);
            break;
        case BANK:
            EXPECT_EQ(slot, &exec_bank_routines[c.index]);
            break;
        case SYSROM:
            EXPECT_EQ(slot, &exec_sysrom_routines[c.index]);
            break;
        case NONE:
            EXPECT_EQ(slot, nullptr);
            break;
        }
    }
}

TEST_F(ExecSlotRule, InitFillsSlotsSkipsRowsOutsideWindowsAndLaterRowsWin)
{
    init({{0x000122, routine_a},
          {0x0200000000ull | 0x000130, routine_a}, // only the low 32 bits of the address count
          {0x100000, routine_a},
          {0x300000, routine_a},
          {0xD00000, routine_a},
          {0x2066C6, routine_a},
          {0x2066C6, routine_b},
          {0xC00400, routine_b}});
    EXPECT_EQ(exec_prom_routines[0x91], routine_a);
    EXPECT_EQ(exec_prom_routines[0x98], routine_a);
    EXPECT_EQ(*exec_native_slot(0x2066C6), routine_b);
    EXPECT_EQ(*exec_native_slot(0xCE0400), routine_b);
    size_t filled = 0;
    for (uint32_t i = 0; i < EXEC_SLOT_COUNT; i++)
        filled += exec_dispatch_slots[i] != nullptr;
    EXPECT_EQ(filled, 4u);
    EXPECT_EQ(exec_interp_only, 0);
    EXPECT_EQ(fake_m68k_init_calls, 2); // once by SetUp, once here
}

TEST_F(ExecSlotRule, TablesAreFilledInInterpreterOnlyModeToo)
{
    init({{0x000122, routine_a}}, 1);
    EXPECT_EQ(exec_interp_only, 1);
    EXPECT_EQ(exec_prom_routines[0x91], routine_a);
}

TEST_F(ExecSlotRule, PendingLevelIsTheHighestRequest)
{
    const struct {
        uint8_t pending;
        int level;
    } cases[] = {{0, 0},
                 {IRQ_VBLANK, 1},
                 {IRQ_TIMER, 2},
                 {IRQ_TIMER | IRQ_VBLANK, 2},
                 {IRQ_RESET | IRQ_VBLANK, 3},
                 {IRQ_RESET | IRQ_TIMER | IRQ_VBLANK, 3},
                 {0xF8, 0}};
    for (const auto& c : cases) {
        irq_pending = c.pending;
        EXPECT_EQ(exec_pending_level(), c.level) << int(c.pending);
    }
}

class ExecCpuReset : public ExecTest {};

TEST_F(ExecCpuReset, ClearsTheBlockAndLoadsTheVectorsThroughTheMap)
{
    fake_mem_write32(0, 0x0010F300);
    fake_mem_write32(4, 0x00C00402);
    for (int i = 0; i < 8; i++)
        cpu_state.d[i] = cpu_state.a[i] = 0x11111111u * i + 1;
    cpu_state.other_sp = 5;
    cpu_state.x = cpu_state.n = cpu_state.z = cpu_state.v = cpu_state.c = cpu_state.t = 1;
    cpu_state.stopped = 1;
    cpu_state.instructions = 77;
    cpu_state.cycles = 123456;
    cpu_state.cycle_limit = 999;
    irq_pending = IRQ_RESET;
    fake_bus_unmap(0); // the vectors come through the slow path, high word first
    exec_reset_cpu();
    EXPECT_EQ(trace_text(fake_bus_trace), "R16 $000000=10\nR16 $000002=F300\n"
                                          "R16 $000004=C0\nR16 $000006=402\n");
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(cpu_state.d[i], 0u);
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(cpu_state.a[i], 0u);
    EXPECT_EQ(cpu_state.a[7], 0x0010F300u);
    EXPECT_EQ(cpu_state.pc, 0x00C00402u);
    EXPECT_EQ(cpu_state.other_sp, 0u);
    EXPECT_EQ(exec_sr_pack(), 0x2700);
    EXPECT_EQ(cpu_state.stopped, 0);
    EXPECT_EQ(cpu_state.instructions, 77u);
    EXPECT_EQ(cpu_state.cycles, 123456);
    EXPECT_EQ(cpu_state.cycle_limit, 999);
    EXPECT_EQ(irq_pending, IRQ_RESET);
}

TEST_F(ExecCpuReset, StatusRegisterPacksAndUnpacksEveryField)
{
    exec_sr_unpack(0xFFFF);
    EXPECT_EQ(exec_sr_pack(), 0xA71F); // bits 14, 12, 11 and 5-7 do not exist
    EXPECT_EQ(cpu_state.int_mask, 7);
    exec_sr_unpack(0x2515);
    EXPECT_EQ(cpu_state.t, 0);
    EXPECT_EQ(cpu_state.s, 1);
    EXPECT_EQ(cpu_state.int_mask, 5);
    EXPECT_EQ(cpu_state.x, 1);
    EXPECT_EQ(cpu_state.n, 0);
    EXPECT_EQ(cpu_state.z, 1);
    EXPECT_EQ(cpu_state.v, 0);
    EXPECT_EQ(cpu_state.c, 1);
}

class ExecServices : public ExecTest {};

TEST_F(ExecServices, ExceptionInUserStateSwapsStacksAndPushesInOrder)
{
    fake_mem_write32(4 * 41, 0x00C01234); // TRAP #9
    fake_bus_unmap(0x10);
    fake_bus_unmap(0x00);
    exec_sr_unpack(0x8019); // T, user state, mask 0, X N C
    cpu_state.a[7] = 0x0010FF00; // user stack
    cpu_state.other_sp = 0x0010F400; // supervisor stack
    cpu_state.cycles = 100;
    exec_exception(41, 0x0001650A);
    EXPECT_EQ(trace_text(fake_bus_trace), "W16 $10F3FC=1\nW16 $10F3FE=650A\nW16 $10F3FA=8019\n"
                                          "R16 $0000A4=C0\nR16 $0000A6=1234\n");
    EXPECT_EQ(cpu_state.a[7], 0x0010F3FAu);
    EXPECT_EQ(cpu_state.other_sp, 0x0010FF00u);
    EXPECT_EQ(exec_sr_pack(), 0x2019);
    EXPECT_EQ(cpu_state.pc, 0x00C01234u);
    EXPECT_EQ(cpu_state.cycles, 134);
}

TEST_F(ExecServices, ExceptionWithAnOddStackPushesToTheEvenAddressesBelow)
{
    fake_mem_write32(4 * 5, 0x00001000);
    exec_sr_unpack(0x2700);
    cpu_state.a[7] = 0x0010F401;
    exec_exception(5, 0x00012345);
    EXPECT_EQ(cpu_state.a[7], 0x0010F3FBu);
    EXPECT_EQ(fake_mem_read32(0x10F3FC), 0x00012345u);
    EXPECT_EQ(fake_mem_read16(0x10F3FA), 0x2700);
    EXPECT_EQ(cpu_state.other_sp, 0u);
    EXPECT_EQ(cpu_state.pc, 0x1000u);
}

TEST_F(ExecServices, WriteSrSwapsStacksOnlyWhenSChanges)
{
    const struct {
        uint16_t before, sr;
        uint32_t a7, other;
    } cases[] = {
        {0x2700, 0x0000, 0x200, 0x100}, // supervisor to user: swap
        {0x0000, 0x2000, 0x200, 0x100}, // user to supervisor: swap
        {0x2700, 0x2300, 0x100, 0x200}, // S stays: no swap
        {0x0000, 0x0011, 0x100, 0x200},
    };
    for (const auto& c : cases) {
        exec_sr_unpack(c.before);
        cpu_state.a[7] = 0x100;
        cpu_state.other_sp = 0x200;
        cpu_state.pc = 0x4444;
        cpu_state.cycles = 55;
        exec_write_sr(c.sr);
        EXPECT_EQ(exec_sr_pack(), c.sr);
        EXPECT_EQ(cpu_state.a[7], c.a7);
        EXPECT_EQ(cpu_state.other_sp, c.other);
        EXPECT_EQ(cpu_state.pc, 0x4444u);
        EXPECT_EQ(cpu_state.cycles, 55);
    }
}

TEST_F(ExecServices, LongAccessesAreTwoWordsHighFirstEachWithItsOwnPage)
{
    fake_mem_write32(0x10FFFE, 0xCAFEF00D);
    fake_bus_unmap(0x11); // only the low word of a long crossing into page 0x11 is traced
    EXPECT_EQ(exec_read32(0x10FFFF), 0xCAFEF00Du);
    exec_write32(0x10FFFE, 0x12345678);
    EXPECT_EQ(fake_mem_read32(0x10FFFE), 0x12345678u);
    fake_bus_unmap(0x10);
    exec_write32(0x0110FFFE, 0xAABBCCDD);
    EXPECT_EQ(trace_text(fake_bus_trace), "R16 $110000=F00D\nW16 $110000=5678\n"
                                          "W16 $10FFFE=AABB\nW16 $110000=CCDD\n");
}

// A routine with two entries that keeps the contract's entry switch.
void routine_000400(void)
{
    switch (cpu_state.pc) {
    case 0x000400:
        goto L_000400;
    case 0x000404:
        goto L_000404;
    default:
        exec_fatal_entry(cpu_state.pc);
    }
L_000400:
    routine_insn(4);
L_000404:
    routine_insn(4);
    cpu_state.pc = 0x000406;
}

using ExecFatalEntry = ExecServices;

TEST_F(ExecFatalEntry, PrintsTheAddressAndAborts)
{
    const struct {
        uint32_t pc;
        const char* text;
    } cases[] = {{0x0012AB, "\\$0012AB"},
                 {0x000402, "\\$000402"},
                 {0x000405, "\\$000405"},
                 {0x01000400, "\\$1000400"}};
    for (const auto& c : cases) {
        cpu_state.pc = c.pc;
        std::string message = std::string("^fatal: recompiled routine entered at ") + c.text +
                              ", which it does not contain\n$";
        EXPECT_EXIT(routine_000400(), testing::KilledBySignal(SIGABRT), message);
    }
}

TEST_F(ExecFatalEntry, NoHandlerForSigabrtRuns)
{
    EXPECT_EXIT(
        {
            std::signal(SIGABRT, [](int) {
                std::fputs("crash report\n", stderr);
                std::_Exit(3);
            });
            exec_fatal_entry(0x12AB);
        },
        testing::KilledBySignal(SIGABRT), "^fatal: [^\n]*\n$");
}

TEST_F(ExecFatalEntry, EachEntryStartsAtItsOwnBlock)
{
    cpu_state.pc = 0x000404;
    routine_000400();
    EXPECT_EQ(cpu_state.cycles, 4);
    cpu_state.pc = 0x000400;
    routine_000400();
    EXPECT_EQ(cpu_state.cycles, 12);
    EXPECT_EQ(cpu_state.instructions, 3u);
}

} // namespace
