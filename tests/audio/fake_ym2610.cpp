// A recording stand-in for the YM2610 library: logs every access with the number of frames made
// before it and produces chosen outputs, so the connection can be checked access by access.
#include "fakes.h"

#include "audio/audio_internal.h"

fake_ym_state fake_ym = {0, 0, -1, 0, 0, {}, nullptr, {0, 0, 0, 0}, false, {0, 0, 0}};

void fake_ym_clear(void)
{
    fake_ym.frames_generated = 0;
    fake_ym.events.clear();
    for (uint8_t& v : fake_ym.read_value)
        v = 0;
    fake_ym.counting = false;
    for (int32_t& v : fake_ym.output)
        v = 0;
}

namespace ymfm
{

ym2610::ym2610(ymfm_interface& intf, uint8_t channel_mask) : m_intf(intf), m_chip(nullptr)
{
    fake_ym.constructed++;
    fake_ym.channel_mask = channel_mask;
    fake_ym.intf = &intf;
}

ym2610::~ym2610() {}

void ym2610::set_fidelity(opn_fidelity fidelity)
{
    fake_ym.fidelity = fidelity;
    update_clocks();
}

void ym2610::update_clocks() {}

void ym2610::reset()
{
    fake_ym.resets++;
}

uint8_t ym2610::read(uint32_t offset)
{
    fake_ym.events.push_back({false, offset, 0, fake_ym.frames_generated, audio_clock});
    return fake_ym.read_value[offset & 3];
}

void ym2610::write(uint32_t offset, uint8_t data)
{
    fake_ym.events.push_back({true, offset, data, fake_ym.frames_generated, audio_clock});
}

void ym2610::generate(output_data* output, uint32_t numsamples)
{
    for (uint32_t i = 0; i < numsamples; i++) {
        if (fake_ym.counting) {
            int32_t v = static_cast<int32_t>(fake_ym.frames_generated % 30000);
            output[i].data[0] = v;
            output[i].data[1] = -v;
            output[i].data[2] = 0;
        } else {
            for (int k = 0; k < 3; k++)
                output[i].data[k] = fake_ym.output[k];
        }
        fake_ym.frames_generated++;
    }
}

} // namespace ymfm
