// Timing seen from inside the machine: the line counter through whole frames, a raster timer
// armed from a running handler, and a periodic timer that must not drift (programs/timing.s,
// programs/stripes.s).
#include <gtest/gtest.h>

#include "harness.h"

namespace {

const uint16_t RED = 0x0F00, BLUE = 0x000F;

class IntegrationTiming : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string dir = integ_suite_dir("IntegrationTiming");
        result = new run_result(integ_run(
            "timing", {"--headless", "--frames", "7", "--screenshot", "6:" + dir + "/f6.png"}));
        shot = new picture();
        status = integ_read_png(dir + "/f6.png", shot);
    }
    static run_result* result;
    static picture* shot;
    static int status;
};
run_result* IntegrationTiming::result;
picture* IntegrationTiming::shot;
int IntegrationTiming::status;

TEST_F(IntegrationTiming, LineCounterStepsOnceALineThroughWholeFrames)
{
    ASSERT_EQ(result->status, 0) << result->stderr_text;
    ASSERT_EQ(status, 0);
    EXPECT_EQ(integ_hex(*shot, 0, 2, 4), 0x8000) << "first value: line 0";
    EXPECT_EQ(integ_hex(*shot, 5, 2, 4), 0) << "changes that skipped or repeated a line; first "
                                             << std::hex << integ_hex(*shot, 15, 2, 4) << " -> "
                                             << integ_hex(*shot, 20, 2, 4);
    // From one 0x7F00 (line 262) to the next: 264 lines, the last of them reading 0x8000
    // already because the frame base has moved on, so 263 changes; one more when a read made
    // after the start of line 263 but before the frame base moved saw 0x7F80 on the way.
    int64_t changes = integ_hex(*shot, 10, 2, 4);
    EXPECT_TRUE(changes == 263 || changes == 264) << changes;
}

TEST_F(IntegrationTiming, TimerArmedInsideAHandlerInterruptsItAtOnce)
{
    ASSERT_EQ(status, 0);
    EXPECT_EQ(integ_hex(*shot, 0, 5, 8), 0x0A0B0C00) << "the timer nests inside vertical blank";
    int64_t turns = integ_hex(*shot, 0, 4, 4);
    EXPECT_GE(turns, 0);
    EXPECT_LE(turns, 1) << "loop turns before the timer interrupt";
    int64_t armed = integ_hex(*shot, 5, 4, 4);
    EXPECT_TRUE(armed == 0xF800 || armed == 0xF880) << "armed just after the vertical blank";
    EXPECT_EQ(integ_hex(*shot, 10, 4, 4), armed) << "taken on the same line";
}

TEST(IntegrationTimingStripes, PeriodicTimerKeepsItsLinesFrameAfterFrame)
{
    std::string dir = integ_out_dir();
    run_result r = integ_run("stripes", {"--headless", "--frames", "12", "--screenshot",
                                         "2:" + dir + "/a.png", "--screenshot",
                                         "11:" + dir + "/b.png"});
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    // Expiries 574 cycles into lines 8, 40, ..., 232 swap the colour; scanline k + 1 is the
    // first drawn after the swap at line k, and row y shows scanline y + 16.
    for (const char* name : {"a", "b"}) {
        picture p;
        ASSERT_EQ(integ_read_png(dir + "/" + name + ".png", &p), 0);
        for (int y = 0; y < 224; y++) {
            int swaps = (y + 16 - 9) / 32 + 1;
            uint16_t want = swaps % 2 ? BLUE : RED;
            EXPECT_EQ(integ_pixel(p, 160, y), integ_colour(want)) << name << " row " << y;
        }
    }
}

} // namespace

namespace {

// Every device that reads the clock from interpreted code (sound catch-up, timer arming,
// watchdog, calendar pulse) sees the time of the access, wherever in its scanline the
// interpreter's run began.
TEST(IntegrationLatency, AnswersDoNotDependOnThePointInTheScanline)
{
    shot_run s = integ_run_shot("latency", 2);
    ASSERT_EQ(s.run.status, 0) << s.run.stderr_text;
    ASSERT_EQ(s.shot_status, 0);
    const picture& p = s.shot;
    ASSERT_EQ(integ_hex(p, 0, 29, 8), 0x600DF00D);
    int64_t polls[4], turns[4];
    for (int i = 0; i < 4; i++) {
        polls[i] = integ_hex(p, 5 * i, 2, 4);
        turns[i] = integ_hex(p, 5 * i, 3, 4);
    }
    for (int i = 1; i < 4; i++) {
        EXPECT_NEAR(polls[i], polls[0], 1) << "sound reply polls, measurement " << i << ": "
                                           << polls[0] << " " << polls[1] << " " << polls[2]
                                           << " " << polls[3];
        EXPECT_NEAR(turns[i], turns[0], 1) << "timer loop turns, measurement " << i;
    }
}

} // namespace

namespace {

TEST(IntegrationLatency, Line263ReadsTheNextFrameAfterItsFirstCycle)
{
    shot_run s = integ_run_shot("line263", 12);
    ASSERT_EQ(s.run.status, 0) << s.run.stderr_text;
    ASSERT_EQ(s.shot_status, 0);
    const picture& p = s.shot;
    ASSERT_EQ(integ_hex(p, 0, 29, 8), 0x600DF00D);
    int64_t line262 = integ_hex(p, 0, 2, 8), first_cycle = integ_hex(p, 10, 2, 8);
    EXPECT_GT(line262, 20) << "line 262 seen in several frames, several reads each";
    EXPECT_LE(first_cycle, 5) << "at most one read a frame can fall on the first cycle";
}

} // namespace

namespace {

TEST(IntegrationTimingPriority, PendingLevelsAreTakenHighestFirstAndAtOnce)
{
    for (const char* game : {"integ_quillon", "integ_quillon_native"}) {
        SCOPED_TRACE(game);
        shot_run s = integ_run_shot_game(game, "priority", 3);
        ASSERT_EQ(s.run.status, 0) << s.run.stderr_text;
        ASSERT_EQ(s.shot_status, 0);
        const picture& p = s.shot;
        EXPECT_EQ(integ_hex(p, 0, 2, 8), 0x02010000) << "the timer first, then vertical blank";
        EXPECT_EQ(integ_hex(p, 0, 3, 4), 0) << "loop turns before the timer";
        EXPECT_EQ(integ_hex(p, 5, 3, 4), 0) << "loop turns before the vertical blank";
        EXPECT_EQ(integ_hex(p, 0, 4, 4), 1000);
    }
}

} // namespace
