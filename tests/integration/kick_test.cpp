// The watchdog's kick through the bus's byte lanes, and the calendar clock's output bits in
// emulated time (programs/kick.s).
#include <gtest/gtest.h>

#include <cstdlib>

#include "harness.h"

namespace {

struct kick_case {
    const char* buttons; // held from frame 0; null: none
    int64_t boots;       // at the picture of frame 20
    int64_t vblanks;     // vertical blanks taken by then
    const char* what;
};

// Without kicks the machine resets at the end of frame 7 and again 8 frames later.
const kick_case kick_cases[] = {
    {nullptr, 1, 20, "byte writes to 0x31FFFF kick"},
    {"a", 1, 20, "word writes to 0x300000 kick through their low byte"},
    {"b", 3, 20, "byte writes to 0x300000 do not kick"},
    {"c", 3, 0, "a CPU stopped with interrupts masked is reset too"},
};

run_result run_kick(const std::string& dir, const char* buttons)
{
    std::vector<std::string> args = {"--headless", "--frames", "34", "--screenshot",
                                     "20:" + dir + "/f20.png", "--screenshot",
                                     "33:" + dir + "/f33.png"};
    if (buttons) {
        std::string script = dir + "/script.txt";
        integ_write_file(script, std::string("0-40 ") + buttons + "\n");
        args.push_back("--input");
        args.push_back(script);
    }
    return integ_run("kick", args);
}

TEST(IntegrationKick, OnlyWritesReachingAnOddAddressKickTheWatchdog)
{
    for (const kick_case& c : kick_cases) {
        SCOPED_TRACE(c.what);
        std::string dir = integ_out_dir() + "/" + (c.buttons ? c.buttons : "none");
        ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
        run_result r = run_kick(dir, c.buttons);
        ASSERT_EQ(r.status, 0) << r.stderr_text;
        picture p;
        ASSERT_EQ(integ_read_png(dir + "/f20.png", &p), 0);
        EXPECT_EQ(integ_hex(p, 0, 2, 8), c.boots);
        EXPECT_EQ(integ_hex(p, 0, 3, 8), c.vblanks) << "vertical blanks go on through the resets";
    }
}

TEST(IntegrationKick, CalendarClockBitsFollowEmulatedTime)
{
    std::string dir = integ_out_dir();
    run_result r = run_kick(dir, nullptr);
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    picture p;
    ASSERT_EQ(integ_read_png(dir + "/f33.png", &p), 0);
    // Vertical blank j (0-31) is sampled a little after 184,894 cycles into frame j: the time
    // pulse is (cycles / 93,750) & 1 (64 Hz), the data output (cycles / 6,000,000) & 1 (1 Hz).
    // Both bounds of the sampling point must give the same bit, or the case says nothing.
    uint32_t pulses = 0, seconds = 0;
    for (int64_t j = 0; j < 32; j++) {
        int64_t early = j * 202752 + 184894, late = early + 800;
        ASSERT_EQ((early / 93750) & 1, (late / 93750) & 1) << "pulse edge near frame " << j;
        ASSERT_EQ((early / 6000000) & 1, (late / 6000000) & 1) << "second edge near frame " << j;
        pulses = pulses << 1 | (uint32_t)((early / 93750) & 1);
        seconds = seconds << 1 | (uint32_t)((early / 6000000) & 1);
    }
    EXPECT_EQ(integ_hex(p, 0, 4, 8), pulses);
    EXPECT_EQ(integ_hex(p, 0, 5, 8), seconds);
}

} // namespace
