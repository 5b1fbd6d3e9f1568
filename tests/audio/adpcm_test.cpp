// The ADPCM-A and ADPCM-B encoders of the demo's sample maker, decoded back and compared with
// their input.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "adpcm.h"

namespace {

// Test signals go through each encoder to packed 4-bit codes, back through the matching decoder
// one code at a time, and the error is measured as a signal-to-noise ratio. Two further tests look
// at the edges: an odd sample count, and a decoder driven with its largest rising code until it
// reaches its numeric limit. Decoder state carries over from code to code, so a start call comes
// before the first decode and the codes must be taken in order.
const double PI = 3.14159265358979323846;

// Deterministic, since the noise generator starts from a fixed seed. The largest amplitude is 0.8,
// so a sample stays within about 26214 and fits 16 bits. The sweep's phase grows with t * i, so
// its momentary frequency runs from 100 Hz to about 4100 Hz, not 2100.
std::vector<int16_t> make_signal(int kind, size_t n)
{
    std::vector<int16_t> v(n);
    uint32_t x = 99;
    for (size_t i = 0; i < n; i++) {
        double t = double(i) / n;
        double s = 0;
        switch (kind) {
        case 0: s = 0.6 * std::sin(2 * PI * 440 * i / 18518.5); break;           // steady tone
        case 1: s = 0.8 * std::sin(2 * PI * (100 + 2000 * t) * i / 18518.5); break; // sweep
        default:                                                                 // decaying burst
            x = x * 1103515245u + 12345u;
            s = ((x >> 16) / 32768.0 - 1.0) * std::exp(-5 * t) * 0.5;
        }
        v[i] = static_cast<int16_t>(std::lround(s * 32767));
    }
    return v;
}

// Signal-to-noise ratio in dB of decoded against the input (both at the decoder's scale).
template <typename State, typename Start, typename Decode>
double round_trip_snr(const std::vector<int16_t>& pcm, const std::vector<uint8_t>& bytes, int shift,
                      Start start, Decode decode)
{
    State s;
    start(&s);
    double signal = 0, noise = 0;
    for (size_t i = 0; i < pcm.size(); i++) {
        // Two codes share a byte, high half first: sample 0 is bytes[0] >> 4 and sample 1 is
        // bytes[0] & 15.
        unsigned code = (i & 1) ? bytes[i / 2] & 15 : bytes[i / 2] >> 4;
        double out = decode(&s, code);
        // A shift of 4 brings 16-bit input to the 12-bit range of ADPCM-A, so 16000 becomes 1000.
        double want = pcm[i] >> shift;
        signal += want * want;
        noise += (out - want) * (out - want);
    }
    // The tiny substitute keeps an exact match from dividing by zero.
    return 10 * std::log10(signal / (noise > 0 ? noise : 1e-9));
}

TEST(AdpcmEncoder, DecodesBackCloseToTheInput)
{
    struct row {
        const char* text;
        int kind;
        double min_snr_a, min_snr_b;
    };
    const row rows[] = {{"tone", 0, 20, 20}, {"sweep", 1, 12, 15}, {"noise burst", 2, 8, 8}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        std::vector<int16_t> pcm = make_signal(r.kind, 8000);
        std::vector<uint8_t> a = adpcm_a_encode(pcm.data(), pcm.size());
        std::vector<uint8_t> b = adpcm_b_encode(pcm.data(), pcm.size());
        // 8000 samples at 4 bits each. The size is asserted because the round trip indexes the
        // bytes by sample number.
        ASSERT_EQ(a.size(), 4000u);
        ASSERT_EQ(b.size(), 4000u);
        // The inner parentheses keep the preprocessor from splitting the macro argument at the
        // commas of the template list.
        EXPECT_GT((round_trip_snr<adpcm_a_state>(pcm, a, 4, adpcm_a_start, adpcm_a_decode)), r.min_snr_a);
        EXPECT_GT((round_trip_snr<adpcm_b_state>(pcm, b, 0, adpcm_b_start, adpcm_b_decode)), r.min_snr_b);
    }
}

TEST(AdpcmEncoder, OddCountIsPaddedWithSilence)
{
    const int16_t pcm[3] = {16000, 16000, 16000};
    std::vector<uint8_t> a = adpcm_a_encode(pcm, 3);
    std::vector<uint8_t> b = adpcm_b_encode(pcm, 3);
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(b.size(), 2u);
    // The padding code moves the decoder back towards zero.
    adpcm_b_state s;
    adpcm_b_start(&s);
    int last = 0;
    for (int i = 0; i < 4; i++)
        last = adpcm_b_decode(&s, (i & 1) ? b[i / 2] & 15 : b[i / 2] >> 4);
    // Bit 3 of a code is its sign, and the low half of b[1] is the fourth code, the one added as
    // padding.
    EXPECT_NE(b[1] & 0x08, 0) << "a falling code for the silent sample";
    EXPECT_LT(last, 16000);
}

TEST(AdpcmDecoder, AccumulatorLimits)
{
    // ADPCM-A wraps in 12 bits; ADPCM-B saturates in 16 bits.
    adpcm_a_state a;
    adpcm_a_start(&a);
    int v = 0;
    for (int i = 0; i < 40; i++)
        v = adpcm_a_decode(&a, 7);
    EXPECT_GE(v, -2048);
    EXPECT_LE(v, 2047);
    adpcm_b_state b;
    adpcm_b_start(&b);
    for (int i = 0; i < 40; i++)
        v = adpcm_b_decode(&b, 7);
    // Repeating code 7 raises the step until it is held at 24576, and the sum until it is held at
    // 32767.
    EXPECT_EQ(v, 32767);
    EXPECT_EQ(b.step, 24576);
}

} // namespace
