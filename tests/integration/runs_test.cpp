// Whole runs and their output files: sound in the WAV file, determinism, the interpreter-only
// switch, the misses list, the recording and the screenshot requests (programs/sound.s).
#include <gtest/gtest.h>

#include <cmath>

#include "harness.h"

namespace {

// Must reach well past frame 20, where the tone stops, so that the silence after it can be
// measured.
const int FRAMES = 30;
// One stereo frame per 72 Z80 cycles, a video frame being 202,752 / 3 Z80 cycles.
const double FRAMES_PER_VIDEO_FRAME = 202752.0 / 3 / 72;

// Both output files carry the tag, which lets several runs share one directory. Frame 15 lies
// between the command of frame 10 and the end of the tone at frame 20, so the picture shows the
// reply to the first command.
std::vector<std::string> sound_args(const std::string& dir, const std::string& tag)
{
    return {"--headless", "--frames", std::to_string(FRAMES), "--screenshot",
            "15:" + dir + "/" + tag + ".png", "--wav", dir + "/" + tag + ".wav"};
}

// Peak-to-peak of the left channel over the stereo frames [first, last).
int swing(const wav_sound& w, size_t first, size_t last)
{
    // The limits start reversed, so the first sample sets both. An empty range returns -65535,
    // which would count as silence, so the range asked for must lie within the recording.
    int lo = 32767, hi = -32768;
    // Left samples have the even indices, so stereo frame i is at 2 * i. The second condition
    // stops at the end of a short file.
    for (size_t i = first; i < last && 2 * i < w.samples.size(); i++) {
        lo = std::min(lo, (int)w.samples[2 * i]);
        hi = std::max(hi, (int)w.samples[2 * i]);
    }
    return hi - lo;
}

TEST(IntegrationRuns, WavHoldsEveryFrameAndTheToneWhereItWasAskedFor)
{
    std::string dir = integ_out_dir();
    run_result r = integ_run("sound", sound_args(dir, "a"));
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    wav_sound w;
    ASSERT_EQ(integ_read_wav(dir + "/a.wav", &w), 0);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 55555);
    EXPECT_EQ(w.bits, 16);
    // Each 16-bit sample takes two bytes. The RIFF size leaves out its own 8-byte start, so of the
    // 44 header bytes 36 are added to the data.
    EXPECT_EQ(w.data_size, 2 * w.samples.size());
    EXPECT_EQ(w.riff_size, w.data_size + 36);
    size_t frames = w.samples.size() / 2;
    // A video frame gives 67,584 / 72 = 938.67 stereo frames, so 30 come to 28,160. One more is
    // accepted because the two periods do not divide evenly.
    EXPECT_GE(frames, (size_t)(FRAMES * FRAMES_PER_VIDEO_FRAME));
    EXPECT_LE(frames, (size_t)(FRAMES * FRAMES_PER_VIDEO_FRAME) + 1);

    // Cut to 938, this falls about 20 stereo frames behind by frame 30, far less than one video
    // frame. The windows below leave gaps of one or two frames around each change, which absorb
    // this and the delay of the sound program.
    size_t f = (size_t)FRAMES_PER_VIDEO_FRAME;
    // Silence means a swing below 16 rather than exactly zero, so a small constant offset or
    // ripple passes.
    EXPECT_LT(swing(w, 0, 10 * f), 16) << "silent before the command of frame 10";
    EXPECT_GT(swing(w, 12 * f, 19 * f), 1000) << "the tone between frames 10 and 20";
    EXPECT_LT(swing(w, 22 * f, 30 * f), 16) << "silent again after frame 20";

    picture p;
    ASSERT_EQ(integ_read_png(dir + "/a.png", &p), 0);
    EXPECT_EQ(integ_hex(p, 0, 2, 8), 15);
    EXPECT_EQ(integ_hex(p, 0, 3, 2), 0x11) << "the reply to command 0x10";
}

TEST(IntegrationRuns, SamplesPlayFromTheSampleRom)
{
    std::string dir = integ_out_dir();
    run_result r = integ_run("adpcm", {"--headless", "--frames", "40", "--wav", dir + "/s.wav"});
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    wav_sound w;
    ASSERT_EQ(integ_read_wav(dir + "/s.wav", &w), 0);
    // 4 KB of samples at 55,555 / 3 a second last about 26 frames from frame 5.
    size_t f = (size_t)FRAMES_PER_VIDEO_FRAME;
    // The 4,096 bytes hold two samples each: 8,192 samples at about 18,518 a second last 0.44 s,
    // or 26 video frames. Playback thus ends near frame 31, and the last window starts at 34 to
    // stay clear of it.
    EXPECT_LT(swing(w, 0, 5 * f), 16) << "silent before the command";
    EXPECT_GT(swing(w, 7 * f, 25 * f), 1000) << "the samples play";
    EXPECT_LT(swing(w, 34 * f, 40 * f), 16) << "silent after the last sample";
}

TEST(IntegrationRuns, SameRunTwiceAndInterpreterOnlyGiveIdenticalFiles)
{
    std::string dir = integ_out_dir();
    run_result a = integ_run("sound", sound_args(dir, "a"), true);
    run_result b = integ_run("sound", sound_args(dir, "b"), true);
    std::vector<std::string> interp = sound_args(dir, "c");
    // The third run differs from the first two in this switch and its file names, so a difference
    // in its files points to the switch.
    interp.push_back("--interp");
    run_result c = integ_run("sound", interp, true);
    ASSERT_EQ(a.status, 0) << a.stderr_text;
    ASSERT_EQ(b.status, 0) << b.stderr_text;
    ASSERT_EQ(c.status, 0) << c.stderr_text;
    std::string files[3][2];
    const char* tags[3] = {"a", "b", "c"};
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(integ_read_file(dir + "/" + tags[i] + ".png", &files[i][0]), 0);
        ASSERT_EQ(integ_read_file(dir + "/" + tags[i] + ".wav", &files[i][1]), 0);
    }
    // A WAV header is 44 bytes, so this makes sure that the equal files contain sound and are not
    // merely equally empty.
    EXPECT_GT(files[0][1].size(), 44u);
    // The files are compared with EXPECT_TRUE so that a failure does not print their binary
    // contents.
    EXPECT_TRUE(files[0][0] == files[1][0]) << "screenshots of two equal runs differ";
    EXPECT_TRUE(files[0][1] == files[1][1]) << "sound files of two equal runs differ";
    EXPECT_TRUE(files[0][0] == files[2][0]) << "--interp changed the screenshot";
    EXPECT_TRUE(files[0][1] == files[2][1]) << "--interp changed the sound file";
}

TEST(IntegrationRuns, DumpMissesInInterpreterOnlyModeSortsTheListFile)
{
    std::string dir = integ_out_dir();
    std::string list = dir + "/misses.txt";
    // The input covers a duplicate, lower-case digits, a comment, a blank line and a 0x prefix.
    // The run rewrites the file as sorted, unique, six-digit upper-case addresses and drops the
    // comment and the blank line, even though it adds no entry of its own.
    ASSERT_EQ(integ_write_file(list, "002000\n1a2b3c\n# a comment\n\n0x400\n002000\n"), 0);
    run_result r = integ_run("boot", {"--headless", "--frames", "3", "--dump-misses", list});
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    std::string text;
    ASSERT_EQ(integ_read_file(list, &text), 0);
    EXPECT_EQ(text, "000400\n002000\n1A2B3C\n");
    EXPECT_EQ(integ_count_lines(r.stderr_text, "[exec] 0 new entry points; " + list +
                                                   " now lists 3"),
              1)
        << r.stderr_text;
    EXPECT_EQ(integ_count_lines(r.stderr_text,
                                "[exec] native blocks 0, native instructions 0, interpreted "
                                "instructions 0 (0.00% native), 0 uncovered entry points"),
              1)
        << r.stderr_text;
}

TEST(IntegrationRuns, DumpMissesWritesANewList)
{
    std::string dir = integ_out_dir();
    std::string list = dir + "/new.txt";
    run_result r = integ_run("boot", {"--headless", "--frames", "1", "--dump-misses", list});
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    // The preset text shows that the read really replaced it, so an empty result means an empty
    // file. A run without misses still creates the list.
    std::string text = "unread";
    ASSERT_EQ(integ_read_file(list, &text), 0) << r.stderr_text;
    EXPECT_EQ(text, "");
    EXPECT_EQ(integ_count_lines(r.stderr_text, "[exec] 0 new entry points; " + list +
                                                   " now lists 0"),
              1)
        << r.stderr_text;
}

TEST(IntegrationRuns, RecordingHoldsOnePicturePerFrame)
{
    std::string dir = integ_out_dir();
    std::string mp4 = dir + "/run.mp4";
    run_result r = integ_run("irq", {"--headless", "--frames", "12", "--record", mp4});
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    run_result probe = integ_ffprobe_video(mp4, "nb_read_frames,width,height");
    ASSERT_EQ(probe.status, 0) << probe.stderr_text;
    // ffprobe prints the fields in its own order, not in the order requested, so the frame count
    // comes last. It must equal the 12 frames run, with none dropped or doubled.
    EXPECT_EQ(probe.stderr_text, "640,448,12\n");
}

TEST(IntegrationRuns, ScreenshotRequestsOutsideTheRunAreNeverWritten)
{
    std::string dir = integ_out_dir();
    // Three frames are numbered 0 to 2, so 3 is just past the end and -1 just before the start.
    // Neither is an error, and two requests for the same frame both produce a file.
    run_result r = integ_run("boot", {"--headless", "--frames", "3", "--screenshot",
                                      "1:" + dir + "/x.png", "--screenshot",
                                      "1:" + dir + "/y.png", "--screenshot",
                                      "3:" + dir + "/late.png", "--screenshot",
                                      "-1:" + dir + "/early.png"});
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    std::string x, y, unused;
    ASSERT_EQ(integ_read_file(dir + "/x.png", &x), 0);
    ASSERT_EQ(integ_read_file(dir + "/y.png", &y), 0);
    EXPECT_TRUE(x == y);
    EXPECT_NE(integ_read_file(dir + "/late.png", &unused), 0);
    EXPECT_NE(integ_read_file(dir + "/early.png", &unused), 0);
    EXPECT_EQ(integ_count_lines(r.stderr_text, "[quillon] frame "), 2) << r.stderr_text;
    size_t first = r.stderr_text.find("-> " + dir + "/x.png");
    size_t second = r.stderr_text.find("-> " + dir + "/y.png");
    // A missing second message would give npos, which still compares greater, so this order check
    // relies on the count of two lines above it.
    EXPECT_LT(first, second) << "written in command-line order";
}

TEST(IntegrationRuns, WindowedRunWithSoundDeviceEqualsTheHeadlessRun)
{
    std::string dir = integ_out_dir();
    // The dummy drivers let SDL open a window and a sound device on a machine that has neither.
    // The headless run gets the same environment so that the switches alone differ.
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    run_result headless = integ_run("sound", {"--headless", "--frames", "14", "--screenshot",
                                              "13:" + dir + "/h.png", "--wav", dir + "/h.wav"},
                                    false, env);
    // Fourteen frames reach past the command of frame 10, so the sound files compared contain part
    // of the tone and not just silence.
    run_result windowed = integ_run("sound", {"--frames", "14", "--scale", "1", "--screenshot",
                                              "13:" + dir + "/w.png", "--wav", dir + "/w.wav"},
                                    false, env);
    run_result muted = integ_run("sound", {"--frames", "14", "--mute", "--screenshot",
                                           "13:" + dir + "/m.png", "--wav", dir + "/m.wav"},
                                 false, env);
    ASSERT_EQ(headless.status, 0) << headless.stderr_text;
    ASSERT_EQ(windowed.status, 0) << windowed.stderr_text;
    ASSERT_EQ(muted.status, 0) << muted.stderr_text;
    std::string h[2], w[2], m[2];
    for (int i = 0; i < 2; i++) {
        const char* ext = i ? ".wav" : ".png";
        ASSERT_EQ(integ_read_file(dir + "/h" + ext, &h[i]), 0);
        ASSERT_EQ(integ_read_file(dir + "/w" + ext, &w[i]), 0);
        ASSERT_EQ(integ_read_file(dir + "/m" + ext, &m[i]), 0);
        EXPECT_TRUE(h[i] == w[i]) << ext << " differs between headless and windowed runs";
        // Muting must affect the device alone: the WAV file still has to hold the full sound.
        EXPECT_TRUE(h[i] == m[i]) << ext << " differs between headless and muted runs";
    }
}

TEST(IntegrationRuns, VerifyWithoutRoutinesChecksNothing)
{
    // With nothing to check, the switch is still accepted and the summary line is still printed,
    // with zeros.
    run_result r = integ_run("boot", {"--headless", "--frames", "2", "--verify"});
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    EXPECT_EQ(integ_count_lines(r.stderr_text, "[verify] 0 blocks checked, 0 mismatches"), 1)
        << r.stderr_text;
}

} // namespace
