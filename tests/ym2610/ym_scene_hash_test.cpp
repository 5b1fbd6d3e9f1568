// Fixed scenes whose output must not change when the chip's code is made faster: the standard
// busy mix, a stream that exercises every unit and feature, and the demo's recorded writes.
// Each output is hashed; a change of the expected hash belongs only with a change meant to
// alter the chip's output.
#include "ym_stream.h"
#include "ym_test_util.h"

#include <gtest/gtest.h>

#include <cinttypes>

using namespace ymtest;

namespace
{

uint32_t rng_state;

uint32_t next_random()
{
	rng_state ^= rng_state << 13;
	rng_state ^= rng_state >> 17;
	rng_state ^= rng_state << 5;
	return rng_state;
}

// ---- The standard busy mix: four re-keyed FM channels, three SSG tones with changing
// periods, six ADPCM-A channels and a looping ADPCM-B sample.

void mix_patch(test_chip *t, int ch)
{
	static const uint8_t tl[4] = { 0x20, 0x18, 0x10, 0x08 };
	for (int op = 0; op < 4; op++)
	{
		uint8_t o = uint8_t(op * 4);
		t->fm(ch, uint8_t(0x30 + o), uint8_t(0x01 + (op == 1 ? 1 : 0)));
		t->fm(ch, uint8_t(0x40 + o), tl[op]);
		t->fm(ch, uint8_t(0x50 + o), 0x1f);
		t->fm(ch, uint8_t(0x60 + o), 0x08);
		t->fm(ch, uint8_t(0x70 + o), 0x04);
		t->fm(ch, uint8_t(0x80 + o), 0x46);
		t->fm(ch, uint8_t(0x90 + o), 0);
	}
	t->fm(ch, 0xb0, uint8_t((5 << 3) | 4));
	t->fm(ch, 0xb4, 0xc0);
}

void mix_note(test_chip *t, int ch, int fnum)
{
	t->w0(0x28, t->key_code(ch));
	t->freq(ch, 4, fnum);
	t->w0(0x28, uint8_t(0xf0 | t->key_code(ch)));
}

void mix_adpcma(test_chip *t)
{
	t->w1(0x01, 0x30);
	for (int ch = 0; ch < 6; ch++)
	{
		uint32_t start = uint32_t(ch) * 0x100, end = start + 0xff;
		t->w1(uint8_t(0x08 + ch), 0xdc);
		t->w1(uint8_t(0x10 + ch), uint8_t(start));
		t->w1(uint8_t(0x18 + ch), uint8_t(start >> 8));
		t->w1(uint8_t(0x20 + ch), uint8_t(end));
		t->w1(uint8_t(0x28 + ch), uint8_t(end >> 8));
	}
	t->w1(0x00, 0x3f);
}

uint64_t busy_mix(uint64_t frames)
{
	test_chip t;
	t.host.rom_a.assign(6u << 16, 0);
	for (int ch = 0; ch < 6; ch++)
	{
		std::vector<uint8_t> s = encode_adpcma_sine(1u << 16, 220.0 * (ch + 1) / 18518.5, 1900);
		std::copy(s.begin(), s.end(), t.host.rom_a.begin() + (long(ch) << 16));
	}
	t.host.rom_b = encode_adpcmb_sine(1u << 18, 330.0 / 20833.0, 30000);
	for (int ch = 0; ch < 4; ch++)
		mix_patch(&t, ch);
	for (int ch = 0; ch < 4; ch++)
		mix_note(&t, ch, 0x26a + ch * 0x40);
	static const int period[3] = { 284, 225, 179 };
	for (int i = 0; i < 3; i++)
	{
		t.w0(uint8_t(i * 2), uint8_t(period[i]));
		t.w0(uint8_t(i * 2 + 1), uint8_t(period[i] >> 8));
	}
	t.w0(0x07, 0x38);
	for (int i = 0; i < 3; i++)
		t.w0(uint8_t(8 + i), 12);
	mix_adpcma(&t);
	t.w0(0x10, 0x01);
	t.w0(0x10, 0x00);
	t.w0(0x11, 0xc0);
	t.w0(0x12, 0x00);
	t.w0(0x13, 0x00);
	t.w0(0x14, 0xff);
	t.w0(0x15, 0x03);
	t.w0(0x19, 0x00);
	t.w0(0x1a, 0x60);
	t.w0(0x1b, 0x80);
	t.w0(0x10, 0x90);
	t.w0(0x26, 0xc0);
	t.w0(0x27, 0x3a);
	static const int scale[8] = { 0x26a, 0x2b7, 0x30d, 0x33a, 0x39a, 0x40a, 0x453, 0x4d0 };
	rng_state = 0x2468ace1;
	ymstream::hasher hs;
	ymfm::ym2610::output_data o;
	uint64_t done = 0, event = 0;
	while (done < frames)
	{
		t.chip.generate(&o, 1);
		hs.add(o);
		done++;
		if (done >= event)
		{
			uint64_t tick = event / 926;
			event += 926;
			if (tick % 12 == 0)
			{
				int ch = int((tick / 12) % 4);
				mix_note(&t, ch, scale[(tick / 12 + uint64_t(ch)) & 7]);
			}
			if (tick % 6 == 0)
			{
				int v = int(tick / 6) % 3;
				int p = 150 + int(next_random() % 300);
				t.w0(uint8_t(v * 2), uint8_t(p));
				t.w0(uint8_t(v * 2 + 1), uint8_t(p >> 8));
			}
			if (tick % 120 == 0)
				mix_adpcma(&t);
		}
	}
	return hs.h;
}

// ---- Every unit: all algorithms and feedback levels, LFO AM and PM, SSG-EG, channel 3's
// special mode, key changes inside and across samples, SSG tones, noise and envelope shapes,
// ADPCM-A levels, pans, dumps and ends, ADPCM-B with and without repeat, flag control and the
// timers.

uint64_t every_unit()
{
	test_chip t;
	rng_state = 0x13579bdf;
	t.host.rom_a.resize(1u << 16);
	t.host.rom_b.resize(1u << 14);
	for (uint8_t &b : t.host.rom_a)
		b = uint8_t(next_random());
	for (uint8_t &b : t.host.rom_b)
		b = uint8_t(next_random());
	ymstream::hasher hs;
	ymfm::ym2610::output_data o;
	auto run = [&](int frames) {
		for (int i = 0; i < frames; i++)
		{
			t.chip.generate(&o, 1);
			hs.add(o);
			hs.h ^= t.chip.read(2);
			hs.h ^= uint64_t(t.chip.read(0)) << 8;
			if ((i & 511) == 511)
				t.host.expire(uint32_t(i >> 9) & 1);
		}
	};
	t.w0(0x24, 0xf0);
	t.w0(0x26, 0xe0);
	t.w0(0x27, 0x0f);
	for (int scene = 0; scene < 24; scene++)
	{
		// FM: a fresh patch per channel, scene by scene.
		for (int ch = 0; ch < 4; ch++)
		{
			for (int op = 0; op < 4; op++)
			{
				t.fm_op(ch, op, 0x30, uint8_t(next_random() & 0x7f));
				t.fm_op(ch, op, 0x40, uint8_t(next_random() % 48));
				t.fm_op(ch, op, 0x50, uint8_t(next_random()));
				t.fm_op(ch, op, 0x60, uint8_t(next_random() & 0x9f));
				t.fm_op(ch, op, 0x70, uint8_t(next_random() & 0x1f));
				t.fm_op(ch, op, 0x80, uint8_t(next_random()));
				t.fm_op(ch, op, 0x90, uint8_t((scene % 3 == 0 && op == ch) ? 0x08 | (next_random() & 7) : 0));
			}
			t.fm(ch, 0xb0, uint8_t((scene + ch) & 0x3f));
			t.fm(ch, 0xb4, uint8_t(0x40 + (next_random() & 0xf7) % 0xc0));
			t.freq(ch, int(next_random() % 8), int(next_random() & 0x7ff));
		}
		t.w0(0x22, uint8_t((scene & 1) ? 0x08 | (scene & 7) : (scene & 7)));
		t.w0(0x27, uint8_t(0x0f | ((scene % 4 == 1) ? 0x40 : 0)));
		for (int k = 0; k < 3; k++)
		{
			t.w0(uint8_t(0xad - k), uint8_t(next_random() & 0x3f));
			t.w0(uint8_t(0xa9 - k), uint8_t(next_random()));
		}
		for (int ch = 0; ch < 4; ch++)
			t.key(ch, uint8_t(next_random() & 15));
		// SSG: tones, noise, levels and an envelope shape.
		for (int c = 0; c < 3; c++)
		{
			t.w0(uint8_t(c * 2), uint8_t(next_random()));
			t.w0(uint8_t(c * 2 + 1), uint8_t(next_random() & 3));
			t.w0(uint8_t(8 + c), uint8_t(next_random() & 0x1f));
		}
		t.w0(0x06, uint8_t(next_random() & 0x1f));
		t.w0(0x07, uint8_t(next_random() & 0x3f));
		t.w0(0x0b, uint8_t(next_random()));
		t.w0(0x0c, uint8_t(next_random() & 1));
		t.w0(0x0d, uint8_t(scene & 15));
		// ADPCM-A: levels, pans and short regions on every channel.
		t.w1(0x01, uint8_t(0x20 + (next_random() & 0x1f)));
		for (int c = 0; c < 6; c++)
		{
			uint16_t start = uint16_t(next_random() & 0xf0);
			t.w1(uint8_t(0x08 + c), uint8_t(next_random()));
			t.w1(uint8_t(0x10 + c), uint8_t(start));
			t.w1(uint8_t(0x18 + c), 0);
			t.w1(uint8_t(0x20 + c), uint8_t(start + (next_random() & 7)));
			t.w1(uint8_t(0x28 + c), 0);
		}
		t.w1(0x00, uint8_t(next_random() & 0x3f));
		// ADPCM-B: a region played with or without repeat.
		t.w0(0x10, 0x01);
		t.w0(0x10, 0x00);
		t.w0(0x11, uint8_t(0x40 << (scene % 3)));
		t.w0(0x12, uint8_t(scene & 7));
		t.w0(0x13, 0);
		t.w0(0x14, uint8_t((scene & 7) + 2));
		t.w0(0x15, 0);
		t.w0(0x19, uint8_t(next_random()));
		t.w0(0x1a, uint8_t(next_random()));
		t.w0(0x1b, uint8_t(next_random()));
		t.w0(0x10, uint8_t((scene & 2) ? 0x90 : 0x80));
		t.w0(0x1c, uint8_t((scene % 5 == 2) ? 0xbf : 0x00));
		run(2000);
		// Keys changed twice between two samples, then across samples.
		for (int ch = 0; ch < 4; ch++)
		{
			t.key(ch, 0);
			t.key(ch, 15);
		}
		run(1500);
		for (int ch = 0; ch < 4; ch++)
			t.key(ch, 0);
		run(1);
		for (int ch = 0; ch < 4; ch++)
			t.key(ch, uint8_t(next_random() & 15));
		if (scene % 4 == 3)
			t.w1(0x00, 0xbf);
		t.w0(0x27, 0x3f);
		run(4000);
		t.w0(0x0d, uint8_t((scene + 8) & 15));
		run(1000);
	}
	return hs.h;
}

} // namespace

struct scene_case
{
	const char *what;
	uint64_t (*render)();
	uint64_t hash;
};

TEST(Ym2610Scenes, OutputHashesStayAsRecorded)
{
	const scene_case cases[] = {
		{ "busy mix, 5 s", [] { return busy_mix(uint64_t(5 * 55555)); }, 0x3a1356115a3e3d4dull },
		{ "every unit", every_unit, 0x7b45f71a866f1b17ull },
		{ "demo's writes", [] {
			 std::vector<ymstream::write_record> stream;
			 EXPECT_TRUE(ymstream::load(QUILLON_TEST_SOURCE_DIR "/tests/ym2610/data/demo_writes.bin", &stream));
			 EXPECT_GT(stream.size(), 10000u);
			 test_chip t;
			 rng_state = 0x0badcafe;
			 t.host.rom_a.resize(12544);
			 for (uint8_t &b : t.host.rom_a)
				 b = uint8_t(next_random());
			 return ymstream::replay(&t.chip, stream, 2816000);
		 }, 0x053ea769d18ae9b3ull },
	};
	for (const scene_case &sc : cases)
	{
		uint64_t h = sc.render();
		EXPECT_EQ(h, sc.hash) << sc.what << ": 0x" << std::hex << h;
	}
}
