// The FM engine: six OPN channel slots of four operators (the channel mask says which exist),
// with phase generator, envelope generator, SSG-EG, LFO and the eight algorithms.
//
// Per-operator registers (base + channel slot 0-2 + operator offset 0/4/8/12 = S1/S3/S2/S4):
//   0x30  -DDD MMMM   detune, multiple
//   0x40  -TTT TTTT   total level (0.75 dB steps)
//   0x50  KK-A AAAA   key scale, attack rate
//   0x60  A--D DDDD   AM enable, decay rate
//   0x70  ---S SSSS   sustain rate
//   0x80  SSSS RRRR   sustain level, release rate
//   0x90  ---- EAHL   SSG-EG enable, attack, alternate, hold
// Per-channel registers (base + channel slot 0-2):
//   0xA0  FFFF FFFF   F-number low (applies the latched high byte)
//   0xA4  --BB BFFF   block, F-number high (latched)
//   0xB0  --FF FAAA   feedback, algorithm
//   0xB4  LRAA -PPP   left, right, AM sensitivity, PM sensitivity
// Channel 3 in the special mode (0x27 bits 6-7): 0xA9/0xAD, 0xAA/0xAE and 0xA8/0xAC give S1, S2
// and S3 their own F-number and block (high byte latched, as 0xA4); S4 keeps 0xA2/0xA6.
// Global (bank 0): 0x22 ---- EFFF LFO enable and rate; 0x28 SSSS -CCC key on/off.
#include "ym_internal.h"

#include <cstring>

namespace ymfm
{

// Register offsets 0, 4, 8, 12 address S1, S3, S2, S4.
static const uint8_t op_from_offset[4] = { 0, 2, 1, 3 };
// AM depth: 0, 1.4, 5.9 and 11.8 dB as shifts of the 0..126 triangle.
static const uint8_t am_shift[4] = { 8, 3, 1, 0 };

static uint32_t min_u32(uint32_t a, uint32_t b)
{
	return a < b ? a : b;
}

static int pm_offset_for(const ym_fm *fm, const ym_channel *ch, uint32_t fnum)
{
	if (ch->pms == 0 || !fm->lfo_on)
		return 0;
	uint32_t s5 = fm->lfo_step >> 2;
	uint32_t pos = s5 & 7;
	if (s5 & 8)
		pos = 7 - pos;
	int v = ym_pm_table[ch->pms][pos];
	int off = 0;
	for (int bit = 10; bit >= 4; bit--)
		if (fnum & (1u << bit))
			off += v >> (10 - bit);
	return (s5 & 16) ? -off : off;
}

static void op_update_inc(ym_operator *op)
{
	int32_t f12 = int32_t(op->fnum << 1) + op->pm_offset;
	if (f12 < 0)
		f12 = 0;
	uint32_t base = (uint32_t(f12) << op->block) >> 2;
	uint32_t dt = ym_detune_table[op->dt & 3][op->kc];
	base = (op->dt & 4) ? base - dt : base + dt;
	base &= 0x1ffff;
	op->inc = (op->mul ? base * op->mul : base >> 1) << 12;
}

// Which envelope clocks can change the operator in its current state: only those whose
// counter is a multiple of its rate's step interval. Rates 0 and 1 never step, a released
// operator at full attenuation stays there, and SSG-EG looks at every clock.
static void op_update_eg_mask(ym_operator *op)
{
	uint32_t r = op->rate[op->state];
	if (op->state == YM_EG_RELEASE && op->att >= 0x3ff)
		op->eg_mask = ~0u;
	else if (op->ssg & 8)
		op->eg_mask = 0;
	else if (r < 2)
		op->eg_mask = ~0u;
	else
		op->eg_mask = (1u << ym_eg_shift[r]) - 1;
}

static void op_update_rates(ym_operator *op)
{
	uint32_t ksv = op->kc >> (3 - op->ks);
	op->rate[YM_EG_ATTACK] = uint8_t(op->ar ? min_u32(63, 2u * op->ar + ksv) : 0);
	op->rate[YM_EG_DECAY] = uint8_t(op->dr ? min_u32(63, 2u * op->dr + ksv) : 0);
	op->rate[YM_EG_SUSTAIN] = uint8_t(op->sr ? min_u32(63, 2u * op->sr + ksv) : 0);
	op->rate[YM_EG_RELEASE] = uint8_t(min_u32(63, 2u * (op->rr * 2u + 1) + ksv));
	op_update_eg_mask(op);
}

static bool ssg_inverted(const ym_operator *op)
{
	return (op->ssg & 8) && op->state != YM_EG_RELEASE && ((op->ssg_inv ^ (op->ssg >> 2)) & 1);
}

static void ch_update_eff(const ym_fm *fm, ym_channel *ch)
{
	uint32_t am = fm->lfo_am >> am_shift[ch->ams];
	uint8_t silent = 1, live = 0;
	for (int i = 0; i < 4; i++)
	{
		ym_operator &op = ch->op[i];
		// A released operator at full attenuation stays silent until a key-on, which restarts
		// its phase: until then its phase need not run.
		if (op.state != YM_EG_RELEASE || op.att < 0x3ff)
			live |= uint8_t(1u << i);
		uint32_t a = op.att;
		if (ssg_inverted(&op))
			a = (0x200 - a) & 0x3ff;
		a += op.tl;
		if (op.am_on)
			a += am;
		op.eff = uint16_t(min_u32(a, 0x3ff));
		op.eff4 = uint16_t(op.eff << 2);
		if (op.eff < YM_SILENT_ATT)
			silent = 0;
	}
	ch->silent = silent;
	ch->live = live;
}

// Key code: block and the top F-number bit, and the note bit the top four bits give.
static uint8_t key_code(uint32_t fnum, uint32_t block)
{
	uint32_t f11 = (fnum >> 10) & 1;
	uint32_t f10 = (fnum >> 9) & 1, f9 = (fnum >> 8) & 1, f8 = (fnum >> 7) & 1;
	uint32_t n3 = f11 ? (f10 | f9 | f8) : (f10 & f9 & f8);
	return uint8_t((block << 2) | (f11 << 1) | n3);
}

// Gives each operator of channel c its frequency (channel 3's S1-S3 their own in the special
// mode) and recomputes increments and rates.
static void ch_apply_freq(ym_fm *fm, int c)
{
	static const uint8_t special_index[3] = { 1, 2, 0 };
	ym_channel *ch = &fm->ch[c];
	bool special = c == 2 && (fm->mode & 0xc0);
	for (int i = 0; i < 4; i++)
	{
		ym_operator *op = &ch->op[i];
		op->fnum = ch->fnum;
		op->block = ch->block;
		if (special && i < 3)
		{
			op->fnum = fm->fnum3[special_index[i]];
			op->block = fm->block3[special_index[i]];
		}
		op->kc = key_code(op->fnum, op->block);
		op->pm_offset = int16_t(pm_offset_for(fm, ch, op->fnum));
		op_update_inc(op);
		op_update_rates(op);
	}
}

static void ch_set_fnum(ym_fm *fm, int c, uint8_t low)
{
	ym_channel *ch = &fm->ch[c];
	ch->fnum = uint16_t(((fm->fnum_latch & 7) << 8) | low);
	ch->block = (fm->fnum_latch >> 3) & 7;
	ch_apply_freq(fm, c);
}

static void set_fnum3(ym_fm *fm, uint32_t slot, uint8_t low)
{
	fm->fnum3[slot] = uint16_t(((fm->fnum3_latch & 7) << 8) | low);
	fm->block3[slot] = (fm->fnum3_latch >> 3) & 7;
	ch_apply_freq(fm, 2);
}

void ym_fm_mode_changed(ym_fm *fm)
{
	fm->eg_any_mask = 0;
	ch_apply_freq(fm, 2);
}

static void op_key_on(ym_operator *op)
{
	if (op->key)
		return;
	op->key = 1;
	op->phase = 0;
	op->ssg_inv = 0;
	if (op->rate[YM_EG_ATTACK] >= 62)
	{
		op->att = 0;
		op->state = op->sl ? YM_EG_DECAY : YM_EG_SUSTAIN;
	}
	else
		op->state = YM_EG_ATTACK;
	op_update_eg_mask(op);
}

static void op_key_off(ym_operator *op)
{
	if (!op->key)
		return;
	op->key = 0;
	if (ssg_inverted(op))
		op->att = uint16_t((0x200 - op->att) & 0x3ff);
	op->state = YM_EG_RELEASE;
	op_update_eg_mask(op);
}

// SSG-EG at the end of a cycle (attenuation reached 0x200): repeat, alternate or hold.
static void op_ssg_clock(ym_operator *op)
{
	if (op->att < 0x200 || op->state == YM_EG_RELEASE)
		return;
	if (op->ssg & 1)
	{
		if (op->ssg & 2)
			op->ssg_inv = 1;
		if (op->state != YM_EG_ATTACK)
			op->att = ((op->ssg_inv ^ (op->ssg >> 2)) & 1) ? 0x200 : 0x3ff;
		return;
	}
	if (op->ssg & 2)
		op->ssg_inv ^= 1;
	else
		op->phase = 0;
	if (op->state == YM_EG_ATTACK)
		return;
	if (op->rate[YM_EG_ATTACK] < 62)
		op->state = YM_EG_ATTACK;
	else
	{
		op->att = 0;
		op->state = op->sl ? YM_EG_DECAY : YM_EG_SUSTAIN;
	}
}

// One envelope clock; false when nothing changed.
static bool op_eg_clock(ym_operator *op, uint32_t counter)
{
	bool ssg = op->ssg & 8;
	if (ssg)
		op_ssg_clock(op);
	uint32_t r = op->rate[op->state];
	uint32_t shift = ym_eg_shift[r];
	if (counter & ((1u << shift) - 1))
		return ssg;
	int32_t inc = ym_eg_inc[r][(counter >> shift) & 7];
	if (inc == 0)
		return ssg;
	int32_t att = op->att;
	if (op->state == YM_EG_ATTACK)
	{
		att += ((-att - 1) * inc) >> 4;
		if (att <= 0)
		{
			att = 0;
			op->state = op->sl ? YM_EG_DECAY : YM_EG_SUSTAIN;
		}
	}
	else if (op->ssg & 8)
	{
		if (att < 0x200)
			att += 4 * inc;
		if (op->state == YM_EG_RELEASE && att >= 0x200)
			att = 0x3ff;
	}
	else
	{
		att += inc;
		if (att > 0x3ff)
			att = 0x3ff;
	}
	if (op->state == YM_EG_DECAY && att >= op->sl)
		op->state = YM_EG_SUSTAIN;
	op->att = uint16_t(att > 0x3ff ? 0x3ff : att);
	op_update_eg_mask(op);
	return true;
}

static void eg_clock(ym_fm *fm)
{
	uint32_t counter = ++fm->eg_count;
	if (counter & fm->eg_any_mask)
		return;
	uint32_t any = ~0u;
	for (uint32_t k = 0; k < fm->ch_count; k++)
	{
		ym_channel *ch = &fm->ch[fm->ch_list[k]];
		bool changed = false;
		for (ym_operator &op : ch->op)
		{
			if (!(counter & op.eg_mask))
				changed |= op_eg_clock(&op, counter);
			any &= op.eg_mask;
		}
		if (changed)
			ch_update_eff(fm, ch);
	}
	fm->eg_any_mask = any;
}

// AM attenuation at LFO position s: the triangle starts at its deepest point.
static uint8_t lfo_am_at(uint32_t s)
{
	return uint8_t(s < 64 ? (63 - s) * 2 : (s - 64) * 2);
}

static void lfo_apply(ym_fm *fm)
{
	fm->lfo_am = lfo_am_at(fm->lfo_step);
	for (int c = 0; c < 6; c++)
	{
		ym_channel *ch = &fm->ch[c];
		if (!(fm->channel_mask & (1u << c)))
			continue;
		if (ch->ams)
			ch_update_eff(fm, ch);
		for (ym_operator &op : ch->op)
		{
			int16_t off = int16_t(pm_offset_for(fm, ch, op.fnum));
			if (off != op.pm_offset)
			{
				op.pm_offset = off;
				op_update_inc(&op);
			}
		}
	}
}

static void lfo_clock(ym_fm *fm)
{
	if (!fm->lfo_on)
		return;
	if (++fm->lfo_count < ym_lfo_divider[fm->lfo_rate])
		return;
	fm->lfo_count = 0;
	fm->lfo_step = (fm->lfo_step + 1) & 127;
	lfo_apply(fm);
}

void ym_fm_reset(ym_fm *fm)
{
	uint8_t mask = fm->channel_mask;
	std::memset(fm, 0, sizeof(*fm));
	fm->channel_mask = mask;
	for (int c = 0; c < 6; c++)
		if (mask & (1u << c))
		{
			fm->ch_ptr[fm->ch_count] = &fm->ch[c];
			fm->ch_list[fm->ch_count++] = uint8_t(c);
		}
	// A stopped LFO holds its position, and AM attenuates by the depth found there.
	fm->lfo_am = lfo_am_at(0);
	for (ym_channel &ch : fm->ch)
	{
		ch.pan = 3;
		ch.mask_l = -1;
		ch.mask_r = -1;
		for (ym_operator &op : ch.op)
		{
			op.att = 0x3ff;
			op.state = YM_EG_RELEASE;
			op_update_rates(&op);
			op_update_inc(&op);
		}
		ch_update_eff(fm, &ch);
	}
}

static void write_operator(ym_fm *fm, ym_channel *ch, ym_operator *op, uint8_t reg, uint8_t data)
{
	switch (reg & 0xf0)
	{
	case 0x30:
		op->dt = (data >> 4) & 7;
		op->mul = data & 15;
		op_update_inc(op);
		break;
	case 0x40:
		op->tl = uint16_t((data & 0x7f) << 3);
		break;
	case 0x50:
		op->ks = data >> 6;
		op->ar = data & 31;
		op_update_rates(op);
		break;
	case 0x60:
		op->am_on = data >> 7;
		op->dr = data & 31;
		op_update_rates(op);
		break;
	case 0x70:
		op->sr = data & 31;
		op_update_rates(op);
		break;
	case 0x80:
		op->sl = uint16_t((data >> 4) == 15 ? 0x3e0 : (data >> 4) << 5);
		op->rr = data & 15;
		op_update_rates(op);
		break;
	case 0x90:
		op->ssg = data & 15;
		op_update_eg_mask(op);
		break;
	}
	ch_update_eff(fm, ch);
}

static void write_channel(ym_fm *fm, int c, uint8_t reg, uint8_t data)
{
	ym_channel *ch = &fm->ch[c];
	switch (reg & 0xfc)
	{
	case 0xa0:
		ch_set_fnum(fm, c, data);
		break;
	case 0xa4:
		fm->fnum_latch = data & 0x3f;
		break;
	case 0xb0:
		ch->fb = (data >> 3) & 7;
		ch->alg = data & 7;
		break;
	case 0xb4:
		ch->pan = data >> 6;
		ch->mask_l = (ch->pan & 2) ? -1 : 0;
		ch->mask_r = (ch->pan & 1) ? -1 : 0;
		ch->ams = (data >> 4) & 3;
		ch->pms = data & 7;
		ch_apply_freq(fm, c);
		ch_update_eff(fm, ch);
		break;
	}
}

// Register 0x28 only records the key state; the next sample takes it, so a key-off and key-on
// between two samples leave a sounding operator as it was.
static void write_key(ym_fm *fm, uint8_t data)
{
	uint32_t slot = data & 3;
	if (slot == 3)
		return;
	ym_channel *ch = &fm->ch[slot + ((data & 4) ? 3 : 0)];
	for (int i = 0; i < 4; i++)
	{
		ym_operator *op = &ch->op[i];
		op->key_live = (data >> (4 + i)) & 1;
		if (op->key_live != op->key)
			fm->key_pending = 1;
	}
}

static void apply_keys(ym_fm *fm)
{
	fm->key_pending = 0;
	fm->eg_any_mask = 0;
	for (int c = 0; c < 6; c++)
	{
		ym_channel *ch = &fm->ch[c];
		bool changed = false;
		for (ym_operator &op : ch->op)
		{
			if (op.key_live == op.key)
				continue;
			if (op.key_live)
				op_key_on(&op);
			else
				op_key_off(&op);
			changed = true;
		}
		if (changed)
			ch_update_eff(fm, ch);
	}
}

void ym_fm_write(ym_fm *fm, int bank, uint8_t reg, uint8_t data)
{
	fm->eg_any_mask = 0;
	if (reg < 0x30)
	{
		if (bank != 0)
			return;
		if (reg == 0x22)
		{
			fm->lfo_on = (data >> 3) & 1;
			fm->lfo_rate = data & 7;
			if (!fm->lfo_on)
			{
				fm->lfo_step = 0;
				fm->lfo_count = 0;
			}
			lfo_apply(fm);
		}
		else if (reg == 0x28)
			write_key(fm, data);
		return;
	}
	uint32_t slot = reg & 3;
	if (slot == 3)
		return;
	int c = int(slot + 3 * uint32_t(bank));
	ym_channel *ch = &fm->ch[c];
	if (reg < 0xa0)
		write_operator(fm, ch, &ch->op[op_from_offset[(reg >> 2) & 3]], reg, data);
	else if (reg >= 0xa8 && reg < 0xb0)
	{
		// Channel 3's operator frequencies, bank 0 only.
		if (bank != 0)
			return;
		if (reg >= 0xac)
			fm->fnum3_latch = data & 0x3f;
		else
			set_fnum3(fm, slot, data);
	}
	else
		write_channel(fm, c, reg, data);
}

// Advances an operator's phase and gives its output (14-bit signed) there, for phase
// modulation mod. From YM_SILENT_ATT on the shift leaves nothing of the exponential.
static inline int32_t op_out(ym_operator *op, int32_t mod)
{
	uint32_t ph = op->phase + op->inc;
	op->phase = ph;
	return ym_out_table[ym_sin_table[((ph >> 22) + uint32_t(mod)) & 1023] + op->eff4];
}

// The channel's output: each carrier halved, then summed.
static int32_t ch_output(ym_channel *ch)
{
	ym_operator *op = ch->op;
	int32_t fbmod = ch->fb ? (ch->fb_prev[0] + ch->fb_prev[1]) >> (10 - ch->fb) : 0;
	int32_t s1 = op_out(&op[0], fbmod), s2, s3, s4;
	ch->fb_prev[1] = ch->fb_prev[0];
	ch->fb_prev[0] = s1;
	switch (ch->alg)
	{
	case 0: // S1 > S2 > S3 > S4
		s2 = op_out(&op[1], s1 >> 1);
		s3 = op_out(&op[2], s2 >> 1);
		return op_out(&op[3], s3 >> 1) >> 1;
	case 1: // (S1 + S2) > S3 > S4
		s2 = op_out(&op[1], 0);
		s3 = op_out(&op[2], (s1 + s2) >> 1);
		return op_out(&op[3], s3 >> 1) >> 1;
	case 2: // (S1 + (S2 > S3)) > S4
		s2 = op_out(&op[1], 0);
		s3 = op_out(&op[2], s2 >> 1);
		return op_out(&op[3], (s1 + s3) >> 1) >> 1;
	case 3: // ((S1 > S2) + S3) > S4
		s2 = op_out(&op[1], s1 >> 1);
		s3 = op_out(&op[2], 0);
		return op_out(&op[3], (s2 + s3) >> 1) >> 1;
	case 4: // (S1 > S2) + (S3 > S4)
		s2 = op_out(&op[1], s1 >> 1);
		s3 = op_out(&op[2], 0);
		s4 = op_out(&op[3], s3 >> 1);
		return (s2 >> 1) + (s4 >> 1);
	case 5: // S1 > each of S2, S3, S4
		s2 = op_out(&op[1], s1 >> 1);
		s3 = op_out(&op[2], s1 >> 1);
		s4 = op_out(&op[3], s1 >> 1);
		return (s2 >> 1) + (s3 >> 1) + (s4 >> 1);
	case 6: // (S1 > S2) + S3 + S4
		s2 = op_out(&op[1], s1 >> 1);
		s3 = op_out(&op[2], 0);
		s4 = op_out(&op[3], 0);
		return (s2 >> 1) + (s3 >> 1) + (s4 >> 1);
	default: // S1 + S2 + S3 + S4
		s2 = op_out(&op[1], 0);
		s3 = op_out(&op[2], 0);
		s4 = op_out(&op[3], 0);
		return (s1 >> 1) + (s2 >> 1) + (s3 >> 1) + (s4 >> 1);
	}
}

void ym_fm_generate(ym_fm *fm, int32_t *left, int32_t *right)
{
	if (fm->key_pending)
		apply_keys(fm);
	lfo_clock(fm);
	if (++fm->eg_div == 3)
	{
		fm->eg_div = 0;
		eg_clock(fm);
	}
	int32_t l = 0, r = 0;
	ym_channel *const *list = fm->ch_ptr;
	for (uint32_t k = 0, n = fm->ch_count; k < n; k++)
	{
		ym_channel *ch = list[k];
		if (ch->silent)
		{
			for (uint32_t live = ch->live; live != 0; live &= live - 1)
			{
				ym_operator &op = ch->op[__builtin_ctz(live)];
				op.phase += op.inc;
			}
			ch->fb_prev[1] = ch->fb_prev[0];
			ch->fb_prev[0] = 0;
			continue;
		}
		int32_t out = ch_output(ch);
		l += out & ch->mask_l;
		r += out & ch->mask_r;
	}
	*left += l;
	*right += r;
}

} // namespace ymfm
