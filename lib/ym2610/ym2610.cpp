// The YM2610 chip: ports, register banks, status, timers and the output frame.
//
// Bank 0: 0x00-0x0F SSG, 0x10-0x1B ADPCM-B, 0x1C flag control, 0x20-0x2F FM globals
// (0x22 LFO, 0x24/0x25 timer A, 0x26 timer B, 0x27 timer mode, 0x28 key on/off),
// 0x30-0xB6 FM channel slots 0-2. Bank 1: 0x00-0x2F ADPCM-A, 0x30-0xB6 FM channel slots 3-5.
// Timer mode (0x27): bit 0/1 load (run) A/B, bit 2/3 let A/B raise their flag, bit 4/5 clear
// the flag of A/B. Flag control (0x1C): set bits clear the end-of-sample flags raised so far
// (bits 0-5 ADPCM-A, bit 7 ADPCM-B) and hide them while set; an end meanwhile still raises its
// flag, which shows once the bit is written as 0.
#include "ym_internal.h"

namespace ymfm
{

// Input clocks per output frame: one FM sample of 24 operator slots at prescale 6.
static const uint32_t clocks_per_frame = 144;

static int32_t timer_a_clocks(const ym_fm *fm)
{
	uint32_t ta = (uint32_t(fm->timer_a_hi) << 2) | (fm->timer_a_lo & 3);
	return int32_t((1024 - ta) * clocks_per_frame);
}

static int32_t timer_b_clocks(const ym_fm *fm)
{
	return int32_t((256 - uint32_t(fm->timer_b)) * clocks_per_frame * 16);
}

static void update_irq(ym_chip *chip)
{
	uint8_t irq = (chip->fm.status & 3) ? 1 : 0;
	if (irq != chip->fm.irq)
	{
		chip->fm.irq = irq;
		chip->intf->ymfm_update_irq(irq != 0);
	}
}

static void mode_write(ym_chip *chip, uint8_t data)
{
	ym_fm *fm = &chip->fm;
	uint8_t old = fm->mode;
	fm->mode = data;
	if ((old ^ data) & 0xc0)
		ym_fm_mode_changed(fm);
	if (data & 0x10)
		fm->status &= uint8_t(~1u);
	if (data & 0x20)
		fm->status &= uint8_t(~2u);
	if ((data & 1) && !(old & 1))
		chip->intf->ymfm_set_timer(0, timer_a_clocks(fm));
	else if (!(data & 1) && (old & 1))
		chip->intf->ymfm_set_timer(0, -1);
	if ((data & 2) && !(old & 2))
		chip->intf->ymfm_set_timer(1, timer_b_clocks(fm));
	else if (!(data & 2) && (old & 2))
		chip->intf->ymfm_set_timer(1, -1);
	update_irq(chip);
}

void ym_engine_link::engine_timer_expired(uint32_t tnum)
{
	ym_fm *fm = &chip->fm;
	if (tnum > 1)
		return;
	if (fm->mode & (4u << tnum))
		fm->status |= uint8_t(1u << tnum);
	if (fm->mode & (1u << tnum))
		chip->intf->ymfm_set_timer(tnum, tnum == 0 ? timer_a_clocks(fm) : timer_b_clocks(fm));
	update_irq(chip);
}

void ym_engine_link::engine_check_interrupts()
{
	update_irq(chip);
}

void ym_engine_link::engine_mode_write(uint8_t data)
{
	mode_write(chip, data);
}

static void write_bank0(ym_chip *chip, uint8_t reg, uint8_t data)
{
	if (reg < 0x10)
		ym_ssg_write(&chip->ssg, reg, data);
	else if (reg == 0x1c)
	{
		chip->flag_ctrl = data & 0xbf;
		chip->eos_flags &= uint8_t(~chip->flag_ctrl);
	}
	else if (reg < 0x20)
		ym_adpcmb_write(chip, reg, data);
	else if (reg == 0x24)
		chip->fm.timer_a_hi = data;
	else if (reg == 0x25)
		chip->fm.timer_a_lo = data & 3;
	else if (reg == 0x26)
		chip->fm.timer_b = data;
	else if (reg == 0x27)
		chip->intf->ymfm_sync_mode_write(data);
	else
		ym_fm_write(&chip->fm, 0, reg, data);
}

static void write_bank1(ym_chip *chip, uint8_t reg, uint8_t data)
{
	if (reg < 0x30)
		ym_adpcma_write(chip, reg, data);
	else
		ym_fm_write(&chip->fm, 1, reg, data);
}

// Power-on state of every register and generator.
static void chip_reset(ym_chip *c)
{
	c->address = 0;
	c->eos_flags = 0;
	c->flag_ctrl = 0;
	ym_fm_reset(&c->fm);
	ym_ssg_reset(&c->ssg);
	ym_adpcma_reset(&c->adpcma);
	ym_adpcmb_reset(&c->adpcmb);
}

ym2610::ym2610(ymfm_interface &intf, uint8_t channel_mask) : m_intf(intf), m_chip(new ym_chip())
{
	ym_tables_init();
	m_chip->intf = &intf;
	m_chip->link.chip = m_chip;
	m_chip->fm.channel_mask = channel_mask;
	m_chip->fidelity = OPN_FIDELITY_DEFAULT;
	intf.m_engine = &m_chip->link;
	// The host may still be under construction: it hears nothing from the chip until reset.
	chip_reset(m_chip);
}

ym2610::~ym2610()
{
	if (m_intf.m_engine == &m_chip->link)
		m_intf.m_engine = nullptr;
	delete m_chip;
}

void ym2610::set_fidelity(opn_fidelity fidelity)
{
	m_chip->fidelity = fidelity;
	update_clocks();
}

uint32_t ym2610::sample_rate(uint32_t input_clock) const
{
	return input_clock / clocks_per_frame;
}

void ym2610::update_clocks()
{
}

void ym2610::reset()
{
	chip_reset(m_chip);
	m_intf.ymfm_set_timer(0, -1);
	m_intf.ymfm_set_timer(1, -1);
	m_intf.ymfm_update_irq(false);
}

uint8_t ym2610::read_status()
{
	uint8_t s = m_chip->fm.status & 3;
	if (m_intf.ymfm_is_busy())
		s |= 0x80;
	return s;
}

uint8_t ym2610::read_data()
{
	// Only the SSG registers read back; everything else reads 0.
	if (m_chip->address < 0x10)
		return ym_ssg_read(&m_chip->ssg, uint8_t(m_chip->address));
	return 0;
}

uint8_t ym2610::read_status_hi()
{
	return uint8_t(m_chip->eos_flags & ~m_chip->flag_ctrl);
}

uint8_t ym2610::read_data_hi()
{
	return 0;
}

uint8_t ym2610::read(uint32_t offset)
{
	switch (offset & 3)
	{
	case 0:
		return read_status();
	case 1:
		return read_data();
	case 2:
		return read_status_hi();
	default:
		return read_data_hi();
	}
}

void ym2610::write_address(uint8_t data)
{
	m_chip->address = data;
}

void ym2610::write_data(uint8_t data)
{
	if (m_chip->address & 0x100)
		return;
	write_bank0(m_chip, uint8_t(m_chip->address), data);
}

void ym2610::write_address_hi(uint8_t data)
{
	m_chip->address = uint16_t(0x100 | data);
}

void ym2610::write_data_hi(uint8_t data)
{
	if (!(m_chip->address & 0x100))
		return;
	write_bank1(m_chip, uint8_t(m_chip->address), data);
}

void ym2610::write(uint32_t offset, uint8_t data)
{
	switch (offset & 3)
	{
	case 0:
		write_address(data);
		break;
	case 1:
		write_data(data);
		break;
	case 2:
		write_address_hi(data);
		break;
	default:
		write_data_hi(data);
		break;
	}
}

void ym2610::generate(output_data *output, uint32_t numsamples)
{
	ym_chip *c = m_chip;
	for (uint32_t i = 0; i < numsamples; i++)
	{
		int32_t l = 0, r = 0;
		ym_fm_generate(&c->fm, &l, &r);
		if (++c->adpcma.divider == 3)
		{
			c->adpcma.divider = 0;
			ym_adpcma_clock(c);
		}
		l += c->adpcma.out_l;
		r += c->adpcma.out_r;
		if (c->adpcmb.playing)
			ym_adpcmb_generate(c, &l, &r);
		output[i].data[0] = l;
		output[i].data[1] = r;
		output[i].data[2] = ym_ssg_frame(&c->ssg);
	}
}

} // namespace ymfm
