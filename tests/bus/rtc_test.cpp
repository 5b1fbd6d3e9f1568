// The calendar clock: the packed time register, the serial protocol bit by bit, and the pulse
// and one-second signals in emulated time.
#include <gtest/gtest.h>

#include <cstdint>

#include "bus/io.h"
#include "bus/rtc.h"
#include "tests/bus/fakes.h"
#include "tests/bus/machine.h"

namespace {

// Drives the clock through its port addresses: stores to 0x380051 set the data, clock and strobe
// pins, and reads of 0x320001 return the two outputs. A command is four bits clocked in and then
// latched by the strobe, which sets the mode and may load the time register or change the pulse
// rate. Emulated time is cpu_state.cycles, which the tests set directly, at 12,000,000 cycles to
// the second. SetUp calls io_init last, and that loads the host time.
class BusRtc : public bus_machine {
protected:
    void SetUp() override
    {
        bus_machine::SetUp();
        start(0x300000);
        io_init(1);
    }

    // The pins as the game drives them: the data bit set up with the clock low, then the clock
    // raised with the data held.
    static void clock_in(int bit)
    {
        // Data is bit 0, the clock bit 1 and the strobe bit 2. The first store puts the clock low,
        // because only a change from low to high shifts a bit.
        io_write8(0x380051, (uint8_t)bit);
        io_write8(0x380051, (uint8_t)(bit | 0x02));
    }

    static void strobe(void)
    {
        io_write8(0x380051, 0x00);
        io_write8(0x380051, 0x04);
        io_write8(0x380051, 0x00);
    }

    // Bits go lowest first, so command 3 is sent as 1, 1, 0, 0. In mode 1 these four clock edges
    // also shift the time register.
    static void command(int c)
    {
        for (int i = 0; i < 4; i++)
            clock_in((c >> i) & 1);
        strobe();
    }

    static int pulse(void) { return (io_read8(0x320001) >> 6) & 1; }
    static int data_out(void) { return (io_read8(0x320001) >> 7) & 1; }
};

TEST_F(BusRtc, TimeRegisterPacksLocalTime)
{
    struct pack_case {
        struct tm t;
        uint64_t packed;
    };
    // From the top, the digits are year (two), month as one hex digit, weekday, day, hour, minute
    // and second: 0x26C417194508 is year 26, month 12, weekday 4, day 17, 19:45:08.
    const pack_case cases[] = {
        {fake_calendar(2026, 12, 17, 4, 19, 45, 8), 0x26C417194508},
        {fake_calendar(2000, 1, 1, 6, 0, 0, 0), 0x001601000000},
        {fake_calendar(1999, 3, 31, 3, 23, 59, 59), 0x993331235959},
        {fake_calendar(2010, 10, 9, 0, 7, 30, 0), 0x10A009073000},
    };
    for (const pack_case& c : cases)
        EXPECT_EQ(rtc_pack_time(&c.t), c.packed) << std::hex << c.packed;

    fake_local_time = fake_calendar(2026, 12, 17, 4, 19, 45, 8);
    EXPECT_EQ(rtc_host_time(), 0x26C417194508u);
    fake_local_time_fails = 1;
    EXPECT_EQ(rtc_host_time(), 0u);
}

TEST_F(BusRtc, StartsInModeZeroWithTheHostTimeLoaded)
{
    EXPECT_EQ(rtc_state.mode, 0);
    EXPECT_EQ(rtc_state.command, 0);
    EXPECT_EQ(rtc_state.shift, 0x26C417194508u);
    EXPECT_EQ(rtc_state.pulse_half_period, 93750);

    struct signal_case {
        int64_t cycles;
        int pulse;
        int data;
    };
    // Each signal is the parity of cycles divided by its half period. At 5999999 the pulse has
    // passed 63 halves of 93750 and is high, while the one-second signal is still in its first
    // half of 6000000.
    const signal_case cases[] = {
        {0, 0, 0},       {93749, 0, 0},   {93750, 1, 0},         {187499, 1, 0},
        {187500, 0, 0},  {5999999, 1, 0}, {6000000, 0, 1},       {11999999, 1, 1},
        {12000000, 0, 0}, {12093750, 1, 0}, {18000000, 0, 1},
    };
    for (const signal_case& c : cases) {
        cpu_state.cycles = c.cycles;
        EXPECT_EQ(pulse(), c.pulse) << c.cycles;
        EXPECT_EQ(data_out(), c.data) << c.cycles;
    }
}

// Outside mode 1 the data output is the one-second signal, whatever the time register holds.
TEST_F(BusRtc, DataOutputIsTheOneSecondSignalOutsideModeOne)
{
    const int modes[] = {0, 2, 3, 4, 8, 11, 12, 15};
    const uint64_t registers[] = {0, 0xFFFFFFFFFFFFu};
    for (int m : modes) {
        for (uint64_t r : registers) {
            command(m);
            // Set after the command, because latching mode 3 loads the host time and would
            // overwrite it.
            rtc_state.shift = r;
            cpu_state.cycles = 5999999;
            EXPECT_EQ(data_out(), 0) << "mode " << m << std::hex << ", register 0x" << r;
            cpu_state.cycles = 6000000;
            EXPECT_EQ(data_out(), 1) << "mode " << m << std::hex << ", register 0x" << r;
            cpu_state.cycles = 0;
        }
    }
    command(1);
    rtc_state.shift = 1;
    EXPECT_EQ(data_out(), 1);
    cpu_state.cycles = 6000000;
    rtc_state.shift = 0;
    EXPECT_EQ(data_out(), 0);
}

TEST_F(BusRtc, InitClearsThePinsAndTheCommand)
{
    command(9);
    // Shifting a 1 into command 9 gives 12. The clock is already high at the next store, so that
    // one shifts nothing and its strobe latches 12.
    clock_in(1);
    io_write8(0x380051, 0x07);  // both pins high, command and mode 12
    ASSERT_EQ(rtc_state.mode, 12);
    fake_local_time = fake_calendar(2024, 2, 29, 4, 23, 59, 58);
    io_init(1);
    EXPECT_EQ(rtc_state.prev_clock, 0u);
    EXPECT_EQ(rtc_state.prev_strobe, 0u);
    EXPECT_EQ(rtc_state.command, 0);
    EXPECT_EQ(rtc_state.mode, 0);
    EXPECT_EQ(rtc_state.pulse_half_period, 93750);
    EXPECT_EQ(rtc_state.shift, 0x242429235958u);
    // the first rising clock edge after init shifts the command
    io_write8(0x380051, 0x03);
    EXPECT_EQ(rtc_state.command, 0x8);
}

TEST_F(BusRtc, TimeReadsOutBitByBit)
{
    fake_local_time = fake_calendar(2026, 12, 17, 4, 19, 45, 8);
    cpu_state.cycles = 6000000;  // the 1 Hz signal is high, so mode 1's own output shows
    command(3);
    EXPECT_EQ(rtc_state.mode, 3);
    EXPECT_EQ(rtc_state.shift, 0x26C417194508u);
    fake_local_time = fake_calendar(2027, 1, 1, 5, 0, 0, 0);
    command(1);
    EXPECT_EQ(rtc_state.mode, 1);
    EXPECT_EQ(rtc_state.shift, 0x26C417194508u) << "the command's own edges came in mode 3";

    uint64_t read = 0;
    // The lowest bit is on the output before the first edge, so each pass reads first and clocks
    // afterwards. The zeros clocked in leave the register empty after 48 passes.
    for (int i = 0; i < 48; i++) {
        read |= (uint64_t)data_out() << i;
        clock_in(0);
    }
    EXPECT_EQ(read, 0x26C417194508u);
    EXPECT_EQ(rtc_state.shift, 0u);
    EXPECT_EQ(data_out(), 0);
}

TEST_F(BusRtc, ShiftingInModeOneEntersAtBit47)
{
    command(1);
    for (int i = 1; i <= 48; i++) {
        clock_in(1);
        EXPECT_EQ((rtc_state.shift >> 47) & 1, 1u);
        EXPECT_EQ(rtc_state.shift >> 48, 0u);
        // After i shifts the old value has moved down by i places and fills the lower 48 - i bits;
        // after four they are 0x26C41719450.
        EXPECT_EQ(rtc_state.shift & ((1ull << (48 - i)) - 1),
                  (0x26C417194508ull >> i) & ((1ull << (48 - i)) - 1)) << i;
    }
    EXPECT_EQ(rtc_state.shift, 0xFFFFFFFFFFFFu);
    for (int i = 0; i < 48; i++)
        clock_in(0);
    EXPECT_EQ(rtc_state.shift, 0u);
}

TEST_F(BusRtc, EdgesAreDetectedPerPin)
{
    // clock and strobe raised together: the command shifts first, then is latched
    io_write8(0x380051, 0x00);
    clock_in(1);
    clock_in(1);
    clock_in(0);
    EXPECT_EQ(rtc_state.command, 0x3 << 1);
    io_write8(0x380051, 0x00);
    // Before this store the command is 6. The clock edge shifts in a 0 and makes it 3, and the
    // strobe then latches mode 3; the opposite order would latch 6.
    io_write8(0x380051, 0x06);
    EXPECT_EQ(rtc_state.command, 0x3);
    EXPECT_EQ(rtc_state.mode, 3);

    // a clock already high shifts nothing; a strobe already high latches nothing
    uint8_t before = rtc_state.command;
    io_write8(0x380051, 0x03);
    io_write8(0x380051, 0x07);
    EXPECT_EQ(rtc_state.command, before);
    EXPECT_EQ(rtc_state.mode, 3);
    EXPECT_EQ(rtc_state.prev_clock, 1u);
    EXPECT_EQ(rtc_state.prev_strobe, 1u);

    // bits above the three pins are ignored
    io_write8(0x380051, 0xF8);
    EXPECT_EQ(rtc_state.prev_clock, 0u);
    EXPECT_EQ(rtc_state.prev_strobe, 0u);
    EXPECT_EQ(rtc_state.command, before);
}

TEST_F(BusRtc, PulseRatePerCommand)
{
    struct rate_case {
        int command;
        int64_t half_period;
    };
    // The half period is in whole cycles with the fraction dropped: command 5 gives 256 pulses a
    // second, and 12,000,000 / 512 is 23437.5. Command 9 has a ten-second period, so its half is
    // 60,000,000.
    const rate_case cases[] = {
        {4, 93750},    {5, 23437},     {6, 2929},       {7, 1464},
        {8, 6000000},  {9, 60000000},  {10, 180000000}, {11, 360000000},
    };
    const int unchanged[] = {0, 1, 2, 3, 12, 13, 14, 15};
    for (const rate_case& c : cases) {
        command(c.command);
        EXPECT_EQ(rtc_state.mode, c.command);
        EXPECT_EQ(rtc_state.pulse_half_period, c.half_period) << c.command;
        cpu_state.cycles = c.half_period * 3 - 1;
        EXPECT_EQ(pulse(), 0) << c.command;
        cpu_state.cycles = c.half_period * 3;
        EXPECT_EQ(pulse(), 1) << c.command;
        cpu_state.cycles = 0;
        for (int u : unchanged) {
            command(u);
            EXPECT_EQ(rtc_state.mode, u);
            EXPECT_EQ(rtc_state.pulse_half_period, c.half_period) << c.command << " then " << u;
        }
    }
}

TEST_F(BusRtc, SettingTheTimeIsIgnored)
{
    // Mode 2 takes clock edges but sets no time: the alternating bits are gone once mode 3 loads
    // the host time.
    command(2);
    for (int i = 0; i < 48; i++)
        clock_in(i & 1);
    EXPECT_EQ(rtc_state.mode, 2);
    fake_local_time = fake_calendar(2031, 7, 4, 5, 12, 0, 1);
    command(3);
    EXPECT_EQ(rtc_state.shift, 0x317504120001u);
}

TEST_F(BusRtc, MachineResetLeavesTheClockAlone)
{
    // One extra bit leaves the command at 8 while the mode stays 1, so all three compared fields
    // differ from their values after io_init.
    command(1);
    clock_in(1);
    const rtc_state_type before = rtc_state;
    bus_map_reset();
    EXPECT_EQ(rtc_state.mode, 1);
    EXPECT_EQ(rtc_state.shift, before.shift);
    EXPECT_EQ(rtc_state.command, before.command);
}

} // namespace
