// Makes the demo's sample ROMs: drums and a shot as ADPCM-A (qd-v1.bin), a short voice-like
// phrase as ADPCM-B (qd-v2.bin), all synthesised here, and a Z80 include file with their
// addresses. The two ROMs form one address space, qd-v1.bin first, so the ADPCM-B addresses
// count from the end of qd-v1.bin.
//
// usage: demo_make_samples <rom directory> <include file>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "adpcm.h"

static const double PI = 3.14159265358979323846;
static const double ADPCM_A_RATE = 8000000.0 / 432; // 18,518.5 samples per second
static const double OUTPUT_RATE = 8000000.0 / 144;  // 55,555.6 output frames per second
static const unsigned VOICE_DELTA_N = 0x4000;       // a quarter of the output rate
static const double ADPCM_B_RATE = OUTPUT_RATE * VOICE_DELTA_N / 65536;

// A fixed noise source, so the ROMs come out the same on every build.
static uint32_t noise_state = 0x12345678;
static double noise(void)
{
    noise_state ^= noise_state << 13;
    noise_state ^= noise_state >> 17;
    noise_state ^= noise_state << 5;
    return static_cast<double>(noise_state) / 2147483648.0 - 1.0;
}

static std::vector<int16_t> to_pcm(const std::vector<double>& v, double peak)
{
    double m = 1e-9;
    for (double x : v)
        m = std::fabs(x) > m ? std::fabs(x) : m;
    std::vector<int16_t> out(v.size());
    for (size_t i = 0; i < v.size(); i++)
        out[i] = static_cast<int16_t>(std::lround(v[i] / m * peak));
    return out;
}

// Kick: a sine falling from 160 to 45 Hz under a fast decay, with a click at the start.
static std::vector<double> synth_kick(void)
{
    size_t n = static_cast<size_t>(0.30 * ADPCM_A_RATE);
    std::vector<double> v(n);
    double phase = 0;
    for (size_t i = 0; i < n; i++) {
        double t = i / ADPCM_A_RATE;
        double f = 45 + 115 * std::exp(-t * 30);
        phase += 2 * PI * f / ADPCM_A_RATE;
        v[i] = std::sin(phase) * std::exp(-t * 9) + (t < 0.004 ? 0.5 * noise() : 0);
    }
    return v;
}

// Snare: a 190 Hz body and a longer band of noise.
static std::vector<double> synth_snare(void)
{
    size_t n = static_cast<size_t>(0.22 * ADPCM_A_RATE);
    std::vector<double> v(n);
    double low = 0;
    for (size_t i = 0; i < n; i++) {
        double t = i / ADPCM_A_RATE;
        double x = noise();
        low += 0.35 * (x - low);
        double body = std::sin(2 * PI * 190 * t) * std::exp(-t * 30);
        v[i] = 0.6 * body + (x - 0.5 * low) * std::exp(-t * 16);
    }
    return v;
}

// Closed hi-hat: high-passed noise, very short.
static std::vector<double> synth_hat(void)
{
    size_t n = static_cast<size_t>(0.07 * ADPCM_A_RATE);
    std::vector<double> v(n);
    double prev = 0;
    for (size_t i = 0; i < n; i++) {
        double t = i / ADPCM_A_RATE;
        double x = noise();
        v[i] = (x - prev) * std::exp(-t * 60);
        prev = x;
    }
    return v;
}

// Shot: a square wave diving from 1,800 to 150 Hz, roughened with noise.
static std::vector<double> synth_shot(void)
{
    size_t n = static_cast<size_t>(0.20 * ADPCM_A_RATE);
    std::vector<double> v(n);
    double phase = 0;
    for (size_t i = 0; i < n; i++) {
        double t = i / ADPCM_A_RATE;
        double f = 150 + 1650 * std::exp(-t * 18);
        phase += f / ADPCM_A_RATE;
        double sq = (phase - std::floor(phase)) < 0.5 ? 1.0 : -1.0;
        v[i] = (0.8 * sq + 0.3 * noise()) * std::exp(-t * 10);
    }
    return v;
}

// Two-pole resonator used as a formant filter.
struct resonator {
    double a1, a2, gain, y1, y2;
};

static void resonator_tune(resonator* r, double freq, double bandwidth, double rate)
{
    double radius = std::exp(-PI * bandwidth / rate);
    r->a1 = 2 * radius * std::cos(2 * PI * freq / rate);
    r->a2 = -radius * radius;
    r->gain = 1 - radius;
}

static double resonator_run(resonator* r, double x)
{
    double y = r->gain * x + r->a1 * r->y1 + r->a2 * r->y2;
    r->y2 = r->y1;
    r->y1 = y;
    return y;
}

// Voice: a glottal pulse train gliding from 140 to 105 Hz through three formants that move
// from an open "ah" to a closed "ee", with a breathy onset and a fade.
static std::vector<double> synth_voice(void)
{
    const double dur = 0.70;
    size_t n = static_cast<size_t>(dur * ADPCM_B_RATE);
    std::vector<double> v(n);
    resonator f[3] = {};
    const double ah[3] = {730, 1090, 2440}, ee[3] = {270, 2290, 3010};
    const double bw[3] = {90, 110, 170};
    double phase = 0;
    for (size_t i = 0; i < n; i++) {
        double t = i / ADPCM_B_RATE;
        double k = t / dur;
        double mix = k < 0.35 ? 0 : k > 0.75 ? 1 : (k - 0.35) / 0.4;
        for (int j = 0; j < 3; j++)
            resonator_tune(&f[j], ah[j] + (ee[j] - ah[j]) * mix, bw[j], ADPCM_B_RATE);
        double pitch = 140 - 35 * k;
        phase += pitch / ADPCM_B_RATE;
        double p = phase - std::floor(phase);
        double pulse = p < 0.4 ? std::sin(PI * p / 0.4) : 0; // open phase of the glottis
        double source = pulse - 0.25 + 0.05 * noise();
        double y = resonator_run(&f[0], source) + 0.6 * resonator_run(&f[1], source) +
                   0.3 * resonator_run(&f[2], source);
        double env = std::fmin(1.0, t / 0.05) * std::fmin(1.0, (dur - t) / 0.12);
        v[i] = y * env;
    }
    return v;
}

struct placed_sample {
    const char* name;
    uint32_t start; // in 256-byte units of the whole sample address space
    uint32_t end;   // last 256-byte unit
};

// Appends encoded bytes at a 256-byte boundary, padding the unit with silence codes.
static placed_sample place(std::vector<uint8_t>* rom, uint32_t base, const char* name,
                           std::vector<uint8_t> bytes)
{
    placed_sample p;
    p.name = name;
    p.start = static_cast<uint32_t>((base + rom->size()) >> 8);
    // Alternating +/- smallest steps decode as silence around the last value.
    while (bytes.size() % 256)
        bytes.push_back(0x08);
    rom->insert(rom->end(), bytes.begin(), bytes.end());
    p.end = static_cast<uint32_t>((base + rom->size()) >> 8) - 1;
    return p;
}

static bool write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo_make_samples <rom directory> <include file>\n");
        return 2;
    }
    std::string dir = argv[1];

    std::vector<uint8_t> v1;
    std::vector<placed_sample> placed;
    struct drum {
        const char* name;
        std::vector<double> (*synth)(void);
        double peak;
    };
    const drum drums[] = {{"kick", synth_kick, 30000},
                          {"snare", synth_snare, 26000},
                          {"hat", synth_hat, 16000},
                          {"shot", synth_shot, 28000}};
    for (const drum& d : drums) {
        std::vector<int16_t> pcm = to_pcm(d.synth(), d.peak);
        placed.push_back(place(&v1, 0, d.name, adpcm_a_encode(pcm.data(), pcm.size())));
    }
    std::vector<uint8_t> v2;
    std::vector<int16_t> voice = to_pcm(synth_voice(), 24000);
    uint32_t v2_base = static_cast<uint32_t>(v1.size());
    placed.push_back(place(&v2, v2_base, "voice", adpcm_b_encode(voice.data(), voice.size())));

    if (!write_file(dir + "/qd-v1.bin", v1) || !write_file(dir + "/qd-v2.bin", v2)) {
        std::fprintf(stderr, "demo_make_samples: cannot write the sample ROMs in %s\n", dir.c_str());
        return 1;
    }
    FILE* inc = std::fopen(argv[2], "w");
    if (!inc) {
        std::fprintf(stderr, "demo_make_samples: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(inc, "; Sample addresses in 256-byte units (made by demo_make_samples).\n");
    for (const placed_sample& p : placed) {
        std::fprintf(inc, "smp_%s_start: equ 0x%04x\n", p.name, p.start);
        std::fprintf(inc, "smp_%s_end: equ 0x%04x\n", p.name, p.end);
    }
    std::fprintf(inc, "smp_voice_delta_n: equ 0x%04x\n", VOICE_DELTA_N);
    return std::fclose(inc) == 0 ? 0 : 1;
}
