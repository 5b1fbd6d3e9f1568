// Quillon's YM2610 (OPNB) emulation: four FM channels, the SSG, six ADPCM-A channels and the
// ADPCM-B channel, behind the interface of the Yamaha FM library it stands in for (namespace ymfm,
// header ymfm_opn.h), so that either one can be built in.
//
// The host derives from ymfm_interface and hands it to the chip; the chip reads its sample ROMs
// through ymfm_external_read (class 1 for ADPCM-A, class 2 for ADPCM-B) and reports its timers
// through ymfm_set_timer. Every output frame covers 144 input clocks (55,555.6 frames per second
// from an 8 MHz input) and holds three values: FM and ADPCM left, FM and ADPCM right, SSG (mono,
// never negative). The values are not clamped; the host clamps their sums to 16 bits.
//
// Ports: offset 0 / 2 write the register address of bank 0 / 1, offset 1 / 3 the data.
// Reads: offset 0 the status (bit 0 timer A, bit 1 timer B, bit 7 busy as the host reports it),
// offset 1 the addressed SSG register, offset 2 the end-of-sample flags (bits 0-5 ADPCM-A
// channels, bit 7 ADPCM-B), offset 3 nothing (0).
#pragma once

#include <cstdint>

namespace ymfm
{

// Memory spaces the chip reaches through ymfm_external_read / ymfm_external_write.
enum access_class : uint32_t
{
	ACCESS_IO = 0,
	ACCESS_ADPCM_A = 1,
	ACCESS_ADPCM_B = 2,
	ACCESS_PCM = 3,
	ACCESS_CLASSES = 4
};

// Output fidelity. Every setting gives one output frame per 144 input clocks here; the SSG is
// always integrated exactly over each frame, so the settings differ in nothing else.
enum opn_fidelity : uint8_t
{
	OPN_FIDELITY_MAX = 0,
	OPN_FIDELITY_MIN = 1,
	OPN_FIDELITY_MED = 2,
	OPN_FIDELITY_DEFAULT = OPN_FIDELITY_MAX
};

// A frame of NumOutputs signed 32-bit values.
template <int NumOutputs>
struct ymfm_output
{
	int32_t data[NumOutputs];

	ymfm_output &clear()
	{
		for (int i = 0; i < NumOutputs; i++)
			data[i] = 0;
		return *this;
	}
	ymfm_output &clamp16()
	{
		for (int i = 0; i < NumOutputs; i++)
			data[i] = data[i] < -32768 ? -32768 : (data[i] > 32767 ? 32767 : data[i]);
		return *this;
	}
};

// What the chip's engine offers the host: the timer expiry, the interrupt check and the timer
// mode write (register 0x27), which the host may defer through ymfm_sync_mode_write.
class ymfm_engine_callbacks
{
public:
	virtual ~ymfm_engine_callbacks() {}
	virtual void engine_timer_expired(uint32_t tnum) = 0;
	virtual void engine_check_interrupts() = 0;
	virtual void engine_mode_write(uint8_t data) = 0;
};

class ym2610;

// The host side of the chip. Every operation has a harmless default.
class ymfm_interface
{
	friend class ym2610;

public:
	ymfm_interface() {}
	virtual ~ymfm_interface() {}

	// A write of the timer mode register; the default applies it at once.
	virtual void ymfm_sync_mode_write(uint8_t data)
	{
		if (m_engine != nullptr)
			m_engine->engine_mode_write(data);
	}
	// The chip asks for its interrupt state to be re-evaluated; the default does it at once.
	virtual void ymfm_sync_check_interrupts()
	{
		if (m_engine != nullptr)
			m_engine->engine_check_interrupts();
	}
	// Timer tnum (0 = A, 1 = B) should expire after duration_in_clocks input clocks; -1 stops it.
	// The host calls m_engine->engine_timer_expired(tnum) when it does.
	virtual void ymfm_set_timer(uint32_t tnum, int32_t duration_in_clocks)
	{
		(void)tnum;
		(void)duration_in_clocks;
	}
	virtual void ymfm_set_busy_end(uint32_t clocks) { (void)clocks; }
	virtual bool ymfm_is_busy() { return false; }
	virtual void ymfm_update_irq(bool asserted) { (void)asserted; }
	virtual uint8_t ymfm_external_read(access_class type, uint32_t address)
	{
		(void)type;
		(void)address;
		return 0;
	}
	virtual void ymfm_external_write(access_class type, uint32_t address, uint8_t data)
	{
		(void)type;
		(void)address;
		(void)data;
	}

protected:
	// Filled in by the chip at construction.
	ymfm_engine_callbacks *m_engine = nullptr;
};

struct ym_chip;

// The YM2610. channel_mask selects which of the six OPN channel slots exist: 0x36 keeps the four
// the YM2610 has (slots 1, 2, 4 and 5).
class ym2610
{
public:
	static constexpr uint32_t OUTPUTS = 3;
	using output_data = ymfm_output<OUTPUTS>;

	explicit ym2610(ymfm_interface &intf, uint8_t channel_mask = 0x36);
	~ym2610();
	ym2610(const ym2610 &) = delete;
	ym2610 &operator=(const ym2610 &) = delete;

	void set_fidelity(opn_fidelity fidelity);
	// Output frames per second for the given input clock.
	uint32_t sample_rate(uint32_t input_clock) const;
	// Recomputes what depends on the fidelity (nothing changes the frame length here).
	void update_clocks();
	// Every register and generator back to the power-on state.
	void reset();

	uint8_t read_status();
	uint8_t read_data();
	uint8_t read_status_hi();
	uint8_t read_data_hi();
	uint8_t read(uint32_t offset);

	void write_address(uint8_t data);
	void write_data(uint8_t data);
	void write_address_hi(uint8_t data);
	void write_data_hi(uint8_t data);
	void write(uint32_t offset, uint8_t data);

	// Makes numsamples output frames.
	void generate(output_data *output, uint32_t numsamples = 1);

private:
	ymfm_interface &m_intf;
	ym_chip *m_chip;
};

} // namespace ymfm
