// Start-up and end of run of the test game as a user meets them: a ROM set with a file missing
// or too short, a screenshot that cannot be written, a run of no frames.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

// A copy of the boot program's ROM set in dir/roms, with one file removed or cut to size.
std::string copy_rom_set(const std::string& dir, const char* file, long size)
{
    // The directory dir must exist and must not hold roms yet: cp -r onto an existing directory
    // puts the copy one level deeper, and the file named below would not be found where it is
    // changed.
    std::string roms = dir + "/roms";
    std::string cmd = "cp -r '" + integ_roms("boot") + "' '" + roms + "'";
    // A null file leaves the copy complete and size unread. Otherwise a negative size removes the
    // file, and zero or more cuts it to that many bytes. Joined with &&, this step is skipped when
    // the copy fails, so one exit status covers both.
    if (file)
        cmd += size < 0 ? " && rm '" + roms + "/" + file + "'"
                        : " && truncate -s " + std::to_string(size) + " '" + roms + "/" + file +
                              "'";
    // EXPECT and not ASSERT, because a fatal assertion can only return from a void function. The
    // path is returned even after a failure, and the caller's own checks then fail too.
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    return roms;
}

// Runs the game on a ROM directory given by path, for sets that copy_rom_set has altered. Frames 0
// and 1 are run, so a screenshot asked for through extra can name frame 1 at the latest.
run_result run_roms(const std::string& roms, std::vector<std::string> extra = {})
{
    std::vector<std::string> argv = {std::string(INTEG_DIR) + "/integ_quillon", "--rom-path",
                                     roms, "--headless", "--frames", "2"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return integ_run_command(argv);
}

const char* const MISSING = "error: missing ROM files; see docs/running.md for the expected set";

struct missing_case {
    const char* file;
    bool missing_line; // the sample ROMs end start-up without the missing-ROM line
};

// The ten files marked true must give two error lines, their own and MISSING; it-v1.bin must give
// its own line alone.
const missing_case missing_cases[] = {
    {"it-p1.bin", true}, {"it-p2.bin", true}, {"vksys.bin", true}, {"vkfix.bin", true},
    {"vksnd.bin", true}, {"vkzoom.bin", true}, {"it-c1.bin", true}, {"it-c2.bin", true},
    {"it-s1.bin", true}, {"it-m1.bin", true}, {"it-v1.bin", false},
};

// The counts are exact: the file's own line once, MISSING as the table says, and no further line
// with "error: ". Together they show that start-up names the absent file and complains of no
// other.
TEST(IntegrationStartup, EachMissingFileIsNamedAndStopsStartUp)
{
    std::string dir = integ_out_dir();
    for (const missing_case& c : missing_cases) {
        SCOPED_TRACE(c.file);
        // Each case works in a subdirectory named after its file, so that every copy starts from a
        // full set and lacks that one file only.
        std::string sub = dir + "/" + c.file;
        ASSERT_EQ(system(("mkdir -p '" + sub + "'").c_str()), 0);
        std::string roms = copy_rom_set(sub, c.file, -1);
        run_result r = run_roms(roms);
        EXPECT_EQ(r.status, 1) << r.stderr_text;
        EXPECT_EQ(integ_count_lines(r.stderr_text, "error: cannot open " + roms + "/" + c.file),
                  1)
            << r.stderr_text;
        EXPECT_EQ(integ_count_lines(r.stderr_text, MISSING), c.missing_line ? 1 : 0)
            << r.stderr_text;
        EXPECT_EQ(integ_count_lines(r.stderr_text, "error: "), c.missing_line ? 2 : 1)
            << r.stderr_text;
        EXPECT_EQ(integ_count_lines(r.stderr_text, "[quillon]"), 0) << r.stderr_text;
    }
}

// These files open without trouble, so it is their size that must stop the run. Both are cut by a
// single 16-bit word: 0x1FFFFE is 2 MB less 2 bytes, and 0x1FFFE is 128 KB less 2 bytes.
TEST(IntegrationStartup, ShortFilesAreRefused)
{
    std::string dir = integ_out_dir();
    struct {
        const char* file;
        long size;
        const char* line;
    } cases[] = {
        {"it-p2.bin", 0x1FFFFE, "error: it-p2.bin is smaller than the layout expects"},
        {"vksys.bin", 0x1FFFE, "error: vksys.bin is not a 128 KB system ROM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string sub = dir + "/" + c.file;
        ASSERT_EQ(system(("mkdir -p '" + sub + "'").c_str()), 0);
        run_result r = run_roms(copy_rom_set(sub, c.file, c.size));
        EXPECT_EQ(r.status, 1) << r.stderr_text;
        EXPECT_EQ(integ_count_lines(r.stderr_text, c.line), 1) << r.stderr_text;
    }
}

// The four system files are moved out of the ROM directory, not copied, so a good run proves they
// were found through --bios-path. Only vksys.bin changes its name, which --bios supplies; the
// other three are still looked up by their usual names.
TEST(IntegrationStartup, SystemRomUnderAnotherNameFromAnotherDirectory)
{
    std::string dir = integ_out_dir();
    std::string roms = copy_rom_set(dir, nullptr, 0);
    std::string bios = dir + "/bios";
    std::string cmd = "mkdir -p '" + bios + "' && cd '" + roms + "' && mv vksys.bin '" + bios +
                      "/other.bin' && mv vkfix.bin vksnd.bin vkzoom.bin '" + bios + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    run_result r = run_roms(roms, {"--bios-path", bios, "--bios", "other.bin", "--screenshot",
                                   "1:" + dir + "/f1.png"});
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    picture p;
    ASSERT_EQ(integ_read_png(dir + "/f1.png", &p), 0);
    EXPECT_EQ(integ_hex(p, 0, 29, 8), 0x600DF00D);
}

TEST(IntegrationStartup, UnwritableScreenshotIsReportedAndTheRunGoesOn)
{
    std::string dir = integ_out_dir();
    std::string bad = dir + "/no/such/dir/f0.png";
    // The directories above the first picture are never created, so writing frame 0 fails. Frame 2
    // is asked for in the same run to show that later frames are still drawn and saved.
    run_result r = integ_run("boot", {"--headless", "--frames", "3", "--screenshot", "0:" + bad,
                                      "--screenshot", "2:" + dir + "/f2.png"});
    EXPECT_EQ(r.status, 1) << r.stderr_text; // the run goes on, and its end says it failed
    EXPECT_EQ(integ_count_lines(r.stderr_text, "error: cannot write " + bad), 1)
        << r.stderr_text;
    EXPECT_EQ(integ_count_lines(r.stderr_text, "[quillon] frame 2 -> " + dir + "/f2.png"), 1)
        << r.stderr_text;
}

// With no frames the sound file must still be a valid empty WAV, while the video holds one
// picture.
TEST(IntegrationStartup, NoFramesRecordsOneBlankPicture)
{
    std::string dir = integ_out_dir();
    std::string mp4 = dir + "/none.mp4";
    run_result r = integ_run("boot", {"--headless", "--frames", "0", "--record", mp4, "--wav",
                                      dir + "/none.wav"});
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    wav_sound w;
    ASSERT_EQ(integ_read_wav(dir + "/none.wav", &w), 0);
    EXPECT_EQ(w.data_size, 0u);
    // The RIFF size leaves out its own 8-byte chunk header: 4 bytes of form type, 24 of format
    // chunk and 8 of data chunk header make 36, plus 0 bytes of samples.
    EXPECT_EQ(w.riff_size, 36u);
    EXPECT_TRUE(w.samples.empty());
    EXPECT_EQ(integ_count_lines(r.stderr_text, "[exec] native blocks 0"), 1) << r.stderr_text;
    run_result count = integ_ffprobe_video(mp4, "nb_read_frames");
    ASSERT_EQ(count.status, 0) << count.stderr_text;
    EXPECT_EQ(count.stderr_text, "1\n");
    // The one picture is the never-drawn frame buffer: black, up to the encoder's rounding.
    run_result grey = integ_run_command(
        {"sh", "-c",
         "ffmpeg -v error -i '" + mp4 + "' -vframes 1 -f rawvideo -pix_fmt gray - | od -An "
         "-tu1 -v | tr -s ' ' '\\n' | sort -n | tail -1 1>&2"});
    // The pipeline prints each grey byte as a number on its own line and keeps the largest, so one
    // bright pixel anywhere would show. It writes to standard error because that is the stream the
    // test reads from the result.
    ASSERT_EQ(grey.status, 0) << grey.stderr_text;
    EXPECT_LE(atoi(grey.stderr_text.c_str()), 20) << grey.stderr_text;
}

} // namespace
