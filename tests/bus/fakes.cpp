// The devices around the bus, reduced to what the bus tests observe.
#include "tests/bus/fakes.h"

#include <cstring>

#include "audio/audio.h"
#include "bus/rtc.h"
#include "generated/native_contract.h"
#include "startup/runtime.h"
#include "video/video.h"

// Stands in for the video, audio, watchdog and clock layers that the bus calls. Device calls go
// through record() into the shared fake_calls list, in call order, and reads answer with whatever
// the test stored in the fake_ variables. The clock read is the exception: it leaves no record.
// The test_ accessors come from the other side, looking up the page table first and entering the
// bus's slow path when the page is null. fake_reset has to run between tests, because all this
// state is global.
cpu_state_type cpu_state;

std::vector<fake_call> fake_calls;
uint16_t fake_video_chip_word;
uint16_t fake_palette[0x1000];
uint8_t fake_audio_reply;
struct tm fake_local_time;
int fake_local_time_fails;

static void record(const char* name, uint32_t address, uint32_t value)
{
    fake_calls.push_back({name, address, value});
}

void fake_reset(void)
{
    fake_calls.clear();
    fake_video_chip_word = 0;
    memset(fake_palette, 0, sizeof fake_palette);
    fake_audio_reply = 0;
    // Weekdays count from Sunday as 0, so 4 is Thursday, which matches 17 December 2026.
    fake_local_time = fake_calendar(2026, 12, 17, 4, 19, 45, 8);
    fake_local_time_fails = 0;
    memset(&cpu_state, 0, sizeof cpu_state);
}

// Takes a full year and a 1-based month and stores them as struct tm wants: 2026 becomes 126,
// December 11. The weekday is stored as given, not derived from the date.
struct tm fake_calendar(int year, int month, int day, int wday, int hour, int min, int sec)
{
    struct tm t;
    memset(&t, 0, sizeof t);
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_wday = wday;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    return t;
}

uint16_t video_chip_read(uint32_t address)
{
    // Reads are recorded with value 0, so expected call lists must hold 0 there, not the word
    // returned.
    record("video_chip_read", address, 0);
    return fake_video_chip_word;
}

void video_chip_write(uint32_t address, uint16_t value)
{
    record("video_chip_write", address, value);
}

uint16_t video_palette_read(uint32_t address)
{
    record("video_palette_read", address, 0);
    // Bits 1 to 12 pick the word, so the palette repeats every 0x2000 bytes: 0x2002 and 0x0002
    // both give index 1.
    return fake_palette[(address >> 1) & 0xFFF];
}

void video_palette_write(uint32_t address, uint16_t value)
{
    record("video_palette_write", address, value);
    fake_palette[(address >> 1) & 0xFFF] = value;
}

void video_set_palette_bank(int bank) { record("video_set_palette_bank", 0, (uint32_t)bank); }
void video_set_fix_source(int system) { record("video_set_fix_source", 0, (uint32_t)system); }
void audio_select_rom(int system) { record("audio_select_rom", 0, (uint32_t)system); }
void audio_write_command(uint8_t value) { record("audio_write_command", 0, value); }

uint8_t audio_read_reply(void)
{
    record("audio_read_reply", 0, 0);
    return fake_audio_reply;
}

void watchdog_kick(void) { record("watchdog_kick", 0, 0); }

int rtc_local_time(struct tm* out)
{
    // On failure *out is left untouched.
    if (fake_local_time_fails)
        return -1;
    *out = fake_local_time;
    return 0;
}

uint8_t test_read8(uint32_t address)
{
    uint32_t a = address & 0xFFFFFF;
    const uint8_t* page = bus_read_pages[a >> 16];
    return page ? page[a & 0xFFFF] : bus_read8(a);
}

uint16_t test_read16(uint32_t address)
{
    // Dropping bit 0 keeps the second byte at offset 0xFFFF or below, inside the same page.
    uint32_t a = address & 0xFFFFFE;
    const uint8_t* page = bus_read_pages[a >> 16];
    if (!page)
        return bus_read16(a);
    return (uint16_t)(page[a & 0xFFFF] << 8 | page[(a & 0xFFFF) + 1]);
}

void test_write8(uint32_t address, uint8_t value)
{
    uint32_t a = address & 0xFFFFFF;
    uint8_t* page = bus_write_pages[a >> 16];
    if (page)
        page[a & 0xFFFF] = value;
    else
        bus_write8(a, value);
}

void test_write16(uint32_t address, uint16_t value)
{
    uint32_t a = address & 0xFFFFFE;
    uint8_t* page = bus_write_pages[a >> 16];
    if (!page) {
        // The word is handed over whole, so splitting it into bytes is left to the bus.
        bus_write16(a, value);
        return;
    }
    page[a & 0xFFFF] = (uint8_t)(value >> 8);
    page[(a & 0xFFFF) + 1] = (uint8_t)value;
}
