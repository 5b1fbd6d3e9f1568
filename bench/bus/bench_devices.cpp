// Devices around the bus for the benchmark: as cheap as a real register access can be, so the
// figures show the bus's own cost.
#include <cstdint>

#include "audio/audio.h"
#include "generated/native_contract.h"
#include "startup/runtime.h"
#include "video/video.h"

cpu_state_type cpu_state;

static uint16_t chip_registers[8];
static uint16_t palette[0x1000];
static uint8_t sound_latch;

uint16_t video_chip_read(uint32_t address) { return chip_registers[(address >> 1) & 7]; }
void video_chip_write(uint32_t address, uint16_t value) { chip_registers[(address >> 1) & 7] = value; }
uint16_t video_palette_read(uint32_t address) { return palette[(address >> 1) & 0xFFF]; }
void video_palette_write(uint32_t address, uint16_t value) { palette[(address >> 1) & 0xFFF] = value; }
void video_set_palette_bank(int) {}
void video_set_fix_source(int) {}
void audio_select_rom(int) {}
void audio_write_command(uint8_t value) { sound_latch = value; }
uint8_t audio_read_reply(void) { return sound_latch; }
void watchdog_kick(void) {}
