// The host's outputs from whole runs of the demo program: an encoder that gives up at once, a
// recording whose path holds spaces and quotes, and the WAV file of runs with and without frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

#include "host_test_util.h"

namespace {

const std::string demo_command = std::string("'") + HOST_DEMO_PATH + "' --headless --rom-path '" +
                                 HOST_DEMO_ROM_DIR + "'";

// Runs the demo with the given extra arguments (already quoted); returns its standard error.
std::string run_demo(const std::string& env, const std::string& args, int* status)
{
    return run_output(env + " " + demo_command + " " + args + " 2>&1", status);
}

std::string probe(const std::string& entries, const std::string& path)
{
    int status = 0;
    std::string out = run_output("ffprobe -v error -count_frames -show_entries " + entries +
                                     " -of default=noprint_wrappers=1 " + sh_quote(path) + " 2>&1",
                                 &status);
    return status == 0 ? out : "ffprobe failed: " + out;
}

// Counts the lines of text that begin with the given prefix.
int lines_starting(const std::string& text, const std::string& prefix)
{
    int n = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(at, prefix.size(), prefix) == 0)
            n++;
        at = end + 1;
    }
    return n;
}

// An encoder that stops early, whether it exits with 0 or not: the run goes on to its normal end,
// one line says at which frame the recording broke off, and the run's status is 1.
TEST(HostProgram, EncoderThatExitsEarlyIsReportedOnceAndFailsTheRunAtItsEnd)
{
    for (const char* code : {"0", "3"}) {
        SCOPED_TRACE(code);
        temp_dir tmp;
        std::string dir = tmp.path();
        std::string stand_in = dir + "/ffmpeg";
        write_text(stand_in, std::string("#!/bin/sh\nexit ") + code + "\n");
        chmod(stand_in.c_str(), 0755);
        int status = -1;
        std::string err = run_demo("PATH=" + sh_quote(dir) + ":\"$PATH\"",
                                   "--frames 60 --record " + sh_quote(dir + "/out.mp4"), &status);
        EXPECT_EQ(status, 1) << err;
        EXPECT_NE(err.find("[exec] "), std::string::npos) << err; // the end-of-run summary
        EXPECT_EQ(lines_starting(err, "error: ffmpeg "), 1) << err;
        EXPECT_NE(err.find("; " + dir + "/out.mp4 is incomplete\n"), std::string::npos) << err;
    }
}

// An encoder that takes every frame and then fails: the status it ended with is named.
TEST(HostProgram, EncoderThatEndsWithANonzeroStatusFailsTheRun)
{
    temp_dir tmp;
    std::string dir = tmp.path();
    std::string stand_in = dir + "/ffmpeg";
    write_text(stand_in, "#!/bin/sh\ncat > /dev/null\nexit 3\n");
    chmod(stand_in.c_str(), 0755);
    int status = -1;
    std::string err = run_demo("PATH=" + sh_quote(dir) + ":\"$PATH\"",
                               "--frames 10 --record " + sh_quote(dir + "/out.mp4"), &status);
    EXPECT_EQ(status, 1) << err;
    EXPECT_NE(err.find("error: ffmpeg exited with status 3 at frame 9; " + dir +
                       "/out.mp4 is incomplete\n"),
              std::string::npos)
        << err;
}

// The real encoder cannot create its output in a missing folder.
TEST(HostProgram, RecordingIntoAMissingFolderFailsTheRun)
{
    temp_dir tmp;
    std::string dir = tmp.path();
    int status = -1;
    std::string err =
        run_demo("", "--frames 30 --record " + sh_quote(dir + "/none/x.mp4"), &status);
    EXPECT_EQ(status, 1) << err;
    EXPECT_EQ(lines_starting(err, "error: ffmpeg "), 1) << err;
}

TEST(HostProgram, RecordPathWithSpacesAndQuotesNamesTheOutputFile)
{
    temp_dir tmp;
    std::string dir = tmp.path();
    std::string path = dir + "/demo run 'a' \"b\" $x;&.mp4";
    int status = -1;
    std::string err = run_demo("", "--frames 10 --record " + sh_quote(path), &status);
    ASSERT_EQ(status, 0) << err;
    EXPECT_EQ(probe("stream=width,height,nb_read_frames", path),
              "width=640\nheight=448\nnb_read_frames=10\n");
    EXPECT_EQ(run_output("ls " + sh_quote(dir) + " | wc -l", &status), "1\n");
}

TEST(HostProgram, WavSizesMatchTheFileAfterRunsWithAndWithoutFrames)
{
    struct { int frames; bool empty; } cases[] = {{0, true}, {30, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        temp_dir tmp;
        std::string path = tmp.file("run.wav");
        int status = -1;
        std::string err = run_demo(
            "", "--frames " + std::to_string(c.frames) + " --wav " + sh_quote(path), &status);
        ASSERT_EQ(status, 0) << err;
        auto b = read_bytes(path);
        ASSERT_GE(b.size(), 44u);
        EXPECT_EQ(b.size() == 44, c.empty);
        EXPECT_EQ(le32_at(b, 4), b.size() - 8);
        EXPECT_EQ(le32_at(b, 40), b.size() - 44);
        EXPECT_EQ(probe("stream=codec_name,sample_rate,channels,bits_per_sample", path),
                  "codec_name=pcm_s16le\nsample_rate=55555\nchannels=2\nbits_per_sample=16\n");
    }
}

// A WAV file or a screenshot that cannot be written: a full device and a missing folder. Each is
// named by one error line, the run goes on to its end, and its status is 1.
TEST(HostProgram, OutputFileThatCannotBeWrittenIsReportedAndFailsTheRun)
{
    temp_dir tmp;
    std::string dir = tmp.path();
    struct { std::string args, line; } cases[] = {
        {"--wav /dev/full", "error: cannot write /dev/full at frame "},
        {"--screenshot 5:/dev/full", "error: cannot write /dev/full\n"},
        {"--screenshot " + sh_quote("5:" + dir + "/none/a.png"),
         "error: cannot write " + dir + "/none/a.png\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        int status = -1;
        std::string err = run_demo("", "--frames 20 " + c.args, &status);
        EXPECT_EQ(status, 1) << err;
        EXPECT_EQ(lines_starting(err, "error: "), 1) << err;
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        EXPECT_NE(err.find("[exec] "), std::string::npos) << err; // the run reached its end
    }
    int status = -1;
    std::string err = run_demo("", "--frames 20 --wav " + sh_quote(dir + "/none/a.wav"), &status);
    EXPECT_EQ(status, 1) << err; // at start-up, as before
    EXPECT_EQ(err, "error: cannot write " + dir + "/none/a.wav\n");
}

// Files that reach the size limit part-way: the screenshot is removed rather than left broken,
// and the WAV file's header states exactly the samples that reached it.
TEST(HostProgram, OutputsCutShortByTheFileSizeLimitStayConsistent)
{
    temp_dir tmp;
    std::string dir = tmp.path();
    std::string wav = dir + "/run.wav", shot = dir + "/shot.png";
    int status = -1;
    // 150 KiB: less than 60 frames of sound and less than one screenshot.
    std::string err = run_output("ulimit -f 150; " + demo_command + " --frames 60 --wav " +
                                     sh_quote(wav) + " --screenshot 59:" + sh_quote(shot) +
                                     " 2>&1",
                                 &status);
    EXPECT_EQ(status, 1) << err;
    EXPECT_EQ(lines_starting(err, "error: cannot write " + wav + " at frame "), 1) << err;
    EXPECT_EQ(lines_starting(err, "error: cannot write " + shot + "\n"), 1) << err;
    EXPECT_EQ(err.find("[quillon] frame 59"), std::string::npos) << err;
    struct stat st;
    EXPECT_NE(stat(shot.c_str(), &st), 0);
    auto b = read_bytes(wav);
    ASSERT_GT(b.size(), 44u);
    EXPECT_LE(b.size(), 150u * 1024);
    EXPECT_EQ((b.size() - 44) % 4, 0u);
    EXPECT_EQ(le32_at(b, 4), b.size() - 8);
    EXPECT_EQ(le32_at(b, 40), b.size() - 44);
}

// SIGINT and SIGTERM end a run without a frame limit as Escape does: the WAV header is completed,
// the recording closed, the misses list written and the status is 0.
TEST(HostProgram, StopSignalEndsTheRunWithItsOutputsComplete)
{
    for (const char* sig : {"TERM", "INT"}) {
        SCOPED_TRACE(sig);
        temp_dir tmp;
        std::string dir = tmp.path();
        std::string wav = dir + "/run.wav", mp4 = dir + "/run.mp4", misses = dir + "/m.txt";
        int status = -1;
        // timeout sends the signal to the program and then to its process group: it comes twice.
        std::string err = run_output(std::string("timeout --preserve-status -s ") + sig + " 3 " +
                                         demo_command + " --wav " + sh_quote(wav) +
                                         " --record " + sh_quote(mp4) + " --dump-misses " +
                                         sh_quote(misses) + " 2>&1",
                                     &status);
        EXPECT_EQ(status, 0) << err;
        auto b = read_bytes(wav);
        ASSERT_GT(b.size(), 44u + 4 * 55555) << err; // more than a second of sound
        EXPECT_EQ(le32_at(b, 4), b.size() - 8);
        EXPECT_EQ(le32_at(b, 40), b.size() - 44);
        EXPECT_NE(err.find(misses + " now lists "), std::string::npos) << err;
        std::string frames = probe("stream=nb_read_frames", mp4);
        EXPECT_EQ(frames.rfind("nb_read_frames=", 0), 0u) << frames;
        EXPECT_GT(atoi(frames.c_str() + 15), 0) << frames;
    }
}

// A --scale below 1, past the largest window or too large for the display is a command-line
// error: status 2, the usage text, and no window.
TEST(HostProgram, ScaleOutsideItsLimitsIsACommandLineError)
{
    std::string demo = std::string("'") + HOST_DEMO_PATH + "' --rom-path '" + HOST_DEMO_ROM_DIR +
                       "' --frames 1 --scale ";
    struct { const char* scale; const char* line; } cases[] = {
        {"0", ""}, {"-1", ""}, {"x", ""}, {"52", ""}, {"10000000", ""},
        // SDL's dummy display is 1024 x 768.
        {"4", "error: --scale 4 needs a 1280x896 window; the display is 1024x768\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        int status = -1;
        std::string err = run_output("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + demo +
                                         c.scale + " 2>&1",
                                     &status);
        EXPECT_EQ(status, 2) << err;
        EXPECT_EQ(err.rfind(std::string(c.line) + "usage: ", 0), 0u) << err;
        EXPECT_NE(err.find("  --scale N             window scale (default 3)\n"),
                  std::string::npos)
            << err;
    }
    int status = -1;
    std::string err =
        run_output("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + demo + "3 2>&1", &status);
    EXPECT_EQ(status, 0) << err;
}

// The loudest sample of a file of signed 16-bit samples, from the given offset on.
int peak_level(const std::string& path, size_t offset)
{
    auto b = read_bytes(path);
    int peak = 0;
    for (size_t i = offset; i + 1 < b.size(); i += 2)
        peak = std::max(peak, std::abs((int)(int16_t)(b[i] | b[i + 1] << 8)));
    return peak;
}

// A windowed run plays into SDL's disk audio driver, which writes what the device plays to a
// file: with --mute the device plays only silence while the WAV file still gets the sound.
TEST(HostProgram, MuteSilencesTheSoundDeviceButNotTheWavFile)
{
    for (bool mute : {false, true}) {
        SCOPED_TRACE(mute);
        temp_dir tmp;
        std::string dir = tmp.path();
        std::string played = dir + "/device.raw", wav = dir + "/run.wav";
        int status = -1;
        std::string err = run_output(
            "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + sh_quote(played) +
                " '" + HOST_DEMO_PATH + "' --rom-path '" + HOST_DEMO_ROM_DIR +
                "' --frames 60 --wav " + sh_quote(wav) + (mute ? " --mute" : "") + " 2>&1",
            &status);
        ASSERT_EQ(status, 0) << err;
        EXPECT_GT(peak_level(wav, 44), 1000);
        EXPECT_GT(read_bytes(played).size(), 40000u); // the device played about a second
        if (mute)
            EXPECT_EQ(peak_level(played, 0), 0);
        else
            EXPECT_GT(peak_level(played, 0), 1000);
    }
}

// A start-up failure after the encoder started leaves no encoder behind.
TEST(HostProgram, StartUpFailureAfterTheEncoderStartedWaitsForIt)
{
    temp_dir tmp;
    std::string dir = tmp.path();
    std::string stand_in = dir + "/ffmpeg";
    // The stand-in notes when its input ends, a while after which it would still be running.
    write_text(stand_in, "#!/bin/sh\ncat > /dev/null\nsleep 0.5\necho done > \"$0.end\"\n");
    chmod(stand_in.c_str(), 0755);
    int status = -1;
    std::string err = run_demo("PATH=" + sh_quote(dir) + ":\"$PATH\"",
                               "--record " + sh_quote(dir + "/a.mp4") + " --wav " +
                                   sh_quote(dir + "/none/x.wav"),
                               &status);
    EXPECT_EQ(status, 1) << err;
    EXPECT_EQ(err, "error: cannot write " + dir + "/none/x.wav\n");
    auto end = read_bytes(stand_in + ".end"); // written before the program ended
    EXPECT_EQ(std::string(end.begin(), end.end()), "done\n");
}

} // namespace
