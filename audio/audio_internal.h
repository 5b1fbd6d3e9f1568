// State and calls shared by the files of the sound side: the Z80 side (sound_cpu.cpp), the
// YM2610 connection (ym.cpp) and the sample stream (stream.cpp). Nothing outside audio/ and its
// tests includes this header.
#ifndef QUILLON_AUDIO_INTERNAL_H
#define QUILLON_AUDIO_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "audio/audio.h"
#include "z80.h"

// Z80 side.

static const uint32_t AUDIO_SYSTEM_ROM_BYTES = 0x20000;
static const int64_t AUDIO_CYCLES_PER_FRAME_68K = 202752; // one video frame of 68000 cycles

extern z80 audio_cpu;
extern int audio_use_system_rom;
extern const uint8_t* audio_game_rom;
extern size_t audio_game_rom_size;
extern const uint8_t* audio_system_rom;
extern uint8_t audio_command;
extern uint8_t audio_reply;
extern uint8_t audio_ram[2048];
extern uint32_t audio_bank_offset[4];
extern int audio_nmi_enabled;
extern int audio_command_pending;
extern int audio_nmi_line;
extern int64_t audio_clock;
extern int audio_trace;
extern int audio_trace_commands;
// The watch for a wait loop of the sound program, and whether catch-up moves such a loop on
// without running it (1, the default; 0 steps through every pass, to compare the two).
extern z80_wait audio_wait;
extern int audio_skip_waits;
extern int64_t audio_skipped_cycles; // Z80 cycles moved on without running, since start-up

void audio_update_nmi(void);
uint8_t audio_mem_read(void* userdata, uint16_t address);
void audio_mem_write(void* userdata, uint16_t address, uint8_t value);
uint8_t audio_port_in(z80* cpu, uint8_t port);
void audio_port_out(z80* cpu, uint8_t port, uint8_t value);

// YM2610 connection.

// What the Z80 wrote to the chip, and the timer flags.
struct ym_shadow_regs {
    uint8_t addr_latch[2]; // register address last written to port 4 (bank 0) and port 6 (bank 1)
    uint8_t regs[2][256];  // last value written to each register of bank 0 and bank 1
    uint8_t last_reg27;    // last timer control value (bank-0 register 0x27)
    uint8_t status;        // bit 0 timer A flag, bit 1 timer B flag
};

// Timer registers of bank 0:
//   0x24  TA bits 9-2
//   0x25  ---- --TT  TA bits 1-0
//   0x26  TB
//   0x27  --RR EESS  reset flag B/A, enable flag B/A, run B/A
enum : uint8_t {
    YM_REG_TIMER_A_HIGH = 0x24,
    YM_REG_TIMER_A_LOW = 0x25,
    YM_REG_TIMER_B = 0x26,
    YM_REG_TIMER_CONTROL = 0x27,
    YM_CTRL_RUN_A = 0x01,
    YM_CTRL_RUN_B = 0x02,
    YM_CTRL_FLAG_A = 0x04,
    YM_CTRL_FLAG_B = 0x08,
    YM_CTRL_RESET_A = 0x10,
    YM_CTRL_RESET_B = 0x20,
    YM_STATUS_A = 0x01, // ym_shadow.status
    YM_STATUS_B = 0x02,
};
static const int64_t YM_CYCLES_PER_FRAME = 72; // Z80 cycles per stereo frame (144 chip clocks)
static const int64_t YM_TIMER_STOPPED = INT64_MAX;

extern ym_shadow_regs ym_shadow;
extern int64_t ym_timer_a_deadline;
extern int64_t ym_timer_b_deadline;
extern int64_t ym_timers_fired_at; // audio_clock when a deadline last passed; INT64_MIN for never

class varkas_ym;
extern varkas_ym* audio_ym;

void ym_create(const uint8_t* const sample_roms[8], const size_t sample_sizes[8], int count);
void ym_reset(void);
uint8_t ym_read(uint32_t offset);
void ym_write(uint32_t offset, uint8_t value);
void ym_render(stereo_frame* out, size_t n);
void ym_update_timers(void);
int64_t ym_timer_a_period(void);
int64_t ym_timer_b_period(void);
// The Z80's ports 4 to 7 (port & 3 selects the chip port).
uint8_t ym_port_in(uint8_t port);
void ym_port_out(uint8_t port, uint8_t value);

// Sample stream.

static const size_t AUDIO_RING_FRAMES = 16384;
static const size_t AUDIO_RING_MASK = AUDIO_RING_FRAMES - 1;

extern stereo_frame audio_ring[AUDIO_RING_FRAMES];
extern size_t audio_ring_read;
extern size_t audio_ring_count;
extern int64_t audio_frames_made;
extern int64_t audio_trace_last_frame;

void audio_render_to_now(void);

#endif
