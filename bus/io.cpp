// The byte-wide ports at 0x300000-0x3FFFFF (apart from the video chip): controls, coins and
// buttons, the sound latches, the calendar clock's pins, the watchdog and the system latches.
// Each port is decoded by its 128 KB block and the address parity only, so it repeats through
// its block. Controls read active low.
#include <cstring>

#include "audio/audio.h"
#include "bus/bus.h"
#include "bus/bus_internal.h"
#include "bus/io.h"
#include "bus/rtc.h"
#include "startup/runtime.h"
#include "video/video.h"

input_state io_inputs;
int io_cabinet_mode;

enum : uint32_t {
    BLOCK_MASK = 0xFE0000,
    BLOCK_P1 = 0x300000,      // player 1; test button; watchdog kick on odd writes
    BLOCK_SOUND = 0x320000,   // sound command and reply; coins, service, clock outputs
    BLOCK_P2 = 0x340000,      // player 2
    BLOCK_SYSTEM = 0x380000,  // start and select; clock pins
    BLOCK_LATCHES = 0x3A0000, // system latches
};

enum : uint32_t {
    TEST_PORT_BIT = 0x80,    // odd addresses of the player-1 block with this bit read the test port
    RTC_PINS_MASK = 0x7F,
    RTC_PINS = 0x51,
    LATCH_CLEAR_BIT = 0x10,  // latch addresses with this bit set the latch to 0
};

enum : uint8_t {
    OPEN_PORT = 0xFF,
    TEST_RELEASED = 0xBF,    // bit 7 not-test, bit 6 0, bits 0-5 1
    TEST_PRESSED = 0x3F,
    COIN_FIXED_BITS = 0x38,  // bits 3-5 of the coin port
    SYSTEM_FIXED_BITS = 0x70,  // bits 4-6 of the start port
    CABINET_BIT = 0x80,
};

enum {
    LATCH_VECTORS = 1,
    LATCH_SYSTEM_ROMS = 5,
    LATCH_BACKUP_LOCK = 6,
    LATCH_PALETTE_BANK = 7,
};

static uint8_t released(uint8_t pressed, uint8_t bit)
{
    return pressed ? 0 : bit;
}

static uint8_t read_coin_port(void)
{
    return (uint8_t)(released(io_inputs.coin1, 0x01) | released(io_inputs.coin2, 0x02) |
                     released(io_inputs.service, 0x04) | COIN_FIXED_BITS | rtc_output_bits());
}

static uint8_t read_system_port(void)
{
    return (uint8_t)(released(io_inputs.start1, 0x01) | released(io_inputs.select1, 0x02) |
                     released(io_inputs.start2, 0x04) | released(io_inputs.select2, 0x08) |
                     SYSTEM_FIXED_BITS | (io_cabinet_mode ? CABINET_BIT : 0));
}

static uint8_t read_even(uint32_t block)
{
    switch (block) {
    case BLOCK_P1: return (uint8_t)~io_inputs.p1;
    case BLOCK_SOUND: return audio_read_reply();
    case BLOCK_P2: return (uint8_t)~io_inputs.p2;
    case BLOCK_SYSTEM: return read_system_port();
    default: return OPEN_PORT;
    }
}

static uint8_t read_odd(uint32_t address, uint32_t block)
{
    switch (block) {
    case BLOCK_P1:
        if (!(address & TEST_PORT_BIT))
            return OPEN_PORT;
        return io_inputs.test ? TEST_PRESSED : TEST_RELEASED;
    case BLOCK_SOUND: return read_coin_port();
    default: return OPEN_PORT;
    }
}

uint8_t io_read8(uint32_t address)
{
    uint32_t block = address & BLOCK_MASK;
    return (address & 1) ? read_odd(address, block) : read_even(block);
}

// Address bits 1-3 pick the latch, bit 4 clear sets it and bit 4 set clears it; the value
// written does not matter.
static void write_latch(uint32_t address)
{
    int on = (address & LATCH_CLEAR_BIT) ? 0 : 1;
    switch ((address >> 1) & 7) {
    case LATCH_VECTORS:
        bus_select_vectors(on);
        break;
    case LATCH_SYSTEM_ROMS:
        video_set_fix_source(on);
        audio_select_rom(on);
        break;
    case LATCH_BACKUP_LOCK:
        bus_set_backup_lock(on);
        break;
    case LATCH_PALETTE_BANK:
        video_set_palette_bank(on);
        break;
    default:
        break;
    }
}

static void write_odd(uint32_t address, uint32_t block, uint8_t value)
{
    switch (block) {
    case BLOCK_P1:
        watchdog_kick();
        break;
    case BLOCK_SYSTEM:
        if ((address & RTC_PINS_MASK) == RTC_PINS)
            rtc_control_write(value);
        break;
    case BLOCK_LATCHES:
        write_latch(address);
        break;
    default:
        break;
    }
}

void io_write8(uint32_t address, uint8_t value)
{
    uint32_t block = address & BLOCK_MASK;
    if (address & 1)
        write_odd(address, block, value);
    else if (block == BLOCK_SOUND)
        audio_write_command(value);
}

void io_set_inputs(const input_state* in)
{
    memcpy(&io_inputs, in, sizeof io_inputs);
}

void io_init(int cabinet)
{
    io_cabinet_mode = cabinet;
    memset(&io_inputs, 0, sizeof io_inputs);
    rtc_init();
}
