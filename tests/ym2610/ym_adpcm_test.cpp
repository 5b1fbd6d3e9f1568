// ADPCM-A and ADPCM-B: decoding of hand-computed nibble streams, levels, pan, end flags,
// dump and repeat.
#include "ym_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ymtest;

namespace
{

void adpcma_region(test_chip *t, int ch, uint16_t start, uint16_t end)
{
	t->w1(uint8_t(0x10 + ch), uint8_t(start & 0xff));
	t->w1(uint8_t(0x18 + ch), uint8_t(start >> 8));
	t->w1(uint8_t(0x20 + ch), uint8_t(end & 0xff));
	t->w1(uint8_t(0x28 + ch), uint8_t(end >> 8));
}

void adpcmb_setup(test_chip *t, uint16_t start, uint16_t end, uint16_t delta_n, uint8_t level)
{
	t->w0(0x10, 0x01);
	t->w0(0x10, 0x00);
	t->w0(0x11, 0xc0);
	t->w0(0x12, uint8_t(start & 0xff));
	t->w0(0x13, uint8_t(start >> 8));
	t->w0(0x14, uint8_t(end & 0xff));
	t->w0(0x15, uint8_t(end >> 8));
	t->w0(0x19, uint8_t(delta_n & 0xff));
	t->w0(0x1a, uint8_t(delta_n >> 8));
	t->w0(0x1b, level);
}

size_t first_nonzero(const std::vector<int32_t> &x)
{
	for (size_t i = 0; i < x.size(); i++)
		if (x[i] != 0)
			return i;
	return x.size();
}

// Nibbles 0 8 7 7 7 F 7 7 from step 16 (index 0):
//   0: +2 -> 2      8: -2 -> 0      7: +30 -> 30 (index 9, step 37)   7: +69 -> 99 (index 18, step 88)
//   7: +165 -> 264 (index 27, step 209)   F: -391 -> -127 (index 36, step 494)
//   7: +926 -> 799 (index 45, step 1166)  7: +2186 -> 2985, wrapped to 12 bits: -1111 (index 48)
//   1: +582 -> -529 (index 47, step 1411)  8: -176 -> -705
// At full level each is played at 7.5 times its value (rounded down).
const std::vector<uint8_t> adpcma_stream = { 0x08, 0x77, 0x7f, 0x77, 0x18 };
const int32_t adpcma_expect[10] = { 15, 0, 225, 742, 1980, -953, 5992, -8333, -3968, -5288 };

} // namespace

TEST(Ym2610AdpcmA, DecodesHandComputedStreamEveryThreeFrames)
{
	test_chip t;
	t.host.rom_a = adpcma_stream;
	t.host.rom_a.resize(256, 0x00);
	t.w1(0x01, 0x3f);
	t.w1(0x08, 0xdf);
	adpcma_region(&t, 0, 0, 0);
	t.w1(0x00, 0x01);
	std::vector<ymfm::ym2610::output_data> o = t.run(64);
	std::vector<int32_t> left(o.size());
	for (size_t i = 0; i < o.size(); i++)
		left[i] = o[i].data[0];
	size_t first = first_nonzero(left);
	ASSERT_LT(first, size_t(3));
	for (int k = 0; k < 10; k++)
		for (int j = 0; j < 3; j++)
		{
			EXPECT_EQ(o[first + size_t(k) * 3 + size_t(j)].data[0], adpcma_expect[k]) << "nibble " << k;
			EXPECT_EQ(o[first + size_t(k) * 3 + size_t(j)].data[1], adpcma_expect[k]) << "nibble " << k;
		}
}

TEST(Ym2610AdpcmA, EndFlagRisesAfterTheLastNibbleOfTheEndBlock)
{
	for (int ch : { 0, 3, 5 })
	{
		test_chip t;
		t.host.rom_a.assign(0x400, 0x11);
		t.host.rom_a[0x100] = 0x70; // first nibble of the region starting at block 1
		t.w1(0x01, 0x3f);
		t.w1(uint8_t(0x08 + ch), 0xdf);
		adpcma_region(&t, ch, 1, 2); // bytes 0x100-0x2FF: 1,024 nibbles
		t.w1(0x00, uint8_t(1 << ch));
		std::vector<int32_t> x;
		std::vector<uint8_t> flags;
		ymfm::ym2610::output_data o;
		for (int i = 0; i < 3 * 1024 + 12; i++)
		{
			t.chip.generate(&o, 1);
			x.push_back(o.data[0]);
			flags.push_back(t.chip.read(2));
		}
		size_t first = first_nonzero(x);
		ASSERT_LT(first, size_t(3));
		size_t last_nibble_end = first + 3 * 1024; // the frame after the last nibble's three
		for (size_t i = 0; i < last_nibble_end; i++)
			ASSERT_EQ(flags[i], 0) << "channel " << ch << " frame " << i;
		for (size_t i = last_nibble_end; i < flags.size(); i++)
		{
			EXPECT_EQ(flags[i], 1 << ch) << "channel " << ch << " frame " << i;
			EXPECT_EQ(x[i], 0);
		}
		EXPECT_NE(x[last_nibble_end - 1], 0);
	}
}

TEST(Ym2610AdpcmA, DumpStopsAChannelWithoutEndFlag)
{
	test_chip t;
	t.host.rom_a = encode_adpcma_sine(0x2000, 0.01, 1500);
	t.w1(0x01, 0x3f);
	t.w1(0x08, 0xdf);
	t.w1(0x09, 0xdf);
	adpcma_region(&t, 0, 0, 0x1f);
	adpcma_region(&t, 1, 0, 0x1f);
	t.w1(0x00, 0x03);
	std::vector<int32_t> before = t.run_channel(300, 0);
	EXPECT_GT(peak_abs(before), 5000);
	t.w1(0x00, 0x81); // dump channel 0; channel 1 plays on
	t.run(3);
	std::vector<int32_t> one = t.run_channel(300, 0);
	t.w1(0x00, 0x82);
	t.run(3);
	std::vector<int32_t> after = t.run_channel(0x2000 * 2 * 3, 0);
	EXPECT_GT(peak_abs(one), 5000);
	EXPECT_LE(peak_abs(one), 15352);
	EXPECT_EQ(peak_abs(after), 0);
	EXPECT_EQ(t.chip.read(2), 0);
}

struct level_case
{
	uint8_t tl, il;
};

TEST(Ym2610AdpcmA, TotalAndChannelLevelsAttenuateInThreeQuarterDecibelSteps)
{
	const level_case cases[] = { { 0x3f, 0x1f }, { 0x3e, 0x1f }, { 0x3f, 0x1b }, { 0x37, 0x1f },
		                         { 0x30, 0x17 }, { 0x2f, 0x0f }, { 0x20, 0x00 },
		                         { 0x38, 0x1f }, { 0x1f, 0x00 }, { 0x00, 0x00 } };
	for (const level_case &lc : cases)
	{
		test_chip t;
		t.host.rom_a = adpcma_stream;
		t.host.rom_a.resize(256, 0);
		t.w1(0x01, lc.tl);
		t.w1(0x08, uint8_t(0xc0 | lc.il));
		adpcma_region(&t, 0, 0, 0);
		t.w1(0x00, 0x01);
		std::vector<int32_t> x = t.run_channel(30, 0);
		int steps = (0x3f - lc.tl) + (0x1f - lc.il);
		// The -1111 nibble: 8 steps halve it, linearly from 15/15 to 8/15 in between; from 63 on silent.
		int32_t expect = steps >= 63 ? 0 : (-1111 * (15 - (steps & 7))) >> (1 + steps / 8);
		int32_t got = *std::min_element(x.begin(), x.end());
		EXPECT_EQ(got, expect) << "steps " << steps;
	}
}

TEST(Ym2610AdpcmA, PanAndSixChannelsMix)
{
	test_chip t;
	t.host.rom_a = adpcma_stream;
	t.host.rom_a.resize(6 * 256, 0);
	for (int c = 1; c < 6; c++)
		std::copy(adpcma_stream.begin(), adpcma_stream.end(), t.host.rom_a.begin() + c * 256);
	static const uint8_t pans[6] = { 0xdf, 0x9f, 0x5f, 0xdf, 0x1f, 0xdf };
	int left = 0, right = 0;
	t.w1(0x01, 0x3f);
	for (int c = 0; c < 6; c++)
	{
		t.w1(uint8_t(0x08 + c), pans[c]);
		adpcma_region(&t, c, uint16_t(c), uint16_t(c));
		left += (pans[c] >> 7) & 1;
		right += (pans[c] >> 6) & 1;
	}
	t.w1(0x00, 0x3f);
	std::vector<ymfm::ym2610::output_data> o = t.run(30);
	int32_t lmin = 0, rmin = 0;
	for (const auto &f : o)
	{
		lmin = std::min(lmin, f.data[0]);
		rmin = std::min(rmin, f.data[1]);
	}
	EXPECT_EQ(lmin, -8333 * left);
	EXPECT_EQ(rmin, -8333 * right);
}

TEST(Ym2610AdpcmA, FullLevelSinePeaksNear14288)
{
	test_chip t;
	t.host.rom_a = encode_adpcma_sine(1 << 16, 220.0 / 18518.5, 1900);
	t.w1(0x01, 0x3f);
	t.w1(0x08, 0xdf);
	adpcma_region(&t, 0, 0, 0xff);
	t.w1(0x00, 0x01);
	std::vector<int32_t> x = t.run_channel(size_t(frame_rate), 0);
	EXPECT_NEAR(peak_abs(x), 14288, 14288 * 0.01);
}

TEST(Ym2610AdpcmA, FlagControlClearsAndHoldsEndFlags)
{
	test_chip t;
	t.host.rom_a.assign(256, 0x11);
	t.w1(0x01, 0x3f);
	adpcma_region(&t, 2, 0, 0);
	t.w1(0x00, 0x04);
	t.run(3 * 512 + 6);
	EXPECT_EQ(t.chip.read(2), 0x04);
	t.w0(0x1c, 0x04);
	EXPECT_EQ(t.chip.read(2), 0x00);
	t.w1(0x00, 0x04);
	t.run(3 * 512 + 6);
	EXPECT_EQ(t.chip.read(2), 0x00); // held clear
	t.w0(0x1c, 0x00);
	t.w1(0x00, 0x04);
	t.run(3 * 512 + 6);
	EXPECT_EQ(t.chip.read(2), 0x04);
}

namespace
{

// Nibbles 7 7 F 0 4 8 from step 127:
//   7: +238 -> 238 (step 303)     7: +568 -> 806 (step 724)     F: -1357 -> -551 (step 1730)
//   0: +216 -> -335 (step 1540)   4: +1732 -> 1397 (step 1852)  8: -231 -> 1166 (step 1649)
const std::vector<uint8_t> adpcmb_stream = { 0x77, 0xf0, 0x48 };
const int32_t adpcmb_acc[6] = { 238, 806, -551, -335, 1397, 1166 };

} // namespace

TEST(Ym2610AdpcmB, DecodesHandComputedStreamWithInterpolation)
{
	test_chip t;
	t.host.rom_b = adpcmb_stream;
	t.host.rom_b.resize(256, 0);
	adpcmb_setup(&t, 0, 0, 0x8000, 0xff); // one nibble every two frames
	t.w0(0x10, 0x80);
	std::vector<ymfm::ym2610::output_data> o = t.run(14);
	// Frame 2k+1 (k from 0) starts nibble k: it plays the previous value, frame 2k+2 the midpoint.
	int32_t prev = 0;
	for (int k = 0; k < 6; k++)
	{
		int32_t at_start = prev * 255 >> 9;
		int32_t mid = (prev + ((adpcmb_acc[k] - prev) >> 1)) * 255 >> 9;
		EXPECT_EQ(o[size_t(2 * k + 1)].data[0], at_start) << "nibble " << k;
		EXPECT_EQ(o[size_t(2 * k + 2)].data[0], mid) << "nibble " << k;
		EXPECT_EQ(o[size_t(2 * k + 2)].data[1], mid) << "nibble " << k;
		prev = adpcmb_acc[k];
	}
}

// Runs of the largest nibbles drive the accumulator into its 16-bit limits, where it stays
// (clamped, not wrapped): 128 nibbles of +7, then 128 of -7.
TEST(Ym2610AdpcmB, AccumulatorClampsToSixteenBits)
{
	test_chip t;
	t.host.rom_b.assign(256, 0x00);
	std::fill(t.host.rom_b.begin(), t.host.rom_b.begin() + 64, uint8_t(0x77));
	std::fill(t.host.rom_b.begin() + 64, t.host.rom_b.begin() + 128, uint8_t(0xff));
	adpcmb_setup(&t, 0, 0, 0xffff, 0xff); // a nibble per frame
	t.w0(0x10, 0x80);
	std::vector<int32_t> x = t.run_channel(260, 0);
	for (size_t i = 64; i < 128; i++)
		ASSERT_EQ(x[i], 32767 * 255 >> 9) << i;
	for (size_t i = 192; i < 256; i++)
		ASSERT_EQ(x[i], -32768 * 255 >> 9) << i;
}

TEST(Ym2610AdpcmB, EndFlagStopsOrRepeats)
{
	for (bool repeat : { false, true })
	{
		test_chip t;
		t.host.rom_b = adpcmb_stream;
		t.host.rom_b.resize(512, 0x00);
		adpcmb_setup(&t, 1, 1, 0xffff, 0xff); // bytes 0x100-0x1FF: 512 nibbles
		std::copy(adpcmb_stream.begin(), adpcmb_stream.end(), t.host.rom_b.begin() + 0x100);
		t.w0(0x10, uint8_t(repeat ? 0x90 : 0x80));
		std::vector<int32_t> x;
		std::vector<uint8_t> flags;
		ymfm::ym2610::output_data o;
		for (int i = 0; i < 600; i++)
		{
			t.chip.generate(&o, 1);
			x.push_back(o.data[0]);
			flags.push_back(t.chip.read(2));
		}
		// A nibble per frame (the 16-bit position slips once per 65,536): frame k + 1 starts
		// nibble k. Frame 511 reaches the end byte 0x1FF: without repeat the sample stops there
		// and the flag rises; with repeat it plays the end byte and starts over, with no flag.
		for (int i = 0; i < 511; i++)
			ASSERT_EQ(flags[size_t(i)], 0) << i;
		if (repeat)
		{
			for (size_t i = 511; i < flags.size(); i++)
				ASSERT_EQ(flags[i], 0) << i;
			EXPECT_GT(peak_abs(x, 512, 530), 100);
		}
		else
		{
			EXPECT_EQ(flags[511], 0x80);
			EXPECT_NE(x[510], 0);
			EXPECT_EQ(peak_abs(x, 511), 0);
		}
	}
}

// One 256-byte unit (start 0, end 0) at delta-N 0x6000, 3/8 of a nibble per frame; nibble k
// (from 1) is decoded in frame ceil(k x 8 / 3), counted from 1. Without repeat the sample stops
// at nibble 511, the first of the end byte, before decoding it: frame 1,363. With repeat the end
// byte is played and its last nibble, the 512th, starts the sample over in frame 1,366 and is
// decoded into the fresh state; the position starts again at 0 there, so every later loop is
// 1,366 frames long. The end byte's low nibble 7 from step 127 gives 238 (step 303); the start
// bytes 7F 04 then continue with 806, -551, -335, 1397 (as in the stream above), where a start
// from the key-on decodes 7 F 0 4 from step 127 instead.
struct adpcmb_end_case
{
	const char *what;
	uint8_t control;
};

TEST(Ym2610AdpcmB, RepeatPlaysTheEndByteAndLoopsFromAFreshState)
{
	const adpcmb_end_case cases[] = { { "repeat", 0x90 }, { "no repeat", 0x80 } };
	const size_t restart = 1365, loop = 1366, stop = 1362; // frame indices, from 0
	const int32_t loop_acc[5] = { 238, 806, -551, -335, 1397 };
	for (const adpcmb_end_case &ec : cases)
	{
		test_chip t;
		t.host.rom_b = encode_adpcmb_sine(256, 0.01, 20000);
		t.host.rom_b[0] = 0x7f;
		t.host.rom_b[1] = 0x04;
		t.host.rom_b[0xff] = 0x57;
		adpcmb_setup(&t, 0, 0, 0x6000, 0xc0);
		t.w0(0x10, ec.control);
		std::vector<int32_t> x;
		std::vector<uint8_t> flags;
		ymfm::ym2610::output_data o;
		for (size_t i = 0; i < restart + 4 * loop; i++)
		{
			t.chip.generate(&o, 1);
			x.push_back(o.data[0]);
			flags.push_back(t.chip.read(2));
		}
		if (ec.control & 0x10)
		{
			for (size_t i = 0; i < flags.size(); i++)
				ASSERT_EQ(flags[i], 0) << ec.what << " frame " << i;
			EXPECT_NE(x[restart - 1], 0) << ec.what;
			// From the loop point: position 0, previous value 0, then 3/8 of a nibble a frame.
			uint32_t pos = 0;
			int32_t prev = 0, acc = loop_acc[0];
			int next = 1;
			for (size_t j = 0; j < 12; j++)
			{
				if (j > 0 && (pos += 0x6000) >= 0x10000)
				{
					pos -= 0x10000;
					prev = acc;
					acc = loop_acc[next++];
				}
				int32_t s = prev + int32_t((int64_t(acc - prev) * pos) >> 16);
				EXPECT_EQ(x[restart + j], s * 0xc0 >> 9) << ec.what << " frame " << restart + j;
			}
			for (size_t i = restart; i + loop < x.size(); i++)
				ASSERT_EQ(x[i + loop], x[i]) << ec.what << " frame " << i;
		}
		else
		{
			for (size_t i = 0; i < stop; i++)
				ASSERT_EQ(flags[i], 0) << ec.what << " frame " << i;
			EXPECT_NE(x[stop - 1], 0) << ec.what;
			EXPECT_EQ(peak_abs(x, stop), 0) << ec.what;
			EXPECT_EQ(flags[stop], 0x80) << ec.what;
			EXPECT_EQ(flags.back(), 0x80) << ec.what;
		}
	}
}

TEST(Ym2610AdpcmB, ResetBitStopsPlayback)
{
	test_chip t;
	t.host.rom_b = encode_adpcmb_sine(1 << 14, 0.01, 20000);
	adpcmb_setup(&t, 0, 0x3f, 0x6000, 0xff);
	t.w0(0x10, 0x80);
	EXPECT_GT(peak_abs(t.run_channel(2000, 0)), 5000);
	t.w0(0x10, 0x01);
	EXPECT_EQ(peak_abs(t.run_channel(2000, 0)), 0);
	EXPECT_EQ(t.chip.read(2), 0);
}

TEST(Ym2610AdpcmB, LevelAndPan)
{
	for (uint8_t pan : { 0x40, 0x80, 0xc0 })
		for (int level : { 0x20, 0x80, 0xff })
		{
			test_chip t;
			t.host.rom_b = adpcmb_stream;
			t.host.rom_b.resize(256, 0);
			adpcmb_setup(&t, 0, 0, 0x8000, uint8_t(level));
			t.w0(0x11, pan);
			t.w0(0x10, 0x80);
			std::vector<ymfm::ym2610::output_data> o = t.run(6);
			int32_t expect = 806 * level >> 9; // frame 5 starts nibble 2: plays 806
			EXPECT_EQ(o[5].data[0], (pan & 0x80) ? expect : 0) << int(pan) << " " << level;
			EXPECT_EQ(o[5].data[1], (pan & 0x40) ? expect : 0) << int(pan) << " " << level;
		}
}

TEST(Ym2610AdpcmB, FullLevelSinePeaksNear15110)
{
	test_chip t;
	t.host.rom_b = encode_adpcmb_sine(1 << 16, 330.0 / 20833.0, 30000);
	adpcmb_setup(&t, 0, 0xff, 0x6000, 0xff);
	t.w0(0x10, 0x80);
	std::vector<int32_t> x = t.run_channel(size_t(frame_rate), 0);
	EXPECT_NEAR(peak_abs(x), 15110, 15110 * 0.01);
}

// An end while its flag is hidden by register 0x1C still raises the flag, which shows as soon
// as the control bit is written back to 0.
struct masked_end_case
{
	const char *what;
	uint8_t flag;
};

TEST(Ym2610Adpcm, EndWhileTheFlagIsHiddenShowsOnceUnhidden)
{
	const masked_end_case cases[] = { { "ADPCM-A channel 3", 0x08 }, { "ADPCM-B", 0x80 } };
	for (const masked_end_case &mc : cases)
	{
		test_chip t;
		t.host.rom_a.assign(256, 0x11);
		t.host.rom_b.assign(256, 0x11);
		t.w0(0x1c, mc.flag);
		if (mc.flag == 0x80)
		{
			adpcmb_setup(&t, 0, 0, 0xffff, 0xff);
			t.w0(0x10, 0x80);
		}
		else
		{
			t.w1(0x01, 0x3f);
			adpcma_region(&t, 3, 0, 0);
			t.w1(0x00, 0x08);
		}
		t.run(3 * 512 + 6);
		EXPECT_EQ(t.chip.read(2), 0) << mc.what;
		t.w0(0x1c, 0x00);
		EXPECT_EQ(t.chip.read(2), mc.flag) << mc.what;
		t.w0(0x1c, mc.flag); // writing the bit clears a flag already raised
		t.w0(0x1c, 0x00);
		EXPECT_EQ(t.chip.read(2), 0) << mc.what;
	}
}

// ADPCM-A compares only the low 20 bits of the address with the end address: the channel ends
// after the first byte whose low 20 bits match, however far that is from the start.
struct low_bits_end_case
{
	const char *what;
	uint16_t start, end;   // registers, in 256-byte units
	uint32_t bytes;        // bytes played before the end
};

TEST(Ym2610AdpcmA, EndComparesTheLow20AddressBits)
{
	const low_bits_end_case cases[] = {
		{ "plain range", 0x0010, 0x0021, 0x1200 },
		{ "end below the start, across 1 MB", 0x0ff0, 0x0001, 0x1200 },
		{ "range over 1 MB", 0x0000, 0x1000, 0x100 },
		{ "end below the start", 0x0200, 0x0100, 0xf0000 + 0x100 },
	};
	for (const low_bits_end_case &lc : cases)
	{
		test_chip t;
		t.w1(0x01, 0x3f);
		adpcma_region(&t, 0, lc.start, lc.end);
		t.w1(0x00, 0x01);
		size_t ends_at = size_t(lc.bytes) * 2 * 3; // frames: a nibble every three
		ymfm::ym2610::output_data o;
		for (size_t i = 0; i < ends_at - 3; i++)
			t.chip.generate(&o, 1);
		EXPECT_EQ(t.chip.read(2), 0) << lc.what;
		for (int i = 0; i < 6; i++)
			t.chip.generate(&o, 1);
		EXPECT_EQ(t.chip.read(2), 1) << lc.what;
	}
}
