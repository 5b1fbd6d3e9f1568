// The YM2610 connection: the chip object over the YM2610 library with its sample ROMs, the
// program's shadow of the chip's registers, the two timers counted in Z80 cycles (they drive the
// Z80's interrupt) and the chip's four ports as the Z80 sees them.
#include <cstring>

#include "audio/audio_internal.h"
#include "ymfm_opn.h"

// The chip's host interface. The chip's own timers are never run (ymfm_set_timer does nothing):
// the timers are counted here in Z80 time. Only the sample-ROM reads do work.
class varkas_ym : public ymfm::ymfm_interface {
public:
    varkas_ym() : chip(*this, 0x36), regions{}, region_sizes{}, region_count(0) {}
    ~varkas_ym() override {}

    void ymfm_set_timer(uint32_t, int32_t) override {}
    void ymfm_set_busy_end(uint32_t) override {}
    bool ymfm_is_busy() override { return false; }
    void ymfm_update_irq(bool) override {}
    uint8_t ymfm_external_read(ymfm::access_class type, uint32_t address) override;
    void ymfm_external_write(ymfm::access_class, uint32_t, uint8_t) override {}

    ymfm::ym2610 chip;
    const uint8_t* regions[8];
    size_t region_sizes[8];
    int region_count;
};

// ADPCM-A and ADPCM-B share one address space: the sample ROMs one after the other.
uint8_t varkas_ym::ymfm_external_read(ymfm::access_class type, uint32_t address)
{
    if (type != ymfm::ACCESS_ADPCM_A && type != ymfm::ACCESS_ADPCM_B)
        return 0;
    size_t rest = address;
    for (int i = 0; i < region_count; i++) {
        if (rest < region_sizes[i])
            return regions[i][rest];
        rest -= region_sizes[i];
    }
    return 0;
}

ym_shadow_regs ym_shadow;
int64_t ym_timer_a_deadline = YM_TIMER_STOPPED;
int64_t ym_timer_b_deadline = YM_TIMER_STOPPED;
int64_t ym_timers_fired_at = INT64_MIN;
varkas_ym* audio_ym;

void ym_create(const uint8_t* const sample_roms[8], const size_t sample_sizes[8], int count)
{
    if (!audio_ym)
        audio_ym = new varkas_ym();
    int n = count < 0 ? 0 : count > 8 ? 8 : count;
    audio_ym->region_count = n;
    for (int i = 0; i < n; i++) {
        audio_ym->regions[i] = sample_roms[i];
        audio_ym->region_sizes[i] = sample_sizes[i];
    }
    audio_ym->chip.set_fidelity(ymfm::OPN_FIDELITY_MED);
    audio_ym->chip.reset();
}

void ym_reset(void)
{
    if (audio_ym)
        audio_ym->chip.reset();
}

uint8_t ym_read(uint32_t offset)
{
    return audio_ym ? audio_ym->chip.read(offset) : 0;
}

void ym_write(uint32_t offset, uint8_t value)
{
    if (audio_ym)
        audio_ym->chip.write(offset, value);
}

static int16_t clamp16(int64_t v)
{
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// One chip output frame per call; the SSG output goes into both channels.
void ym_render(stereo_frame* out, size_t n)
{
    if (!audio_ym) {
        std::memset(out, 0, n * sizeof *out);
        return;
    }
    for (size_t i = 0; i < n; i++) {
        ymfm::ym2610::output_data o;
        audio_ym->chip.generate(&o, 1);
        out[i].left = clamp16(static_cast<int64_t>(o.data[0]) + o.data[2]);
        out[i].right = clamp16(static_cast<int64_t>(o.data[1]) + o.data[2]);
    }
}

// TA (10 bits) counts once per stereo frame, TB (8 bits) once per 16 frames, up to overflow.
int64_t ym_timer_a_period(void)
{
    int ta = ym_shadow.regs[0][YM_REG_TIMER_A_HIGH] * 4 + (ym_shadow.regs[0][YM_REG_TIMER_A_LOW] & 3);
    return (1024 - ta) * YM_CYCLES_PER_FRAME;
}

int64_t ym_timer_b_period(void)
{
    return (256 - ym_shadow.regs[0][YM_REG_TIMER_B]) * YM_CYCLES_PER_FRAME * 16;
}

// The timers run whether or not their flags are enabled; control bits 2 and 3 only decide
// whether an overflow raises the flag. The period is read afresh at every overflow.
void ym_update_timers(void)
{
    if (audio_clock >= ym_timer_a_deadline || audio_clock >= ym_timer_b_deadline)
        ym_timers_fired_at = audio_clock;
    while (audio_clock >= ym_timer_a_deadline) {
        if (ym_shadow.last_reg27 & YM_CTRL_FLAG_A)
            ym_shadow.status |= YM_STATUS_A;
        ym_timer_a_deadline += ym_timer_a_period();
    }
    while (audio_clock >= ym_timer_b_deadline) {
        if (ym_shadow.last_reg27 & YM_CTRL_FLAG_B)
            ym_shadow.status |= YM_STATUS_B;
        ym_timer_b_deadline += ym_timer_b_period();
    }
}

// Only a 0-to-1 change of a run bit starts its timer with a full period; a write that keeps it
// set leaves the deadline alone.
static void timer_control(uint8_t v)
{
    uint8_t old = ym_shadow.last_reg27;
    if ((v & YM_CTRL_RUN_A) && !(old & YM_CTRL_RUN_A))
        ym_timer_a_deadline = audio_clock + ym_timer_a_period();
    if ((v & YM_CTRL_RUN_B) && !(old & YM_CTRL_RUN_B))
        ym_timer_b_deadline = audio_clock + ym_timer_b_period();
    if (!(v & YM_CTRL_RUN_A))
        ym_timer_a_deadline = YM_TIMER_STOPPED;
    if (!(v & YM_CTRL_RUN_B))
        ym_timer_b_deadline = YM_TIMER_STOPPED;
    if (v & YM_CTRL_RESET_A)
        ym_shadow.status &= ~YM_STATUS_A;
    if (v & YM_CTRL_RESET_B)
        ym_shadow.status &= ~YM_STATUS_B;
    ym_shadow.last_reg27 = v;
}

// Chip ports as the Z80 sees them (port & 3):
//   0  IN: timer flags          OUT: bank-0 register address
//   1  IN: shadow of the addressed bank-0 register   OUT: bank-0 data
//   2  IN: the chip's second status (ADPCM end flags)   OUT: bank-1 register address
//   3  IN: 0                    OUT: bank-1 data
uint8_t ym_port_in(uint8_t port)
{
    ym_update_timers();
    switch (port & 3) {
    case 0:
        return ym_shadow.status;
    case 1:
        return ym_shadow.regs[0][ym_shadow.addr_latch[0]];
    case 2:
        audio_render_to_now();
        return ym_read(2);
    default:
        return 0;
    }
}

// The frames up to now are made before the chip sees the write, so they carry the sound from
// before it.
void ym_port_out(uint8_t port, uint8_t value)
{
    ym_update_timers();
    switch (port & 3) {
    case 0:
        ym_shadow.addr_latch[0] = value;
        break;
    case 1:
        ym_shadow.regs[0][ym_shadow.addr_latch[0]] = value;
        if (ym_shadow.addr_latch[0] == YM_REG_TIMER_CONTROL)
            timer_control(value);
        break;
    case 2:
        ym_shadow.addr_latch[1] = value;
        break;
    default:
        ym_shadow.regs[1][ym_shadow.addr_latch[1]] = value;
        break;
    }
    audio_render_to_now();
    ym_write(port & 3, value);
}
