// Shared fixture of the YM2610 tests: a host with sample ROMs and a call log, register helpers,
// frame capture and simple signal measurements.
#pragma once

#include "ymfm_opn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace ymtest
{

// Output frames per second from the 8 MHz input clock.
constexpr double frame_rate = 8000000.0 / 144.0;

// One ymfm_set_timer request as the chip made it: the timer number and its duration in input
// clocks, negative when the timer is being cancelled.
struct timer_call
{
	uint32_t tnum;
	int32_t duration;
};

// Timer requests are only logged, so no timer runs down by itself: a test reads timer_calls and
// calls expire when it wants the timer to end.
struct test_host : ymfm::ymfm_interface
{
	std::vector<uint8_t> rom_a, rom_b;
	std::vector<timer_call> timer_calls;
	std::vector<bool> irq_calls;

	uint8_t ymfm_external_read(ymfm::access_class type, uint32_t address) override
	{
		// Any access class other than ADPCM-A reads rom_b, and addresses past the end of a ROM
		// read 0.
		const std::vector<uint8_t> &rom = type == ymfm::ACCESS_ADPCM_A ? rom_a : rom_b;
		return address < rom.size() ? rom[address] : 0;
	}
	void ymfm_set_timer(uint32_t tnum, int32_t duration) override { timer_calls.push_back({ tnum, duration }); }
	void ymfm_update_irq(bool asserted) override { irq_calls.push_back(asserted); }
	// ymfm sets m_engine when a chip is constructed on this host, so a chip must exist before this
	// is called.
	void expire(uint32_t tnum) { m_engine->engine_timer_expired(tnum); }
};

struct test_chip
{
	// host must stay declared before chip: members are constructed in this order and chip is built
	// on host.
	test_host host;
	ymfm::ym2610 chip;

	test_chip() : chip(host)
	{
		// frame_rate counts on one generated frame per 144 input clocks; a setting with another
		// output rate would upset the pitch and timing figures.
		chip.set_fidelity(ymfm::OPN_FIDELITY_MED);
		chip.reset();
	}
	void w0(uint8_t reg, uint8_t v)
	{
		chip.write(0, reg);
		chip.write(1, v);
	}
	void w1(uint8_t reg, uint8_t v)
	{
		chip.write(2, reg);
		chip.write(3, v);
	}
	// FM channel c (0-3) of the four the YM2610 has: slots 1, 2 of bank 0 and 1, 2 of bank 1.
	void fm(int c, uint8_t reg, uint8_t v)
	{
		// Channel 3 with register 0xB0 becomes 0xB2, sent through w1.
		uint8_t r = uint8_t(reg + (c & 1) + 1);
		if (c < 2)
			w0(r, v);
		else
			w1(r, v);
	}
	// Operator register of channel c, operator op (0-3 = S1-S4).
	void fm_op(int c, int op, uint8_t reg, uint8_t v)
	{
		// Operator registers lie in the order S1, S3, S2, S4, four apart, so S2 is at +8: fm_op(2,
		// 1, 0x40, v) writes 0x49 in bank 1.
		static const uint8_t offset[4] = { 0, 8, 4, 12 };
		fm(c, uint8_t(reg + offset[op]), v);
	}
	// Gives 1, 2, 5 and 6 for channels 0 to 3; bit 2 selects the second bank.
	uint8_t key_code(int c) const { return uint8_t(((c & 1) + 1) | (c >= 2 ? 4 : 0)); }
	void key(int c, uint8_t ops) { w0(0x28, uint8_t((ops << 4) | key_code(c))); }
	void freq(int c, int block, int fnum)
	{
		// The high byte goes first because the chip latches it until the low byte is written.
		// Block 4 with fnum 0x269 writes 0x22, then 0x69.
		fm(c, 0xa4, uint8_t((block << 3) | (fnum >> 8)));
		fm(c, 0xa0, uint8_t(fnum & 0xff));
	}
	std::vector<ymfm::ym2610::output_data> run(size_t frames)
	{
		std::vector<ymfm::ym2610::output_data> out(frames);
		for (size_t i = 0; i < frames; i++)
			chip.generate(&out[i], 1);
		return out;
	}
	// Continues from the chip's present state, as run does, but keeps just output k; 2 is the SSG.
	std::vector<int32_t> run_channel(size_t frames, int k)
	{
		std::vector<int32_t> v(frames);
		ymfm::ym2610::output_data o;
		for (size_t i = 0; i < frames; i++)
		{
			chip.generate(&o, 1);
			v[i] = o.data[k];
		}
		return v;
	}
};

// One operator patch: all four operators written; tl[op] 127 silences an operator.
struct op_patch
{
	uint8_t dt_mul, tl, ks_ar, am_dr, sr, sl_rr, ssg;
};

inline void set_patch(test_chip *t, int c, int alg, int fb, const op_patch ops[4])
{
	for (int op = 0; op < 4; op++)
	{
		t->fm_op(c, op, 0x30, ops[op].dt_mul);
		t->fm_op(c, op, 0x40, ops[op].tl);
		t->fm_op(c, op, 0x50, ops[op].ks_ar);
		t->fm_op(c, op, 0x60, ops[op].am_dr);
		t->fm_op(c, op, 0x70, ops[op].sr);
		t->fm_op(c, op, 0x80, ops[op].sl_rr);
		t->fm_op(c, op, 0x90, ops[op].ssg);
	}
	t->fm(c, 0xb0, uint8_t((fb << 3) | alg));
	// Left and right outputs on, LFO sensitivities zero.
	t->fm(c, 0xb4, 0xc0);
}

// A single audible sine (S1 of algorithm 7, instant attack, no decay) with multiple/detune dt_mul.
inline void set_sine(test_chip *t, int c, uint8_t dt_mul, uint8_t tl = 0)
{
	// Algorithm 7 sends all four operators to the output, so S2 to S4 need total level 127. The
	// caller still has to set the pitch and key the channel on.
	const op_patch ops[4] = {
		{ dt_mul, tl, 0x1f, 0, 0, 0x0f, 0 },
		{ 0x01, 127, 0x1f, 0, 0, 0x0f, 0 },
		{ 0x01, 127, 0x1f, 0, 0, 0x0f, 0 },
		{ 0x01, 127, 0x1f, 0, 0, 0x0f, 0 },
	};
	set_patch(t, c, 7, 0, ops);
}

// Frequency in Hz from the rising zero crossings of x - mean (interpolated), or 0.
inline double measure_freq(const std::vector<int32_t> &x, size_t from = 0)
{
	// SSG output never goes below zero, so crossings are sought around the mean.
	double mean = 0;
	for (size_t i = from; i < x.size(); i++)
		mean += x[i];
	mean /= double(x.size() - from);
	double first = -1, last = -1;
	int count = 0;
	for (size_t i = from + 1; i < x.size(); i++)
	{
		double a = x[i - 1] - mean, b = x[i] - mean;
		if (a < 0 && b >= 0)
		{
			// With a = -3 and b = 1 the crossing lies 0.75 of a frame after i - 1.
			double t = double(i - 1) + a / (a - b);
			if (first < 0)
				first = t;
			last = t;
			count++;
		}
	}
	if (count < 2)
		return 0;
	// count crossings enclose count - 1 whole periods.
	return (count - 1) / (last - first) * frame_rate;
}

inline int32_t peak_abs(const std::vector<int32_t> &x, size_t from = 0, size_t to = SIZE_MAX)
{
	int32_t p = 0;
	for (size_t i = from; i < x.size() && i < to; i++)
		p = std::max(p, std::abs(x[i]));
	return p;
}

// Greedy encoders of a sine into the chips' ADPCM formats (test data for the level figures).
inline std::vector<uint8_t> encode_adpcma_sine(size_t bytes, double cycles_per_nibble, int amp)
{
	static const int steps[49] = { 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73,
		80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494,
		544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552 };
	static const int shift[8] = { -1, -1, -1, -1, 2, 5, 7, 9 };
	std::vector<uint8_t> out(bytes, 0);
	int acc = 0, idx = 0;
	for (size_t i = 0; i < bytes * 2; i++)
	{
		int target = int(amp * std::sin(6.283185307179586 * cycles_per_nibble * double(i)));
		int best = 0, berr = 1 << 30, bacc = 0;
		for (int d = 0; d < 16; d++)
		{
			// At step 16, code 0 moves the accumulator by 2 and code 7 by 30; bit 3 of the code
			// makes the move negative.
			int delta = (2 * (d & 7) + 1) * steps[idx] / 8;
			// The accumulator wraps at 12 bits instead of saturating: 2040 + 30 becomes -2026.
			// Such a code lands far from the target and so loses to a nearer one.
			int na = (acc + ((d & 8) ? -delta : delta)) & 0xfff;
			int sa = (na & 0x800) ? na - 0x1000 : na;
			if (std::abs(sa - target) < berr)
			{
				berr = std::abs(sa - target);
				best = d;
				bacc = na;
			}
		}
		acc = bacc;
		idx = std::min(48, std::max(0, idx + shift[best & 7]));
		// The first sample of each pair goes in the high nibble.
		out[i / 2] |= uint8_t((i & 1) ? best : best << 4);
	}
	return out;
}

inline std::vector<uint8_t> encode_adpcmb_sine(size_t bytes, double cycles_per_nibble, int amp)
{
	// Step multipliers in 64ths: small codes shrink the step, large ones grow it, so 127 becomes
	// 303 after code 7.
	static const int scale[8] = { 57, 57, 57, 57, 77, 102, 128, 153 };
	std::vector<uint8_t> out(bytes, 0);
	int acc = 0, step = 127;
	for (size_t i = 0; i < bytes * 2; i++)
	{
		int target = int(amp * std::sin(6.283185307179586 * cycles_per_nibble * double(i)));
		int best = 0, berr = 1 << 30, bacc = 0;
		for (int d = 0; d < 16; d++)
		{
			int delta = (2 * (d & 7) + 1) * step / 8;
			// Unlike the ADPCM-A accumulator, this one saturates at the 16-bit limits.
			int na = std::min(32767, std::max(-32768, acc + ((d & 8) ? -delta : delta)));
			if (std::abs(na - target) < berr)
			{
				berr = std::abs(na - target);
				best = d;
				bacc = na;
			}
		}
		acc = bacc;
		step = std::min(24576, std::max(127, step * scale[best & 7] / 64));
		out[i / 2] |= uint8_t((i & 1) ? best : best << 4);
	}
	return out;
}

} // namespace ymtest
