// The host's output path: the ffmpeg encoder pipe (the real ffmpeg, and stand-ins placed first on
// the search path), headless frames, and the sound-device queue with its latency bounds.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/stat.h>

#include "host/host.h"
#include "host/host_internal.h"
#include "host/outfile.h"
#include "host_test_util.h"
#include "startup/runtime.h"

namespace {

enum { FRAME_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT, FRAME_BYTES = FRAME_PIXELS * 4 };

// Frame i: a bar whose position and colour move with i, on a grey ground.
std::vector<uint32_t> synthetic_frame(int i)
{
    std::vector<uint32_t> px(FRAME_PIXELS, 0xFF404040u);
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = (i * 8) % SCREEN_WIDTH; x < (i * 8) % SCREEN_WIDTH + 16 && x < SCREEN_WIDTH; x++)
            px[y * SCREEN_WIDTH + x] = 0xFF000000u | (uint32_t)(i * 40 & 0xFF) << 16 | 0xC000u;
    return px;
}

// Puts a directory first on PATH for the life of the object.
class path_prefix {
public:
    explicit path_prefix(const std::string& dir) : saved(getenv("PATH") ? getenv("PATH") : "")
    {
        setenv("PATH", (dir + ":" + saved).c_str(), 1);
    }
    ~path_prefix() { setenv("PATH", saved.c_str(), 1); }

private:
    std::string saved;
};

void write_stand_in(const std::string& dir, const std::string& script)
{
    std::string path = dir + "/ffmpeg";
    write_text(path, "#!/bin/sh\n" + script);
    chmod(path.c_str(), 0755);
}

// A headless recording of n synthetic frames, as the frame loop makes it: a null frame first.
void record_frames(const char* path, int n)
{
    input_state in = {};
    ASSERT_EQ(host_open("t", 1, 0, 1, path), 0);
    EXPECT_EQ(host_output_frame(nullptr, &in), 1);
    for (int i = 0; i < n; i++) {
        auto frame = synthetic_frame(i);
        EXPECT_EQ(host_output_frame(frame.data(), &in), 1);
    }
    host_close();
    EXPECT_EQ(record_pipe, nullptr);
}

std::string probe_video(const std::string& path)
{
    int status = 0;
    std::string out = run_output("ffprobe -v error -count_frames -select_streams v:0 "
                                 "-show_entries stream=codec_name,width,height,nb_read_frames "
                                 "-of default=noprint_wrappers=1 " + sh_quote(path) + " 2>&1",
                                 &status);
    return status == 0 ? out : "ffprobe failed: " + out;
}

TEST(HostRecord, RealEncoderWritesAnMp4OfEveryFrameAtTwiceTheSize)
{
    temp_dir tmp;
    std::string path = tmp.file("run.mp4");
    record_frames(path.c_str(), 24);
    EXPECT_EQ(probe_video(path), "codec_name=h264\nwidth=640\nheight=448\nnb_read_frames=24\n");
}

TEST(HostRecord, PathWithSpacesQuotesAndShellCharactersNamesTheFile)
{
    temp_dir tmp;
    std::string dir = tmp.path();
    std::string path = dir + "/my run 'one' \"two\" $HOME;`x` & (3).mp4";
    record_frames(path.c_str(), 5);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 0);
    EXPECT_EQ(probe_video(path), "codec_name=h264\nwidth=640\nheight=448\nnb_read_frames=5\n");
    int status = 0;
    EXPECT_EQ(run_output("ls " + sh_quote(dir) + " | wc -l", &status), "1\n");
}

TEST(HostRecord, EncoderGetsTheSettingsAsSeparateArgumentsAndTheRawFrames)
{
    temp_dir tmp;
    std::string dir = tmp.path();
    write_stand_in(dir, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
                        "cat > \"$0.input\"\n");
    path_prefix first(dir);
    std::string out = "/x/a b'c\".mp4";
    input_state in = {};
    ASSERT_EQ(host_open("t", 1, 0, 1, out.c_str()), 0);
    EXPECT_EQ(host_output_frame(nullptr, &in), 1);
    auto f0 = synthetic_frame(0), f1 = synthetic_frame(7);
    f0[0] = 0xFF123456u;
    EXPECT_EQ(host_output_frame(f0.data(), &in), 1);
    EXPECT_EQ(host_output_frame(f1.data(), &in), 1);
    host_close();

    auto args = read_bytes(dir + "/ffmpeg.args");
    EXPECT_EQ(std::string(args.begin(), args.end()),
              "-loglevel\nerror\n-y\n-f\nrawvideo\n-pixel_format\nbgra\n-video_size\n320x224\n"
              "-framerate\n59.185606\n-i\n-\n-vf\nscale=640:448:flags=neighbor\n-c:v\nlibx264\n"
              "-pix_fmt\nyuv420p\n-crf\n18\n" + out + "\n");
    auto input = read_bytes(dir + "/ffmpeg.input");
    ASSERT_EQ(input.size(), 2u * FRAME_BYTES); // the null frame sends nothing
    const unsigned char bgra[] = {0x56, 0x34, 0x12, 0xFF};
    EXPECT_EQ(0, memcmp(input.data(), bgra, 4));
    EXPECT_EQ(0, memcmp(input.data() + FRAME_BYTES, f1.data(), FRAME_BYTES));
}

TEST(HostRecord, PathThatLooksLikeAnOptionStillNamesAFile)
{
    temp_dir tmp;
    std::string dir = tmp.path();
    write_stand_in(dir, "eval last=\\${$#}; printf '%s\\n' \"$last\" > \"$0.last\"\n");
    path_prefix first(dir);
    ASSERT_EQ(host_open("t", 1, 0, 1, "-y.mp4"), 0);
    host_close();
    auto last = read_bytes(dir + "/ffmpeg.last");
    EXPECT_EQ(std::string(last.begin(), last.end()), "./-y.mp4\n");
}

TEST(HostRecord, EncoderThatExitsAtOnceLeavesTheRunGoingToItsEnd)
{
    temp_dir tmp;
    std::string dir = tmp.path();
    write_stand_in(dir, "exit 0\n");
    path_prefix first(dir);
    // In a child, so that a write to the closed pipe that killed the process would show as such.
    EXPECT_EXIT(
        {
            input_state in = {};
            if (host_open("t", 1, 0, 1, (dir + "/out.mp4").c_str()) != 0)
                exit(3);
            usleep(200 * 1000); // let the stand-in exit first
            auto frame = synthetic_frame(1);
            for (int i = 0; i < 30; i++)
                if (host_output_frame(frame.data(), &in) != 1)
                    exit(4);
            host_close();
            fprintf(stderr, "run ended\n");
            exit(0);
        },
        ::testing::ExitedWithCode(0), "run ended");
}

TEST(HostRecord, EncoderThatCannotStartFailsTheOpenBeforeAnyWindow)
{
    temp_dir tmp;
    std::string empty = tmp.path();
    std::string saved = getenv("PATH");
    setenv("PATH", empty.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1); // SDL would fail too, but is not reached
    for (int headless = 0; headless < 2; headless++) {
        testing::internal::CaptureStderr();
        int rc = host_open("t", 1, 0, headless, (empty + "/never.mp4").c_str());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(err, "error: cannot start ffmpeg for --record\n");
        EXPECT_EQ(record_pipe, nullptr);
        EXPECT_EQ(SDL_WasInit(0), 0u);
    }
    setenv("PATH", saved.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

TEST(HostClose, EncoderEndsBeforeTheWavHeaderIsRewritten)
{
    // The stand-in reads its input to the end and then looks at the WAV file's data size: the
    // close must have ended its input and waited for it before rewriting the header.
    temp_dir tmp;
    std::string dir = tmp.path();
    std::string wav = dir + "/run.wav";
    write_stand_in(dir, "cat > /dev/null\nod -An -tu4 -j40 -N4 " + sh_quote(wav) +
                            " | tr -d ' ' > \"$0.seen\"\n");
    path_prefix first(dir);
    ASSERT_EQ(host_open("t", 1, 0, 1, (dir + "/out.mp4").c_str()), 0);
    ASSERT_EQ(wav_open(wav.c_str()), 0);
    stereo_frame frames[100] = {};
    fwrite(frames, sizeof frames[0], 100, wav_file);
    wav_data_bytes += 400;
    fflush(wav_file); // on disk, as a longer run's samples would be
    host_close();
    auto seen = read_bytes(dir + "/ffmpeg.seen");
    EXPECT_EQ(std::string(seen.begin(), seen.end()), "0\n");
    auto b = read_bytes(wav);
    ASSERT_EQ(b.size(), 444u);
    EXPECT_EQ(le32_at(b, 40), 400u);
}

TEST(HostHeadless, FramesNeverTouchSdlAndAlwaysGoOn)
{
    ASSERT_EQ(host_open("t", 1, 0, 1, nullptr), 0);
    input_state in = {};
    in.p2 = 0x5A;
    auto frame = synthetic_frame(2);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(host_output_frame(i ? frame.data() : nullptr, &in), 1);
    EXPECT_EQ(SDL_WasInit(0), 0u);
    EXPECT_EQ(in.p2, 0x5A);
    EXPECT_EQ(in.p1, 0);
    host_close();
    EXPECT_EQ(SDL_WasInit(0), 0u);
}

// --- the sound queue ---

TEST(HostAudio, BytesPerSecondOfTheObtainedFormat)
{
    struct { int freq; SDL_AudioFormat format; Uint8 channels; double bps; } cases[] = {
        {48000, AUDIO_S16LSB, 2, 192000},
        {55555, AUDIO_S16LSB, 2, 222220},
        {44100, AUDIO_F32SYS, 2, 352800},
        {22050, AUDIO_U8, 1, 22050},
    };
    for (const auto& c : cases) {
        SDL_AudioSpec s = {};
        s.freq = c.freq;
        s.format = c.format;
        s.channels = c.channels;
        EXPECT_EQ(host_audio_bytes_per_second(&s), c.bps);
        // The two bounds of a 48 kHz stereo 16-bit device: 28,800 and 11,520 bytes.
        if (c.freq == 48000) {
            EXPECT_EQ((Uint32)(host_audio_bytes_per_second(&s) * 0.15), 28800u);
            EXPECT_EQ((Uint32)(host_audio_bytes_per_second(&s) * 0.06), 11520u);
        }
    }
}

TEST(HostAudio, WithoutADeviceNothingHappens)
{
    stereo_frame f[4] = {};
    host_audio_device = 0;
    host_queue_audio(f, 4);
    EXPECT_EQ(host_audio_started, 0);
}

// The window's sound device under SDL's dummy audio driver, opened at our own 55,555 Hz format,
// so 0.06 s is 13,333 bytes and 0.15 s is 33,333 bytes.
class HostAudioQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(host_open("t", 1, 0, 0, nullptr), 0);
        ASSERT_NE(host_audio_device, 0u);
        ASSERT_EQ(host_audio_spec.freq, 55555);
        ASSERT_EQ(host_audio_spec.format, AUDIO_S16LSB);
        ASSERT_EQ(host_audio_spec.channels, 2);
        for (size_t i = 0; i < 8192; i++)
            frames[i] = {(int16_t)i, (int16_t)-i};
    }
    void TearDown() override { host_close(); }
    Uint32 queued() { return SDL_GetQueuedAudioSize(host_audio_device); }
    stereo_frame frames[8192];
};

TEST_F(HostAudioQueue, PlaybackStartsOnceAtLeast60msIsQueued)
{
    EXPECT_EQ(host_audio_started, 0);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(host_audio_device), SDL_AUDIO_PAUSED);
    host_queue_audio(frames, 3333); // 13,332 bytes
    EXPECT_EQ(queued(), 13332u);
    EXPECT_EQ(host_audio_started, 0);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(host_audio_device), SDL_AUDIO_PAUSED);
    host_queue_audio(frames, 1); // 13,336 bytes
    EXPECT_EQ(host_audio_started, 1);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(host_audio_device), SDL_AUDIO_PLAYING);
}

TEST_F(HostAudioQueue, QueueOverTheLatencyBoundIsClearedBeforeNewSound)
{
    // Keep the device paused, so nothing drains while the queue is measured.
    host_audio_started = 1;
    host_queue_audio(frames, 4096);
    host_queue_audio(frames, 4096);
    host_queue_audio(frames, 141); // 33,332 bytes: not over the bound
    EXPECT_EQ(queued(), 33332u);
    host_queue_audio(frames, 1); // the queue was not over the bound yet: kept
    EXPECT_EQ(queued(), 33336u);
    host_queue_audio(frames, 925); // over the bound: dropped, only the new sound stays
    EXPECT_EQ(queued(), 3700u);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(host_audio_device), SDL_AUDIO_PAUSED);
}

// The bounds come from the format the device was opened with. Recorded here as 48,000 Hz stereo
// 16-bit (192,000 bytes a second) while the real device and the stream stay at 55,555 Hz, so every
// frame queues exactly 4 bytes and both bounds fall on whole frames: 28,800 and 11,520 bytes.
TEST_F(HostAudioQueue, BoundsOfA48kHzDeviceAre28800And11520Bytes)
{
    host_audio_spec.freq = 48000;
    host_queue_audio(frames, 2879); // 11,516 bytes
    EXPECT_EQ(host_audio_started, 0);
    host_queue_audio(frames, 1); // exactly 11,520 bytes: playback starts
    EXPECT_EQ(host_audio_started, 1);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(host_audio_device), SDL_AUDIO_PLAYING);

    SDL_PauseAudioDevice(host_audio_device, 1); // hold the queue still while it is measured
    SDL_ClearQueuedAudio(host_audio_device);
    host_queue_audio(frames, 7200); // exactly 28,800 bytes
    host_queue_audio(frames, 1);    // 28,800 is not above the bound: kept
    EXPECT_EQ(queued(), 28804u);
    host_queue_audio(frames, 3); // 28,804 is: cleared before the new sound
    EXPECT_EQ(queued(), 12u);
}

TEST_F(HostAudioQueue, MoreThanOnePieceIsDrainedIntoTheQueue)
{
    host_audio_started = 1;
    host_queue_audio(frames, 5000); // 20,000 bytes: a full piece and a part
    EXPECT_EQ(queued(), 20000u);
    EXPECT_EQ(SDL_AudioStreamAvailable(host_audio_stream), 0);
}

} // namespace
