// Catch-up with waits skipped against catch-up stepping through every pass: a program that waits
// polling, halted and with interrupts off (programs/waiter.asm) must come out the same in cycle
// counts, registers, RAM (which logs the registers at every interrupt), chip accesses and
// samples.
#include <cstring>

#include "harness.h"

namespace {

// The sound side as seen after one catch-up.
struct moment {
    int64_t clock;
    uint64_t cyc;
    z80_regs regs;
    uint8_t ram[2048];
    uint8_t status;
    int64_t deadline_a;
    int64_t deadline_b;
    size_t chip_events;
};

struct session {
    std::vector<moment> moments;
    std::vector<fake_ym_event> chip;
    std::vector<stereo_frame> samples;
    int64_t skipped;
};

class WaitSkip : public SoundSide {
protected:
    void note(session* s)
    {
        moment m;
        m.clock = audio_clock;
        m.cyc = audio_cpu.cyc;
        z80_get_regs(&audio_cpu, &m.regs);
        std::memcpy(m.ram, audio_ram, sizeof m.ram);
        m.status = ym_shadow.status;
        m.deadline_a = ym_timer_a_deadline;
        m.deadline_b = ym_timer_b_deadline;
        m.chip_events = fake_ym.events.size();
        s->moments.push_back(m);
    }

    // Forty video frames: commands at set times (to wait halted, with interrupts off, through a
    // subroutine, on the timer flag, on the latch, to end those waits, to stop the timers), and
    // between them catch-ups at uneven steps, as reply reads of the 68000 would make them.
    session run(int skip)
    {
        session s;
        start(0x40000, false, "waiter");
        fake_ym.counting = true;
        audio_skip_waits = skip;
        int64_t skipped0 = audio_skipped_cycles;
        struct command {
            int frame;
            int64_t offset; // 68000 cycles into the frame
            uint8_t value;
        };
        const command commands[] = {
            {2, 1000, 0x01},  {5, 90000, 0x07},  {9, 5, 0x02},      {12, 4444, 0x04},
            {14, 150000, 0x09}, {16, 500, 0x06}, {18, 99999, 0x0A}, {20, 77777, 0x01},
            {22, 2000, 0x05}, {24, 3000, 0x02},  {24, 3001, 0x05},  {27, 60000, 0x04},
            {30, 20000, 0x03}, {34, 100, 0x08}};
        uint32_t x = 12345;
        static stereo_frame out[4096];
        for (int f = 0; f < 40; f++) {
            int64_t frame_start = static_cast<int64_t>(f) * AUDIO_CYCLES_PER_FRAME_68K;
            int64_t at = 0;
            while (at < AUDIO_CYCLES_PER_FRAME_68K) {
                x = x * 1103515245u + 12345u;
                int64_t next = at + 1 + (x >> 16) % 30000;
                for (const command& c : commands) {
                    if (c.frame == f && c.offset >= at && c.offset < next) {
                        cpu_state.cycles = frame_start + c.offset;
                        audio_write_command(c.value);
                        note(&s);
                    }
                }
                at = next < AUDIO_CYCLES_PER_FRAME_68K ? next : AUDIO_CYCLES_PER_FRAME_68K;
                cpu_state.cycles = frame_start + at;
                audio_read_reply();
                note(&s);
            }
            size_t n = audio_end_frame(out, 4096);
            s.samples.insert(s.samples.end(), out, out + n);
        }
        s.chip = fake_ym.events;
        s.skipped = audio_skipped_cycles - skipped0;
        audio_skip_waits = 1;
        return s;
    }
};

TEST_F(WaitSkip, SkippedWaitsRunAsSteppedOnes)
{
    session stepped = run(0);
    session skipped = run(1);
    EXPECT_EQ(stepped.skipped, 0);
    EXPECT_GT(skipped.skipped, 30 * 67584) << "most of the time was spent waiting";
    // The program really went through its interrupts and waits.
    const moment& end = stepped.moments.back();
    EXPECT_GT(end.ram[0x02] | end.ram[0x03] << 8, 200) << "timer interrupts";
    // Two commands written together raise one NMI; the one that ends the latch poll raises
    // none.
    EXPECT_EQ(end.ram[0x04], 12) << "NMIs";
    ASSERT_EQ(stepped.moments.size(), skipped.moments.size());
    for (size_t i = 0; i < stepped.moments.size(); i++) {
        const moment& a = stepped.moments[i];
        const moment& b = skipped.moments[i];
        SCOPED_TRACE(i);
        ASSERT_EQ(a.clock, b.clock);
        ASSERT_EQ(a.cyc, b.cyc);
        ASSERT_EQ(std::memcmp(&a.regs, &b.regs, sizeof a.regs), 0);
        ASSERT_EQ(std::memcmp(a.ram, b.ram, sizeof a.ram), 0);
        ASSERT_EQ(a.status, b.status);
        ASSERT_EQ(a.deadline_a, b.deadline_a);
        ASSERT_EQ(a.deadline_b, b.deadline_b);
        ASSERT_EQ(a.chip_events, b.chip_events);
    }
    ASSERT_EQ(stepped.chip.size(), skipped.chip.size());
    for (size_t i = 0; i < stepped.chip.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stepped.chip[i].write, skipped.chip[i].write);
        EXPECT_EQ(stepped.chip[i].offset, skipped.chip[i].offset);
        EXPECT_EQ(stepped.chip[i].value, skipped.chip[i].value);
        EXPECT_EQ(stepped.chip[i].frames_before, skipped.chip[i].frames_before);
        EXPECT_EQ(stepped.chip[i].clock, skipped.chip[i].clock);
    }
    ASSERT_EQ(stepped.samples.size(), skipped.samples.size());
    EXPECT_EQ(std::memcmp(stepped.samples.data(), skipped.samples.data(),
                          stepped.samples.size() * sizeof(stereo_frame)),
              0);
}

} // namespace
