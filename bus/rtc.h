// The serial calendar clock: three input pins written through 0x380051, the time pulse and the
// data output read as bits 6 and 7 of 0x320001. The time is always the host's local time.
#ifndef QUILLON_RTC_H
#define QUILLON_RTC_H

#include <cstdint>
#include <ctime>

struct rtc_state_type {
    uint32_t prev_clock;        // clock pin of the last control write, for edge detection
    uint32_t prev_strobe;       // strobe pin of the last control write
    uint8_t command;            // 4-bit command, shifted in least significant bit first
    uint8_t mode;               // the command latched by the last strobe
    uint64_t shift;             // 48-bit time register, seconds' units digit in bits 0-3
    int64_t pulse_half_period;  // half period of the time pulse in 68000 cycles
};

extern rtc_state_type rtc_state;

// Modes 4-7: pulse frequency in Hz; modes 8-11: pulse period in seconds.
extern const int32_t rtc_pulse_table[12];

enum : uint8_t { RTC_PULSE_BIT = 0x40, RTC_DATA_BIT = 0x80 };

void rtc_init(void);
void rtc_control_write(uint8_t value);
uint8_t rtc_output_bits(void);  // RTC_PULSE_BIT and RTC_DATA_BIT at their places, the rest 0

uint64_t rtc_host_time(void);
uint64_t rtc_pack_time(const struct tm* local);

// Platform layer: the host's current local calendar time; -1 when it cannot be had.
int rtc_local_time(struct tm* out);

#endif
