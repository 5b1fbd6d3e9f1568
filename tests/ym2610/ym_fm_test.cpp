// FM: pitch, envelopes, algorithms, feedback, total level, LFO, SSG-EG and output levels.
#include "ym_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ymtest;

namespace
{

// Expected pitch from the chip's formula: F-number x 2^(block-1) x (clock/144) / 2^20, with
// detune added to the 17-bit increment and the multiple (0 = one half) applied after.
double fm_freq(int fnum, int block, int mul, int detune)
{
	double inc = double((fnum << block) >> 1) + detune;
	inc = mul ? inc * mul : inc / 2;
	return inc * frame_rate / 1048576.0;
}

// Envelope steps (of 0.094 dB) per envelope clock at rate r: 4 to 7 steps per 2^(14 - r/4)
// clocks by the low two bits, at most 8 a clock; one envelope clock per three samples.
double eg_steps_per_sample(int r)
{
	double steps = (4 + (r & 3)) * std::ldexp(1.0, (r >> 2) - 14);
	return std::min(steps, 8.0) / 3.0;
}

// Envelope of the output as attenuation in 0.094 dB steps, one value per 16 samples. The probe
// tone (F-number 0x400, block 7, multiple 1) makes one period per 16 samples, and its samples
// fall on the sine's peak, so each window's maximum is the envelope itself.
std::vector<double> envelope(const std::vector<int32_t> &x)
{
	std::vector<double> att;
	for (size_t i = 0; i + 16 <= x.size(); i += 16)
	{
		int32_t p = peak_abs(x, i, i + 16);
		att.push_back(p > 0 ? -std::log2(p / 4084.0) * 64.0 : 2000.0);
	}
	return att;
}

// Window index at which the envelope first satisfies pred.
template <typename F>
int first_window(const std::vector<double> &att, F pred)
{
	for (size_t i = 0; i < att.size(); i++)
		if (pred(att[i]))
			return int(i);
	return -1;
}

// Probe tone's key code is 30 (block 7, F-number bit 10): key scale 0 adds 30 >> 3 = 3 to rates.
const int probe_ksv = 3;

void probe_tone(test_chip *t, uint8_t ks_ar, uint8_t dr, uint8_t sr, uint8_t sl_rr, uint8_t ssg = 0)
{
	const op_patch ops[4] = {
		{ 0x01, 0, ks_ar, dr, sr, sl_rr, ssg },
		{ 0x01, 127, 0x1f, 0, 0, 0x0f, 0 },
		{ 0x01, 127, 0x1f, 0, 0, 0x0f, 0 },
		{ 0x01, 127, 0x1f, 0, 0, 0x0f, 0 },
	};
	set_patch(t, 0, 7, 0, ops);
	t->freq(0, 7, 0x400);
}

double fundamental_fraction(const std::vector<int32_t> &x, double freq)
{
	double re = 0, im = 0, total = 0;
	for (size_t i = 0; i < x.size(); i++)
	{
		double ph = 6.283185307179586 * freq * double(i) / frame_rate;
		re += x[i] * std::cos(ph);
		im += x[i] * std::sin(ph);
		total += double(x[i]) * x[i];
	}
	return 2.0 * (re * re + im * im) / double(x.size()) / total;
}

} // namespace

struct pitch_case
{
	int fnum, block, dt_mul, detune;
};

TEST(Ym2610Fm, SinePitchFollowsFnumBlockMultipleAndDetune)
{
	const pitch_case cases[] = {
		{ 0x26a, 4, 0x01, 0 },  // about 261 Hz
		{ 0x400, 2, 0x01, 0 },
		{ 0x7fe, 5, 0x01, 0 },
		{ 0x2b6, 3, 0x01, 0 },
		{ 0x200, 6, 0x01, 0 },
		{ 0x300, 4, 0x00, 0 },  // multiple 0: one half
		{ 0x300, 4, 0x03, 0 },
		{ 0x180, 2, 0x0f, 0 },
		{ 0x080, 0, 0x3f, 2 },  // detune +3 at key code 0: +2
		{ 0x080, 0, 0x7f, -2 }, // detune -3: -2
		{ 0x080, 0, 0x2f, 1 },  // detune +2: +1
	};
	for (const pitch_case &pc : cases)
	{
		test_chip t;
		set_sine(&t, 0, uint8_t(pc.dt_mul));
		t.freq(0, pc.block, pc.fnum);
		t.key(0, 0xf);
		std::vector<int32_t> x = t.run_channel(size_t(frame_rate * 2), 0);
		double expect = fm_freq(pc.fnum, pc.block, pc.dt_mul & 15, pc.detune);
		EXPECT_NEAR(measure_freq(x), expect, expect * 0.005) << "fnum " << pc.fnum << " block " << pc.block
		                                                      << " dt_mul " << pc.dt_mul;
	}
}

TEST(Ym2610Fm, FnumHighByteWaitsForTheLowByte)
{
	test_chip t;
	set_sine(&t, 0, 0x01);
	t.freq(0, 4, 0x26a);
	t.key(0, 0xf);
	t.fm(0, 0xa4, uint8_t((5 << 3) | 0x03)); // latched only
	double before = measure_freq(t.run_channel(size_t(frame_rate / 2), 0));
	t.fm(0, 0xa0, 0x40);
	double after = measure_freq(t.run_channel(size_t(frame_rate / 2), 0));
	EXPECT_NEAR(before, fm_freq(0x26a, 4, 1, 0), fm_freq(0x26a, 4, 1, 0) * 0.005);
	EXPECT_NEAR(after, fm_freq(0x340, 5, 1, 0), fm_freq(0x340, 5, 1, 0) * 0.005);
}

// Register 0x28's channel field: 1, 2, 5 and 6 key the four channels the YM2610 has; 0 and 4
// name the absent ones and 3 and 7 no channel, so they key nothing.
TEST(Ym2610Fm, KeyOnChannelCodes)
{
	const int channel_of_code[8] = { -1, 0, 1, -1, -1, 2, 3, -1 };
	for (int code = 0; code < 8; code++)
	{
		test_chip t;
		for (int c = 0; c < 4; c++)
		{
			set_sine(&t, c, 0x01);
			t.freq(c, 4, 0x200 + 0x80 * c);
		}
		t.w0(0x28, uint8_t(0xf0 | code));
		std::vector<int32_t> x = t.run_channel(size_t(frame_rate / 2), 0);
		int c = channel_of_code[code];
		if (c < 0)
		{
			EXPECT_EQ(peak_abs(x), 0) << "code " << code;
			continue;
		}
		double expect = fm_freq(0x200 + 0x80 * c, 4, 1, 0);
		EXPECT_NEAR(measure_freq(x), expect, expect * 0.005) << "code " << code;
	}
}

struct special_case
{
	uint8_t mode; // register 0x27
	int op;       // the one audible operator, 0-3 = S1-S4
	int fnum, block;
};

// Channel 3 (slot 2 of bank 0) in its special mode takes the frequencies of S1, S2 and S3 from
// 0xA9/0xAD, 0xAA/0xAE and 0xA8/0xAC (high byte first); S4 keeps
// 0xA2/0xA6. In the normal mode the extra registers change nothing.
TEST(Ym2610Fm, Channel3SpecialModeGivesOperatorsTheirOwnFrequencies)
{
	const special_case cases[] = {
		{ 0x40, 0, 0x400, 5 }, { 0x40, 1, 0x300, 3 }, { 0x40, 2, 0x200, 2 }, { 0x40, 3, 0x26a, 4 },
		{ 0x80, 0, 0x400, 5 }, { 0x00, 0, 0x26a, 4 }, { 0x00, 1, 0x26a, 4 }, { 0x00, 2, 0x26a, 4 },
	};
	for (const special_case &sc : cases)
	{
		test_chip t;
		op_patch ops[4];
		for (int op = 0; op < 4; op++)
			ops[op] = { 0x01, uint8_t(op == sc.op ? 0 : 127), 0x1f, 0, 0, 0x0f, 0 };
		set_patch(&t, 1, 7, 0, ops);
		t.w0(0x27, sc.mode);
		t.freq(1, 4, 0x26a);
		t.w0(0xad, (5 << 3) | 0x04); // S1 0x400 block 5
		t.w0(0xa9, 0x00);
		t.w0(0xae, (3 << 3) | 0x03); // S2 0x300 block 3
		t.w0(0xaa, 0x00);
		t.w0(0xac, (2 << 3) | 0x02); // S3 0x200 block 2
		t.w0(0xa8, 0x00);
		t.key(1, 0xf);
		std::vector<int32_t> x = t.run_channel(size_t(frame_rate), 0);
		double expect = fm_freq(sc.fnum, sc.block, 1, 0);
		EXPECT_NEAR(measure_freq(x), expect, expect * 0.005) << "mode " << int(sc.mode) << " op " << sc.op;
	}
}

TEST(Ym2610Fm, OneOperatorAtFullLevelPeaksAt4084)
{
	test_chip t;
	probe_tone(&t, 0x1f, 0, 0, 0x0f);
	t.key(0, 0xf);
	std::vector<ymfm::ym2610::output_data> o = t.run(4096);
	int32_t pl = 0, pr = 0;
	for (const auto &f : o)
	{
		pl = std::max(pl, std::abs(f.data[0]));
		pr = std::max(pr, std::abs(f.data[1]));
		EXPECT_EQ(f.data[2], 0);
	}
	EXPECT_EQ(pl, 4084);
	EXPECT_EQ(pr, 4084);
}

TEST(Ym2610Fm, Algorithm7WithFourOperatorsAtFullLevelPeaksNear14246)
{
	test_chip t;
	const op_patch ops[4] = {
		{ 0x01, 0, 0x1f, 0, 0, 0x0f, 0 },
		{ 0x02, 0, 0x1f, 0, 0, 0x0f, 0 },
		{ 0x01, 0, 0x1f, 0, 0, 0x0f, 0 },
		{ 0x01, 0, 0x1f, 0, 0, 0x0f, 0 },
	};
	set_patch(&t, 0, 7, 0, ops);
	t.freq(0, 4, 0x26a);
	t.key(0, 0xf);
	std::vector<int32_t> x = t.run_channel(20000, 0);
	EXPECT_NEAR(peak_abs(x), 14246, 14246 * 0.005);
}

TEST(Ym2610Fm, FourLoudChannelsExceed16BitsUnclamped)
{
	test_chip t;
	const op_patch ops[4] = {
		{ 0x01, 0, 0x1f, 0, 0, 0x0f, 0 },
		{ 0x01, 0, 0x1f, 0, 0, 0x0f, 0 },
		{ 0x01, 0, 0x1f, 0, 0, 0x0f, 0 },
		{ 0x01, 0, 0x1f, 0, 0, 0x0f, 0 },
	};
	for (int c = 0; c < 4; c++)
	{
		set_patch(&t, c, 7, 0, ops);
		t.freq(c, 4, 0x26a);
		t.key(c, 0xf);
	}
	std::vector<int32_t> x = t.run_channel(4000, 0);
	EXPECT_GT(peak_abs(x), 60000);
	EXPECT_LE(peak_abs(x), 4 * 4 * 4084);
}

TEST(Ym2610Fm, TotalLevelAttenuatesInThreeQuarterDecibelSteps)
{
	for (int tl : { 1, 2, 3, 4, 5, 8, 12, 16, 24, 32 })
	{
		test_chip t;
		probe_tone(&t, 0x1f, 0, 0, 0x0f);
		t.fm_op(0, 0, 0x40, uint8_t(tl));
		t.key(0, 0xf);
		std::vector<int32_t> x = t.run_channel(2048, 0);
		double db = 20.0 * std::log10(peak_abs(x) / 4084.0);
		EXPECT_NEAR(db, -0.75 * tl, 0.1) << "TL " << tl;
	}
}

TEST(Ym2610Fm, LeftRightEnables)
{
	const uint8_t pans[] = { 0x00, 0x40, 0x80, 0xc0 };
	for (uint8_t pan : pans)
	{
		test_chip t;
		probe_tone(&t, 0x1f, 0, 0, 0x0f);
		t.fm(0, 0xb4, pan);
		t.key(0, 0xf);
		std::vector<ymfm::ym2610::output_data> o = t.run(256);
		int32_t pl = 0, pr = 0;
		for (const auto &f : o)
		{
			pl = std::max(pl, std::abs(f.data[0]));
			pr = std::max(pr, std::abs(f.data[1]));
		}
		EXPECT_EQ(pl, (pan & 0x80) ? 4084 : 0) << int(pan);
		EXPECT_EQ(pr, (pan & 0x40) ? 4084 : 0) << int(pan);
	}
}

struct decay_case
{
	int dr, sl, ks;
};

TEST(Ym2610Fm, DecayReachesSustainLevelInTheDocumentedTime)
{
	// Key scale k adds key code 30 >> (3 - k) to the rate.
	const decay_case cases[] = { { 6, 3, 0 }, { 9, 4, 0 }, { 12, 6, 0 }, { 18, 8, 0 }, { 22, 10, 0 },
		                         { 26, 12, 0 }, { 6, 3, 3 }, { 9, 4, 2 }, { 12, 6, 1 } };
	for (const decay_case &dc : cases)
	{
		test_chip t;
		probe_tone(&t, uint8_t(0x1f | (dc.ks << 6)), uint8_t(dc.dr), 0, uint8_t(dc.sl << 4));
		t.key(0, 0xf);
		int rate = std::min(63, 2 * dc.dr + (30 >> (3 - dc.ks)));
		double sl_att = dc.sl * 32.0;
		double expect_samples = sl_att / eg_steps_per_sample(rate);
		std::vector<double> att = envelope(t.run_channel(size_t(expect_samples * 1.5) + 4096, 0));
		int w = first_window(att, [&](double a) { return a >= sl_att - 0.5; });
		ASSERT_GE(w, 0) << "DR " << dc.dr;
		EXPECT_NEAR(w * 16.0, expect_samples, expect_samples * 0.03 + 48) << "DR " << dc.dr;
		// Sustain rate 0 holds the sustain level.
		EXPECT_NEAR(att.back(), sl_att, 4.0) << "DR " << dc.dr;
	}
}

// Sustain level 15 is 93 dB, below the quietest output: the decay ends in silence, while level 14
// (42 dB) holds an audible tone.
TEST(Ym2610Fm, SustainLevel15DecaysToSilence)
{
	for (int sl : { 14, 15 })
	{
		test_chip t;
		probe_tone(&t, 0x1f, 20, 0, uint8_t(sl << 4));
		t.key(0, 0xf);
		std::vector<double> att = envelope(t.run_channel(40000, 0));
		if (sl == 15)
			EXPECT_EQ(att.back(), 2000.0);
		else
			EXPECT_NEAR(att.back(), 14 * 32.0, 4.0);
	}
}

TEST(Ym2610Fm, AttackIsExponentialWithTheDocumentedTime)
{
	for (int ar : { 10, 14, 18, 22 })
	{
		test_chip t;
		probe_tone(&t, uint8_t(ar), 0, 0, 0x0f);
		t.key(0, 0xf);
		int rate = 2 * ar + probe_ksv;
		// Below rate 48 each attack step takes (attenuation + 1) / 16, rounded up, off the
		// attenuation: count the steps from silence (1023) to 100 and time them at the rate's step rate.
		int att = 1023, steps = 0;
		while (att > 100)
		{
			att -= (att + 1 + 15) / 16;
			steps++;
		}
		double expect = steps / eg_steps_per_sample(rate);
		std::vector<double> env = envelope(t.run_channel(size_t(expect * 3) + 8192, 0));
		int b = first_window(env, [](double v) { return v <= 100; });
		ASSERT_GE(b, 0);
		EXPECT_NEAR(b * 16.0, expect, expect * 0.03 + 48) << "AR " << ar;
		// It reaches full level and stays there (no decay).
		EXPECT_LT(env.back(), 0.5) << "AR " << ar;
	}
}

TEST(Ym2610Fm, HighestAttackRatesAreInstant)
{
	for (int ar : { 30, 31 })
	{
		test_chip t;
		probe_tone(&t, uint8_t(ar), 0, 0, 0x0f);
		t.key(0, 0xf);
		std::vector<int32_t> x = t.run_channel(16, 0);
		EXPECT_EQ(peak_abs(x), 4084) << "AR " << ar;
	}
}

TEST(Ym2610Fm, KeyOffReleasesAtTheDocumentedRateToSilence)
{
	for (int rr : { 3, 6, 9, 12, 15 })
	{
		test_chip t;
		probe_tone(&t, 0x1f, 0, 0, uint8_t(rr));
		t.key(0, 0xf);
		std::vector<double> held = envelope(t.run_channel(8192, 0));
		EXPECT_LT(*std::max_element(held.begin(), held.end()), 0.5) << "held while keyed, RR " << rr;
		t.key(0, 0);
		int rate = std::min(63, 4 * rr + 2 + probe_ksv);
		double expect = 512.0 / eg_steps_per_sample(rate);
		std::vector<int32_t> x = t.run_channel(size_t(expect * 2) + 2048, 0);
		std::vector<double> att = envelope(x);
		int w = first_window(att, [](double v) { return v >= 512; });
		ASSERT_GE(w, 0);
		EXPECT_NEAR(w * 16.0, expect, expect * 0.03 + 48) << "RR " << rr;
		EXPECT_EQ(peak_abs(x, x.size() - 256), 0) << "RR " << rr;
	}
}

TEST(Ym2610Fm, EachAlgorithmIsDistinctAndBounded)
{
	static const int carriers[8] = { 1, 1, 1, 1, 2, 3, 3, 4 };
	const op_patch ops[4] = {
		{ 0x01, 8, 0x1f, 0, 0, 0x0f, 0 },
		{ 0x02, 8, 0x1f, 0, 0, 0x0f, 0 },
		{ 0x03, 8, 0x1f, 0, 0, 0x0f, 0 },
		{ 0x04, 8, 0x1f, 0, 0, 0x0f, 0 },
	};
	std::vector<std::vector<int32_t>> outs;
	for (int alg = 0; alg < 8; alg++)
	{
		test_chip t;
		set_patch(&t, 0, alg, 3, ops);
		t.freq(0, 4, 0x26a);
		t.key(0, 0xf);
		outs.push_back(t.run_channel(4096, 0));
		EXPECT_GT(peak_abs(outs.back()), 500) << "alg " << alg;
		EXPECT_LE(peak_abs(outs.back()), carriers[alg] * 4084) << "alg " << alg;
	}
	for (int a = 0; a < 8; a++)
		for (int b = a + 1; b < 8; b++)
		{
			int32_t diff = 0;
			for (size_t i = 0; i < outs[a].size(); i++)
				diff = std::max(diff, std::abs(outs[a][i] - outs[b][i]));
			EXPECT_GT(diff, 500) << "algorithms " << a << " and " << b;
		}
}

// Which operator feeds which in each algorithm (S1..S4 = bit 0..3), and which are heard.
struct alg_shape
{
	uint8_t carriers;
	uint8_t mods[4]; // mods[j]: the operators that modulate operator j
};

TEST(Ym2610Fm, AlgorithmConnections)
{
	static const alg_shape shapes[8] = {
		{ 0x8, { 0, 0x1, 0x2, 0x4 } }, { 0x8, { 0, 0, 0x3, 0x4 } }, { 0x8, { 0, 0, 0x2, 0x5 } },
		{ 0x8, { 0, 0x1, 0, 0x6 } },   { 0xa, { 0, 0x1, 0, 0x4 } }, { 0xe, { 0, 0x1, 0x1, 0x1 } },
		{ 0xe, { 0, 0x1, 0, 0 } },     { 0xf, { 0, 0, 0, 0 } },
	};
	auto render = [](int alg, uint8_t loud) {
		test_chip t;
		op_patch ops[4];
		for (int op = 0; op < 4; op++)
			ops[op] = { uint8_t(op + 1), uint8_t((loud >> op) & 1 ? 0 : 127), 0x1f, 0, 0, 0x0f, 0 };
		set_patch(&t, 0, alg, 0, ops);
		t.freq(0, 4, 0x26a);
		t.key(0, 0xf);
		return t.run_channel(2048, 0);
	};
	for (int alg = 0; alg < 8; alg++)
	{
		const alg_shape &sh = shapes[alg];
		// A single operator is heard exactly when it is a carrier.
		for (int k = 0; k < 4; k++)
			EXPECT_EQ(peak_abs(render(alg, uint8_t(1 << k))) > 0, bool((sh.carriers >> k) & 1)) << "alg " << alg << " S" << k + 1;
		for (int j = 0; j < 4; j++)
		{
			// j and the operators it feeds on the way to a carrier: heard on their own.
			uint8_t chain = uint8_t(1 << j), mods_of_chain = sh.mods[j];
			for (int d = j; !((sh.carriers >> d) & 1);)
			{
				int next = d + 1;
				while (!((sh.mods[next] >> d) & 1))
					next++;
				chain |= uint8_t(1 << next);
				mods_of_chain |= sh.mods[next];
				d = next;
			}
			std::vector<int32_t> alone = render(alg, chain);
			EXPECT_GT(peak_abs(alone), 0) << "alg " << alg << " chain from S" << j + 1;
			// Adding operator i changes the chain's sound exactly when it modulates one of its members.
			for (int i = 0; i < j; i++)
			{
				if (((sh.carriers >> i) & 1) || ((chain >> i) & 1))
					continue;
				std::vector<int32_t> with = render(alg, uint8_t(chain | (1 << i)));
				bool modulates = (mods_of_chain >> i) & 1;
				EXPECT_EQ(with != alone, modulates) << "alg " << alg << " S" << i + 1 << " > chain from S" << j + 1;
			}
		}
	}
}

TEST(Ym2610Fm, Algorithm7IsTheSumOfItsOperators)
{
	auto render = [](uint8_t loud) {
		test_chip t;
		op_patch ops[4];
		for (int op = 0; op < 4; op++)
			ops[op] = { uint8_t(op * 2 + 1), uint8_t((loud >> op) & 1 ? op * 6 : 127), 0x1f, 0, 0, 0x0f, 0 };
		set_patch(&t, 0, 7, 0, ops);
		t.freq(0, 3, 0x31c);
		t.key(0, 0xf);
		return t.run_channel(3000, 0);
	};
	std::vector<int32_t> all = render(0xf);
	std::vector<std::vector<int32_t>> solo;
	for (int op = 0; op < 4; op++)
		solo.push_back(render(uint8_t(1 << op)));
	for (size_t i = 0; i < all.size(); i++)
		ASSERT_NEAR(all[i], solo[0][i] + solo[1][i] + solo[2][i] + solo[3][i], 2) << i;
}

TEST(Ym2610Fm, FeedbackLevelsAreDistinctBoundedAndAddHarmonics)
{
	std::vector<std::vector<int32_t>> outs;
	double prev_fraction = 2;
	double f = fm_freq(0x26a, 4, 1, 0);
	for (int fb = 0; fb < 8; fb++)
	{
		test_chip t;
		const op_patch ops[4] = {
			{ 0x01, 0, 0x1f, 0, 0, 0x0f, 0 },
			{ 0x01, 127, 0x1f, 0, 0, 0x0f, 0 },
			{ 0x01, 127, 0x1f, 0, 0, 0x0f, 0 },
			{ 0x01, 127, 0x1f, 0, 0, 0x0f, 0 },
		};
		set_patch(&t, 0, 7, fb, ops);
		t.freq(0, 4, 0x26a);
		t.key(0, 0xf);
		outs.push_back(t.run_channel(size_t(frame_rate), 0));
		EXPECT_LE(peak_abs(outs.back()), 4084) << "FB " << fb;
		EXPECT_GT(peak_abs(outs.back()), 3000) << "FB " << fb;
		double fraction = fundamental_fraction(outs.back(), f);
		if (fb == 0)
		{
			EXPECT_GT(fraction, 0.999);
		}
		if (fb <= 5)
		{
			EXPECT_LT(fraction, prev_fraction) << "FB " << fb;
		}
		prev_fraction = fraction;
	}
	for (int a = 0; a < 8; a++)
		for (int b = a + 1; b < 8; b++)
			EXPECT_NE(outs[a], outs[b]) << "FB " << a << " and " << b;
}

TEST(Ym2610Fm, LfoAmplitudeModulationDepth)
{
	static const double depth_db[4] = { 0.0, 1.4, 5.9, 11.8 };
	for (int ams = 0; ams < 4; ams++)
	{
		test_chip t;
		probe_tone(&t, 0x1f, 0x80, 0, 0x0f); // AM enabled on the operator
		t.fm(0, 0xb4, uint8_t(0xc0 | (ams << 4)));
		t.w0(0x22, 0x08 | 1);                 // LFO on, 5.56 Hz
		t.key(0, 0xf);
		std::vector<double> att = envelope(t.run_channel(size_t(frame_rate / 2), 0));
		double lo = *std::min_element(att.begin(), att.end());
		double hi = *std::max_element(att.begin(), att.end());
		EXPECT_NEAR((hi - lo) * 0.09375, depth_db[ams], 0.15) << "AMS " << ams;
	}
}

TEST(Ym2610Fm, LfoFrequencies)
{
	// One sample per step fewer than the published step counts.
	static const double hz[8] = { 4.02, 5.64, 6.11, 6.48, 7.00, 9.86, 54.3, 86.8 };
	for (int rate = 0; rate < 8; rate++)
	{
		test_chip t;
		probe_tone(&t, 0x1f, 0x80, 0, 0x0f);
		t.fm(0, 0xb4, 0xf0); // AMS 3
		t.w0(0x22, uint8_t(0x08 | rate));
		t.key(0, 0xf);
		std::vector<double> att = envelope(t.run_channel(size_t(frame_rate * 40 / hz[rate]), 0));
		// The tremolo's own rate from the rising crossings of its mean, in 16-sample windows.
		std::vector<int32_t> tremolo(att.begin(), att.end());
		double f = measure_freq(tremolo) / 16.0;
		EXPECT_NEAR(f, hz[rate], hz[rate] * 0.005) << "LFO rate " << rate;
	}
}

TEST(Ym2610Fm, LfoPhaseModulationDepth)
{
	// PMS 7 swings the pitch by about 80 cents either way; PMS 0 not at all.
	for (int pms : { 0, 7 })
	{
		test_chip t;
		set_sine(&t, 0, 0x01);
		t.fm(0, 0xb4, uint8_t(0xc0 | pms));
		t.w0(0x22, 0x08 | 0); // LFO on, 3.98 Hz
		t.freq(0, 4, 0x7f0);
		t.key(0, 0xf);
		std::vector<int32_t> x = t.run_channel(size_t(frame_rate), 0);
		double lo = 1e9, hi = 0;
		const size_t win = 400;
		for (size_t i = 0; i + win <= x.size(); i += win)
		{
			std::vector<int32_t> part(x.begin() + long(i), x.begin() + long(i + win));
			double f = measure_freq(part);
			lo = std::min(lo, f);
			hi = std::max(hi, f);
		}
		double cents = 1200.0 * std::log2(hi / lo) / 2;
		if (pms == 0)
		{
			EXPECT_LT(cents, 2.0);
		}
		else
		{
			EXPECT_NEAR(cents, 80.0, 6.0);
		}
	}
}

struct ssgeg_case
{
	uint8_t mode;
	int after;  // after the first cycle: 0 silent, 1 loud, 2 saw (repeats with jumps), 3 triangle
};

TEST(Ym2610Fm, SsgEnvelopeModes)
{
	const ssgeg_case cases[] = {
		{ 0x08, 2 }, { 0x09, 0 }, { 0x0a, 3 }, { 0x0b, 1 }, { 0x0c, 2 }, { 0x0d, 1 }, { 0x0e, 3 }, { 0x0f, 0 },
	};
	for (const ssgeg_case &sc : cases)
	{
		test_chip t;
		probe_tone(&t, 0x1f, 20, 0, 0xff, sc.mode);
		t.key(0, 0xf);
		// A cycle of 512 steps at rate 43, four steps at a time: about 880 samples.
		std::vector<double> att = envelope(t.run_channel(16384, 0));
		// The attack bit starts the shape inverted: quiet, rising.
		if (sc.mode & 4)
			EXPECT_GT(att[0], 400) << int(sc.mode);
		else
			EXPECT_LT(att[0], 20) << int(sc.mode);
		std::vector<double> late(att.begin() + 256, att.end());
		double lo = *std::min_element(late.begin(), late.end());
		double hi = *std::max_element(late.begin(), late.end());
		int jumps = 0;
		for (size_t i = 1; i < late.size(); i++)
			if (std::fabs(late[i] - late[i - 1]) > 200)
				jumps++;
		switch (sc.after)
		{
		case 0:
			EXPECT_GE(lo, 2000) << int(sc.mode);
			break;
		case 1:
			EXPECT_LT(hi, 1.0) << int(sc.mode);
			break;
		default:
			EXPECT_LT(lo, 20) << int(sc.mode);
			EXPECT_GT(hi, 400) << int(sc.mode);
			if (sc.after == 2)
				EXPECT_GT(jumps, 5) << int(sc.mode);
			else
				EXPECT_EQ(jumps, 0) << int(sc.mode);
			break;
		}
	}
}

// Register 0x28 is taken once per sample: writes between two samples count only by the state
// they leave.
struct key_latch_case
{
	const char *what;
	uint8_t first, second; // key bits written one after the other, between the same two samples
	int gap;               // samples between the two writes
	bool restarts;         // the note starts over from phase 0 after the second write
	bool sounds;           // the note sounds after the second write
};

TEST(Ym2610Fm, KeyStateIsTakenOncePerSample)
{
	const key_latch_case cases[] = {
		{ "off and on in one sample", 0x0, 0xf, 0, false, true },
		{ "off a sample before on", 0x0, 0xf, 1, true, true },
		{ "on and off in one sample", 0xf, 0x0, 0, false, false },
	};
	for (const key_latch_case &kc : cases)
	{
		auto start = [](test_chip *t) {
			set_sine(t, 0, 0x01);
			t->freq(0, 4, 0x26a);
		};
		test_chip t, fresh, held;
		start(&t);
		start(&fresh);
		start(&held);
		bool sounding = kc.first == 0x0; // the first two cases key on beforehand
		if (sounding)
		{
			t.key(0, 0xf);
			held.key(0, 0xf);
			t.run(101);
			held.run(101);
		}
		t.key(0, kc.first);
		t.run(size_t(kc.gap));
		held.run(size_t(kc.gap));
		t.key(0, kc.second);
		fresh.key(0, 0xf);
		std::vector<int32_t> x = t.run_channel(200, 0);
		if (!kc.sounds)
		{
			EXPECT_EQ(peak_abs(x), 0) << kc.what;
			continue;
		}
		std::vector<int32_t> expect = kc.restarts ? fresh.run_channel(200, 0) : held.run_channel(200, 0);
		EXPECT_EQ(x, expect) << kc.what;
	}
}

// F-number 0x400, block 4, multiple 1: the phase moves 8 sine-table steps a sample. The first
// sample after key-on is already one step in, so the sine goes negative at sample 63 (phase 512).
TEST(Ym2610Fm, FirstSampleAfterKeyOnIsOnePhaseStepIn)
{
	test_chip t;
	set_sine(&t, 0, 0x01);
	t.freq(0, 4, 0x400);
	t.key(0, 0xf);
	std::vector<int32_t> x = t.run_channel(128, 0);
	for (size_t i = 0; i < 63; i++)
		ASSERT_GT(x[i], 0) << i;
	EXPECT_LT(x[63], 0);
	EXPECT_EQ(x[30], 4084); // phase 248 of 1024: the top of the sine
}

// Each carrier is halved on its own before the channel sums them, so unmodulated carriers add
// up exactly to the sum of their solo outputs.
struct carrier_sum_case
{
	int alg;
	uint8_t carriers; // bit k: S(k+1)
};

TEST(Ym2610Fm, ChannelOutputIsTheExactSumOfItsHalvedCarriers)
{
	const carrier_sum_case cases[] = { { 4, 0xa }, { 5, 0xe }, { 6, 0xe }, { 7, 0xf } };
	static const uint8_t muls[4] = { 0x01, 0x03, 0x05, 0x07 };
	auto render = [](int alg, uint8_t sounding) {
		test_chip t;
		op_patch ops[4];
		for (int k = 0; k < 4; k++)
			ops[k] = { muls[k], uint8_t((sounding >> k) & 1 ? 0 : 127), 0x1f, 0, 0, 0x0f, 0 };
		set_patch(&t, 0, alg, 0, ops);
		t.freq(0, 4, 0x26a);
		t.key(0, 0xf);
		return t.run_channel(2000, 0);
	};
	for (const carrier_sum_case &cc : cases)
	{
		std::vector<int32_t> all = render(cc.alg, cc.carriers);
		std::vector<int32_t> sum(all.size(), 0);
		for (int k = 0; k < 4; k++)
		{
			if (!((cc.carriers >> k) & 1))
				continue;
			std::vector<int32_t> solo = render(cc.alg, uint8_t(1 << k));
			for (size_t i = 0; i < sum.size(); i++)
				sum[i] += solo[i];
		}
		EXPECT_EQ(all, sum) << "alg " << cc.alg;
	}
}

// With the LFO stopped (register 0x22 bit 3 clear) it holds its reset position, where the AM
// triangle is at its deepest: an operator with AM on plays at the full AM depth of its channel.
TEST(Ym2610Fm, AmWithTheLfoStoppedAttenuatesByTheHeldDepth)
{
	static const double depth_db[4] = { 0.0, 1.41, 5.91, 11.81 }; // 0, 15, 63, 126 steps of 0.094 dB
	test_chip plain;
	probe_tone(&plain, 0x1f, 0x00, 0, 0x0f);
	plain.key(0, 0xf);
	int32_t full = peak_abs(plain.run_channel(256, 0));
	for (int ams = 0; ams < 4; ams++)
	{
		test_chip t;
		probe_tone(&t, 0x1f, 0x80, 0, 0x0f);
		t.fm(0, 0xb4, uint8_t(0xc0 | (ams << 4)));
		t.w0(0x22, 0x07); // rate bits set, LFO off
		t.key(0, 0xf);
		std::vector<double> att = envelope(t.run_channel(4096, 0));
		double lo = *std::min_element(att.begin(), att.end());
		double hi = *std::max_element(att.begin(), att.end());
		EXPECT_NEAR(lo * 0.09375, depth_db[ams] - 20 * std::log10(full / 4084.0), 0.05) << "AMS " << ams;
		EXPECT_EQ(lo, hi) << "AMS " << ams;
	}
}

// The AM triangle starts at its deepest point when the LFO starts and rises to full level over
// the first half of the LFO cycle.
TEST(Ym2610Fm, AmTriangleStartsAtItsDeepestPoint)
{
	test_chip t;
	probe_tone(&t, 0x1f, 0x80, 0, 0x0f);
	t.fm(0, 0xb4, 0xf0); // AMS 3
	t.w0(0x22, 0x08);    // LFO on at rate 0: 108 samples a step, 864 windows of 16 a cycle
	t.key(0, 0xf);
	std::vector<double> att = envelope(t.run_channel(13824, 0));
	EXPECT_NEAR(att[0] * 0.09375, 11.81, 0.05);
	EXPECT_LT(att[431] * 0.09375, 0.2); // half a cycle in: the triangle's bottom
	EXPECT_NEAR(att[863] * 0.09375, 11.81, 0.2);
	for (size_t i = 1; i < 425; i++)
		ASSERT_LE(att[i], att[i - 1]) << i;
}
