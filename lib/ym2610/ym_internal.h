// Internals of the YM2610 emulation shared by its generators: the chip's tables, the state
// records of the FM engine, SSG, ADPCM-A and ADPCM-B, and the functions that step them.
// Nothing outside lib/ym2610 includes this.
#pragma once

#include "ymfm_opn.h"

#include <cstdint>

namespace ymfm
{

// ---- Tables (ym_tables.cpp), filled once by ym_tables_init ----

// Full-wave log-sin magnitude for a 10-bit phase, as attenuation in 1/256 of a doubling; the
// negative half of the wave has YM_OUT_HALF added.
extern uint16_t ym_sin_table[1024];
// Linear 13-bit magnitude for the low 8 bits of an attenuation; shift right by its high bits.
extern uint16_t ym_exp_table[256];
// An operator's output for a sine-table entry plus its attenuation << 2: the exponential of
// the total, negated in the upper half.
constexpr uint32_t YM_OUT_HALF = 6400;
extern int16_t ym_out_table[2 * YM_OUT_HALF];
// Envelope rate -> counter shift, and the increments of the 8 counter phases.
extern uint8_t ym_eg_shift[64];
extern uint8_t ym_eg_inc[64][8];
// Detune per detune magnitude (0-3) and key code (0-31), in phase-increment units.
extern const uint8_t ym_detune_table[4][32];
// LFO phase-modulation depth per PMS (0-7) and quarter-wave step (0-7).
extern const uint8_t ym_pm_table[8][8];
// LFO: samples per LFO step for the eight rates.
extern const uint8_t ym_lfo_divider[8];
// SSG amplitude for the 32 volume levels (0 silent, 31 loudest), as measured on the chip.
extern const int32_t ym_ssg_volume[32];
// ADPCM-A: decoder step sizes and step-index changes.
extern const int16_t ym_adpcma_steps[49];
extern const int8_t ym_adpcma_index_shift[8];
// ADPCM-B step-size multipliers (x64).
extern const uint8_t ym_adpcmb_scale[8];

void ym_tables_init();

// ---- FM ----

enum ym_eg_state : uint8_t
{
	YM_EG_ATTACK = 0,
	YM_EG_DECAY = 1,
	YM_EG_SUSTAIN = 2,
	YM_EG_RELEASE = 3
};

// Attenuation (10 bits) from which an operator's output is exactly zero.
constexpr uint32_t YM_SILENT_ATT = 832;

struct ym_operator
{
	uint32_t phase;   // 20-bit phase accumulator, kept in the top 20 bits
	uint32_t inc;     // phase increment per sample, with detune, multiple and LFO PM applied,
	                  // also in the top 20 bits
	uint16_t fnum;    // F-number and block the operator runs at: its channel's, or in channel 3's
	uint8_t block;    // special mode its own
	uint8_t kc;       // key code (block << 2 | note) of fnum and block
	int16_t pm_offset; // LFO PM offset the increment was computed with
	uint16_t att;     // envelope attenuation, 0 (loud) to 0x3FF
	uint16_t eff;     // attenuation the output uses: envelope + TL + AM, SSG-EG inversion, <= 0x3FF
	uint16_t eff4;    // eff << 2, in the sine table's units
	uint16_t tl;      // total level << 3
	uint16_t sl;      // sustain level as an attenuation
	uint8_t state;    // ym_eg_state
	uint8_t key;      // key on, as the envelope last took it
	uint8_t key_live; // key state last written to register 0x28, taken at the next sample
	uint8_t rate[4];  // effective rate (0-63) for attack, decay, sustain and release
	uint32_t eg_mask; // envelope clocks whose counter has a bit in the mask leave the operator
	                  // as it is (0: every clock counts; all ones: none does)
	uint8_t dt;       // detune, 3 bits
	uint8_t mul;      // multiple, 4 bits
	uint8_t ks;       // key scale, 2 bits
	uint8_t ar, dr, sr, rr;
	uint8_t am_on;    // amplitude modulation enable
	uint8_t ssg;      // SSG-EG mode, 4 bits (bit 3 enable, 2 attack, 1 alternate, 0 hold)
	uint8_t ssg_inv;  // SSG-EG output inversion toggled by alternate mode
};

// Operators in S1, S2, S3, S4 order.
struct ym_channel
{
	ym_operator op[4];
	uint16_t fnum;      // 11 bits
	uint8_t block;      // 3 bits
	uint8_t alg, fb;
	uint8_t pan;        // bit 1 left, bit 0 right
	uint8_t ams, pms;
	uint8_t silent;     // all four operators at YM_SILENT_ATT or beyond
	uint8_t live;       // bit i: operator i is not released to full attenuation (its phase counts)
	int32_t mask_l, mask_r; // all ones where the output goes to the left / right
	int32_t fb_prev[2]; // the last two outputs of S1
};

struct ym_fm
{
	ym_channel ch[6];
	uint8_t channel_mask;
	uint8_t ch_count;     // the channel slots that exist, in order
	uint8_t ch_list[6];
	ym_channel *ch_ptr[6];
	uint8_t fnum_latch;   // high F-number byte waiting for the low write
	uint8_t fnum3_latch;  // the same for channel 3's operator frequencies (0xAC-0xAE)
	uint16_t fnum3[3];    // channel 3's special-mode F-numbers (0xA8-0xAA: S3, S1, S2)
	uint8_t block3[3];
	uint8_t lfo_on, lfo_rate;
	uint8_t lfo_step;     // 7-bit LFO position
	uint8_t lfo_count;    // samples since the last LFO step
	uint8_t lfo_am;       // AM attenuation, a triangle from 126 down to 0 and back
	uint8_t key_pending;  // some key_live differs from its operator's key
	uint8_t eg_div;       // samples since the last envelope clock (0-2)
	uint32_t eg_count;    // envelope clock counter
	uint32_t eg_any_mask; // the operators' eg_mask values ANDed (each is a run of low bits): a
	                      // clock with a bit in it steps nobody; 0 after any change
	uint8_t timer_a_hi, timer_a_lo, timer_b;
	uint8_t mode;         // register 0x27; bits 6-7 nonzero: channel 3 special mode
	uint8_t status;       // bit 0 timer A flag, bit 1 timer B flag
	uint8_t irq;
};

void ym_fm_reset(ym_fm *fm);
// A write of register reg (0x20-0xFF) of bank 0 or 1; 0x24-0x27 are handled by the chip.
void ym_fm_write(ym_fm *fm, int bank, uint8_t reg, uint8_t data);
// Applies a change of the channel 3 mode bits of register 0x27 (already in fm->mode).
void ym_fm_mode_changed(ym_fm *fm);
// One sample: advances LFO, envelopes and phases, adds the channels to *left and *right.
void ym_fm_generate(ym_fm *fm, int32_t *left, int32_t *right);

// ---- SSG ----

struct ym_ssg
{
	uint8_t regs[16];
	uint32_t tone_count[3];  // input clocks since the last toggle
	uint8_t tone_out[3];
	uint32_t noise_count;
	uint32_t lfsr;           // 17-bit noise shift register
	uint32_t env_count;
	uint8_t env_step;        // 0-31 within the current ramp
	uint8_t env_inv;         // 0 rising, 31 falling (level = step ^ inv)
	uint8_t env_hold;
	uint8_t env_before;      // the level before the envelope's last step
	uint8_t env_latch;       // 1: a shape was written since the last frame; the first 16 clocks
	                         // of the next frame carry env_latched instead of the envelope
	uint8_t env_latched;     // the level heard when the shape was written
	// Derived from the registers on every write.
	uint32_t tone_half[3];   // input clocks between toggles
	uint32_t noise_period;   // input clocks between shifts
	uint32_t env_period;     // input clocks between envelope steps
	uint32_t frames;         // output frames made since reset
	uint32_t tone_synced[3]; // the frame whose start each tone counter stands at: a tone that
	                         // nobody hears is brought up to date only when it matters
	int32_t fixed_level[3];  // amplitude of each channel's fixed volume (0 when silent)
	// Calm: the clocks from the end of the last fully worked frame to the next change of a
	// level that is heard (all ones: none coming), the output until then, and what was followed
	// then, whose counters owe calm_lag clocks. Any register write ends it.
	uint32_t calm;
	uint32_t calm_lag;
	int32_t calm_out;
	uint8_t calm_tones, calm_noise, calm_env;
	uint8_t fixed_mask;      // bit c: channel c has a fixed volume above 0
	uint8_t env_mask;        // bit c: channel c follows the envelope
};

void ym_ssg_reset(ym_ssg *ssg);
void ym_ssg_write(ym_ssg *ssg, uint8_t reg, uint8_t data);
uint8_t ym_ssg_read(const ym_ssg *ssg, uint8_t reg);
// One output frame (144 input clocks) of the three mixed channels.
int32_t ym_ssg_generate(ym_ssg *ssg);

// The same, with the common calm frame (no heard level changes, nothing else due) done inline.
inline int32_t ym_ssg_frame(ym_ssg *ssg)
{
	if (ssg->calm > 144 && (ssg->calm_noise || ssg->noise_count + 144 < 0x40000000u) &&
	    (ssg->calm_env || ssg->env_count + 144 < ssg->env_period))
	{
		if (ssg->calm != ~0u)
			ssg->calm -= 144;
		ssg->calm_lag += 144;
		ssg->frames++;
		if (!ssg->calm_noise)
			ssg->noise_count += 144;
		if (!ssg->calm_env)
			ssg->env_count += 144;
		return ssg->calm_out;
	}
	return ym_ssg_generate(ssg);
}

// ---- ADPCM ----

struct ym_adpcma_channel
{
	uint32_t start;     // byte address
	uint32_t end;       // last byte address
	uint32_t addr;      // nibble address of the next nibble
	int32_t acc;        // 12-bit signed accumulator
	int32_t step_idx;
	int32_t out;        // acc at the channel's level
	uint8_t mul, shift; // level: acc x mul >> shift (mul 0 silent), from the total and channel levels
	uint8_t at_end;     // the end byte is done: the next decode ends the channel
	uint8_t playing;
	uint8_t cur_byte;
	uint8_t pan;        // bit 1 left, bit 0 right
};

struct ym_adpcma
{
	ym_adpcma_channel ch[6];
	uint8_t regs[0x30];
	uint8_t divider;    // output frames since the last decode (one nibble per 3 frames), kept by
	                    // the chip
	int32_t out_l, out_r;
};

struct ym_adpcmb
{
	uint8_t regs[0x10]; // registers 0x10-0x1F of bank 0
	uint32_t start, end;
	uint32_t addr;      // nibble address
	uint32_t pos;       // 16-bit fraction of the current nibble
	int32_t acc, prev, step;
	uint8_t playing;
	uint8_t cur_byte;
};

struct ym_chip;

void ym_adpcma_reset(ym_adpcma *a);
void ym_adpcma_write(ym_chip *chip, uint8_t reg, uint8_t data);
// Every third output frame: the next nibble of each playing channel, and the mix.
void ym_adpcma_clock(ym_chip *chip);
void ym_adpcmb_reset(ym_adpcmb *b);
void ym_adpcmb_write(ym_chip *chip, uint8_t reg, uint8_t data);
// One output frame of ADPCM-B while it plays, added to *left and *right.
void ym_adpcmb_generate(ym_chip *chip, int32_t *left, int32_t *right);

// ---- The chip ----

// Connects the host interface's engine pointer to a chip.
class ym_engine_link : public ymfm_engine_callbacks
{
public:
	ym_chip *chip = nullptr;
	void engine_timer_expired(uint32_t tnum) override;
	void engine_check_interrupts() override;
	void engine_mode_write(uint8_t data) override;
};

struct ym_chip
{
	ymfm_interface *intf;
	ym_engine_link link;
	uint16_t address;     // register address, bit 8 set for bank 1
	uint8_t fidelity;
	uint8_t eos_flags;    // end-of-sample flags raised: bits 0-5 ADPCM-A, bit 7 ADPCM-B
	uint8_t flag_ctrl;    // flag control: set bits hide their flags (an end still raises them)
	ym_fm fm;
	ym_ssg ssg;
	ym_adpcma adpcma;
	ym_adpcmb adpcmb;
};

// Raises end-of-sample flags; the flag control only decides what a status read shows.
inline void ym_set_eos(ym_chip *chip, uint8_t bits)
{
	chip->eos_flags |= bits;
}

} // namespace ymfm
