// SSG: tone pitch, volume steps, envelope shapes and timing, noise and the mixer.
#include "ym_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ymtest;

namespace
{

// The chip's measured amplitude of one channel per volume level 0-31.
const int measured[32] = { 0, 32, 78, 141, 178, 222, 262, 306, 369, 441, 509, 585, 701, 836, 965,
	1112, 1334, 1595, 1853, 2146, 2576, 3081, 3576, 4135, 5000, 6006, 7023, 8155, 9963, 11976, 14132,
	16382 };

// The same mixed at two thirds.
double level_output(int level)
{
	return measured[level] * 2.0 / 3.0;
}

void tone(test_chip *t, int ch, int period, int vol)
{
	t->w0(uint8_t(ch * 2), uint8_t(period & 0xff));
	t->w0(uint8_t(ch * 2 + 1), uint8_t(period >> 8));
	t->w0(uint8_t(8 + ch), uint8_t(vol));
}

// The envelope level at step k after a shape write (documented shapes of register 0x0D).
int envelope_level(int shape, int k)
{
	bool attack = shape & 4;
	if (k < 32)
		return attack ? k : 31 - k;
	if (!(shape & 8))
		return 0;
	if (shape & 1)
	{
		int final_level = attack ? 31 : 0;
		return (shape & 2) ? final_level ^ 31 : final_level;
	}
	bool up = attack ^ ((shape & 2) && ((k / 32) & 1));
	return up ? k % 32 : 31 - k % 32;
}

} // namespace

TEST(Ym2610Ssg, TonePitchIsClockOver64TimesPeriod)
{
	for (int period : { 20, 57, 100, 284, 1000, 4095 })
	{
		test_chip t;
		t.w0(0x07, 0x3e); // tone A only
		tone(&t, 0, period, 15);
		std::vector<int32_t> x = t.run_channel(size_t(frame_rate * 2), 2);
		double expect = 8000000.0 / (64.0 * period);
		EXPECT_NEAR(measure_freq(x), expect, expect * 0.005) << "period " << period;
	}
}

struct zero_period_case
{
	const char *what;
	uint8_t mixer, level, period_reg;
};

// A period of 0 in the tone, noise or envelope registers runs as a period of 1.
TEST(Ym2610Ssg, PeriodZeroRunsAsPeriodOne)
{
	const zero_period_case cases[] = {
		{ "tone", 0x3e, 15, 0x00 },
		{ "noise", 0x37, 15, 0x06 },
		{ "envelope", 0x3f, 0x10, 0x0b },
	};
	for (const zero_period_case &zc : cases)
	{
		auto run = [&](uint8_t period) {
			test_chip t;
			t.w0(0x07, zc.mixer);
			t.w0(zc.period_reg, period);
			t.w0(0x08, zc.level);
			t.w0(0x0d, 0x0e); // a repeating triangle for the envelope case
			return t.run_channel(2000, 2);
		};
		std::vector<int32_t> zero = run(0);
		EXPECT_EQ(zero, run(1)) << zc.what;
		EXPECT_NE(zero, run(2)) << zc.what;
	}
}

TEST(Ym2610Ssg, EachChannelHasItsOwnPeriod)
{
	const int periods[3] = { 284, 225, 179 };
	for (int ch = 0; ch < 3; ch++)
	{
		test_chip t;
		t.w0(0x07, uint8_t(0x38 | (7 & ~(1 << ch))));
		for (int c = 0; c < 3; c++)
			tone(&t, c, periods[c], c == ch ? 15 : 0);
		std::vector<int32_t> x = t.run_channel(size_t(frame_rate), 2);
		double expect = 8000000.0 / (64.0 * periods[ch]);
		EXPECT_NEAR(measure_freq(x), expect, expect * 0.005) << "channel " << ch;
	}
}

TEST(Ym2610Ssg, ToneAtVolume15PeaksAt10921AndIsNeverNegative)
{
	test_chip t;
	t.w0(0x07, 0x3e);
	tone(&t, 0, 284, 15);
	std::vector<ymfm::ym2610::output_data> o = t.run(20000);
	int32_t lo = 1 << 30, hi = -(1 << 30);
	for (const auto &f : o)
	{
		lo = std::min(lo, f.data[2]);
		hi = std::max(hi, f.data[2]);
		EXPECT_EQ(f.data[0], 0);
		EXPECT_EQ(f.data[1], 0);
	}
	EXPECT_EQ(lo, 0);
	EXPECT_EQ(hi, 10921);
}

TEST(Ym2610Ssg, FixedVolumesPlayTheMeasuredLevels)
{
	for (int vol = 0; vol < 16; vol++)
	{
		test_chip t;
		t.w0(0x07, 0x3f); // tone and noise off: the channel holds its level
		tone(&t, 1, 100, vol);
		std::vector<int32_t> x = t.run_channel(64, 2);
		double expect = vol ? level_output(vol * 2 + 1) : 0.0;
		EXPECT_NEAR(x.back(), expect, 1.0) << "volume " << vol;
		EXPECT_EQ(x.front(), x.back());
	}
}

TEST(Ym2610Ssg, ThreeChannelsAddAtTwoThirds)
{
	test_chip t;
	t.w0(0x07, 0x3f);
	for (int c = 0; c < 3; c++)
		tone(&t, c, 100, 15);
	std::vector<int32_t> x = t.run_channel(16, 2);
	EXPECT_NEAR(x.back(), 3 * 16382 * 2 / 3, 1);
}

TEST(Ym2610Ssg, EnvelopeShapesAndStepTime)
{
	const int ep = 100;                               // a step every 32 x 100 input clocks
	const double frames_per_step = 32.0 * ep / 144.0;
	for (int shape = 0; shape < 16; shape++)
	{
		test_chip t;
		t.w0(0x07, 0x3f);
		t.w0(0x0b, uint8_t(ep & 0xff));
		t.w0(0x0c, uint8_t(ep >> 8));
		t.w0(0x08, 0x10);                               // channel A follows the envelope
		t.w0(0x0d, uint8_t(shape));
		std::vector<int32_t> x = t.run_channel(size_t(frames_per_step * 130), 2);
		for (int k = 0; k < 128; k++)
		{
			size_t mid = size_t((k + 0.5) * frames_per_step);
			EXPECT_NEAR(x[mid], level_output(envelope_level(shape, k)), 1.0) << "shape " << shape << " step " << k;
		}
	}
}

TEST(Ym2610Ssg, NoiseChangesAtItsShiftRate)
{
	for (int np : { 10, 31 })
	{
		test_chip t;
		t.w0(0x07, 0x37); // noise on A only
		t.w0(0x06, uint8_t(np));
		t.w0(0x08, 15);
		std::vector<int32_t> x = t.run_channel(size_t(frame_rate), 2);
		int crossings = 0;
		for (size_t i = 1; i < x.size(); i++)
			if ((x[i - 1] < 5460) != (x[i] < 5460))
				crossings++;
		// A random bit changes on half of the shifts; one shift per 64 x period input clocks.
		double expect = 8000000.0 / (64.0 * np) / 2.0;
		EXPECT_NEAR(crossings, expect, expect * 0.1) << "noise period " << np;
		EXPECT_LE(peak_abs(x), 10921);
	}
}

TEST(Ym2610Ssg, NoiseRepeatsAfter131071Shifts)
{
	// Period 9: one shift per 576 input clocks, exactly four frames.
	test_chip t;
	t.w0(0x07, 0x37);
	t.w0(0x06, 9);
	t.w0(0x08, 15);
	const size_t cycle = 131071 * 4;
	std::vector<int32_t> x = t.run_channel(cycle + 4000, 2);
	bool repeats = true, half_repeats = true;
	for (size_t i = 0; i < 4000; i++)
	{
		repeats = repeats && x[i] == x[i + cycle];
		half_repeats = half_repeats && x[i] == x[i + cycle / 2];
	}
	EXPECT_TRUE(repeats);
	EXPECT_FALSE(half_repeats);
}

TEST(Ym2610Ssg, MixerCombinesToneAndNoise)
{
	auto mean_of = [](uint8_t mixer) {
		test_chip t;
		t.w0(0x07, mixer);
		t.w0(0x06, 4);
		tone(&t, 0, 50, 15);
		std::vector<int32_t> x = t.run_channel(size_t(frame_rate / 2), 2);
		double m = 0;
		for (int32_t v : x)
			m += v;
		return m / double(x.size()) / 10921.0;
	};
	EXPECT_NEAR(mean_of(0x3f), 1.0, 0.001);  // both off: constant level
	EXPECT_NEAR(mean_of(0x3e), 0.5, 0.01);   // tone: half the time
	EXPECT_NEAR(mean_of(0x37), 0.5, 0.05);   // noise: about half the time
	EXPECT_NEAR(mean_of(0x36), 0.25, 0.05);  // both: high only when both are
}

// The tone counters start 32 input clocks into their first count: a tone of period 9 first
// rises at clock 9 x 32 - 32 = 256, 32 clocks before the end of frame 1.
TEST(Ym2610Ssg, ToneStartsThirtyTwoClocksIntoItsCount)
{
	test_chip t;
	t.w0(0x07, 0x3e);
	tone(&t, 0, 9, 15);
	std::vector<int32_t> x = t.run_channel(4, 2);
	EXPECT_EQ(x[0], 0);
	EXPECT_EQ(x[1], 32 * 16382 * 2 / (3 * 144));
	EXPECT_EQ(x[2], 10921);                                // high until clock 544
	EXPECT_EQ(x[3], (544 - 432) * 16382 * 2 / (3 * 144)); // then low again
}

// A shape write starts the shape over but not the step counter: the first step comes when the
// running step period ends, and the steps keep their period. The first 16 clocks after the
// write still carry the level from before it.
TEST(Ym2610Ssg, ShapeWriteKeepsTheRunningStepCounter)
{
	const int ep = 100; // a step every 3,200 input clocks
	for (int frames_before : { 10, 30 })
	{
		test_chip t;
		t.w0(0x07, 0x3f);
		t.w0(0x0b, uint8_t(ep));
		t.w0(0x0c, 0);
		t.w0(0x08, 0x10);
		t.w0(0x0d, 0x08);      // falling saw, from level 31
		t.run(size_t(frames_before));
		t.w0(0x0d, 0x08);      // the same shape again: back to level 31
		std::vector<int32_t> x = t.run_channel(60, 2);
		// The counter started 32 clocks in and has run 144 clocks a frame since.
		int elapsed = (32 + 144 * frames_before) % 3200;
		int first = 3200 - elapsed, second = first + 3200;
		int old_level = 31 - (32 + 144 * frames_before) / 3200;
		EXPECT_EQ(x[0], (16 * measured[old_level] + 128 * 16382) * 2 / 432) << frames_before;
		auto first_frame_below = [&](double level) {
			for (size_t i = 1; i < x.size(); i++)
				if (x[i] < level - 0.5)
					return int(i);
			return -1;
		};
		EXPECT_EQ(first_frame_below(level_output(31)), first / 144) << frames_before;
		EXPECT_EQ(first_frame_below(level_output(30)), second / 144) << frames_before;
		EXPECT_NEAR(x[size_t(first / 144 + 2)], level_output(30), 1.0) << frames_before;
	}
}

// The envelope scene: envelope period 0x40 (a step every 2,048 input clocks), channel A at
// envelope volume, tone and noise off, shapes 0 to 15 and then 0 again, each written 27,777
// frames (half a second) after the one before. The step counter started 32 clocks in, so it
// steps at clock 2,016 + 2,048 j; shape s is written at clock 3,999,888 s, 144 s (mod 2,048)
// after a multiple of 2,048. For each change the table holds what was heard just before the
// write, whether a step fell due on the write's clock (only for shape 14, written exactly on
// a step: the new shape takes it, so it starts on its second level), the clocks from the write
// to the next step, and the first frame after the write: 16 clocks of the old level, 128 of
// the new one.
struct shape_change_case
{
	int old_shape, new_shape;
	int heard;      // the old envelope's level when the new shape is written
	int due;        // 1: a step falls due on the write's clock
	int next_step;  // clocks from the write to the next step
	int32_t first;  // the first frame after the write
};

TEST(Ym2610Ssg, ShapeChangesHoldTheOldLevelBrieflyAndKeepTheStepCounter)
{
	const shape_change_case cases[] = {
		{ 0, 1, 0, 0, 1872, 9707 },     { 1, 2, 0, 0, 1728, 9707 },    { 2, 3, 0, 0, 1584, 9707 },
		{ 3, 4, 0, 0, 1440, 0 },        { 4, 5, 0, 0, 1296, 0 },       { 5, 6, 0, 0, 1152, 0 },
		{ 6, 7, 0, 0, 1008, 0 },        { 7, 8, 0, 0, 864, 9707 },     { 8, 9, 30, 0, 720, 10754 },
		{ 9, 10, 0, 0, 576, 9707 },     { 10, 11, 1, 0, 432, 9710 },   { 11, 12, 31, 0, 288, 1213 },
		{ 12, 13, 1, 0, 144, 2 },       { 13, 14, 31, 1, 2048, 1232 }, { 14, 15, 29, 0, 1904, 887 },
		{ 15, 0, 0, 0, 1760, 9707 },
	};
	const size_t half_second = 27777;
	test_chip t;
	t.w0(0x07, 0x3f);
	t.w0(0x0b, 0x40);
	t.w0(0x0c, 0x00);
	t.w0(0x08, 0x10);
	std::vector<int32_t> x;
	for (int s = 0; s <= 16; s++)
	{
		t.w0(0x0d, uint8_t(s & 15));
		std::vector<int32_t> part = t.run_channel(half_second, 2);
		x.insert(x.end(), part.begin(), part.end());
	}
	for (size_t i = 0; i < 16; i++)
	{
		const shape_change_case &sc = cases[i];
		size_t at = (i + 1) * half_second;
		EXPECT_EQ(x[at], sc.first) << sc.old_shape << " -> " << sc.new_shape;
		// Every frame of the half second, 16 clocks at a time: the old level for the first 16
		// clocks, then the new shape, stepping at next_step + 2,048 j.
		for (size_t f = 0; f < half_second; f++)
		{
			int64_t sum = 0;
			for (int64_t u = int64_t(f) * 144; u < int64_t(f + 1) * 144; u += 16)
			{
				int64_t k = sc.due + (u >= sc.next_step ? 1 + (u - sc.next_step) / 2048 : 0);
				int level = u < 16 ? sc.heard : envelope_level(sc.new_shape, int(k));
				sum += 16 * measured[level];
			}
			ASSERT_EQ(x[at + f], int32_t(sum * 2 / 432)) << sc.old_shape << " -> " << sc.new_shape << " frame " << f;
		}
	}
}
