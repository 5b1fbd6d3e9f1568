// The vertical-blank and raster-timer interrupts through the whole machine: frame counting,
// acknowledge, the line counter, the saved status register, STOP wake-ups and a backdrop that
// changes colour at the timer's line (programs/irq.s).
#include <gtest/gtest.h>

#include "harness.h"

namespace {

const uint16_t RED = 0x0F00, GREEN = 0x00F0;

class IntegrationIrq : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string dir = integ_suite_dir("IntegrationIrq");
        result = new run_result(integ_run(
            "irq", {"--headless", "--frames", "8", "--screenshot", "3:" + dir + "/f3.png",
                    "--screenshot", "7:" + dir + "/f7.png"}));
        shot3 = new picture();
        shot7 = new picture();
        status = integ_read_png(dir + "/f3.png", shot3) | integ_read_png(dir + "/f7.png", shot7);
    }
    static run_result* result;
    static picture *shot3, *shot7;
    static int status;
};
run_result* IntegrationIrq::result;
picture* IntegrationIrq::shot3;
picture* IntegrationIrq::shot7;
int IntegrationIrq::status;

TEST_F(IntegrationIrq, VerticalBlankCountsFramesOncePerAcknowledge)
{
    ASSERT_EQ(result->status, 0) << result->stderr_text;
    ASSERT_EQ(status, 0);
    // The picture of frame N is drawn before that frame's vertical blank.
    EXPECT_EQ(integ_hex(*shot3, 0, 2, 8), 3);
    EXPECT_EQ(integ_hex(*shot7, 0, 2, 8), 7);
    EXPECT_EQ(integ_hex(*shot7, 0, 5, 8), 0) << "no level-3 interrupt after the acknowledge";
}

TEST_F(IntegrationIrq, VerticalBlankHandlerSeesLine240AndItsOwnLevel)
{
    ASSERT_EQ(status, 0);
    // Line 240 reads 0xF800; the animation counter has stepped once per vertical blank.
    EXPECT_EQ(integ_hex(*shot3, 0, 3, 4), 0xF800 | 3);
    EXPECT_EQ(integ_hex(*shot7, 0, 3, 4), 0xF800 | 7);
    EXPECT_EQ(integ_hex(*shot7, 5, 3, 4), 0x2000) << "saved SR: interrupted in STOP #$2000";
    EXPECT_EQ(integ_hex(*shot7, 10, 3, 4), 0x2100) << "SR in the handler: mask raised to 1";
}

TEST_F(IntegrationIrq, StopWakesOncePerInterrupt)
{
    ASSERT_EQ(status, 0);
    // Before the top rows of frame 7: vertical blanks 0-6 and timers of frames 1-6.
    EXPECT_EQ(integ_hex(*shot7, 0, 4, 8), 7 + 6);
}

TEST_F(IntegrationIrq, RasterTimerFiresAtItsLineEveryFrame)
{
    ASSERT_EQ(status, 0);
    // Drawn in frame 7 at line 120, so the rows below show this frame's values.
    EXPECT_EQ(integ_hex(*shot7, 0, 20, 8), 7);
    EXPECT_EQ(integ_hex(*shot7, 0, 21, 4), 0x8000 + 0x80 * 120 + 7);
    EXPECT_EQ(integ_hex(*shot7, 5, 21, 4), 0x2200);
}

TEST_F(IntegrationIrq, BackdropChangesBelowTheTimerLine)
{
    ASSERT_EQ(status, 0);
    for (const picture* p : {shot3, shot7}) {
        // Scanline 121, the first drawn after the timer's handler ran, is row 105.
        for (int y = 0; y < 224; y++)
            EXPECT_EQ(integ_pixel(*p, 316, y), integ_colour(y < 105 ? RED : GREEN)) << "row " << y;
    }
}

} // namespace
