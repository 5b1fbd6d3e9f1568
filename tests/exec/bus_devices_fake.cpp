// The devices behind the real bus, for the tests that run the core on it: registers that
// remember their last word, and no sound side.
#include <cstdint>

#include "audio/audio.h"
#include "startup/runtime.h"
#include "video/video.h"

static uint16_t chip_registers[8];
static uint16_t palette[0x1000];

uint16_t video_chip_read(uint32_t address)
{
    return chip_registers[(address >> 1) & 7];
}

void video_chip_write(uint32_t address, uint16_t value)
{
    chip_registers[(address >> 1) & 7] = value;
}

uint16_t video_palette_read(uint32_t address)
{
    return palette[(address >> 1) & 0xFFF];
}

void video_palette_write(uint32_t address, uint16_t value)
{
    palette[(address >> 1) & 0xFFF] = value;
}

void audio_write_command(uint8_t) {}

uint8_t audio_read_reply(void)
{
    return 0;
}

void watchdog_kick(void) {}
