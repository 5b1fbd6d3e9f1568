// The sound processor through the whole machine: its bank windows over both sound programs
// and the chip's timer interrupt counted by the Z80 (programs/sndbank.s, sound/echo.inc).
#include <gtest/gtest.h>

#include "harness.h"

namespace {

TEST(IntegrationSound, BankWindowsShowTheSelectedSoundProgram)
{
    shot_run s = integ_run_shot("sndbank", 23);
    ASSERT_EQ(s.run.status, 0) << s.run.stderr_text;
    ASSERT_EQ(s.shot_status, 0);
    const picture& p = s.shot;
    // Offset 0 shows the program's first byte (DI); the system's 128 KB carry 0x50 + k at
    // 0x4000 k; the game's 64 KB carry 0xA0 + k and repeat from 0x10000 (bank mask 0xFFFF).
    const int64_t system[8] = {0xF3, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57};
    const int64_t game[8] = {0xF3, 0xA1, 0xA2, 0xA3, 0xF3, 0xA1, 0xA2, 0xA3};
    for (int k = 0; k < 8; k++) {
        EXPECT_EQ(integ_hex(p, 3 * k, 2, 2), system[k]) << "system program, offset " << k;
        EXPECT_EQ(integ_hex(p, 3 * k, 3, 2), game[k]) << "game's program, offset " << k;
    }
    // Offset 0x4000 through each window: its unit (0x800, 0x1000, 0x2000, 0x4000) times the
    // port address's high byte.
    for (int w = 0; w < 4; w++) {
        EXPECT_EQ(integ_hex(p, 24 + 3 * w, 2, 2), 0x51) << "system program, window " << w;
        EXPECT_EQ(integ_hex(p, 24 + 3 * w, 3, 2), 0xA1) << "game's program, window " << w;
    }
}

TEST(IntegrationSound, TimerInterruptsCountAtTheChipRate)
{
    shot_run s = integ_run_shot("sndbank", 23);
    ASSERT_EQ(s.run.status, 0) << s.run.stderr_text;
    ASSERT_EQ(s.shot_status, 0);
    const picture& p = s.shot;
    // Timer A overflows every 250 x 72 = 18,000 Z80 cycles from the moment the system's sound
    // program starts it, about 141 Z80 cycles after the machine reset; the answer is made a
    // little after the vertical blank, 184,894 cycles into the frame, and the Z80 runs at a third
    // of the 68000's cycles. Every bound of both moments must give the same count.
    const int frames[3] = {5, 10, 20};
    for (int i = 0; i < 3; i++) {
        int64_t vblank = (frames[i] * 202752LL + 184894) / 3;
        int64_t fewest = (vblank - 200) / 18000, most = (vblank + 400 - 100) / 18000;
        ASSERT_EQ(fewest, most) << "an overflow too close to frame " << frames[i];
        EXPECT_EQ(integ_hex(p, 3 * i, 5, 2), fewest) << "timer interrupts by frame " << frames[i];
    }
}

} // namespace
