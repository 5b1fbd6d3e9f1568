// Test doubles for the devices the bus calls, a call recorder, and accessors that reach memory
// the way the bus's callers do: page table first, slow path on a null page.
#ifndef QUILLON_TESTS_BUS_FAKES_H
#define QUILLON_TESTS_BUS_FAKES_H

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct fake_call {
    std::string name;
    uint32_t address;
    uint32_t value;
    bool operator==(const fake_call& o) const
    {
        return name == o.name && address == o.address && value == o.value;
    }
};

extern std::vector<fake_call> fake_calls;
extern uint16_t fake_video_chip_word;   // what video_chip_read returns
extern uint16_t fake_palette[0x1000];   // palette words, indexed as the palette decodes them
extern uint8_t fake_audio_reply;
extern struct tm fake_local_time;       // what the platform layer reports
extern int fake_local_time_fails;

void fake_reset(void);
struct tm fake_calendar(int year, int month, int day, int wday, int hour, int min, int sec);

uint8_t test_read8(uint32_t address);
uint16_t test_read16(uint32_t address);
void test_write8(uint32_t address, uint8_t value);
void test_write16(uint32_t address, uint16_t value);

#endif
