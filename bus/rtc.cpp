// The calendar clock's serial protocol. Commands arrive four bits at a time on the data pin,
// least significant first, one per rising clock edge, and take effect on a rising strobe edge.
// Mode 3 loads the time register from the host; in mode 1 each clock edge shifts it one bit
// towards the data output. Setting the time is accepted and ignored.
#include "bus/rtc.h"
#include "generated/native_contract.h"

rtc_state_type rtc_state;

const int32_t rtc_pulse_table[12] = {16, 24, 0, 8, 64, 256, 2048, 4096, 1, 10, 30, 60};

enum : int64_t {
    CPU_HZ = 12000000,
    HALF_SECOND = CPU_HZ / 2,
    START_HALF_PERIOD = CPU_HZ / 64 / 2,  // 64 Hz
};

enum : uint8_t {
    PIN_DATA = 0x01,
    PIN_CLOCK = 0x02,
    PIN_STROBE = 0x04,
};

enum : uint8_t {
    MODE_SHIFT_OUT = 1,
    MODE_TIME_READ = 3,
    MODE_PULSE_HZ_FIRST = 4,
    MODE_PULSE_HZ_LAST = 7,
    MODE_PULSE_SECONDS_FIRST = 8,
    MODE_PULSE_SECONDS_LAST = 11,
};

enum { TIME_REGISTER_TOP = 47 };

static uint64_t bcd2(int n)
{
    return (uint64_t)((n / 10) << 4 | n % 10);
}

uint64_t rtc_pack_time(const struct tm* t)
{
    return bcd2(t->tm_sec) | bcd2(t->tm_min) << 8 | bcd2(t->tm_hour) << 16 |
           bcd2(t->tm_mday) << 24 | (uint64_t)t->tm_wday << 32 | (uint64_t)(t->tm_mon + 1) << 36 |
           bcd2(t->tm_year % 100) << 40;
}

// A host that cannot tell the time gives an all-zero register.
uint64_t rtc_host_time(void)
{
    struct tm local;
    if (rtc_local_time(&local) != 0)
        return 0;
    return rtc_pack_time(&local);
}

void rtc_init(void)
{
    rtc_state.prev_clock = 0;
    rtc_state.prev_strobe = 0;
    rtc_state.command = 0;
    rtc_state.mode = 0;
    rtc_state.shift = 0;
    rtc_state.pulse_half_period = START_HALF_PERIOD;
    rtc_state.shift = rtc_host_time();
}

static void latch_command(void)
{
    uint8_t mode = rtc_state.command & 0xF;
    rtc_state.mode = mode;
    if (mode == MODE_TIME_READ)
        rtc_state.shift = rtc_host_time();
    else if (mode >= MODE_PULSE_HZ_FIRST && mode <= MODE_PULSE_HZ_LAST)
        rtc_state.pulse_half_period = CPU_HZ / rtc_pulse_table[mode] / 2;
    else if (mode >= MODE_PULSE_SECONDS_FIRST && mode <= MODE_PULSE_SECONDS_LAST)
        rtc_state.pulse_half_period = (int64_t)rtc_pulse_table[mode] * HALF_SECOND;
}

void rtc_control_write(uint8_t value)
{
    uint32_t data = value & PIN_DATA;
    uint32_t clock = (value & PIN_CLOCK) ? 1 : 0;
    uint32_t strobe = (value & PIN_STROBE) ? 1 : 0;
    if (clock && !rtc_state.prev_clock) {
        rtc_state.command = (uint8_t)(data << 3 | rtc_state.command >> 1);
        if (rtc_state.mode == MODE_SHIFT_OUT)
            rtc_state.shift = (uint64_t)data << TIME_REGISTER_TOP | rtc_state.shift >> 1;
    }
    if (strobe && !rtc_state.prev_strobe)
        latch_command();
    rtc_state.prev_clock = clock;
    rtc_state.prev_strobe = strobe;
}

uint8_t rtc_output_bits(void)
{
    int64_t now = cpu_state.cycles;
    uint8_t bits = 0;
    if ((now / rtc_state.pulse_half_period) & 1)
        bits |= RTC_PULSE_BIT;
    uint64_t data = rtc_state.mode == MODE_SHIFT_OUT ? rtc_state.shift & 1 : (now / HALF_SECOND) & 1;
    if (data)
        bits |= RTC_DATA_BIT;
    return bits;
}
