// The sound stream on devices that grant another format than ours: 48 kHz, float samples. SDL's
// disk audio driver plays into a file, which is read back and measured. Its devices take any
// format, so here the device is opened as one that offers a single format would be: SDL's open is
// wrapped to ask for exactly that format, and SDL then converts nothing on its side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dlfcn.h>

#include "host/host.h"
#include "host/host_internal.h"
#include "host_test_util.h"

static SDL_AudioSpec granted; // the one format the device offers; freq 0 = no wrapping

// Names a device format in test output.
void PrintTo(const SDL_AudioSpec& s, std::ostream* os)
{
    *os << s.freq << " Hz, format 0x" << std::hex << s.format << std::dec << ", "
        << (int)s.channels << " channels";
}

extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture,
                                                 const SDL_AudioSpec* desired,
                                                 SDL_AudioSpec* obtained, int allowed_changes)
{
    using open_fn = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*,
                                          int);
    static open_fn real = (open_fn)dlsym(RTLD_NEXT, "SDL_OpenAudioDevice");
    if (granted.freq == 0)
        return real(device, iscapture, desired, obtained, allowed_changes);
    SDL_AudioSpec only = *desired;
    only.freq = granted.freq;
    only.format = granted.format;
    only.channels = granted.channels;
    return real(device, iscapture, &only, obtained, 0);
}

namespace {

enum { FRAME_SAMPLES = 938 }; // one video frame of sound at 55,555.6 Hz
const double TONE_HZ = 1000.0, LEFT_PEAK = 16000.0, RIGHT_PEAK = -8000.0;

// One frame's worth of a 1 kHz tone, the right channel at half the level and inverted.
void tone(stereo_frame* out, long first)
{
    for (int i = 0; i < FRAME_SAMPLES; i++) {
        double s = sin(2 * M_PI * TONE_HZ * (double)(first + i) / 55555.0);
        out[i] = {(int16_t)lrint(LEFT_PEAK * s), (int16_t)lrint(RIGHT_PEAK * s)};
    }
}

// The device's samples as numbers on our 16-bit scale, left and right.
std::vector<double> device_samples(const std::vector<unsigned char>& bytes, SDL_AudioFormat format)
{
    std::vector<double> v;
    if (format == AUDIO_F32LSB) {
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            float f;
            memcpy(&f, &bytes[i], 4);
            v.push_back(f * 32768.0);
        }
    } else {
        for (size_t i = 0; i + 2 <= bytes.size(); i += 2)
            v.push_back((int16_t)(bytes[i] | bytes[i + 1] << 8));
    }
    return v;
}

struct tone_measure {
    long frames = 0;          // stereo frames of the longest sounding stretch
    double left_peak = 0, right_peak = 0;
    double crossings_per_second = 0; // of the left channel, upward
    double worst_ratio_error = 0;    // of right against -left / 2, on our scale
};

// Measures the longest stretch without a run of silence in it: a stretch that the device played
// without running dry, so that it holds the stream's output unbroken.
tone_measure measure(const std::vector<double>& s, int rate)
{
    size_t n = s.size() / 2;
    size_t best_start = 0, best_len = 0, run_start = 0, last_loud = 0;
    bool in_run = false;
    for (size_t i = 0; i <= n; i++) {
        bool silent = i == n || (fabs(s[2 * i]) < 1 && fabs(s[2 * i + 1]) < 1);
        if (!silent) {
            if (!in_run)
                run_start = i;
            in_run = true;
            last_loud = i;
        } else if (in_run && (i - last_loud >= 8 || i == n)) {
            // A tone at this level is never silent for 8 samples in a row: the run has ended.
            if (last_loud + 1 - run_start > best_len) {
                best_start = run_start;
                best_len = last_loud + 1 - run_start;
            }
            in_run = false;
        }
    }
    tone_measure m;
    // Leave out the edges, where the resampler starts and stops.
    size_t from = best_start + 200, to = best_start + best_len;
    to = to > 200 ? to - 200 : 0;
    if (to <= from)
        return m;
    m.frames = (long)(to - from);
    int ups = 0;
    for (size_t i = from; i < to; i++) {
        double l = s[2 * i], r = s[2 * i + 1];
        m.left_peak = fmax(m.left_peak, fabs(l));
        m.right_peak = fmax(m.right_peak, fabs(r));
        m.worst_ratio_error = fmax(m.worst_ratio_error, fabs(r + l / 2));
        if (i > from && s[2 * (i - 1)] < 0 && l >= 0)
            ups++;
    }
    m.crossings_per_second = ups * (double)rate / (double)m.frames;
    return m;
}

class HostAudioFormat : public ::testing::TestWithParam<SDL_AudioSpec> {};

TEST_P(HostAudioFormat, ToneArrivesAtItsPitchLevelAndChannels)
{
    temp_dir tmp;
    std::string dir = tmp.path();
    std::string file = dir + "/device.raw";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    granted = GetParam();
    ASSERT_EQ(host_open("t", 1, 0, 0, nullptr), 0);
    ASSERT_NE(host_audio_device, 0u);
    ASSERT_NE(host_audio_stream, nullptr);
    EXPECT_EQ(host_audio_spec.freq, granted.freq);
    EXPECT_EQ(host_audio_spec.format, granted.format);
    EXPECT_EQ(host_audio_spec.channels, 2);

    // Eight frames of sound at once: 0.135 s, just under the queue's latency bound, so that
    // the device plays it unbroken however late this thread runs.
    static stereo_frame frames[FRAME_SAMPLES];
    for (int f = 0; f < 8; f++) {
        tone(frames, (long)f * FRAME_SAMPLES);
        host_queue_audio(frames, FRAME_SAMPLES);
    }
    EXPECT_EQ(host_audio_started, 1);
    SDL_Delay(400); // let the device play out what is queued
    host_close();
    granted = {};
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    tone_measure m = measure(device_samples(read_bytes(file), GetParam().format), GetParam().freq);
    ASSERT_GT(m.frames, GetParam().freq / 10) << "no stretch of a tenth of a second";
    EXPECT_NEAR(m.crossings_per_second, TONE_HZ, TONE_HZ * 0.02);
    EXPECT_NEAR(m.left_peak, LEFT_PEAK, LEFT_PEAK * 0.02);
    EXPECT_NEAR(m.right_peak, -RIGHT_PEAK, -RIGHT_PEAK * 0.02);
    EXPECT_LT(m.worst_ratio_error, 300.0); // right follows -left / 2 sample for sample
}

SDL_AudioSpec device_format(int freq, SDL_AudioFormat format)
{
    SDL_AudioSpec s = {};
    s.freq = freq;
    s.format = format;
    s.channels = 2;
    return s;
}

INSTANTIATE_TEST_SUITE_P(Devices, HostAudioFormat,
                         ::testing::Values(device_format(48000, AUDIO_S16LSB),
                                           device_format(48000, AUDIO_F32LSB),
                                           device_format(44100, AUDIO_F32LSB)),
                         [](const ::testing::TestParamInfo<SDL_AudioSpec>& info) {
                             return std::to_string(info.param.freq) +
                                    (info.param.format == AUDIO_F32LSB ? "HzFloat" : "HzS16");
                         });

} // namespace
