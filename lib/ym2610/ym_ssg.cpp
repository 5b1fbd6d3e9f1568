// The SSG: three square-wave tones, a noise generator, the mixer and one envelope generator.
// Each output frame (144 input clocks) is the exact average of the channels' levels over the
// frame, so tones keep their pitch and the output stays between 0 and the level.
//
// Registers (bank 0):
//   0x00/0x01, 0x02/0x03, 0x04/0x05  tone period of A, B, C: 8 low bits, ---- HHHH
//   0x06  ---N NNNN   noise period
//   0x07  --CB AcbA   mixer: noise off C B A (bits 5-3), tone off C B A (bits 2-0)
//   0x08-0x0A  ---M LLLL   M = envelope level, else fixed level L
//   0x0B/0x0C  envelope period, low and high byte
//   0x0D  ---- CAlH   envelope shape: continue, attack, alternate, hold
// A tone toggles every 32 x period input clocks (8 MHz / (64 x period)); the noise register
// shifts every 64 x period clocks; the envelope steps through 32 levels every 32 x period clocks.
#include "ym_internal.h"

#include <cstring>

namespace ymfm
{

static const uint8_t reg_mask[16] = { 0xff, 0x0f, 0xff, 0x0f, 0xff, 0x0f, 0x1f, 0xff,
	                                  0x1f, 0x1f, 0x1f, 0xff, 0xff, 0x0f, 0xff, 0xff };

static void update_derived(ym_ssg *ssg)
{
	for (int c = 0; c < 3; c++)
	{
		uint32_t p = ssg->regs[c * 2] | ((ssg->regs[c * 2 + 1] & 15u) << 8);
		ssg->tone_half[c] = (p ? p : 1) * 32;
	}
	uint32_t np = ssg->regs[6] & 31;
	ssg->noise_period = (np ? np : 1) * 64;
	uint32_t ep = ssg->regs[11] | (uint32_t(ssg->regs[12]) << 8);
	ssg->env_period = (ep ? ep : 1) * 32;
	ssg->fixed_mask = 0;
	ssg->env_mask = 0;
	for (int c = 0; c < 3; c++)
	{
		uint8_t v = ssg->regs[8 + c];
		ssg->fixed_level[c] = (v != 0 && !(v & 16)) ? ym_ssg_volume[v * 2 + 1] : 0;
		if (ssg->fixed_level[c] != 0)
			ssg->fixed_mask |= uint8_t(1u << c);
		if (v & 16)
			ssg->env_mask |= uint8_t(1u << c);
	}
}

// A write to register 13 starts the shape over at once. The step counter runs on: the first
// step comes when the running step period ends, and a step that falls due on the very clock of
// the write is taken by the new shape, which then starts on its second level. The output is
// latched before the envelope takes the write: for 16 input clocks after it the channels still
// hear the level from before it. (Both measured against the reference, not on a chip.)
static void env_restart(ym_ssg *ssg)
{
	ssg->env_step = 0;
	ssg->env_hold = 0;
	ssg->env_inv = (ssg->regs[13] & 4) ? 0 : 31;
}

static inline uint8_t env_level(const ym_ssg *ssg)
{
	return uint8_t(ssg->env_step ^ ssg->env_inv);
}

// Moves the envelope on by n steps.
static void env_steps(ym_ssg *ssg, uint32_t n)
{
	if (ssg->env_hold || n == 0)
		return;
	uint32_t total = ssg->env_step + n;
	if (total < 32)
	{
		ssg->env_step = uint8_t(total);
		return;
	}
	uint8_t shape = ssg->regs[13];
	if (!(shape & 8) || (shape & 1))
	{
		// One ramp, then hold: at 0 without continue, else at the final level (flipped by alternate).
		uint32_t held = 0;
		if (shape & 8)
		{
			held = 31u ^ ssg->env_inv;
			if (shape & 2)
				held ^= 31;
		}
		ssg->env_step = 31;
		ssg->env_inv = uint8_t(31 ^ held);
		ssg->env_hold = 1;
		return;
	}
	if ((shape & 2) && ((total / 32) & 1))
		ssg->env_inv ^= 31;
	ssg->env_step = uint8_t(total & 31);
}

// The same, keeping the level from before the last of the n steps.
static void env_advance(ym_ssg *ssg, uint32_t n)
{
	if (n == 0)
		return;
	env_steps(ssg, n - 1);
	ssg->env_before = env_level(ssg);
	env_steps(ssg, 1);
}

// A shape write. The step counter only reads 0 on the clock of a step, so then that step was
// due at the write.
static void env_shape_written(ym_ssg *ssg)
{
	bool step_due = ssg->env_count == 0;
	if (!ssg->env_latch)
	{
		ssg->env_latch = 1;
		ssg->env_latched = step_due ? ssg->env_before : env_level(ssg);
	}
	env_restart(ssg);
	if (step_due)
		env_advance(ssg, 1);
}

static void noise_shift(ym_ssg *ssg)
{
	uint32_t bit = (ssg->lfsr ^ (ssg->lfsr >> 3)) & 1;
	ssg->lfsr = (ssg->lfsr >> 1) | (bit << 16);
}

// Brings the noise register up to date with the clocks counted while nobody listened.
static void noise_catch_up(ym_ssg *ssg)
{
	uint32_t p = ssg->noise_period;
	if (ssg->noise_count < p)
		return;
	uint32_t n = (ssg->noise_count / p) % 131071; // the register repeats after 2^17 - 1 shifts
	ssg->noise_count %= p;
	while (n-- > 0)
		noise_shift(ssg);
}

// Brings the tone counter of channel c up to the start of the current frame at once, toggling
// its output as often as it would have toggled on the way.
static void tone_sync(ym_ssg *ssg, int c)
{
	uint32_t frames = ssg->frames - ssg->tone_synced[c];
	if (frames == 0)
		return;
	ssg->tone_synced[c] = ssg->frames;
	uint32_t h = ssg->tone_half[c], n = ssg->tone_count[c], toggles = 0;
	if (n >= h)
	{
		n = 0;
		toggles = 1;
	}
	uint64_t total = n + uint64_t(frames) * 144;
	toggles += uint32_t((total / h) & 1);
	ssg->tone_count[c] = uint32_t(total % h);
	ssg->tone_out[c] ^= uint8_t(toggles & 1);
}

void ym_ssg_reset(ym_ssg *ssg)
{
	std::memset(ssg, 0, sizeof(*ssg));
	ssg->lfsr = 1;
	env_restart(ssg);
	ssg->env_hold = 1;
	ssg->env_inv = 0;
	ssg->env_step = 0;
	// The counters start 32 input clocks into their first count, where the chip's outputs are
	// when the frames start.
	for (uint32_t &t : ssg->tone_count)
		t = 32;
	ssg->noise_count = 32;
	ssg->env_count = 32;
	update_derived(ssg);
}

// Pays the clocks that calm frames owe to the counters they followed.
static void calm_settle(ym_ssg *ssg)
{
	uint32_t lag = ssg->calm_lag;
	ssg->calm = 0;
	if (lag == 0)
		return;
	ssg->calm_lag = 0;
	for (int c = 0; c < 3; c++)
		if ((ssg->calm_tones >> c) & 1)
		{
			ssg->tone_count[c] += lag;
			ssg->tone_synced[c] = ssg->frames;
		}
	if (ssg->calm_noise)
		ssg->noise_count += lag;
	if (ssg->calm_env)
		ssg->env_count += lag;
}

void ym_ssg_write(ym_ssg *ssg, uint8_t reg, uint8_t data)
{
	reg &= 15;
	calm_settle(ssg);
	if (reg < 6)
		tone_sync(ssg, reg >> 1);
	if (reg == 6)
		noise_catch_up(ssg);
	ssg->regs[reg] = data & reg_mask[reg];
	if (reg == 13)
		env_shape_written(ssg);
	update_derived(ssg);
}

uint8_t ym_ssg_read(const ym_ssg *ssg, uint8_t reg)
{
	return ssg->regs[reg & 15];
}

// The sum of the three channels' levels as they are now, with env_vol the amplitude of the
// channels that follow the envelope.
static inline int32_t levels_now(const ym_ssg *ssg, int32_t env_vol)
{
	uint32_t mix = ssg->regs[7];
	uint32_t noise = (ssg->lfsr & 1) * 7;
	uint32_t on = (uint32_t(ssg->tone_out[0]) | (uint32_t(ssg->tone_out[1]) << 1) | (uint32_t(ssg->tone_out[2]) << 2) | mix) &
	              (noise | (mix >> 3));
	int32_t sum = 0;
	for (int c = 0; c < 3; c++)
		if ((on >> c) & 1)
			sum += (ssg->regs[8 + c] & 16) ? env_vol : ssg->fixed_level[c];
	return sum;
}


// Clocks until the next change of any channel's level, at most limit; only the tones in the
// mask tones are looked at.
static uint32_t next_event(const ym_ssg *ssg, uint32_t limit, uint32_t tones, bool noise, bool env)
{
	uint32_t dt = limit;
	for (int c = 0; c < 3; c++)
	{
		if (!((tones >> c) & 1))
			continue;
		uint32_t h = ssg->tone_half[c];
		uint32_t t = ssg->tone_count[c] >= h ? 0 : h - ssg->tone_count[c];
		dt = t < dt ? t : dt;
	}
	if (noise)
	{
		uint32_t p = ssg->noise_period;
		uint32_t t = ssg->noise_count >= p ? 0 : p - ssg->noise_count;
		dt = t < dt ? t : dt;
	}
	if (env)
	{
		uint32_t p = ssg->env_period;
		uint32_t t = ssg->env_count >= p ? 0 : p - ssg->env_count;
		dt = t < dt ? t : dt;
	}
	return dt;
}

// Moves the tracked counters on by dt clocks: the tones in the mask tones, the noise and the
// envelope when tracked (the others at the frame's end).
static void advance(ym_ssg *ssg, uint32_t dt, uint32_t tones, bool noise, bool env)
{
	for (int c = 0; c < 3; c++)
	{
		if (!((tones >> c) & 1))
			continue;
		ssg->tone_count[c] += dt;
		if (ssg->tone_count[c] >= ssg->tone_half[c])
		{
			ssg->tone_count[c] = 0;
			ssg->tone_out[c] ^= 1;
		}
	}
	if (noise)
	{
		ssg->noise_count += dt;
		if (ssg->noise_count >= ssg->noise_period)
		{
			ssg->noise_count = 0;
			noise_shift(ssg);
		}
	}
	if (env)
	{
		ssg->env_count += dt;
		if (ssg->env_count >= ssg->env_period)
		{
			ssg->env_count = 0;
			env_advance(ssg, 1);
		}
	}
}

// Works clocks input clocks of the tracked counters and returns the sum of the levels over
// them; held, when not negative, is the envelope amplitude heard instead of the envelope's.
static inline int32_t run_clocks(ym_ssg *ssg, uint32_t clocks, uint32_t tones, bool noise, bool env, int32_t held)
{
	int32_t sum = 0;
	while (clocks > 0)
	{
		uint32_t dt = next_event(ssg, clocks, tones, noise, env);
		if (dt > 0)
		{
			int32_t env_vol = held >= 0 ? held : ym_ssg_volume[env_level(ssg)];
			sum += int32_t(dt) * levels_now(ssg, env_vol);
			clocks -= dt;
		}
		advance(ssg, dt, tones, noise, env);
	}
	return sum;
}

// Noise and envelope that no audible channel uses: the noise only counts clocks (caught up
// when it is heard again); the envelope's counter runs on, a holding envelope keeps its level.
static void advance_untracked(ym_ssg *ssg, uint32_t clocks, bool noise, bool env)
{
	if (!noise)
	{
		ssg->noise_count += clocks;
		if (ssg->noise_count >= 0x40000000u)
			noise_catch_up(ssg);
	}
	if (!env)
	{
		uint32_t p = ssg->env_period;
		ssg->env_count += clocks;
		if (ssg->env_count >= p)
		{
			env_advance(ssg, ssg->env_count / p);
			ssg->env_count %= p;
		}
	}
}

int32_t ym_ssg_generate(ym_ssg *ssg)
{
	const uint32_t frame = 144;
	if (ssg->calm > frame)
	{
		// No heard level changes in this frame: the counters that matter only owe it its clocks.
		if (ssg->calm != ~0u)
			ssg->calm -= frame;
		ssg->calm_lag += frame;
		ssg->frames++;
		advance_untracked(ssg, frame, ssg->calm_noise, ssg->calm_env);
		return ssg->calm_out;
	}
	calm_settle(ssg);
	// The channels whose level can be above 0 in this frame: a fixed volume, or the envelope
	// unless it holds at silence. Only their tones and noise change the output.
	uint32_t env_on = ssg->env_mask;
	bool env = env_on != 0 && !ssg->env_hold;
	if (ssg->env_hold && ym_ssg_volume[env_level(ssg)] == 0)
		env_on = 0;
	uint32_t heard = ssg->fixed_mask | env_on, mix = ssg->regs[7];
	uint32_t tones = heard & ~mix & 7;
	bool noise = (heard & ~(mix >> 3) & 7) != 0;
	int32_t sum = 0;
	for (int c = 0; c < 3; c++)
		if ((tones >> c) & 1)
			tone_sync(ssg, c);
	if (noise)
		noise_catch_up(ssg);
	uint32_t left = frame;
	if (ssg->env_latch)
	{
		// The first 16 clocks after a shape write still carry the level from before it.
		const uint32_t latched_clocks = 16;
		ssg->env_latch = 0;
		sum += run_clocks(ssg, latched_clocks, tones, noise, env, ym_ssg_volume[ssg->env_latched]);
		left -= latched_clocks;
	}
	sum += run_clocks(ssg, left, tones, noise, env, -1);
	ssg->frames++;
	for (int c = 0; c < 3; c++)
		if ((tones >> c) & 1)
			ssg->tone_synced[c] = ssg->frames;
	advance_untracked(ssg, frame, noise, env);
	// Until the next event the levels hold.
	ssg->calm = next_event(ssg, ~0u, tones, noise, env);
	ssg->calm_out = int32_t(frame) * levels_now(ssg, ym_ssg_volume[env_level(ssg)]) * 2 / int32_t(3 * frame);
	ssg->calm_tones = uint8_t(tones);
	ssg->calm_noise = noise;
	ssg->calm_env = env;
	// The three channels mixed at two thirds each, averaged over the 144 clocks.
	return sum * 2 / int32_t(3 * frame);
}

} // namespace ymfm
