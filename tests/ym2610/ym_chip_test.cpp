// The chip as a whole: ports and status, timers, channel mask, reset and the output rate.
#include "ym_test_util.h"

#include <gtest/gtest.h>

using namespace ymtest;

namespace
{

// Everything at once, loud: FM on all four channels, three SSG tones, ADPCM-A and ADPCM-B.
void busy_scene(test_chip *t)
{
	t->host.rom_a = encode_adpcma_sine(0x1000, 0.02, 1800);
	t->host.rom_b = encode_adpcmb_sine(0x1000, 0.02, 25000);
	const op_patch ops[4] = {
		{ 0x71, 0x10, 0x1f, 0x85, 0x02, 0x25, 0 },
		{ 0x02, 0x00, 0x1f, 0x05, 0x02, 0x25, 0x0a },
		{ 0x31, 0x10, 0x1f, 0x05, 0x02, 0x25, 0 },
		{ 0x01, 0x00, 0x1f, 0x05, 0x02, 0x25, 0 },
	};
	// Bit 3 switches the LFO on; the 0xf7 written to 0xb4 below gives each channel full
	// sensitivity to it as well as both pan bits.
	t->w0(0x22, 0x0b);
	for (int c = 0; c < 4; c++)
	{
		set_patch(t, c, c * 2, 5, ops);
		t->fm(c, 0xb4, 0xf7);
		t->freq(c, 4, 0x26a + 0x40 * c);
		t->key(c, 0xf);
	}
	for (int c = 0; c < 3; c++)
	{
		t->w0(uint8_t(c * 2), uint8_t(100 + c * 50));
		// Tones 0 and 1 use fixed level 15, while 0x10 hands tone 2 to the envelope set up in 0x0b
		// and 0x0d.
		t->w0(uint8_t(8 + c), uint8_t(c == 2 ? 0x10 : 15));
	}
	t->w0(0x06, 3);
	// A set bit mutes: 0x30 leaves all three tones on and lets noise through on the first channel
	// only.
	t->w0(0x07, 0x30);
	t->w0(0x0b, 40);
	t->w0(0x0d, 0x0e);
	t->w1(0x01, 0x3f);
	for (int c = 0; c < 6; c++)
	{
		t->w1(uint8_t(0x08 + c), 0xdf);
		// This is the high byte of the end address. At one nibble every three frames, 5000 frames
		// use about 833 bytes, so no channel reaches its end.
		t->w1(uint8_t(0x28 + c), 0x0f);
	}
	t->w1(0x00, 0x3f);
	t->w0(0x11, 0xc0);
	t->w0(0x14, 0x0f);
	t->w0(0x1a, 0x60);
	t->w0(0x1b, 0xff);
	// Start with repeat, written after the end, rate and level so that playback begins with them
	// in place.
	t->w0(0x10, 0x90);
	t->w0(0x24, 0x80);
	t->w0(0x27, 0x0f);
}

} // namespace

TEST(Ym2610Chip, OutputRateIsOneFramePer144Clocks)
{
	test_chip t;
	// 8000000 / 144 is 55555.6, and the fraction is dropped.
	EXPECT_EQ(t.chip.sample_rate(8000000), 55555u);
	EXPECT_EQ(t.chip.sample_rate(144 * 1000), 1000u);
}

TEST(Ym2610Chip, SilenceIsExactlyZeroAfterReset)
{
	test_chip t;
	std::vector<ymfm::ym2610::output_data> fresh = t.run(10000);
	for (const auto &f : fresh)
		ASSERT_TRUE(f.data[0] == 0 && f.data[1] == 0 && f.data[2] == 0);

	busy_scene(&t);
	std::vector<ymfm::ym2610::output_data> loud = t.run(5000);
	int32_t pk[3] = { 0, 0, 0 };
	for (const auto &f : loud)
		for (int k = 0; k < 3; k++)
			pk[k] = std::max(pk[k], std::abs(f.data[k]));
	// Shows that the scene really sounded on both stereo outputs and on the SSG output, without
	// which the silence after reset would prove nothing.
	EXPECT_GT(pk[0], 10000);
	EXPECT_GT(pk[1], 10000);
	EXPECT_GT(pk[2], 5000);

	t.chip.reset();
	std::vector<ymfm::ym2610::output_data> after = t.run(10000);
	for (size_t i = 0; i < after.size(); i++)
		ASSERT_TRUE(after[i].data[0] == 0 && after[i].data[1] == 0 && after[i].data[2] == 0) << "frame " << i;
	// The scene also started the timers and ADPCM, so reset must leave no timer flag and no end
	// flag behind.
	EXPECT_EQ(t.chip.read(0), 0);
	EXPECT_EQ(t.chip.read(2), 0);
	for (uint8_t r = 0; r < 16; r++)
	{
		t.chip.write(0, r);
		EXPECT_EQ(t.chip.read(1), 0) << "SSG register " << int(r);
	}
}

TEST(Ym2610Chip, SsgRegistersReadBackThroughOffset1)
{
	// Bits a register does not implement read back as 0: four bits for a coarse tone period, five
	// for the noise period and the levels, four for the envelope shape.
	static const uint8_t masks[16] = { 0xff, 0x0f, 0xff, 0x0f, 0xff, 0x0f, 0x1f, 0xff,
		                               0x1f, 0x1f, 0x1f, 0xff, 0xff, 0x0f, 0xff, 0xff };
	test_chip t;
	for (uint8_t r = 0; r < 16; r++)
		t.w0(r, 0xff);
	for (uint8_t r = 0; r < 16; r++)
	{
		t.chip.write(0, r);
		EXPECT_EQ(t.chip.read(1), masks[r]) << "register " << int(r);
	}
	EXPECT_EQ(t.chip.read(3), 0);
	// Addresses from 0x10 up lie outside the SSG and read as 0, even straight after a write.
	for (uint8_t r : { 0x10, 0x1b, 0x24, 0x27, 0x30, 0xb4, 0xff })
	{
		t.w0(r, 0x5a);
		EXPECT_EQ(t.chip.read(1), 0) << "register " << int(r);
	}
}

TEST(Ym2610Chip, DataWritesGoOnlyToTheAddressedBank)
{
	test_chip t;
	t.chip.write(2, 0x05);   // bank 1 address
	// Had this write reached register 5, the read below would give 0x07, because only four bits
	// are kept.
	t.chip.write(1, 0x77);   // bank 0 data port: ignored
	t.chip.write(0, 0x05);
	EXPECT_EQ(t.chip.read(1), 0);
	t.chip.write(3, 0x66);   // bank 1 data port with a bank 0 address: ignored
	EXPECT_EQ(t.chip.read(1), 0);
	t.chip.write(1, 0x0c);
	EXPECT_EQ(t.chip.read(1), 0x0c);
}

// One row of timer registers with the host calls they should cause. Timer A counts 1024 - TA steps
// of 144 clocks, where TA is ta_hi * 4 + ta_lo; timer B counts 256 - TB steps of 2304. So 0xc8,
// 0x02 is 802, or 222 steps.
struct timer_case
{
	uint8_t ta_hi, ta_lo, tb;
	uint8_t mode;
	int32_t a_clocks, b_clocks; // 0: no call expected
	uint8_t status_after_expiry;
};

TEST(Ym2610Chip, TimersAreReportedAndKeepTheirFlags)
{
	const timer_case cases[] = {
		{ 0xff, 0x03, 0x00, 0x05, 1 * 144, 0, 0x01 },             // TA 1023: one count
		{ 0x00, 0x00, 0x00, 0x05, 1024 * 144, 0, 0x01 },
		{ 0xc8, 0x02, 0x00, 0x01, (1024 - 802) * 144, 0, 0x00 },  // runs, flag not enabled
		{ 0x00, 0x00, 0xc0, 0x0a, 0, 64 * 2304, 0x02 },          // TB 0xC0
		{ 0x00, 0x00, 0xff, 0x02, 0, 1 * 2304, 0x00 },
		{ 0x80, 0x00, 0x80, 0x0f, 512 * 144, 128 * 2304, 0x03 },
	};
	for (const timer_case &tc : cases)
	{
		test_chip t;
		// Drops any calls made during set-up, so that only those caused by the writes below are
		// counted.
		t.host.timer_calls.clear();
		t.w0(0x24, tc.ta_hi);
		t.w0(0x25, tc.ta_lo);
		t.w0(0x26, tc.tb);
		// Bits 0 and 1 start timers A and B; bits 2 and 3 let their expiry raise a status flag.
		// With mode 0x01 timer A runs and reloads, but the status stays 0.
		t.w0(0x27, tc.mode);
		std::vector<timer_call> expect;
		if (tc.a_clocks)
			expect.push_back({ 0, tc.a_clocks });
		if (tc.b_clocks)
			expect.push_back({ 1, tc.b_clocks });
		ASSERT_EQ(t.host.timer_calls.size(), expect.size()) << int(tc.mode);
		for (size_t i = 0; i < expect.size(); i++)
		{
			EXPECT_EQ(t.host.timer_calls[i].tnum, expect[i].tnum);
			EXPECT_EQ(t.host.timer_calls[i].duration, expect[i].duration);
		}
		EXPECT_EQ(t.chip.read(0), 0);
		t.host.timer_calls.clear();
		if (tc.a_clocks)
			t.host.expire(0);
		if (tc.b_clocks)
			t.host.expire(1);
		EXPECT_EQ(t.chip.read(0), tc.status_after_expiry) << int(tc.mode);
		// Each expiry reloads the running timer with its full period.
		EXPECT_EQ(t.host.timer_calls.size(), expect.size());
	}
}

TEST(Ym2610Chip, TimerModeClearsFlagsStopsTimersAndDrivesTheIrq)
{
	test_chip t;
	t.host.irq_calls.clear();
	t.w0(0x24, 0x00);
	t.w0(0x26, 0x00);
	t.w0(0x27, 0x0f);
	t.host.expire(0);
	t.host.expire(1);
	EXPECT_EQ(t.chip.read(0), 3);
	// Two expiries but one call: the host hears about a change of the IRQ line, not about each
	// flag.
	ASSERT_EQ(t.host.irq_calls.size(), 1u);
	EXPECT_TRUE(t.host.irq_calls[0]);
	t.host.timer_calls.clear();
	t.w0(0x27, 0x1f); // clear A's flag, both keep running: no new timer calls
	EXPECT_EQ(t.chip.read(0), 2);
	EXPECT_TRUE(t.host.timer_calls.empty());
	// 0x2c has bit 5 set, which clears B's flag, and bits 0 and 1 clear, which stops both timers.
	// The host sees each stop as a duration of -1, and the IRQ drops because no flag is left.
	t.w0(0x27, 0x2c); // clear B's flag, stop both
	EXPECT_EQ(t.chip.read(0), 0);
	ASSERT_EQ(t.host.timer_calls.size(), 2u);
	EXPECT_EQ(t.host.timer_calls[0].duration, -1);
	EXPECT_EQ(t.host.timer_calls[1].duration, -1);
	ASSERT_EQ(t.host.irq_calls.size(), 2u);
	EXPECT_FALSE(t.host.irq_calls[1]);
}

// A host that ignores the mode write, as a host that emulates the timers itself may do.
struct deaf_host : test_host
{
	void ymfm_sync_mode_write(uint8_t data) override { (void)data; }
};

TEST(Ym2610Chip, ModeWritesGoThroughTheHost)
{
	// The chip hands a write to register 0x27 to its host and acts on it only when the host passes
	// it back. This host swallows it, so no timer may start.
	deaf_host host;
	ymfm::ym2610 chip(host);
	chip.reset();
	host.timer_calls.clear();
	chip.write(0, 0x27);
	chip.write(1, 0x05);
	EXPECT_TRUE(host.timer_calls.empty());
}

TEST(Ym2610Chip, BusyComesFromTheHost)
{
	struct busy_host : test_host
	{
		// The chip reports the host's answer as bit 7 of the status.
		bool ymfm_is_busy() override { return true; }
	} host;
	ymfm::ym2610 chip(host);
	EXPECT_EQ(chip.read(0), 0x80);
}

TEST(Ym2610Chip, ChannelMaskKeepsOnlyTheChannelsPresent)
{
	// Slot 0 of bank 0 (registers +0) is absent on the YM2610 (mask 0x36), present with 0x3F.
	for (uint8_t mask : { uint8_t(0x36), uint8_t(0x3f) })
	{
		test_host host;
		ymfm::ym2610 chip(host, mask);
		chip.reset();
		auto w = [&](uint8_t r, uint8_t v) {
			chip.write(0, r);
			chip.write(1, v);
		};
		w(0x30, 0x01);
		w(0x40, 0x00);
		w(0x50, 0x1f);
		w(0x80, 0x0f);
		// Full attenuation on the other three operators leaves only the first one audible.
		// Algorithm 7, set next, sends each operator straight to the output.
		for (uint8_t op : { 0x48, 0x44, 0x4c })
			w(op, 0x7f);
		w(0xb0, 0x07);
		w(0xb4, 0xc0);
		// The high frequency byte goes first, since it is only latched until the low byte is
		// written. Together they give block 4, F-number 0x26a.
		w(0xa4, 0x22);
		w(0xa0, 0x6a);
		w(0x28, 0xf0);
		int32_t peak = 0;
		ymfm::ym2610::output_data o;
		for (int i = 0; i < 2000; i++)
		{
			chip.generate(&o, 1);
			peak = std::max(peak, std::abs(o.data[0]));
		}
		// Bit 0 of the mask decides: it is clear in 0x36, so the same writes give silence, and set
		// in 0x3f, where the lone sine peaks at exactly 4084.
		EXPECT_EQ(peak, mask == 0x3f ? 4084 : 0) << int(mask);
	}
}

TEST(Ym2610Chip, GenerateManyFramesEqualsOneAtATime)
{
	// Two chips with the same set-up, so a difference can only come from how the frames are
	// requested.
	test_chip a, b;
	busy_scene(&a);
	busy_scene(&b);
	std::vector<ymfm::ym2610::output_data> one = a.run(3000);
	std::vector<ymfm::ym2610::output_data> many(3000);
	b.chip.generate(many.data(), 3000);
	for (size_t i = 0; i < one.size(); i++)
		for (int k = 0; k < 3; k++)
			ASSERT_EQ(one[i].data[k], many[i].data[k]) << i;
}
