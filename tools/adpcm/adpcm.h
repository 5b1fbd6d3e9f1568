// ADPCM encoders for the YM2610's two sample formats, each with the decoder it is made against.
//
// ADPCM-A: 4-bit codes, a 12-bit accumulator that wraps, 49 step sizes; played at 1/432 of the
// chip's 8 MHz input (18,518.5 samples per second). Every channel starts at accumulator 0 and the
// smallest step.
// ADPCM-B: 4-bit codes, a 16-bit accumulator that saturates and a step that scales by the code
// (127 to 24,576); played at delta-N / 65,536 samples per output frame of 55,555.6 per second.
// Both put the first sample of a byte in its high nibble.
#ifndef QUILLON_TOOLS_ADPCM_H
#define QUILLON_TOOLS_ADPCM_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct adpcm_a_state {
    int acc;      // -2048 to 2047
    int step_idx; // 0 to 48
};

struct adpcm_b_state {
    int acc;  // -32768 to 32767
    int step; // 127 to 24576
};

void adpcm_a_start(adpcm_a_state* s);
// Applies one code and returns the new accumulator.
int adpcm_a_decode(adpcm_a_state* s, unsigned code);
void adpcm_b_start(adpcm_b_state* s);
int adpcm_b_decode(adpcm_b_state* s, unsigned code);

// Encodes 16-bit samples (ADPCM-A keeps their top 12 bits); an odd count is padded with one
// silent sample. Returns the bytes.
std::vector<uint8_t> adpcm_a_encode(const int16_t* pcm, size_t n);
std::vector<uint8_t> adpcm_b_encode(const int16_t* pcm, size_t n);

#endif
