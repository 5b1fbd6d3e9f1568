// Test doubles for what the sound side calls outside audio/: the 68000 clock, the host's sound
// queue and switches, the WAV file, and a recording stand-in for the YM2610 library.
#ifndef QUILLON_TESTS_AUDIO_FAKES_H
#define QUILLON_TESTS_AUDIO_FAKES_H

#include <cstdint>
#include <vector>

#include "audio/audio.h"
#include "ymfm_opn.h"

struct fake_queue_call {
    std::vector<stereo_frame> frames;
};
extern std::vector<fake_queue_call> fake_queued;

// What the stand-in chip saw, in order: frames generated before the access, and the sound clock
// at the access.
struct fake_ym_event {
    bool write;
    uint32_t offset;
    uint8_t value;
    uint64_t frames_before;
    int64_t clock;
};

struct fake_ym_state {
    int constructed;
    uint8_t channel_mask;
    int fidelity;           // -1 until set_fidelity
    int resets;
    uint64_t frames_generated;
    std::vector<fake_ym_event> events;
    ymfm::ymfm_interface* intf;
    uint8_t read_value[4];  // what read(offset) returns
    bool counting;          // outputs {n % 30000, -(n % 30000), 0} for frame n
    int32_t output[3];      // otherwise every frame outputs these
};
extern fake_ym_state fake_ym;

// Clears the record of accesses and the output settings; keeps the construction facts.
void fake_ym_clear(void);

#endif
