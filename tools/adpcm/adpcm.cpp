/*
 * Converts PCM samples to two kinds of 4-bit ADPCM and decodes them one code at a time. Both
 * encoders share one loop, which tries the 16 codes on copies of the decoder state, keeps the
 * closest and then advances the real state with it. A state must go through its start function
 * before the first decode, since each code builds on the accumulator and step left by the last.
 */
#include "adpcm.h"

#include <cstdlib>

// ADPCM-A step sizes and step-index changes per code magnitude.
static const int a_steps[49] = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,  50,  55,  60,  66,  73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
static const int a_index_shift[8] = {-1, -1, -1, -1, 2, 5, 7, 9};
// ADPCM-B step multipliers (x64) per code magnitude.
static const int b_scale[8] = {57, 57, 57, 57, 77, 102, 128, 153};

void adpcm_a_start(adpcm_a_state* s)
{
    s->acc = 0;
    s->step_idx = 0;
}

int adpcm_a_decode(adpcm_a_state* s, unsigned code)
{
    // Bit 3 is the sign and the low bits a magnitude of odd eighths of the step: at step 16, code
    // 0 moves by 2 and code 7 by 30.
    int delta = ((2 * static_cast<int>(code & 7) + 1) * a_steps[s->step_idx]) >> 3;
    int acc = (s->acc + ((code & 8) ? -delta : delta)) & 0xFFF;
    // Sign-extends the 12-bit result, so 2047 + 2 = 0x801 wraps to -2047.
    s->acc = (acc ^ 0x800) - 0x800;
    int idx = s->step_idx + a_index_shift[code & 7];
    s->step_idx = idx < 0 ? 0 : idx > 48 ? 48 : idx;
    return s->acc;
}

void adpcm_b_start(adpcm_b_state* s)
{
    s->acc = 0;
    s->step = 127;
}

int adpcm_b_decode(adpcm_b_state* s, unsigned code)
{
    int delta = ((2 * static_cast<int>(code & 7) + 1) * s->step) >> 3;
    int acc = s->acc + ((code & 8) ? -delta : delta);
    s->acc = acc < -32768 ? -32768 : acc > 32767 ? 32767 : acc;
    // 64 is unity, so magnitudes 0 to 3 shrink the step and larger ones grow it: 127 with code 7
    // becomes 303.
    int step = (s->step * b_scale[code & 7]) >> 6;
    s->step = step < 127 ? 127 : step > 24576 ? 24576 : step;
    return s->acc;
}

// Each sample takes the code whose decoded value lands nearest the target (the lower code on a
// tie), tracked through the decoder itself so that encoder and chip never drift apart.
template <typename State, typename Decode>
static unsigned best_code(const State& s, int target, Decode decode)
{
    unsigned best = 0;
    long best_err = -1;
    for (unsigned code = 0; code < 16; code++) {
        // Trying a code changes the state, so each trial gets its own copy.
        State t = s;
        long err = std::labs(static_cast<long>(decode(&t, code)) - target);
        if (best_err < 0 || err < best_err) {
            best = code;
            best_err = err;
        }
    }
    return best;
}

template <typename State, typename Start, typename Decode>
static std::vector<uint8_t> encode(const int16_t* pcm, size_t n, int shift, Start start,
                                   Decode decode)
{
    State s;
    start(&s);
    std::vector<uint8_t> out((n + 1) / 2, 0);
    for (size_t i = 0; i < out.size() * 2; i++) {
        // The bound check also keeps the padding sample from reading past pcm.
        int target = i < n ? pcm[i] >> shift : 0;
        unsigned code = best_code(s, target, decode);
        decode(&s, code);
        out[i / 2] |= static_cast<uint8_t>((i & 1) ? code : code << 4);
    }
    return out;
}

std::vector<uint8_t> adpcm_a_encode(const int16_t* pcm, size_t n)
{
    return encode<adpcm_a_state>(pcm, n, 4, adpcm_a_start, adpcm_a_decode);
}

std::vector<uint8_t> adpcm_b_encode(const int16_t* pcm, size_t n)
{
    return encode<adpcm_b_state>(pcm, n, 0, adpcm_b_start, adpcm_b_decode);
}
