// The video chip's registers, data port, line counter, raster timer, acknowledge and vertical
// blank, driven through video_chip_read/write as the bus hands them over.
#include <gtest/gtest.h>

#include "exec/exec.h"
#include "startup/runtime.h"
#include "tests/video/fakes.h"
#include "video/video.h"

namespace {

// Base of the chip's address range; tests add a register offset, and offsets up to 0x1FFFC still
// reach the chip through its mirrors.
const uint32_t CHIP = 0x3C0000;

class VideoChip : public ::testing::Test {
protected:
    // Resetting the chip leaves irq_pending and the call logs alone, so they are cleared
    // separately. With cycles and frame base both 0, the line counter starts at the first line of
    // a frame.
    void SetUp() override {
        video_chip_reset();
        cpu_state.cycles = 0;
        frame_base_cycles = 0;
        irq_pending = 0;
        fake_exec_clear();
    }
    // Writes the high half first because the low write is the one that can arm the timer. In the
    // other order the timer would be armed from the new low half and the old high half.
    void set_reload(uint32_t reload) {
        video_chip_write(CHIP + 0x8, static_cast<uint16_t>(reload >> 16));
        video_chip_write(CHIP + 0xA, static_cast<uint16_t>(reload));
    }
};

// Dirties the state through the registers first, so that each zero seen after the reset is the
// work of the reset. Index 0x87FF is the highest one the data port can reach.
TEST_F(VideoChip, ResetClearsChipButNotInterruptsOrLimit) {
    video_vram[0x1234] = 0x5555;
    video_vram[0x87FF] = 0x6666;
    video_chip_write(CHIP + 0x0, 0x4321);
    video_chip_write(CHIP + 0x4, 0x20);
    // The low byte 0xF8 sets all four timer bits and the animation disable bit. The low reload
    // write then arms the timer through 0x20 and the vertical blank arms it again through 0x40,
    // which leaves a live deadline for the reset to turn off.
    video_chip_write(CHIP + 0x6, 0xFFF8);
    set_reload(0x100);
    video_vblank();
    irq_pending = IRQ_TIMER | IRQ_VBLANK;
    // Drops the deadlines logged while arming, so the final check sees just what the reset itself
    // does.
    fake_exec_clear();

    video_chip_reset();
    for (uint32_t i = 0; i < VIDEO_VRAM_WORDS; i++) ASSERT_EQ(video_vram[i], 0) << i;
    EXPECT_EQ(video_chip_regs.vram_addr, 0);
    // The modulo comes back as 1, not 0, so the data port steps one word per write after a reset.
    EXPECT_EQ(video_chip_regs.vram_modulo, 1);
    EXPECT_EQ(video_chip_regs.anim_speed, 0);
    EXPECT_EQ(video_chip_regs.anim_countdown, 0);
    EXPECT_EQ(video_chip_regs.anim_disabled, 0);
    EXPECT_EQ(video_chip_regs.timer_control, 0);
    EXPECT_EQ(video_chip_regs.timer_reload, 0u);
    EXPECT_EQ(video_anim_counter, 0);
    EXPECT_EQ(video_get_timer_deadline(), INT64_MAX);
    EXPECT_EQ(irq_pending, IRQ_TIMER | IRQ_VBLANK);
    EXPECT_TRUE(fake_lower_limit_calls.empty());
}

TEST_F(VideoChip, WritesDecodeBitsOneToThroughTheWholeRange) {
    // Offset 0x0 (the address register) at mirrors 16 bytes apart and at the range's end.
    const uint32_t mirrors[] = {0x3C0000, 0x3C0010, 0x3C1230, 0x3DFFF0};
    // The value written comes from the address (0xC000, 0xC001, 0xC123, 0xDFFF), so a mirror that
    // failed to decode would leave the previous value and be noticed.
    for (uint32_t a : mirrors) {
        video_chip_write(a, static_cast<uint16_t>(a >> 4));
        EXPECT_EQ(video_chip_regs.vram_addr, static_cast<uint16_t>(a >> 4)) << std::hex << a;
    }
    // Bits 1-3 pick the register: 0x3DFFF4 gives 4, the modulo, and 0x3C0016 gives 6, the mode,
    // where 0x0210 means speed 2 and timer bits 0x10.
    video_chip_write(0x3DFFF4, 0x0033);
    EXPECT_EQ(video_chip_regs.vram_modulo, 0x33);
    video_chip_write(0x3C0016, 0x0210);
    EXPECT_EQ(video_chip_regs.anim_speed, 2);
    EXPECT_EQ(video_chip_regs.timer_control, 0x10);
    // Offset 0xE is ignored.
    video_chip_write(0x3C000E, 0xFFFF);
    EXPECT_EQ(video_chip_regs.anim_speed, 2);
    EXPECT_EQ(video_chip_regs.vram_modulo, 0x33);
    EXPECT_EQ(video_chip_regs.vram_addr, static_cast<uint16_t>(0x3DFFF0 >> 4));
}

// Reads ignore address bit 3, so 0x8 reads the same as 0x0, although a write to 0x8 goes to the
// reload's high half. For example, 0x12346 & 6 is 6, the line counter.
TEST_F(VideoChip, ReadsDecodeBitsOneToTwoOnly) {
    video_vram[0x0120] = 0xBEEF;
    video_chip_write(CHIP + 0x0, 0x0120);
    video_chip_write(CHIP + 0x4, 0x0077);
    // At cycle 0 the line part is 0x100, shifted left by 7 to 0x8000; the counter's low three bits
    // fill the bottom, giving 0x8003.
    video_anim_counter = 3;
    struct Case {
        uint32_t offset;
        uint16_t expected;
    } cases[] = {
        {0x0, 0xBEEF}, {0x2, 0xBEEF}, {0x4, 0x0077}, {0x6, 0x8003},
        {0x8, 0xBEEF}, {0xA, 0xBEEF}, {0xC, 0x0077}, {0xE, 0x8003},
        {0x1FFF8, 0xBEEF}, {0x1FFFC, 0x0077}, {0x12346, 0x8003},
    };
    for (const Case& c : cases)
        EXPECT_EQ(video_chip_read(CHIP + c.offset), c.expected) << std::hex << c.offset;
    // No read advanced the address.
    EXPECT_EQ(video_chip_regs.vram_addr, 0x0120);
}

TEST_F(VideoChip, ByteWritesArriveAsDoubledBytes) {
    // The bus repeats a written byte in both halves at the even address.
    video_chip_write(CHIP + 0x0, 0x12 * 0x101);
    EXPECT_EQ(video_chip_regs.vram_addr, 0x1212);
    // The doubled byte 0x3131 sets the speed to 0x31 from the high half, while the low half gives
    // timer bits 0x30 with the disable bit 0x8 clear.
    video_chip_write(CHIP + 0x6, 0x31 * 0x101);
    EXPECT_EQ(video_chip_regs.anim_speed, 0x31);
    EXPECT_EQ(video_chip_regs.anim_disabled, 0);
    EXPECT_EQ(video_chip_regs.timer_control, 0x30);
    irq_pending = IRQ_RESET | IRQ_TIMER | IRQ_VBLANK;
    video_chip_write(CHIP + 0xC, 0x07 * 0x101);
    EXPECT_EQ(irq_pending, 0);
}

// An address with bit 15 set lands at 0x8000 plus its low 11 bits. The advance adds the modulo to
// the low 15 bits and keeps bit 15: 0xFFFF plus 1 becomes 0x8000, and 0x0000 plus 0xFFFF becomes
// 0x7FFF. The register keeps the unfolded address, so 0x87FF steps to 0x8800 while the next store
// goes to 0x8000.
TEST_F(VideoChip, DataPortStoresAtEffectiveIndexAndAdvances) {
    struct Case {
        uint16_t start, modulo;
        uint32_t first_index; // where the first write lands
        uint16_t next_addr;
        uint32_t second_index;
    } cases[] = {
        {0x0000, 1, 0x0000, 0x0001, 0x0001},
        {0x7FFF, 1, 0x7FFF, 0x0000, 0x0000},
        {0x87FF, 1, 0x87FF, 0x8800, 0x8000},
        {0xFFFF, 1, 0x87FF, 0x8000, 0x8000},
        {0x8123, 0x20, 0x8123, 0x8143, 0x8143},
        {0x9123, 0x20, 0x8123, 0x9143, 0x8143},
        {0x1234, 0, 0x1234, 0x1234, 0x1234},
        {0x0000, 0xFFFF, 0x0000, 0x7FFF, 0x7FFF},
        {0x8000, 0xFFFF, 0x8000, 0xFFFF, 0x87FF},
        {0x7000, 0x8000, 0x7000, 0x7000, 0x7000},
    };
    for (const Case& c : cases) {
        // The reset also zeroes video RAM, which the count of non-zero words below depends on.
        video_chip_reset();
        video_chip_write(CHIP + 0x4, c.modulo);
        video_chip_write(CHIP + 0x0, c.start);
        video_chip_write(CHIP + 0x2, 0xA001);
        EXPECT_EQ(video_vram[c.first_index], 0xA001) << std::hex << c.start;
        EXPECT_EQ(video_chip_regs.vram_addr, c.next_addr) << std::hex << c.start;
        video_chip_write(CHIP + 0x2, 0xA002);
        EXPECT_EQ(video_vram[c.second_index], 0xA002) << std::hex << c.start;
        // Counting non-zero words catches stray stores. Modulos 0 and 0x8000 leave the address
        // where it was, so both writes hit one word and the count is 1.
        int written = 0;
        for (uint32_t i = 0; i < VIDEO_VRAM_WORDS; i++) written += video_vram[i] != 0;
        EXPECT_EQ(written, c.first_index == c.second_index ? 1 : 2) << std::hex << c.start;
    }
}

// The two windows hold different words at offset 5, so an address folded into the wrong window
// reads the wrong value. 0xF805 keeps its low 11 bits, 0x005, and reads 0x8005.
TEST_F(VideoChip, HighAddressesMirrorTheUpperWindow) {
    video_vram[0x8005] = 0x1111;
    video_vram[0x0005] = 0x2222;
    const struct {
        uint16_t addr;
        uint16_t expected;
    } cases[] = {{0x0005, 0x2222}, {0x8005, 0x1111}, {0x8805, 0x1111}, {0xF805, 0x1111}};
    for (const auto& c : cases) {
        video_chip_write(CHIP, c.addr);
        EXPECT_EQ(video_chip_read(CHIP), c.expected) << std::hex << c.addr;
    }
}

TEST_F(VideoChip, LineCounterFromCyclesSinceFrameBase) {
    frame_base_cycles = 1000000;
    video_anim_counter = 0x0D; // low three bits 5
    const struct {
        int64_t offset;
        uint16_t expected;
    } cases[] = {
        {0, 0x8005},           {767, 0x8005},         {768, 0x8085},
        {16 * 768, 0x8805},    {255 * 768 + 767, 0xFF85},
        {256 * 768, 0x7C05},   {262 * 768 + 767, 0x7F05},
        {263 * 768, 0x7F85},
        // Scanline 263, after the frame loop has advanced the base: -768 to -1 cycles.
        {-1, 0x8005},          {-767, 0x8005},        {-768, 0x7F85},
    };
    for (const auto& c : cases) {
        cpu_state.cycles = frame_base_cycles + c.offset;
        EXPECT_EQ(video_chip_read(CHIP + 0x6), c.expected) << c.offset;
    }
}

// The high byte is the animation speed, bit 3 the disable flag and bits 4-7 the timer control;
// bits 0-2 are dropped, so 0x80A7 leaves 0x80, 0 and 0xA0.
TEST_F(VideoChip, ModeRegisterFields) {
    const struct {
        uint16_t value;
        uint8_t speed, disabled, control;
    } cases[] = {
        {0x0000, 0, 0, 0x00}, {0x12FF, 0x12, 1, 0xF0}, {0xFF07, 0xFF, 0, 0x00},
        {0x0008, 0, 1, 0x00}, {0x0050, 0, 0, 0x50},    {0x80A7, 0x80, 0, 0xA0},
    };
    for (const auto& c : cases) {
        video_chip_write(CHIP + 0x6, c.value);
        EXPECT_EQ(video_chip_regs.anim_speed, c.speed) << std::hex << c.value;
        EXPECT_EQ(video_chip_regs.anim_disabled, c.disabled) << std::hex << c.value;
        EXPECT_EQ(video_chip_regs.timer_control, c.control) << std::hex << c.value;
    }
    // Mode writes do not arm the timer, even 0x12FF with every timer bit set; arming takes a
    // reload write or a vertical blank.
    EXPECT_TRUE(fake_lower_limit_calls.empty());
    EXPECT_EQ(video_get_timer_deadline(), INT64_MAX);
}

// The deadline is the current cycle plus 2 * (reload + 1): reload 0x100 from cycle 5000 gives 5000
// + 0x202. Reload 0xFFFFFFFF means never, and 0xFFFFFFFE is the longest real period, whose
// doubling needs 64-bit arithmetic. Mode 0xD0 lacks the 0x20 bit, so its reload is stored without
// arming.
TEST_F(VideoChip, LowReloadWriteArmsOnlyUnderLoadBit) {
    const struct {
        uint16_t mode;
        uint32_t reload;
        int64_t deadline; // expected, from cycles 5000
    } cases[] = {
        {0x20, 0x00000000, 5002},
        {0x20, 0x00012345, 5000 + 2 * 0x12345 + 2},
        {0x20, 0xFFFFFFFE, 5000 + 2 * int64_t(0xFFFFFFFE) + 2},
        {0xB0, 0x00000100, 5000 + 0x202},
        {0x20, 0xFFFFFFFF, INT64_MAX},
        {0xD0, 0x00000100, INT64_MAX},
    };
    for (const auto& c : cases) {
        video_chip_reset();
        fake_exec_clear();
        cpu_state.cycles = 5000;
        video_chip_write(CHIP + 0x6, c.mode);
        video_chip_write(CHIP + 0x8, static_cast<uint16_t>(c.reload >> 16));
        EXPECT_EQ(video_get_timer_deadline(), INT64_MAX) << "the high word never arms";
        video_chip_write(CHIP + 0xA, static_cast<uint16_t>(c.reload));
        EXPECT_EQ(video_chip_regs.timer_reload, c.reload);
        EXPECT_EQ(video_get_timer_deadline(), c.deadline) << std::hex << c.reload;
        // The CPU's run limit is lowered when there is a real deadline to meet, and exactly once;
        // an unarmed timer asks for nothing.
        if (c.deadline == INT64_MAX)
            EXPECT_TRUE(fake_lower_limit_calls.empty());
        else
            EXPECT_EQ(fake_lower_limit_calls, std::vector<int64_t>{c.deadline});
    }
}

TEST_F(VideoChip, ReloadOfNeverTurnsAnArmedTimerOff) {
    video_chip_write(CHIP + 0x6, 0x20);
    set_reload(0x40);
    ASSERT_EQ(video_get_timer_deadline(), 0x82);
    // With 0x20 clear the write only stores the word.
    video_chip_write(CHIP + 0x6, 0x00);
    set_reload(0xFFFFFFFF);
    EXPECT_EQ(video_get_timer_deadline(), 0x82);
    video_chip_write(CHIP + 0x6, 0x20);
    // Writing the low half again is enough: the high half stored earlier completes 0xFFFFFFFF, and
    // with 0x20 set this write now takes effect.
    video_chip_write(CHIP + 0xA, 0xFFFF);
    EXPECT_EQ(video_get_timer_deadline(), INT64_MAX);
}

// Bit 0x10 raises the interrupt and bit 0x80 re-arms. A reload of 100 makes a period of 202
// cycles, added to the old deadline 10202 and not to the current cycle, so firing 17 cycles late
// still gives 10404 and the lateness does not build up.
TEST_F(VideoChip, ExpiryRaisesAndReArmsFromTheOldDeadline) {
    const struct {
        uint16_t mode;
        uint32_t reload;
        int64_t overrun;  // cycles past the deadline when the timer fires
        uint8_t irq;      // irq_pending after expiry
        int64_t next;     // next deadline
    } cases[] = {
        {0x20, 100, 0, 0, INT64_MAX},
        {0x30, 100, 0, IRQ_TIMER, INT64_MAX},
        {0xB0, 100, 0, IRQ_TIMER, 10000 + 2 * 202},
        {0xA0, 100, 17, 0, 10000 + 2 * 202},
        // Overran by more than a period: the new deadline is already due.
        {0xB0, 100, 500, IRQ_TIMER, 10000 + 2 * 202},
    };
    for (const auto& c : cases) {
        video_chip_reset();
        irq_pending = 0;
        cpu_state.cycles = 10000;
        video_chip_write(CHIP + 0x6, c.mode);
        set_reload(c.reload);
        ASSERT_EQ(video_get_timer_deadline(), 10000 + 202);
        // Removes the deadline logged by set_reload, leaving what the expiry itself requests.
        fake_exec_clear();
        cpu_state.cycles = video_get_timer_deadline() + c.overrun;
        video_timer_fire();
        EXPECT_EQ(irq_pending, c.irq) << std::hex << c.mode;
        EXPECT_EQ(video_get_timer_deadline(), c.next) << std::hex << c.mode;
        if (c.next == INT64_MAX)
            EXPECT_TRUE(fake_lower_limit_calls.empty());
        else
            EXPECT_EQ(fake_lower_limit_calls, std::vector<int64_t>{c.next});
        EXPECT_TRUE(fake_update_irq_calls.empty()) << "the timer never updates the CPU";
    }
}

// Expiry re-arms from the reload stored at that moment, not the one the timer was armed with. The
// first reload of 10 gives deadline 22, which still raises the interrupt before the timer stops.
TEST_F(VideoChip, PeriodicTimerStopsWhenReloadBecomesNever) {
    video_chip_write(CHIP + 0x6, 0xB0);
    set_reload(10);
    video_chip_write(CHIP + 0x6, 0x90); // no arming on load from here on
    set_reload(0xFFFFFFFF);
    ASSERT_EQ(video_get_timer_deadline(), 22);
    fake_exec_clear();
    cpu_state.cycles = 22;
    video_timer_fire();
    EXPECT_EQ(irq_pending, IRQ_TIMER);
    EXPECT_EQ(video_get_timer_deadline(), INT64_MAX);
    EXPECT_TRUE(fake_lower_limit_calls.empty());
}

// The interrupt bit is looked at on expiry, not when arming, and clearing the mode does not cancel
// the deadline of 2 * 51 = 102.
TEST_F(VideoChip, TimerArmedWithInterruptBitStillExpiresSilentlyAfterItIsCleared) {
    video_chip_write(CHIP + 0x6, 0x30);
    set_reload(50);
    video_chip_write(CHIP + 0x6, 0x00);
    EXPECT_EQ(video_get_timer_deadline(), 102);
    cpu_state.cycles = 102;
    video_timer_fire();
    EXPECT_EQ(irq_pending, 0);
    EXPECT_EQ(video_get_timer_deadline(), INT64_MAX);
}

// Bits 0, 1 and 2 acknowledge reset, timer and vertical blank. Value 0 clears nothing but still
// has to reach exec_update_irq.
TEST_F(VideoChip, AcknowledgeClearsBitsAndAlwaysUpdatesTheCpu) {
    for (uint16_t value = 0; value < 8; value++) {
        irq_pending = IRQ_RESET | IRQ_TIMER | IRQ_VBLANK;
        fake_exec_clear();
        video_chip_write(CHIP + 0xC, value);
        uint8_t expected = IRQ_RESET | IRQ_TIMER | IRQ_VBLANK;
        if (value & 1) expected &= ~IRQ_RESET;
        if (value & 2) expected &= ~IRQ_TIMER;
        if (value & 4) expected &= ~IRQ_VBLANK;
        EXPECT_EQ(irq_pending, expected) << value;
        // exec_update_irq runs once, after the bits were cleared.
        EXPECT_EQ(fake_update_irq_calls, std::vector<uint8_t>{expected}) << value;
    }
    // Bits above 2 are ignored; the mirror at 0x1C acknowledges too.
    irq_pending = IRQ_TIMER;
    fake_exec_clear();
    video_chip_write(CHIP + 0x1C, 0xFFF8);
    EXPECT_EQ(irq_pending, IRQ_TIMER);
    EXPECT_EQ(fake_update_irq_calls.size(), 1u);
}

TEST_F(VideoChip, VblankRaisesInterruptWithoutUpdatingTheCpu) {
    irq_pending = IRQ_TIMER;
    video_vblank();
    EXPECT_EQ(irq_pending, IRQ_TIMER | IRQ_VBLANK);
    EXPECT_TRUE(fake_update_irq_calls.empty());
    EXPECT_TRUE(fake_lower_limit_calls.empty());
}

// Counter after each of a run of vertical blanks, from reset.
TEST_F(VideoChip, AnimationCounterStepsEverySpeedPlusOneBlanks) {
    // The countdown is 0 after a reset, so the first blank steps the counter and reloads the
    // countdown with the speed. Speed 2 therefore steps on blanks 1, 4 and 7. The counter is eight
    // bits wide, so 256 steps bring it back to 0.
    const struct {
        uint16_t mode;
        int blanks;
        uint8_t counter;
    } cases[] = {
        {0x0000, 1, 1},    {0x0000, 5, 5},     {0x0000, 256, 0},  {0x0000, 259, 3},
        {0x0200, 1, 1},    {0x0200, 3, 1},     {0x0200, 4, 2},    {0x0200, 7, 3},
        {0xFF00, 1, 1},    {0xFF00, 256, 1},   {0xFF00, 257, 2},
        {0x0008, 10, 0},   {0x0308, 10, 0},
    };
    for (const auto& c : cases) {
        video_chip_reset();
        video_chip_write(CHIP + 0x6, c.mode);
        for (int i = 0; i < c.blanks; i++) video_vblank();
        EXPECT_EQ(video_anim_counter, c.counter)
            << std::hex << c.mode << " " << std::dec << c.blanks;
    }
}

// Eleven steps at speed 0 leave the counter at 11, whose low three bits are 3.
TEST_F(VideoChip, AnimationBitsShowInTheLineCounter) {
    video_chip_write(CHIP + 0x6, 0x0000);
    for (int i = 0; i < 11; i++) video_vblank();
    EXPECT_EQ(video_chip_read(CHIP + 0x6), 0x8000 | 3);
}

TEST_F(VideoChip, DisablingHoldsCounterAndCountdown) {
    video_chip_write(CHIP + 0x6, 0x0300);
    video_vblank(); // steps, countdown = 3
    video_vblank(); // countdown 2
    video_chip_write(CHIP + 0x6, 0x0308);
    for (int i = 0; i < 20; i++) video_vblank();
    EXPECT_EQ(video_anim_counter, 1);
    EXPECT_EQ(video_chip_regs.anim_countdown, 2);
    // Enabling again does not reload the countdown: from 2, two blanks bring it to 0 and the third
    // steps the counter.
    video_chip_write(CHIP + 0x6, 0x0300);
    video_vblank();
    video_vblank();
    EXPECT_EQ(video_anim_counter, 1);
    video_vblank();
    EXPECT_EQ(video_anim_counter, 2);
}

TEST_F(VideoChip, VblankArmsTheTimerUnderItsBit) {
    // The mode is still 0, so the reload is merely stored and the first blank leaves the timer
    // off.
    set_reload(1000);
    cpu_state.cycles = 184894;
    video_vblank();
    EXPECT_EQ(video_get_timer_deadline(), INT64_MAX);
    video_chip_write(CHIP + 0x6, 0x40);
    video_vblank();
    EXPECT_EQ(video_get_timer_deadline(), 184894 + 2002);
    EXPECT_EQ(fake_lower_limit_calls, std::vector<int64_t>{184894 + 2002});
    // A reload of never turns it off at the next vertical blank.
    video_chip_write(CHIP + 0x8, 0xFFFF);
    // Mode 0x40 has no load bit, so these writes leave the running deadline alone until the blank
    // reads the new reload.
    video_chip_write(CHIP + 0xA, 0xFFFF);
    video_vblank();
    EXPECT_EQ(video_get_timer_deadline(), INT64_MAX);
}

} // namespace
