// The input ports and the calendar clock through the whole machine: an input script drives
// the buttons frame by frame and the program draws the active-low bytes it reads
// (programs/input.s); the clock's serial protocol gives the host's time (programs/rtc.s).
#include <gtest/gtest.h>

#include <map>

#include "harness.h"

namespace {

struct port_frame {
    int frame;        // the screenshot, which shows the inputs of the frame before
    int64_t p1, p1_word, test, sys, p2, start;
};

// data/input.txt: right+a in frames 10-12, test in 11-16, player 2 and coin in 20-22,
// everything in 30-32.
const port_frame port_frames[] = {
    {10, 0xFF, 0xFFFF, 0xBF, 0x3F, 0xFF, 0xFF},
    {11, 0xE7, 0xE7FF, 0xBF, 0x3F, 0xFF, 0xFF},
    {12, 0xE7, 0xE7FF, 0x3F, 0x3F, 0xFF, 0xFF},
    {14, 0xFF, 0xFFFF, 0x3F, 0x3F, 0xFF, 0xFF},
    {18, 0xFF, 0xFFFF, 0xBF, 0x3F, 0xFF, 0xFF},
    {21, 0xFF, 0xFFFF, 0xBF, 0x3A, 0xDB, 0xFB},
    {24, 0xFF, 0xFFFF, 0xBF, 0x3F, 0xFF, 0xFF},
    {31, 0x00, 0x00FF, 0xBF, 0x3D, 0x24, 0xFC},
};

TEST(IntegrationPorts, InputScriptReachesThePortsActiveLow)
{
    std::string dir = integ_out_dir();
    std::vector<std::string> args = {"--headless", "--frames", "32", "--input",
                                     std::string(INTEG_SOURCE) + "/data/input.txt"};
    for (const port_frame& f : port_frames) {
        args.push_back("--screenshot");
        args.push_back(std::to_string(f.frame) + ":" + dir + "/f" + std::to_string(f.frame) +
                       ".png");
    }
    run_result r = integ_run("input", args);
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    for (const port_frame& f : port_frames) {
        picture p;
        ASSERT_EQ(integ_read_png(dir + "/f" + std::to_string(f.frame) + ".png", &p), 0);
        SCOPED_TRACE("screenshot of frame " + std::to_string(f.frame));
        EXPECT_EQ(integ_hex(p, 0, 2, 2), f.p1) << "0x300000";
        EXPECT_EQ(integ_hex(p, 3, 2, 4), f.p1_word) << "word 0x300000";
        EXPECT_EQ(integ_hex(p, 8, 2, 2), f.test) << "0x300081";
        EXPECT_EQ(integ_hex(p, 11, 2, 2), 0xFF) << "0x300001";
        EXPECT_EQ(integ_hex(p, 0, 3, 2), f.sys) << "0x320001 bits 0-5";
        EXPECT_EQ(integ_hex(p, 3, 3, 2), f.p2) << "0x340000";
        EXPECT_EQ(integ_hex(p, 6, 3, 4), f.p2 << 8 | 0xFF) << "word 0x340000";
        EXPECT_EQ(integ_hex(p, 11, 3, 2), f.start) << "0x380000";
        EXPECT_EQ(integ_hex(p, 14, 3, 2), 0xFF) << "0x380001";
        EXPECT_EQ(integ_hex(p, 17, 3, 2), 0xFF) << "0x360000";
        EXPECT_EQ(integ_hex(p, 20, 3, 2), 0xFF) << "0x3A0001";
        EXPECT_EQ(integ_hex(p, 23, 3, 2), 0xFF) << "0x3FFFFF";
    }
}

TEST(IntegrationPorts, UnknownButtonStopsStartUp)
{
    std::string script = std::string(INTEG_SOURCE) + "/data/bad_input.txt";
    run_result r = integ_run("input", {"--headless", "--frames", "2", "--input", script});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(integ_count_lines(r.stderr_text, script + ":2: unknown button 'jump'"), 1)
        << r.stderr_text;
    EXPECT_EQ(integ_count_lines(r.stderr_text, "[quillon] integ:"), 0) << r.stderr_text;
}

TEST(IntegrationPorts, CalendarClockShiftsOutTheHostTime)
{
    shot_run s = integ_run_shot("rtc", 2, true);
    ASSERT_EQ(s.run.status, 0) << s.run.stderr_text;
    ASSERT_EQ(s.shot_status, 0);
    const picture& p = s.shot;
    EXPECT_EQ(integ_hex(p, 0, 29, 8), 0x600DF00D);
    // Thursday 17 December 2026, 19:45:08: year 26, month 12 (0xC), weekday 4, day 17.
    EXPECT_EQ(integ_hex(p, 0, 2, 4), 0x26C4);
    EXPECT_EQ(integ_hex(p, 4, 2, 8), 0x17194508);
}

} // namespace
