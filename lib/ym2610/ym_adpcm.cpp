// ADPCM-A (six channels of 4-bit ADPCM at 1/432 of the input clock, one nibble every three
// output frames) and ADPCM-B (one delta-T channel at a rate set by delta-N, interpolated).
// Samples come from the host through ymfm_external_read, high nibble first.
//
// ADPCM-A registers (bank 1):
//   0x00  D-54 3210   D = dump (key off) the channels set, else key them on
//   0x01  --TT TTTT   total level (0x3F loudest, 0.75 dB steps)
//   0x08-0x0D  LR-I IIII   left, right, channel level (0x1F loudest, 0.75 dB steps)
//   0x10-0x15 / 0x18-0x1D  start address low / high, in 256-byte units
//   0x20-0x25 / 0x28-0x2D  end address low / high: the last byte is end x 256 + 255
// ADPCM-B registers (bank 0):
//   0x10  S--R ---X   S = start, R = repeat, X = reset (stop)
//   0x11  LR-- ----   left, right
//   0x12/0x13, 0x14/0x15  start and end address low / high, in 256-byte units
//   0x19/0x1A  delta-N low / high: nibbles per output frame x 65536
//   0x1B  level (linear, 0xFF loudest)
#include "ym_internal.h"

#include <cstring>

namespace ymfm
{

// ---- ADPCM-A ----

// The level: within each 6 dB the eight 0.75 dB steps of the combined attenuation go down
// linearly (15/15 to 8/15 of the octave's level); 63 steps or more are silent.
static int32_t adpcma_level(const ym_adpcma_channel *ch)
{
	if (!ch->playing || ch->mul == 0)
		return 0;
	return (ch->acc * ch->mul) >> ch->shift;
}

static void adpcma_update_gain(ym_adpcma *a, int c)
{
	uint32_t att = (0x3fu - (a->regs[1] & 0x3f)) + (0x1fu - (a->regs[8 + c] & 0x1f));
	ym_adpcma_channel *ch = &a->ch[c];
	ch->pan = a->regs[8 + c] >> 6;
	ch->mul = att >= 63 ? 0 : uint8_t(15 - (att & 7));
	ch->shift = uint8_t(1 + (att >> 3));
	ch->out = adpcma_level(ch);
}

static void adpcma_mix(ym_adpcma *a)
{
	int32_t l = 0, r = 0;
	for (const ym_adpcma_channel &ch : a->ch)
	{
		if (ch.pan & 2)
			l += ch.out;
		if (ch.pan & 1)
			r += ch.out;
	}
	a->out_l = l;
	a->out_r = r;
}

void ym_adpcma_reset(ym_adpcma *a)
{
	std::memset(a, 0, sizeof(*a));
}

static void adpcma_key_on(ym_adpcma *a, int c)
{
	ym_adpcma_channel *ch = &a->ch[c];
	ch->start = uint32_t(a->regs[0x10 + c] | (a->regs[0x18 + c] << 8)) << 8;
	ch->end = (uint32_t(a->regs[0x20 + c] | (a->regs[0x28 + c] << 8)) << 8) | 0xff;
	ch->addr = ch->start << 1;
	ch->acc = 0;
	ch->step_idx = 0;
	ch->at_end = 0;
	ch->playing = 1;
}

void ym_adpcma_write(ym_chip *chip, uint8_t reg, uint8_t data)
{
	ym_adpcma *a = &chip->adpcma;
	if (reg >= 0x30)
		return;
	a->regs[reg] = data;
	if (reg == 0x00)
	{
		for (int c = 0; c < 6; c++)
		{
			if (!(data & (1u << c)))
				continue;
			if (data & 0x80)
				a->ch[c].playing = 0;
			else
				adpcma_key_on(a, c);
		}
	}
	if (reg == 0x00 || reg == 0x01 || (reg >= 0x08 && reg <= 0x0d))
	{
		for (int c = 0; c < 6; c++)
			adpcma_update_gain(a, c);
		adpcma_mix(a);
	}
}

// The channel ends after the byte whose low 20 address bits are those of the end address: an
// end below the start plays on until the low bits come round, a range over 1 MB stops early.
static void adpcma_decode(ym_chip *chip, ym_adpcma_channel *ch)
{
	if (ch->at_end)
	{
		ch->playing = 0;
		ym_set_eos(chip, uint8_t(1u << (ch - chip->adpcma.ch)));
		return;
	}
	uint32_t byte = ch->addr >> 1;
	if (!(ch->addr & 1))
		ch->cur_byte = chip->intf->ymfm_external_read(ACCESS_ADPCM_A, byte & 0xffffff);
	else if (((byte ^ ch->end) & 0xfffff) == 0)
		ch->at_end = 1;
	uint32_t nib = (ch->addr & 1) ? (ch->cur_byte & 15) : (ch->cur_byte >> 4);
	ch->addr = (ch->addr + 1) & 0x1ffffff;
	int32_t delta = ((2 * int32_t(nib & 7) + 1) * ym_adpcma_steps[ch->step_idx]) >> 3;
	ch->acc = (ch->acc + ((nib & 8) ? -delta : delta)) & 0xfff;
	ch->acc = (ch->acc ^ 0x800) - 0x800;
	ch->step_idx += ym_adpcma_index_shift[nib & 7];
	ch->step_idx = ch->step_idx < 0 ? 0 : (ch->step_idx > 48 ? 48 : ch->step_idx);
}

void ym_adpcma_clock(ym_chip *chip)
{
	ym_adpcma *a = &chip->adpcma;
	bool any = false;
	for (int c = 0; c < 6; c++)
	{
		ym_adpcma_channel *ch = &a->ch[c];
		if (!ch->playing)
		{
			if (ch->out != 0)
			{
				ch->out = 0;
				any = true;
			}
			continue;
		}
		adpcma_decode(chip, ch);
		ch->out = adpcma_level(ch);
		any = true;
	}
	if (any)
		adpcma_mix(a);
}

// ---- ADPCM-B ----

void ym_adpcmb_reset(ym_adpcmb *b)
{
	std::memset(b, 0, sizeof(*b));
	b->step = 127;
}

static void adpcmb_restart(ym_adpcmb *b)
{
	b->addr = b->start << 1;
	b->pos = 0;
	b->acc = 0;
	b->prev = 0;
	b->step = 127;
}

void ym_adpcmb_write(ym_chip *chip, uint8_t reg, uint8_t data)
{
	ym_adpcmb *b = &chip->adpcmb;
	b->regs[reg & 15] = data;
	switch (reg)
	{
	case 0x10:
		if ((data & 0x01) || !(data & 0x80))
			b->playing = 0;
		else
		{
			adpcmb_restart(b);
			b->playing = 1;
		}
		break;
	case 0x12:
	case 0x13:
		b->start = uint32_t(b->regs[2] | (b->regs[3] << 8)) << 8;
		break;
	case 0x14:
	case 0x15:
		b->end = (uint32_t(b->regs[4] | (b->regs[5] << 8)) << 8) | 0xff;
		break;
	}
}

// The next nibble. Without repeat the sample ends on reaching the byte at the end address,
// before that byte is played: it stops and raises the end flag. With repeat the end byte is
// played: its last nibble starts the sample over from the start address (position, accumulator,
// previous value and step as at a start) and is then decoded into that fresh state, so the next
// nibble is the first of the start byte; no flag is raised.
static void adpcmb_next(ym_chip *chip, ym_adpcmb *b)
{
	bool repeat = (b->regs[0] & 0x10) != 0;
	bool end_byte = (b->addr >> 1) == b->end;
	if (end_byte && !repeat && !(b->addr & 1))
	{
		ym_set_eos(chip, 0x80);
		b->playing = 0;
		return;
	}
	uint32_t nib;
	if (!(b->addr & 1))
	{
		b->cur_byte = chip->intf->ymfm_external_read(ACCESS_ADPCM_B, (b->addr >> 1) & 0xffffff);
		nib = b->cur_byte >> 4;
		b->addr = (b->addr + 1) & 0x1ffffff;
	}
	else
	{
		// Only a repeating sample gets here in its end byte: the repeat bit changes only with
		// a write of 0x10, which starts the sample over or stops it.
		nib = b->cur_byte & 15;
		if (end_byte)
			adpcmb_restart(b);
		else
			b->addr = (b->addr + 1) & 0x1ffffff;
	}
	int32_t delta = ((2 * int32_t(nib & 7) + 1) * b->step) >> 3;
	int32_t acc = b->acc + ((nib & 8) ? -delta : delta);
	b->prev = b->acc;
	b->acc = acc < -32768 ? -32768 : (acc > 32767 ? 32767 : acc);
	int32_t step = (b->step * ym_adpcmb_scale[nib & 7]) >> 6;
	b->step = step < 127 ? 127 : (step > 24576 ? 24576 : step);
}

void ym_adpcmb_generate(ym_chip *chip, int32_t *left, int32_t *right)
{
	ym_adpcmb *b = &chip->adpcmb;
	b->pos += uint32_t(b->regs[9] | (b->regs[10] << 8));
	if (b->pos >= 0x10000)
	{
		b->pos -= 0x10000;
		adpcmb_next(chip, b);
		if (!b->playing)
			return;
	}
	int32_t s = b->prev + int32_t((int64_t(b->acc - b->prev) * b->pos) >> 16);
	int32_t out = (s * int32_t(b->regs[11])) >> 9;
	if (b->regs[1] & 0x80)
		*left += out;
	if (b->regs[1] & 0x40)
		*right += out;
}

} // namespace ymfm
