// The Z80 sound processor: its memory map with the four bank windows, its ports, the command and
// reply latches with the NMI line, the choice of sound program and the lazy catch-up that runs
// the Z80 up to the 68000's time (one Z80 cycle per three 68000 cycles).
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/audio.h"
#include "audio/audio_internal.h"
#include "generated/native_contract.h"

z80 audio_cpu;
int audio_use_system_rom = 1;
const uint8_t* audio_game_rom;
size_t audio_game_rom_size;
const uint8_t* audio_system_rom;
uint8_t audio_command;
uint8_t audio_reply;
uint8_t audio_ram[2048];
uint32_t audio_bank_offset[4];
int audio_nmi_enabled;
int audio_command_pending;
int audio_nmi_line;
int64_t audio_clock;
int audio_trace;
int audio_trace_commands;
z80_wait audio_wait;
int audio_skip_waits = 1;
int64_t audio_skipped_cycles;

enum { TRACE_COMMAND_LINES = 400 };

// The bank windows, window 0 to 3: Z80 address of the window, its length (also the unit of its
// offset) and the offset it shows after a reset (its own address).
static const uint32_t bank_window_base[4] = {0xF000, 0xE000, 0xC000, 0x8000};
static const uint32_t bank_window_size[4] = {0x800, 0x1000, 0x2000, 0x4000};

static long long trace_frame(void)
{
    return static_cast<long long>(cpu_state.cycles / AUDIO_CYCLES_PER_FRAME_68K);
}

// The mapped sound program and its size. The system program is always addressed as 128 KB.
static const uint8_t* current_rom(uint32_t* size)
{
    if (audio_use_system_rom) {
        *size = audio_system_rom ? AUDIO_SYSTEM_ROM_BYTES : 0;
        return audio_system_rom;
    }
    *size = static_cast<uint32_t>(audio_game_rom_size);
    return audio_game_rom;
}

// A ROM byte at offset modulo the ROM's size; nothing mapped reads as an open bus (0xFF).
static uint8_t rom_byte(const uint8_t* rom, uint32_t size, uint32_t offset)
{
    if (size == 0)
        return 0xFF;
    uint32_t index = (size & (size - 1)) == 0 ? offset & (size - 1) : offset % size;
    return rom[index];
}

// Z80 address map:
//   0000-7FFF  ROM, fixed          E000-EFFF  bank window 1 (4 KB)
//   8000-BFFF  bank window 3 (16 KB)   F000-F7FF  bank window 0 (2 KB)
//   C000-DFFF  bank window 2 (8 KB)    F800-FFFF  RAM (2 KB)
uint8_t audio_mem_read(void*, uint16_t address)
{
    uint32_t size;
    const uint8_t* rom = current_rom(&size);
    if (address < 0x8000)
        return rom_byte(rom, size, address);
    if (address >= 0xF800)
        return audio_ram[address & 0x7FF];
    int w = address >= 0xF000 ? 0 : address >= 0xE000 ? 1 : address >= 0xC000 ? 2 : 3;
    uint32_t bank_mask = size == 0 ? 0 : (size - 1) & 0x3FFFF;
    uint32_t offset = (address & (bank_window_size[w] - 1)) + (audio_bank_offset[w] & bank_mask);
    return rom_byte(rom, size, offset);
}

// The CPU's direct reads: every 2 KB page that audio_mem_read would read from one unbroken run
// of ROM bytes (or from the RAM) points at them; a page whose bytes wrap round the end of a ROM
// of odd size, and every page of a missing ROM, is left to audio_mem_read.
static const uint8_t* direct_page(const uint8_t* rom, uint32_t size, uint32_t offset)
{
    if (size == 0)
        return nullptr;
    uint32_t start = (size & (size - 1)) == 0 ? offset & (size - 1) : offset % size;
    return start + 0x800 <= size ? rom + start : nullptr;
}

static void map_window_pages(int w)
{
    uint32_t size;
    const uint8_t* rom = current_rom(&size);
    uint32_t bank_mask = size == 0 ? 0 : (size - 1) & 0x3FFFF;
    uint32_t first = bank_window_base[w] >> 11;
    for (uint32_t k = 0; k < bank_window_size[w] >> 11; k++)
        audio_cpu.read_page[first + k] =
            direct_page(rom, size, k * 0x800 + (audio_bank_offset[w] & bank_mask));
}

static void map_pages(void)
{
    uint32_t size;
    const uint8_t* rom = current_rom(&size);
    for (uint32_t k = 0; k < 16; k++)
        audio_cpu.read_page[k] = direct_page(rom, size, k * 0x800);
    for (int w = 0; w < 4; w++)
        map_window_pages(w);
    audio_cpu.read_page[31] = audio_ram;
}

void audio_mem_write(void*, uint16_t address, uint8_t value)
{
    if (address >= 0xF800)
        audio_ram[address & 0x7FF] = value;
}

void audio_update_nmi(void)
{
    int level = audio_nmi_enabled && audio_command_pending;
    if (level && !audio_nmi_line)
        z80_pulse_nmi(&audio_cpu);
    audio_nmi_line = level;
}

// The port callback sees only the low byte of the port address; the high byte comes from the
// instruction that made the access: A for IN A,(n) (opcode 0xDB), B for the ED-prefixed forms,
// whose address is BC.
static uint8_t bank_switch(z80* cpu, uint8_t port)
{
    int w = port & 3;
    uint8_t opcode = audio_mem_read(nullptr, static_cast<uint16_t>(cpu->pc - 2));
    uint8_t high = opcode == 0xDB ? cpu->a : cpu->b;
    audio_bank_offset[w] = high * bank_window_size[w];
    map_window_pages(w);
    if (audio_trace)
        std::fprintf(stderr, "[audio] bank w=%d high=%02X raw=%05X frame=%lld\n", w, high,
                     audio_bank_offset[w], trace_frame());
    return 0;
}

// Ports, decoded on the low four bits only:
//   0  IN: take the command (clears pending)   OUT: clear the command latch
//   4-7  the YM2610
//   8-B  IN: bank switch of window port & 3    OUT 8: NMI on (port bit 4 clear) or off (set)
//   C  OUT: the reply latch
uint8_t audio_port_in(z80* cpu, uint8_t port)
{
    switch (port & 0xF) {
    case 0x0:
        // Without a command pending the read changes nothing; the latch it returns changes
        // only when the 68000 writes a command, at the end of a catch-up.
        cpu->pure_read = !audio_command_pending;
        audio_command_pending = 0;
        audio_update_nmi();
        return audio_command;
    case 0x4: case 0x5: case 0x6: case 0x7: {
        // The status and the register shadow change only at a timer deadline or by a write:
        // a read at which no deadline passed changes nothing. Port 6 makes frames first.
        int64_t fired = ym_timers_fired_at;
        uint8_t value = ym_port_in(port);
        cpu->pure_read = (port & 3) != 2 && ym_timers_fired_at == fired;
        return value;
    }
    case 0x8: case 0x9: case 0xA: case 0xB:
        return bank_switch(cpu, port);
    default:
        cpu->pure_read = 1;
        return 0;
    }
}

void audio_port_out(z80*, uint8_t port, uint8_t value)
{
    switch (port & 0xF) {
    case 0x0:
        audio_command = 0;
        break;
    case 0x4: case 0x5: case 0x6: case 0x7:
        ym_port_out(port, value);
        break;
    case 0x8:
        audio_nmi_enabled = (port & 0x10) ? 0 : 1;
        audio_update_nmi();
        break;
    case 0xC:
        audio_reply = value;
        break;
    default:
        break;
    }
}

int audio_init(const uint8_t* game_rom, size_t game_rom_size, const uint8_t* system_rom,
               const uint8_t* const sample_roms[8], const size_t sample_sizes[8], int sample_count)
{
    audio_trace = std::getenv("VK_AUDIO_TRACE") != nullptr;
    ym_create(sample_roms, sample_sizes, sample_count);
    audio_game_rom = game_rom;
    audio_game_rom_size = game_rom_size;
    audio_system_rom = system_rom;
    audio_command = 0;
    audio_reply = 0;
    audio_reset();
    return 0;
}

// Resets the Z80 and the chip without running the Z80 first: the time since the last catch-up
// is skipped and makes no frames. The latches, the mapped program and the ring are kept.
void audio_reset(void)
{
    z80_init(&audio_cpu);
    audio_cpu.read_byte = audio_mem_read;
    audio_cpu.write_byte = audio_mem_write;
    audio_cpu.port_in = audio_port_in;
    audio_cpu.port_out = audio_port_out;
    z80_wait_clear(&audio_wait);
    std::memset(audio_ram, 0, sizeof audio_ram);
    for (int w = 0; w < 4; w++)
        audio_bank_offset[w] = bank_window_base[w];
    audio_nmi_enabled = 0;
    audio_command_pending = 0;
    audio_nmi_line = 0;
    std::memset(&ym_shadow, 0, sizeof ym_shadow);
    audio_cpu.cyc = 0;
    ym_timer_a_deadline = YM_TIMER_STOPPED;
    ym_timer_b_deadline = YM_TIMER_STOPPED;
    ym_timers_fired_at = INT64_MIN;
    audio_clock = cpu_state.cycles / 3;
    ym_reset();
    audio_frames_made = audio_clock / YM_CYCLES_PER_FRAME;
}

void audio_select_rom(int system)
{
    int use_system = system ? 1 : 0;
    if (use_system == audio_use_system_rom)
        return;
    audio_catch_up();
    if (audio_trace)
        std::fprintf(stderr, "[audio] select %s frame %lld\n", use_system ? "BIOS" : "cart",
                     trace_frame());
    audio_use_system_rom = use_system;
    audio_reset();
}

void audio_write_command(uint8_t value)
{
    audio_catch_up();
    audio_command_pending = 1;
    audio_command = value;
    audio_update_nmi();
    if (!audio_trace)
        return;
    // The count stops at the largest int rather than overflowing in a very long traced run.
    if (audio_trace_commands < INT_MAX)
        audio_trace_commands++;
    if (audio_trace_commands <= TRACE_COMMAND_LINES)
        std::fprintf(stderr, "[audio] cmd %02X frame %lld bios=%d\n", value, trace_frame(),
                     audio_use_system_rom);
}

uint8_t audio_read_reply(void)
{
    audio_catch_up();
    return audio_reply;
}

// A wait loop seen to repeat is moved on by whole passes, never past the next moment that could
// end the wait: a timer deadline (its flag may raise the interrupt) or the catch-up target (the
// 68000 may then write a command or switch the program). Inside those bounds nothing the loop
// reads can change: it leaves memory as it found it, reads only ports that change nothing
// (the command latch with no command pending, the chip's status and shadow) and with no
// interrupt request (or with interrupts off throughout the pass) none is taken, so every
// skipped pass would have run the same instructions in the same T-states.
static void skip_waiting(int64_t target)
{
    bool requested = (ym_shadow.status & (YM_STATUS_A | YM_STATUS_B)) != 0;
    if (requested && !audio_wait.pass_masked)
        return;
    int64_t horizon = target;
    if (ym_timer_a_deadline < horizon)
        horizon = ym_timer_a_deadline;
    if (ym_timer_b_deadline < horizon)
        horizon = ym_timer_b_deadline;
    int64_t len = static_cast<int64_t>(audio_wait.pass_cycles);
    if (len <= 0 || audio_clock >= horizon)
        return;
    // A pass that read the chip's status or shadow saw the same values throughout only when no
    // deadline passed since it began.
    if (audio_wait.pass_pure_reads > 0 && ym_timers_fired_at >= audio_clock - len)
        return;
    // Whole passes whose last step still ends before the horizon.
    int64_t passes = (horizon - 1 - audio_clock) / len;
    if (passes <= 0)
        return;
    z80_wait_skip(&audio_wait, &audio_cpu, static_cast<uint64_t>(passes));
    audio_clock += passes * len;
    audio_skipped_cycles += passes * len;
}

// Runs whole Z80 instructions until the sound clock reaches the 68000's time. The maskable
// interrupt is a level: a raised timer flag requests it before every instruction. The timers
// move on after every instruction so that an overflow interrupts at the right instruction.
void audio_catch_up(void)
{
    int64_t target = cpu_state.cycles / 3;
    if (audio_clock >= target)
        return;
    // The latches, the program, the banks or the RAM may have changed since the last catch-up.
    z80_wait_clear(&audio_wait);
    map_pages();
    do {
        audio_cpu.int_pending = (ym_shadow.status & (YM_STATUS_A | YM_STATUS_B)) != 0;
        uint64_t before = audio_cpu.cyc;
        uint16_t pc = audio_cpu.pc;
        z80_step(&audio_cpu);
        audio_clock += static_cast<int64_t>(audio_cpu.cyc - before);
        if (audio_clock >= ym_timer_a_deadline || audio_clock >= ym_timer_b_deadline)
            ym_update_timers();
        if (audio_skip_waits && z80_wait_step(&audio_wait, &audio_cpu, pc))
            skip_waiting(target);
    } while (audio_clock < target);
}

void audio_shutdown(void)
{
}
