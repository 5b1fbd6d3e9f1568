// The YM2610 connection and the sample stream: chip set-up, sample ROM reads, the register
// shadow, the two timers against the Z80's interrupt, the chip ports, the ring and the output.
#include <cstdlib>
#include <cstring>

#include "harness.h"
#include "host/host.h"
#include "host/outfile.h"
#include "tests/temp_dir.h"

namespace {

// The tests act through mailbox requests that the emulated Z80 carries out, so a register write
// passes through the real port and catch-up code before the shadow, the deadlines or the recording
// chip's log are checked. Three clocks meet here: cpu_state.cycles counts 68000 cycles,
// audio_clock counts Z80 cycles at a third of that rate, and the chip makes one sample frame per
// 72 Z80 cycles. A test calls start() first, because it fills the ROMs, zeroes the 68000 clock and
// empties the logs.
class YmConnection : public SoundSide {
protected:
    // Bank-0 register write through the Z80's ports 4 and 5.
    void write_reg(uint8_t reg, uint8_t value) { request(REQ_YM_WRITE0, reg, value); }
    // Splits the ten-bit timer A value over two registers: 1009 becomes 252 in 0x24 and 0xFD in
    // 0x25, and 252 * 4 + 1 gives 1009 again.
    void set_ta(int ta)
    {
        write_reg(0x24, static_cast<uint8_t>(ta >> 2));
        write_reg(0x25, static_cast<uint8_t>((ta & 3) | 0xFC)); // only bits 0-1 count
    }
    // Writes the timer control through the Z80 and returns the clock at the start of the
    // instruction that did it (the timer's start), found from the deadline it set.
    int64_t start_timer(uint8_t control, int64_t* deadline)
    {
        // The request is posted by hand because request() advances in slices of 50 cycles, which
        // would hide the exact instruction that started the timer.
        audio_ram[MB_ARG1] = 0x27;
        audio_ram[MB_ARG2] = control;
        audio_ram[MB_REQUEST] = REQ_YM_WRITE0;
        // The timer must be stopped on entry: with a deadline already set, the first step would
        // satisfy the condition and return a wrong start. A result of -1 means the timer never
        // started.
        int64_t at = step_until([&] { return *deadline != YM_TIMER_STOPPED; });
        // The write takes effect before the program clears its request, so it is stepped on until
        // the mailbox is free for the next one.
        for (int i = 0; i < 100 && audio_ram[MB_REQUEST] != 0; i++)
            step_once();
        return at;
    }
};

// The chip object outlives a single start(), and fake_ym_clear() keeps the construction count, so
// two starts must still show one construction. Resets also add up across starts, which is why only
// their difference is checked.
TEST_F(YmConnection, ChipIsMadeOnceWithItsMaskAndFidelity)
{
    start();
    start();
    EXPECT_EQ(fake_ym.constructed, 1);
    EXPECT_EQ(fake_ym.channel_mask, 0x36);
    EXPECT_EQ(fake_ym.fidelity, ymfm::OPN_FIDELITY_MED);
    int resets = fake_ym.resets;
    audio_reset();
    EXPECT_EQ(fake_ym.resets, resets + 1);
}

// The two ROMs lie end to end for both ADPCM classes: sample_a fills 0x000-0x0FF and sample_b
// 0x100-0x17F, so 0x17F is the last byte and 0x180 already reads 0. Other access classes read 0
// even at an address that holds data.
TEST_F(YmConnection, SampleRomsFormOneAddressSpace)
{
    start();
    struct row {
        ymfm::access_class type;
        uint32_t address;
        int expected; // -1: 0 for nothing there
    };
    // Built after start(), since the expected bytes are read from the ROM vectors it fills.
    const row rows[] = {
        {ymfm::ACCESS_ADPCM_A, 0x000, sample_a[0x00]},  {ymfm::ACCESS_ADPCM_A, 0x0FF, sample_a[0xFF]},
        {ymfm::ACCESS_ADPCM_B, 0x010, sample_a[0x10]},  {ymfm::ACCESS_ADPCM_B, 0x100, sample_b[0x00]},
        {ymfm::ACCESS_ADPCM_A, 0x17F, sample_b[0x7F]},  {ymfm::ACCESS_ADPCM_B, 0x180, -1},
        {ymfm::ACCESS_ADPCM_A, 0xFFFFFF, -1},           {ymfm::ACCESS_IO, 0x000, -1},
        {ymfm::ACCESS_PCM, 0x010, -1},
    };
    ASSERT_NE(fake_ym.intf, nullptr);
    for (const row& r : rows)
        EXPECT_EQ(fake_ym.intf->ymfm_external_read(r.type, r.address), r.expected < 0 ? 0 : r.expected)
            << "class " << r.type << " address " << std::hex << r.address;
}

// In control, 0x05 runs timer A with its flag enabled and 0x0A does so for timer B. Each ack
// repeats those bits and adds the flag reset, 0x10 for A or 0x20 for B, so acknowledging does not
// stop the timer.
struct timer_case {
    const char* text;
    int ta, tb;
    uint8_t control;
    uint8_t ack; // what the interrupt handler writes to 0x27
    uint8_t flag;
    bool timer_b;
};

// Checks the period, the flag and the interrupt over two overflows for each timer.
TEST_F(YmConnection, TimerOverflowRaisesTheInterruptAtItsCycle)
{
    const timer_case cases[] = {
        {"timer A, TA=1000", 1000, 0, 0x05, 0x15, 0x01, false},
        {"timer A, TA=0", 0, 0, 0x05, 0x15, 0x01, false},
        {"timer A, TA=1009: low bits in 0x25", 1009, 0, 0x05, 0x15, 0x01, false},
        {"timer B, TB=250", 0, 250, 0x0A, 0x2A, 0x02, true},
        {"timer B, TB=0", 0, 0, 0x0A, 0x2A, 0x02, true},
    };
    for (const timer_case& c : cases) {
        SCOPED_TRACE(c.text);
        start();
        set_ta(c.ta);
        write_reg(0x26, static_cast<uint8_t>(c.tb));
        // The handler's acknowledge value has to be in RAM before interrupts are enabled, as the
        // handler writes it to 0x27.
        audio_ram[MB_IRQ_ACK] = c.ack;
        request(REQ_IRQ_ON);
        int64_t* deadline = c.timer_b ? &ym_timer_b_deadline : &ym_timer_a_deadline;
        // TA=1000 gives 24 * 72 = 1,728 Z80 cycles and TB=250 gives 6 * 1,152 = 6,912. TA=1009
        // gives 1,080; losing its low bits would make it 1008 and give 1,152.
        int64_t period = c.timer_b ? (256 - c.tb) * 1152 : (1024 - c.ta) * 72;
        int64_t started = start_timer(c.control, deadline);
        ASSERT_GE(started, 0);
        EXPECT_EQ(*deadline, started + period);
        // The second round shows that a new deadline counts from the previous one and not from the
        // later clock at which the overflow was noticed; otherwise each overshoot would add up as
        // drift.
        for (int overflow = 1; overflow <= 2; overflow++) {
            int64_t due = started + overflow * period;
            int64_t before = step_until([&] { return (ym_shadow.status & c.flag) != 0; }, 1000000);
            EXPECT_LT(before, due) << "the flag rises with the step that reaches the deadline";
            EXPECT_GE(audio_clock, due);
            EXPECT_EQ(ym_shadow.status & ~c.flag, 0);
            EXPECT_EQ(*deadline, due + period);
            step_once(); // the interrupt is taken at the end of the next step
            EXPECT_EQ(audio_cpu.pc, 0x38);
            step_until([&] { return ym_shadow.status == 0; }, 100);
            EXPECT_EQ(audio_ram[MB_IRQ_COUNT], overflow);
            EXPECT_EQ(*deadline, due + period) << "acknowledging keeps the timer running";
        }
    }
}

// Timers looked at only once per catch-up would deliver far fewer than the roughly twenty
// interrupts due here.
TEST_F(YmConnection, TimersAdvanceAfterEveryInstructionOfALongCatchUp)
{
    start();
    set_ta(1000); // 1,728 Z80 cycles
    audio_ram[MB_IRQ_ACK] = 0x15;
    request(REQ_IRQ_ON);
    write_reg(0x27, 0x05);
    // Written directly, since request() would wait for a completion that does not come by itself.
    audio_ram[MB_REQUEST] = REQ_BUSY; // runs until cleared
    // The timer is already running at this point, so its phase against this clock is unknown and
    // the count may differ by one either way.
    int64_t from = audio_clock;
    int before = audio_ram[MB_IRQ_COUNT];
    cpu_state.cycles += 3 * 1728 * 20; // one catch-up over twenty periods
    audio_catch_up();
    int64_t expected = (audio_clock - from) / 1728;
    int taken = audio_ram[MB_IRQ_COUNT] - before;
    EXPECT_GE(taken, expected - 1);
    EXPECT_LE(taken, expected + 1);
}

// Control 0x01 runs timer A without enabling its flag. The deadline must still move on by a period
// at each overflow: after three of them it stands at the start plus 4 * 1,728 = 6,912.
TEST_F(YmConnection, FlagNeverRisesWhenNotEnabled)
{
    start();
    set_ta(1000);
    request(REQ_IRQ_ON);
    int64_t started = start_timer(0x01, &ym_timer_a_deadline);
    run_z80(1728 * 3 + 100);
    EXPECT_EQ(ym_shadow.status, 0);
    EXPECT_EQ(audio_ram[MB_IRQ_COUNT], 0);
    EXPECT_EQ(ym_timer_a_deadline, started + 4 * 1728) << "the timer ran three periods";
}

// With interrupts off no handler acknowledges, so the test clears the flag itself. A restart would
// show as a deadline one period after the write instead of two periods after the original start.
TEST_F(YmConnection, ResetFlagWriteKeepsTheTimerRunning)
{
    start();
    set_ta(1000);
    int64_t started = start_timer(0x05, &ym_timer_a_deadline);
    run_z80(1728 + 200);
    ASSERT_EQ(ym_shadow.status, 0x01) << "interrupts are off: the flag stays up";
    write_reg(0x27, 0x15);
    EXPECT_EQ(ym_shadow.status, 0);
    EXPECT_EQ(ym_timer_a_deadline, started + 2 * 1728) << "0x15 keeps bit 0 set: no restart";
    EXPECT_EQ(ym_shadow.last_reg27, 0x15);
}

// A new TA leaves the running period alone: the first overflow stays at 73,728 cycles, and only
// the deadline set there uses the new 1,728.
TEST_F(YmConnection, PeriodChangeTakesEffectAtTheNextOverflow)
{
    start();
    set_ta(0); // 73,728 Z80 cycles
    int64_t started = start_timer(0x01, &ym_timer_a_deadline);
    set_ta(1000);
    EXPECT_EQ(ym_timer_a_deadline, started + 73728);
    run_z80(73728 + 100);
    EXPECT_EQ(ym_timer_a_deadline, started + 73728 + 1728);
    // Both writes have to finish within timer A's current 1,728-cycle period, or its deadline
    // would move for a reason other than the one tested.
    write_reg(0x26, 200);
    write_reg(0x27, 0x03); // A keeps running, B starts
    EXPECT_EQ(ym_timer_a_deadline, started + 73728 + 1728);
    EXPECT_NE(ym_timer_b_deadline, YM_TIMER_STOPPED);
    write_reg(0x27, 0x02); // A stops
    EXPECT_EQ(ym_timer_a_deadline, YM_TIMER_STOPPED);
    EXPECT_NE(ym_timer_b_deadline, YM_TIMER_STOPPED);
}

// Register 0x27 controls the timers only in bank 0. Through bank 1 the value is stored in that
// bank's shadow and latch, while last_reg27 and both deadlines stay untouched.
TEST_F(YmConnection, ControlThroughBankOneStartsNoTimer)
{
    start();
    request(REQ_YM_WRITE1, 0x27, 0x05);
    EXPECT_EQ(ym_shadow.regs[1][0x27], 0x05);
    EXPECT_EQ(ym_shadow.addr_latch[1], 0x27);
    EXPECT_EQ(ym_shadow.last_reg27, 0);
    EXPECT_EQ(ym_timer_a_deadline, YM_TIMER_STOPPED);
    EXPECT_EQ(ym_timer_b_deadline, YM_TIMER_STOPPED);
    run_z80(100000);
    EXPECT_EQ(ym_shadow.status, 0);
}

TEST_F(YmConnection, PortFiveReadsBackTheShadowAndPortFourTheFlags)
{
    start();
    write_reg(0x10, 0xAB); // an ADPCM-B register the chip cannot read back
    write_reg(0x2D, 0x5C);
    request(REQ_YM_READ5, 0x10);
    EXPECT_EQ(audio_ram[MB_RESULT], 0xAB);
    request(REQ_YM_READ5, 0x2D);
    EXPECT_EQ(audio_ram[MB_RESULT], 0x5C);
    // Set by hand, as no timer runs in this test to raise a flag.
    ym_shadow.status = 0x02;
    request(REQ_YM_READ4);
    EXPECT_EQ(audio_ram[MB_RESULT], 0x02);
    // A nonzero chip value makes a port 7 read that reached the chip show up as 0x55 instead of 0.
    fake_ym.read_value[3] = 0x55;
    EXPECT_EQ(audio_port_in(&audio_cpu, 0x07), 0) << "port 7 reads nothing";
    EXPECT_EQ(audio_port_in(&audio_cpu, 0x14), 0x02) << "0x14 decodes as port 4";
    for (const fake_ym_event& e : fake_ym.events)
        EXPECT_TRUE(e.write) << "ports 4, 5 and 7 are never read from the chip";
}

// Port 6 is chip offset 2. The chip must be rendered up to the access before it is read, so its
// status belongs to the right moment: at clock 5,100, for example, 70 whole frames have to be
// made.
TEST_F(YmConnection, PortSixRendersFirstAndReadsTheSecondStatus)
{
    start();
    fake_ym.read_value[2] = 0x81;
    run_z80(5000);
    request(REQ_YM_READ6);
    EXPECT_EQ(audio_ram[MB_RESULT], 0x81);
    ASSERT_EQ(fake_ym.events.size(), 1u);
    const fake_ym_event& e = fake_ym.events[0];
    EXPECT_FALSE(e.write);
    EXPECT_EQ(e.offset, 2u);
    EXPECT_EQ(e.frames_before, static_cast<uint64_t>(e.clock / 72));
}

// Each register write arrives as an address write and a data write, at offsets 0 and 1 for bank 0
// and 2 and 3 for bank 1, so three requests give six events. Register 0x27 is passed on too,
// although the timers are kept outside the chip.
TEST_F(YmConnection, EveryWriteReachesTheChipAfterTheFramesUpToIt)
{
    start();
    run_z80(3000);
    write_reg(0x30, 0x71);
    run_z80(2000);
    request(REQ_YM_WRITE1, 0x01, 0x0F);
    run_z80(700);
    write_reg(0x27, 0x30);
    struct expected_write {
        uint32_t offset;
        uint8_t value;
    };
    const expected_write want[] = {{0, 0x30}, {1, 0x71}, {2, 0x01}, {3, 0x0F}, {0, 0x27}, {1, 0x30}};
    ASSERT_EQ(fake_ym.events.size(), std::size(want));
    int64_t last_clock = 0;
    for (size_t i = 0; i < std::size(want); i++) {
        const fake_ym_event& e = fake_ym.events[i];
        EXPECT_TRUE(e.write);
        EXPECT_EQ(e.offset, want[i].offset) << i;
        EXPECT_EQ(e.value, want[i].value) << i;
        EXPECT_EQ(e.frames_before, static_cast<uint64_t>(e.clock / 72)) << i;
        EXPECT_GT(e.clock, last_clock);
        last_clock = e.clock;
    }
}

class SampleStream : public SoundSide {};

// A video frame lasts 202,752 / 3 = 67,584 Z80 cycles, or 938.67 sample frames, so the whole
// number handed over varies between two values. The total must match the frames made, with none
// lost or repeated.
TEST_F(SampleStream, EachVideoFrameHands938Or939Frames)
{
    start();
    stereo_frame out[4096];
    size_t total = 0;
    for (int f = 1; f <= 60; f++) {
        cpu_state.cycles = int64_t(f) * 202752;
        size_t n = audio_end_frame(out, 4096);
        EXPECT_TRUE(n == 938 || n == 939) << "frame " << f << ": " << n;
        total += n;
        EXPECT_EQ(audio_frames_made, audio_clock / 72);
        EXPECT_EQ(audio_ring_count, 0u);
    }
    EXPECT_EQ(total, static_cast<size_t>(audio_frames_made));
}

// The 10,000 waiting frames leave as 4,096 + 4,096 + 1,808. Counting output stays below its wrap
// at 30,000, so a sample's value is also its frame number.
TEST_F(SampleStream, AtMost4096FramesPerCallOldestFirst)
{
    start();
    fake_ym.counting = true;
    cpu_state.cycles = 10000 * 72 * 3;
    stereo_frame out[4096];
    size_t want[] = {4096, 4096, 1808};
    size_t handed = 0;
    for (size_t expect : want) {
        cpu_state.cycles = 10000 * 72 * 3; // no time passes between the calls
        size_t n = audio_end_frame(out, 4096);
        ASSERT_EQ(n, expect);
        EXPECT_EQ(audio_ring_count, 10000 - handed - n);
        for (size_t i = 0; i < n; i += 511) {
            EXPECT_EQ(out[i].left, static_cast<int16_t>(handed + i));
            EXPECT_EQ(out[i].right, static_cast<int16_t>(-static_cast<int>(handed + i)));
        }
        handed += n;
    }
}

// The ring holds 16,384 frames. After 20,000 are made without being collected, frames 0 to 3,615
// are gone and 3,616 is the oldest left.
TEST_F(SampleStream, OverflowDropsTheOldestFrames)
{
    start();
    fake_ym.counting = true;
    cpu_state.cycles = 20000 * 72 * 3;
    audio_catch_up();
    audio_render_to_now();
    EXPECT_EQ(audio_ring_count, 16384u);
    static stereo_frame out[16384];
    size_t n = audio_end_frame(out, 16384);
    ASSERT_EQ(n, 16384u);
    EXPECT_EQ(out[0].left, 20000 - 16384);
    EXPECT_EQ(out[16383].left, 19999);
    for (size_t i = 1; i < n; i++)
        ASSERT_EQ(out[i].left, out[i - 1].left + 1) << i;
}

TEST_F(SampleStream, SummedOutputsAreClampedTo16Bits)
{
    start();
    struct row {
        int32_t fm_left, fm_right, ssg;
        int16_t left, right;
    };
    // The SSG output is added to both sides before clamping. The rows near the 32-bit limits need
    // a wider sum: 2147483000 twice would wrap to -1,296 in 32 bits instead of clamping to 32,767.
    const row rows[] = {
        {100, -200, 300, 400, 100},
        {30000, -30000, 5000, 32767, -25000},
        {-30000, 10000, -5000, -32768, 5000},
        {32767, -32768, 0, 32767, -32768},
        {2147483000, -2147483000, 2147483000, 32767, 0},
        {-2147483000, -2147483000, -2147483000, -32768, -32768},
    };
    for (const row& r : rows) {
        fake_ym.output[0] = r.fm_left;
        fake_ym.output[1] = r.fm_right;
        fake_ym.output[2] = r.ssg;
        stereo_frame f[2] = {};
        // Two frames are rendered and the second checked, which shows that the output reaches past
        // the first frame of a block.
        ym_render(f, 2);
        EXPECT_EQ(f[1].left, r.left) << r.fm_left << " + " << r.ssg;
        EXPECT_EQ(f[1].right, r.right) << r.fm_right << " + " << r.ssg;
    }
}

// The reset comes at 304,128 cycles, where the frame count jumps to 101,376 / 72 = 1,408 without
// the skipped half frame being rendered. The next call then hands over only the remaining half,
// about 469 frames.
TEST_F(SampleStream, ResetWithoutCatchUpSkipsItsTime)
{
    start(0x40000, true);
    stereo_frame out[4096];
    cpu_state.cycles = 202752;
    audio_end_frame(out, 4096);
    cpu_state.cycles = 202752 + 101376; // a watchdog reset halfway through the next frame
    audio_select_rom(1);
    audio_reset();
    int64_t made_at_reset = audio_frames_made;
    cpu_state.cycles = 2 * 202752;
    size_t n = audio_end_frame(out, 4096);
    EXPECT_LT(n, 938u);
    EXPECT_EQ(static_cast<int64_t>(n), audio_frames_made - made_at_reset);
    EXPECT_EQ(made_at_reset, (202752 + 101376) / 3 / 72);
}

TEST_F(SampleStream, OutputWritesLittleEndianSamplesAndQueuesUnlessSilent)
{
    start();
    const stereo_frame frames[2] = {{0x1234, -2}, {-32768, 32767}};
    const uint8_t bytes[8] = {0x34, 0x12, 0xFE, 0xFF, 0x00, 0x80, 0xFF, 0x7F};
    struct row {
        int headless, mute;
        bool queued;
    };
    const row rows[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}, {1, 1, false}};
    temp_dir tmp;
    for (const row& r : rows) {
        host_headless = r.headless;
        host_mute = r.mute;
        fake_queued.clear();
        wav_file = std::fopen(tmp.file("samples.raw").c_str(), "w+b");
        ASSERT_NE(wav_file, nullptr);
        // Starting from 100 shows that the count is added to: two frames of four bytes make 108,
        // and the empty call after them adds no bytes and no queue entry.
        wav_data_bytes = 100;
        audio_output_frame(frames, 2);
        audio_output_frame(frames, 0);
        EXPECT_EQ(wav_data_bytes, 108u);
        std::rewind(wav_file);
        // The buffer is larger than the expected data, so reading exactly 8 bytes also proves that
        // nothing follows them.
        uint8_t got[16] = {};
        EXPECT_EQ(std::fread(got, 1, sizeof got, wav_file), 8u);
        EXPECT_EQ(std::memcmp(got, bytes, 8), 0);
        std::fclose(wav_file);
        wav_file = nullptr;
        ASSERT_EQ(fake_queued.size(), r.queued ? 1u : 0u) << r.headless << r.mute;
        if (r.queued) {
            ASSERT_EQ(fake_queued[0].frames.size(), 2u);
            EXPECT_EQ(fake_queued[0].frames[1].left, -32768);
        }
    }
    // Without a WAV file the samples are still queued, and the byte count stays at 0.
    host_headless = 0;
    host_mute = 0;
    fake_queued.clear();
    wav_data_bytes = 0;
    audio_output_frame(frames, 2); // no WAV file open
    EXPECT_EQ(wav_data_bytes, 0u);
    EXPECT_EQ(fake_queued.size(), 1u);
}

TEST_F(SampleStream, TraceLineEverySixtyFrames)
{
    setenv("VK_AUDIO_TRACE", "", 1);
    start();
    stereo_frame out[4096];
    testing::internal::CaptureStderr();
    std::string expected;
    for (int f = 1; f <= 121; f++) {
        cpu_state.cycles = int64_t(f) * 202752;
        audio_catch_up();
        audio_render_to_now();
        // Read after rendering and before audio_end_frame() empties the ring, so it matches the
        // fill level in the trace line.
        size_t ring = audio_ring_count;
        audio_end_frame(out, 4096);
        if (f % 60 == 0) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "[audio] f=%d pc=%04X bios=0 banks=0F000/0E000/0C000/08000 cmd=00 "
                          "rpy=00 ring=%zu n=%lld\n",
                          f, audio_cpu.pc, ring, static_cast<long long>(audio_frames_made));
            expected += line;
        }
        if (f == 60)
            audio_end_frame(out, 4096); // the same frame again: no second line
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    unsetenv("VK_AUDIO_TRACE");
}

} // namespace
