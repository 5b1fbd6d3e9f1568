// The Z80 side of the sound processor: latches and the NMI line, bank windows, ports, catch-up,
// program selection, reset and trace, driven through the mailbox program.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "harness.h"

namespace {

// Adds nothing to the fixture but a suite name. Each test calls start() itself, because ROM size
// and mapped program differ between tests.
class SoundCpu : public SoundSide {};

// The pending flag carries a command across the time the NMI is disabled. The write sets the flag
// but leaves the line down, and the later enable finds the flag set and raises the line.
TEST_F(SoundCpu, CommandWhileNmiDisabledWaitsUntilTheZ80EnablesIt)
{
    start();
    run_z80(1000);
    audio_write_command(0x42);
    run_z80(5000);
    EXPECT_EQ(audio_ram[MB_NMI_COUNT], 0);
    EXPECT_EQ(audio_command_pending, 1);
    EXPECT_EQ(audio_nmi_line, 0);
    request(REQ_NMI_ON); // OUT (0x08): the enable meets the pending command
    run_z80(1000);
    EXPECT_EQ(audio_ram[MB_NMI_COUNT], 1);
    EXPECT_EQ(audio_ram[MB_LAST_CMD], 0x42);
    EXPECT_EQ(audio_command_pending, 0) << "the handler's IN on port 0";
    EXPECT_EQ(audio_nmi_line, 0);
}

TEST_F(SoundCpu, TwoCommandsBeforeTheZ80ReadsRaiseOneNmi)
{
    start();
    request(REQ_NMI_ON);
    audio_write_command(0x11);
    // Replaces the latch while the line is already up, so the Z80 sees one edge and its handler
    // reads only 0x12.
    audio_write_command(0x12); // no Z80 time in between
    EXPECT_EQ(audio_command, 0x12);
    run_z80(2000);
    EXPECT_EQ(audio_ram[MB_NMI_COUNT], 1);
    EXPECT_EQ(audio_ram[MB_LAST_CMD], 0x12);
    // No reply request was made here, so this value shows that the NMI handler echoes the command
    // it read to the reply latch.
    EXPECT_EQ(audio_read_reply(), 0x12);
    // The read dropped the line: the next command is a new edge.
    audio_write_command(0x13);
    run_z80(2000);
    EXPECT_EQ(audio_ram[MB_NMI_COUNT], 2);
    EXPECT_EQ(audio_ram[MB_LAST_CMD], 0x13);
    // A command arriving inside the handler, before its IN on port 0, is no new edge.
    audio_write_command(0x14);
    // 0x66 is the Z80's NMI entry address. Stopping there leaves the handler entered but its port
    // read still to come, so 0x15 overwrites 0x14 and the count goes from 2 to 3, not 4.
    ASSERT_GE(step_until([] { return audio_cpu.pc == 0x66; }, 100), 0);
    audio_write_command(0x15);
    run_z80(2000);
    EXPECT_EQ(audio_ram[MB_NMI_COUNT], 3);
    EXPECT_EQ(audio_ram[MB_LAST_CMD], 0x15);
}

TEST_F(SoundCpu, PortEighteenDisablesTheNmi)
{
    start();
    request(REQ_NMI_ON);
    EXPECT_EQ(audio_nmi_enabled, 1);
    // The enable was turned on first, so the 0 checked next comes from this OUT and is not just
    // the value left by reset.
    request(REQ_NMI_OFF); // OUT (0x18): bit 4 of the port number set
    EXPECT_EQ(audio_nmi_enabled, 0);
    audio_write_command(0x21);
    run_z80(3000);
    EXPECT_EQ(audio_ram[MB_NMI_COUNT], 0);
    EXPECT_EQ(audio_command_pending, 1);
}

TEST_F(SoundCpu, OutToPortZeroClearsOnlyTheCommand)
{
    for (uint8_t req : {uint8_t(REQ_CLEAR_CMD), uint8_t(REQ_CLEAR_CMD_ALIAS)}) {
        SCOPED_TRACE(req == REQ_CLEAR_CMD ? "OUT (0x00)" : "OUT (0x10)");
        start();
        // The NMI is disabled after start(), so the handler cannot read this command and it is
        // still pending when the request clears the latch.
        audio_write_command(0x5A);
        request(req);
        EXPECT_EQ(audio_command, 0);
        EXPECT_EQ(audio_command_pending, 1);
        // Clearing left the pending flag set, so this enable still raises an NMI, and the handler
        // then reads 0 instead of 0x5A.
        request(REQ_NMI_ON);
        run_z80(1000);
        EXPECT_EQ(audio_ram[MB_NMI_COUNT], 1) << "still pending, so enabling raises the NMI";
        EXPECT_EQ(audio_ram[MB_LAST_CMD], 0);
    }
}

TEST_F(SoundCpu, ReplyLatchIsReadAfterCatchingUp)
{
    start();
    request(REQ_REPLY, 0x99);
    EXPECT_EQ(audio_read_reply(), 0x99);
    EXPECT_EQ(audio_read_reply(), 0x99) << "reading leaves the latch";
    // A request left in RAM with 68000 time passed but no catch-up yet: the read runs the Z80.
    audio_ram[MB_ARG1] = 0x3C;
    audio_ram[MB_REQUEST] = REQ_REPLY;
    // Moves the 68000 clock by 2000 Z80 cycles without calling audio_catch_up. If audio_read_reply
    // took the latch before catching up, it would return the old 0x99.
    cpu_state.cycles += 3 * 2000;
    EXPECT_EQ(audio_read_reply(), 0x3C);
}

// One bank switch and where it must land. The raw offset is the high byte times the window size,
// and the ROM offset is what remains after fitting it to the ROM: 0x10 in window 3 gives 0x10 *
// 0x4000 = 0x40000, which is 0 in a 256 KB ROM.
struct bank_case {
    const char* text;
    size_t game_size;   // 0 maps the system program
    uint8_t request;
    uint8_t arg1, arg2;
    int window;
    uint32_t raw_offset; // audio_bank_offset after the switch
    uint32_t rom_offset; // ROM byte shown at the window's first address
};

// Both tables are indexed by window number, which is the low two bits of the port: port 0x08 is
// window 0 and port 0x0B is window 3. Together the windows fill 0x8000 to 0xF7FF without a gap,
// and RAM begins at 0xF800.
const uint16_t window_base[4] = {0xF000, 0xE000, 0xC000, 0x8000};
const uint32_t window_size[4] = {0x800, 0x1000, 0x2000, 0x4000};

TEST_F(SoundCpu, BankSwitchTakesTheHighByteFromTheInstruction)
{
    // IN A,(n) puts A on the upper address lines and IN r,(C) puts B there, so arg1 is the bank
    // number in both forms and arg2 is used only as C. The 512 KB row gives 0x1F * 0x4000 =
    // 0x7C000, which keeps its low 18 bits and becomes 0x3C000.
    const bank_case cases[] = {
        {"IN A,(0x0B) A=02, 256 KB", 0x40000, REQ_BANK_A_0B, 0x02, 0, 3, 0x8000, 0x8000},
        {"IN E,(C) BC=100B, 256 KB", 0x40000, REQ_BANK_C, 0x10, 0x0B, 3, 0x40000, 0x0000},
        {"IN A,(0x08) A=7F, 256 KB", 0x40000, REQ_BANK_A_08, 0x7F, 0, 0, 0x3F800, 0x3F800},
        {"IN A,(0x09) A=3F, 256 KB", 0x40000, REQ_BANK_A_09, 0x3F, 0, 1, 0x3F000, 0x3F000},
        {"IN A,(0x0A) A=1F, 256 KB", 0x40000, REQ_BANK_A_0A, 0x1F, 0, 2, 0x3E000, 0x3E000},
        {"IN A,(0xFB) A=03: low nibble", 0x40000, REQ_BANK_A_FB, 0x03, 0, 3, 0xC000, 0xC000},
        {"IN E,(C) BC=051A: low nibble", 0x40000, REQ_BANK_C, 0x05, 0x1A, 2, 0xA000, 0xA000},
        {"IN A,(0x0B) A=07, 64 KB", 0x10000, REQ_BANK_A_0B, 0x07, 0, 3, 0x1C000, 0xC000},
        {"IN A,(0x0B) A=1F, 512 KB: 256 KB reach", 0x80000, REQ_BANK_A_0B, 0x1F, 0, 3, 0x7C000, 0x3C000},
        {"system IN A,(0x08) A=7F", 0, REQ_BANK_A_08, 0x7F, 0, 0, 0x3F800, 0x1F800},
        {"system IN E,(C) BC=0F0B", 0, REQ_BANK_C, 0x0F, 0x0B, 3, 0x3C000, 0x1C000},
    };
    for (const bank_case& c : cases) {
        SCOPED_TRACE(c.text);
        // A size of 0 in the table selects the system program. The game ROM is then still loaded
        // at 256 KB, so reading from the wrong ROM would be possible and can be noticed.
        start(c.game_size ? c.game_size : 0x40000, c.game_size == 0);
        const std::vector<uint8_t>& rom = c.game_size ? game : system;
        request(c.request, c.arg1, c.arg2);
        EXPECT_EQ(audio_bank_offset[c.window], c.raw_offset);
        // A switch may move only its own window. The others must keep their reset offsets, which
        // equal their own addresses.
        for (int w = 0; w < 4; w++) {
            if (w != c.window) {
                EXPECT_EQ(audio_bank_offset[w], window_base[w]) << "window " << w;
            }
        }
        uint16_t first = window_base[c.window];
        // The address goes in low byte first: 0x8000 is passed as 0x00 and 0x80. The Z80 program
        // reads the window's first byte, while the last one is read below by calling the memory
        // map directly.
        request(REQ_PEEK, first & 0xFF, first >> 8);
        EXPECT_EQ(audio_ram[MB_RESULT], rom[c.rom_offset]) << "read by the Z80";
        uint16_t last = static_cast<uint16_t>(first + window_size[c.window] - 1);
        EXPECT_EQ(audio_mem_read(nullptr, last), rom[c.rom_offset + window_size[c.window] - 1]);
    }
}

TEST_F(SoundCpu, AfterResetEachWindowShowsItsOwnAddress)
{
    start();
    // Moves window 3 to 9 * 0x4000 = 0x24000 first, so the reset has something to undo.
    request(REQ_BANK_A_0B, 0x09);
    audio_reset();
    for (int w = 0; w < 4; w++) {
        EXPECT_EQ(audio_bank_offset[w], window_base[w]);
        // Probes the first, middle and last byte of each window, which catches a wrong base as
        // well as a wrong length.
        for (uint32_t k : {0u, window_size[w] / 2, window_size[w] - 1})
            EXPECT_EQ(audio_mem_read(nullptr, static_cast<uint16_t>(window_base[w] + k)),
                      game[window_base[w] + k]);
    }
}

TEST_F(SoundCpu, RomSmallerThanTheMapRepeats)
{
    // Two different reductions are at work. The bank offset is ANDed with size - 1, here 0x5FFF,
    // which has bit 13 clear, while the final address wraps at the size itself: 0x7000 - 0x6000 =
    // 0x1000.
    start(0x6000); // 24 KB: not a power of two
    EXPECT_EQ(audio_mem_read(nullptr, 0x7000), game[0x1000]);
    EXPECT_EQ(audio_mem_read(nullptr, 0x5FFF), game[0x5FFF]);
    // Window 3 at reset: offset 0x8000 masked by 0x5FFF is 0.
    EXPECT_EQ(audio_mem_read(nullptr, 0x8123), game[0x0123]);
    // Offset 0x4000 stays within the mask; window bytes past the ROM's end wrap to its start.
    request(REQ_BANK_A_0B, 0x01);
    EXPECT_EQ(audio_bank_offset[3], 0x4000u);
    struct row {
        uint16_t address;
        uint32_t rom_offset;
    };
    // With the window at 0x4000, address 0x9FFF reaches the ROM's last byte 0x5FFF. One byte later
    // the sum is 0x6000, which wraps to 0, and 0xBFFF gives 0x7FFF - 0x6000 = 0x1FFF.
    const row rows[] = {{0x8000, 0x4000}, {0x9FFF, 0x5FFF}, {0xA000, 0x0000}, {0xBFFF, 0x1FFF}};
    for (const row& r : rows)
        EXPECT_EQ(audio_mem_read(nullptr, r.address), game[r.rom_offset]) << std::hex << r.address;
}

// The pages the CPU reads directly show the bytes the memory map shows, whatever the ROM's size
// and the banks; a page that would wrap round the end of the ROM is left to the map.
TEST_F(SoundCpu, DirectReadPagesShowWhatTheMapShows)
{
    struct row {
        const char* text;
        size_t game_size; // 0 maps the system program
        uint8_t request;
        uint8_t arg1, arg2;
        // A lower bound out of 32 pages of 2 KB. Without it, a build that mapped no page directly
        // would pass the comparison below without comparing anything.
        int direct_at_least; // pages read directly
    };
    const row rows[] = {
        {"256 KB, window 3 at bank 2", 0x40000, REQ_BANK_A_0B, 0x02, 0, 32},
        {"64 KB, window 2 at bank 0x1F", 0x10000, REQ_BANK_A_0A, 0x1F, 0, 32},
        {"24 KB, window 3 at bank 1", 0x6000, REQ_BANK_A_0B, 0x01, 0, 32},
        {"a little over 24 KB, window 3 at bank 1", 0x6123, REQ_BANK_A_0B, 0x01, 0, 8},
        {"a little over 192 KB, window 0 at bank 0x7F", 0x30010, REQ_BANK_A_08, 0x7F, 0, 24},
        {"system, window 1 via BC", 0, REQ_BANK_C, 0x2F, 0x09, 32},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        start(r.game_size ? r.game_size : 0x40000, r.game_size == 0);
        request(r.request, r.arg1, r.arg2);
        int direct = 0;
        for (int page = 0; page < 32; page++)
            direct += audio_cpu.read_page[page] != nullptr;
        EXPECT_GE(direct, r.direct_at_least);
        // The upper five bits pick the page and the lower eleven the byte in it: 0x8123 is page
        // 16, byte 0x123. Null pages are skipped, since those reads go through the map.
        for (uint32_t a = 0; a < 0x10000; a++) {
            const uint8_t* page = audio_cpu.read_page[a >> 11];
            uint16_t address = static_cast<uint16_t>(a);
            if (page && page[a & 0x7FF] != audio_mem_read(nullptr, address)) {
                ADD_FAILURE() << std::hex << a;
                // Stops at the first difference, so one wrongly mapped page reports one failure
                // and not up to 2048.
                break;
            }
        }
    }
    // Without a game program only the RAM is read directly.
    start(0);
    run_z80(1000);
    // Page 31 starts at 31 * 0x800 = 0xF800, the RAM. Pages 0 to 30 belong to the ROM and the
    // windows and have nothing to point at here.
    for (int page = 0; page < 31; page++)
        EXPECT_EQ(audio_cpu.read_page[page], nullptr) << page;
    EXPECT_EQ(audio_cpu.read_page[31], audio_ram);
}

TEST_F(SoundCpu, BankPortsReadZero)
{
    start();
    for (uint8_t port : {0x08, 0x09, 0x0A, 0x0B, 0x1B, 0xF8}) {
        // Both A and B get the same value because a direct call leaves open which of them supplies
        // the high byte. Port 0x1B then selects window 3 and sets 3 * 0x4000 = 0xC000.
        audio_cpu.a = 0x03;
        audio_cpu.b = 0x03;
        EXPECT_EQ(audio_port_in(&audio_cpu, port), 0) << std::hex << int(port);
        EXPECT_EQ(audio_bank_offset[port & 3], 3 * window_size[port & 3]) << std::hex << int(port);
    }
}

TEST_F(SoundCpu, EmptyGameRomReadsOpenBus)
{
    start(0);
    // Covers both ends of the fixed area, the start of each window, and 0xF7FF, the last address
    // before RAM.
    for (uint16_t a : {0x0000, 0x7FFF, 0x8000, 0xC000, 0xE000, 0xF000, 0xF7FF})
        EXPECT_EQ(audio_mem_read(nullptr, a), 0xFF) << std::hex << a;
    audio_mem_write(nullptr, 0xF900, 0x12);
    EXPECT_EQ(audio_mem_read(nullptr, 0xF900), 0x12);
    run_z80(10000); // RST 38h forever: runs without reading anything
    EXPECT_GE(audio_clock, 10000);
}

TEST_F(SoundCpu, OnlyRamTakesWrites)
{
    start();
    for (uint16_t a : {0x0010, 0x8000, 0xC000, 0xE000, 0xF000, 0xF7FF}) {
        uint8_t before = audio_mem_read(nullptr, a);
        // Writing the complement changes all eight bits, so a write that got through could not go
        // unnoticed.
        audio_mem_write(nullptr, a, static_cast<uint8_t>(~before));
        EXPECT_EQ(audio_mem_read(nullptr, a), before) << std::hex << a;
    }
    audio_mem_write(nullptr, 0xFFFF, 0xA5);
    EXPECT_EQ(audio_ram[0x7FF], 0xA5);
}

TEST_F(SoundCpu, UnassignedPortsReadZeroAndIgnoreWrites)
{
    start();
    // Only the low nibble of these ports counts, so 0x31 behaves as port 1 and 0x1C as port 0x0C.
    // The value 0x77 is not zero, so a stray store into the command latch or the NMI enable would
    // show below.
    for (uint8_t port : {0x01, 0x02, 0x03, 0x0D, 0x0E, 0x0F, 0x1C, 0x31}) {
        audio_port_out(&audio_cpu, port, 0x77);
        if ((port & 0xF) != 0xC) {
            EXPECT_EQ(audio_port_in(&audio_cpu, port), 0) << std::hex << int(port);
        }
    }
    EXPECT_EQ(audio_reply, 0x77) << "0x1C decodes as the reply port";
    EXPECT_EQ(audio_command, 0);
    EXPECT_EQ(audio_nmi_enabled, 0);
}

TEST_F(SoundCpu, CatchUpRunsTheZ80AtOneThirdOfThe68000Clock)
{
    start();
    // The Z80 stops only between steps, so a catch-up can pass its target, but by less than one
    // step: 47 cycles at most for the sum used here.
    const int64_t longest_step = 23 + 11 + 13; // an instruction plus an interrupt entry
    // The pairs check the rounding down: 3000 and 3002 both give a target of 1000 Z80 cycles.
    for (int64_t cycles : {3000, 3002, 600000, 600001}) {
        cpu_state.cycles = cycles;
        audio_catch_up();
        EXPECT_GE(audio_clock, cycles / 3);
        EXPECT_LT(audio_clock, cycles / 3 + longest_step);
        EXPECT_EQ(static_cast<int64_t>(audio_cpu.cyc), audio_clock) << "started at clock 0";
    }
}

TEST_F(SoundCpu, CatchUpAtOrPastTheTargetRunsNothing)
{
    start();
    cpu_state.cycles = 3 * 5000;
    audio_catch_up();
    int64_t clock = audio_clock;
    uint64_t cyc = audio_cpu.cyc;
    uint16_t pc = audio_cpu.pc;
    // Exactly at the clock, one 68000 cycle below it, and far back in time. In each case the
    // target is not ahead of the clock, so no instruction may run.
    for (int64_t cycles : {3 * clock, 3 * clock - 1, int64_t(0)}) {
        cpu_state.cycles = cycles;
        audio_catch_up();
        EXPECT_EQ(audio_clock, clock);
        EXPECT_EQ(audio_cpu.cyc, cyc);
        EXPECT_EQ(audio_cpu.pc, pc);
    }
}

TEST_F(SoundCpu, SelectingTheMappedProgramDoesNothing)
{
    start();
    run_z80(1000);
    int64_t clock = audio_clock;
    uint64_t cyc = audio_cpu.cyc;
    // Leaves 5000 Z80 cycles waiting to be run. Selecting the program that is already mapped must
    // return before any catch-up, so the clock stays where it was.
    cpu_state.cycles += 3 * 5000;
    audio_select_rom(0);
    EXPECT_EQ(audio_clock, clock);
    EXPECT_EQ(audio_cpu.cyc, cyc);
}

TEST_F(SoundCpu, SwitchingProgramsCatchesUpUnderTheOldOneAndResets)
{
    start();
    audio_write_command(0x66);
    audio_ram[MB_ARG1] = 0x24;
    // This request is still unserved when the switch begins. Only a catch-up before the change of
    // program and the reset can turn it into the reply 0x24, because the reset clears the RAM that
    // holds it.
    audio_ram[MB_REQUEST] = REQ_REPLY;
    cpu_state.cycles += 3 * 3000;
    audio_select_rom(1);
    EXPECT_EQ(audio_reply, 0x24) << "the game's program ran up to the switch";
    EXPECT_EQ(audio_command, 0x66);
    EXPECT_EQ(audio_use_system_rom, 1);
    EXPECT_EQ(audio_cpu.pc, 0);
    EXPECT_EQ(audio_ram[MB_REQUEST], 0) << "RAM cleared by the reset";
    EXPECT_EQ(audio_mem_read(nullptr, 0x9000), system[0x9000]);
    audio_select_rom(0);
    EXPECT_EQ(audio_mem_read(nullptr, 0x9000), game[0x9000]);
}

TEST_F(SoundCpu, ResetRestoresPowerOnStateAndKeepsTheLatches)
{
    start();
    request(REQ_NMI_ON);
    request(REQ_BANK_A_0B, 0x05);
    request(REQ_YM_WRITE0, 0x24, 0x80);
    // Starts both timers, so the check for stopped deadlines after the reset has something to
    // prove.
    request(REQ_YM_WRITE0, 0x27, 0x03);
    request(REQ_REPLY, 0x99);
    audio_write_command(0x42);
    ym_shadow.status = 3;
    int resets = fake_ym.resets;
    // 1000001 / 3 rounds down to 333333, and 333333 / 72 to 4629 frames. The reset moves the sound
    // clock and the frame count to this time without running the Z80 through the gap.
    cpu_state.cycles = 1000001; // the Z80 is not run up to here
    audio_select_rom(0);        // already mapped: nothing
    audio_reset();
    EXPECT_EQ(audio_cpu.pc, 0);
    // The CPU's own cycle count restarts at 0 while audio_clock jumps to 333333, so the two are
    // equal only for a run that began at clock 0.
    EXPECT_EQ(audio_cpu.cyc, 0u);
    EXPECT_EQ(audio_cpu.read_byte, audio_mem_read);
    EXPECT_EQ(audio_cpu.port_out, audio_port_out);
    for (uint8_t b : audio_ram)
        ASSERT_EQ(b, 0);
    EXPECT_EQ(audio_bank_offset[3], 0x8000u);
    EXPECT_EQ(audio_nmi_enabled, 0);
    EXPECT_EQ(audio_command_pending, 0);
    EXPECT_EQ(audio_nmi_line, 0);
    const ym_shadow_regs zero = {};
    EXPECT_EQ(std::memcmp(&ym_shadow, &zero, sizeof zero), 0);
    EXPECT_EQ(ym_timer_a_deadline, YM_TIMER_STOPPED);
    EXPECT_EQ(ym_timer_b_deadline, YM_TIMER_STOPPED);
    EXPECT_EQ(audio_clock, 333333);
    EXPECT_EQ(audio_frames_made, 333333 / 72);
    EXPECT_EQ(fake_ym.resets, resets + 1);
    EXPECT_EQ(audio_command, 0x42);
    EXPECT_EQ(audio_reply, 0x99);
}

TEST_F(SoundCpu, WatchdogResetKeepsBothLatchesAndInitClearsThem)
{
    start();
    request(REQ_REPLY, 0x99);
    audio_write_command(0x42);
    run_z80(100);
    // Mapping the other program already resets once, and audio_reset follows, so both latches have
    // to survive two resets in a row.
    audio_select_rom(1); // the machine reset sequence
    audio_reset();
    EXPECT_EQ(audio_use_system_rom, 1);
    EXPECT_EQ(audio_command, 0x42);
    EXPECT_EQ(audio_reply, 0x99);
    const uint8_t* roms[8] = {};
    const size_t sizes[8] = {};
    audio_init(game.data(), game.size(), system.data(), roms, sizes, 0);
    EXPECT_EQ(audio_command, 0);
    EXPECT_EQ(audio_reply, 0);
}

// Trace lines go to standard error when VK_AUDIO_TRACE is set at audio_init.
class SoundTrace : public SoundSide {
protected:
    // The variable belongs to the whole process, so leaving it set would switch the trace on in
    // later tests when their start() calls audio_init.
    void TearDown() override { unsetenv("VK_AUDIO_TRACE"); }
    static int count_lines(const std::string& text, const char* prefix)
    {
        int n = 0;
        // Searches on from one character past each hit and counts the text wherever it occurs, not
        // only at the start of a line.
        for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1))
            n++;
        return n;
    }
};

TEST_F(SoundTrace, CommandLinesStopAfterFourHundredWhileBankLinesGoOn)
{
    setenv("VK_AUDIO_TRACE", "", 1);
    start();
    ASSERT_EQ(audio_trace, 1) << "an empty value switches the trace on";
    // Five cycles into frame 3, since 608261 / 202752 rounds down to 3. The requests below take
    // far less than a frame, so their lines carry the same number.
    cpu_state.cycles = 3 * 202752 + 5;
    audio_catch_up();
    testing::internal::CaptureStderr();
    audio_write_command(0x2A);
    std::string first = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, "[audio] cmd 2A frame 3 bios=0\n");
    testing::internal::CaptureStderr();
    // Makes 405 commands with the first one. Lines stop after 400, one of which was captured
    // above, so 399 remain, while the counter goes on to 405.
    for (int i = 1; i < 405; i++)
        audio_write_command(static_cast<uint8_t>(i));
    // Bank 2 gives 2 * 0x4000 = 0x8000, the offset window 3 already has after reset. The line is
    // printed for each switch, even if nothing moves.
    for (int i = 0; i < 3; i++)
        request(REQ_BANK_A_0B, 0x02);
    std::string rest = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_lines(rest, "[audio] cmd "), 399);
    EXPECT_EQ(audio_trace_commands, 405);
    EXPECT_EQ(count_lines(rest, "[audio] bank w=3 high=02 raw=08000 frame=3\n"), 3);
}

TEST_F(SoundTrace, CommandCountStopsAtTheLargestInt)
{
    setenv("VK_AUDIO_TRACE", "1", 1);
    start();
    // Has to come after start(), which zeroes the counter. The first write brings it to INT_MAX
    // and the second must leave it there, as one more increment would be signed overflow.
    audio_trace_commands = INT_MAX - 1;
    testing::internal::CaptureStderr();
    audio_write_command(1);
    audio_write_command(2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(audio_trace_commands, INT_MAX);
}

TEST_F(SoundTrace, SelectLineNamesTheProgram)
{
    setenv("VK_AUDIO_TRACE", "1", 1);
    start();
    cpu_state.cycles = 5 * 202752 + 100;
    testing::internal::CaptureStderr();
    audio_select_rom(1);
    // Selects what is already mapped, so it must print no line.
    audio_select_rom(1);
    // Exactly on a frame boundary, which counts as the start of frame 7 and not the end of frame
    // 6.
    cpu_state.cycles = 7 * 202752;
    audio_select_rom(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[audio] select BIOS frame 5\n[audio] select cart frame 7\n");
}

TEST_F(SoundTrace, NothingIsPrintedWithoutTheVariable)
{
    // The variable may be set in the environment the tests were started from, so it is removed
    // before audio_init looks at it.
    unsetenv("VK_AUDIO_TRACE");
    start();
    testing::internal::CaptureStderr();
    audio_write_command(1);
    request(REQ_BANK_A_0B, 0x02);
    audio_select_rom(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
