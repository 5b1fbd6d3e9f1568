// The host's outputs from whole runs of the demo program: an encoder that gives up at once, a
// recording whose path holds spaces and quotes, and the WAV file of runs with and without frames.
#include <gtest/gtest.h>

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

TEST(HostProgram, EncoderThatExitsAtOnceLeavesTheRunToItsNormalEnd)
{
    std::string dir = make_temp_dir();
    std::string stand_in = dir + "/ffmpeg";
    write_text(stand_in, "#!/bin/sh\nexit 0\n");
    chmod(stand_in.c_str(), 0755);
    int status = -1;
    std::string err = run_demo("PATH=" + sh_quote(dir) + ":\"$PATH\"",
                               "--frames 60 --record " + sh_quote(dir + "/out.mp4"), &status);
    EXPECT_EQ(status, 0) << err;
    EXPECT_NE(err.find("[exec] "), std::string::npos) << err; // the end-of-run summary
}

TEST(HostProgram, RecordPathWithSpacesAndQuotesNamesTheOutputFile)
{
    std::string dir = make_temp_dir();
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
        std::string path = make_temp_dir() + "/run.wav";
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

} // namespace
