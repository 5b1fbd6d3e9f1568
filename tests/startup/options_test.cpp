// The command line: defaults, matching, conversions, screenshot requests and the usage text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/options.h"

namespace {

// Result of one options_parse call: its return value, the record it filled and the text it wrote
// to standard error, so that a test can check all three together.
struct parsed {
    int result;
    run_options options;
    std::string err;
};

parsed parse(std::vector<std::string> args)
{
    // Element 0 of argv is the program name by C convention, so the options under test start at
    // index 1.
    args.insert(args.begin(), "quillon");
    // Being static, the storage keeps the text of earlier calls too. When the outer vector grows,
    // the inner vectors are moved and their heap buffers stay where they are, so pointers already
    // placed in argv, and later in the options record, remain valid.
    static std::vector<std::vector<char>> storage; // values must outlive the record
    std::vector<char*> argv;
    for (const std::string& a : args) {
        storage.emplace_back(a.begin(), a.end());
        storage.back().push_back('\0');
        argv.push_back(storage.back().data());
    }
    // The closing null follows the C rule for argv. It is not counted: the argument count passed
    // below is args.size().
    argv.push_back(nullptr);
    parsed p;
    testing::internal::CaptureStderr();
    p.result = options_parse((int)args.size(), argv.data(), &p.options);
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

// Compared byte for byte with standard error by the error tests as well as by the usage test, so a
// new option or a changed default in the printed text has to be repeated here.
const char* const usage_text =
    "usage: quillon [options]\n"
    "  --rom-path DIR        game ROM files (default: roms)\n"
    "  --bios-path DIR       system ROM files (default: the ROM path)\n"
    "  --bios FILE           system ROM (default: vksys.bin, Dorvane Asia/Europe)\n"
    "  --headless            no window; run as fast as possible\n"
    "  --record FILE.mp4     pipe frames to ffmpeg\n"
    "  --frames N            stop after N frames\n"
    "  --screenshot N:FILE   save frame N as PNG (repeatable)\n"
    "  --input FILE          scripted input (see docs/running.md)\n"
    "  --interp              run everything in the interpreter\n"
    "  --verify              re-run every recompiled block in the interpreter and compare\n"
    "  --dump-misses FILE    write interpreted entry points for the recompiler\n"
    "  --scale N             window scale (default 3)\n"
    "  --fullscreen          fullscreen, 4:3 letterboxed\n"
    "  --wav FILE            write the audio to a WAV file\n"
    "  --mute                no sound from the window\n";

TEST(OptionsTest, DefaultsWithNoArguments)
{
    parsed p = parse({});
    ASSERT_EQ(p.result, 0);
    EXPECT_STREQ(p.options.rom_path, "roms");
    // With neither path option given, the system ROM path takes the default ROM path.
    EXPECT_STREQ(p.options.bios_path, "roms");
    EXPECT_STREQ(p.options.bios_file, "vksys.bin");
    EXPECT_EQ(p.options.record_path, nullptr);
    EXPECT_EQ(p.options.input_path, nullptr);
    EXPECT_EQ(p.options.misses_path, nullptr);
    EXPECT_EQ(p.options.wav_path, nullptr);
    EXPECT_EQ(p.options.scale, 3);
    // A negative count means no frame limit, which is why the default is -1 and not 0; 0 would ask
    // for no frames at all.
    EXPECT_EQ(p.options.frames, -1);
    // One sum covers the five flags and the screenshot count. It stays 0 as long as each of them
    // is 0, and a single flag set to 1 by default makes it fail.
    EXPECT_EQ(p.options.headless + p.options.interp + p.options.verify + p.options.mute +
                  p.options.fullscreen + p.options.screenshot_count, 0);
    EXPECT_EQ(p.err, "");
}

TEST(OptionsTest, EveryOptionStoresItsField)
{
    // The command line names all fifteen options once. The texts and numbers differ from one
    // another, so a value stored in the wrong field shows up as a mismatch.
    parsed p = parse({"--rom-path", "r", "--bios-path", "b", "--bios", "sys.bin", "--headless",
                      "--record", "out.mp4", "--frames", "12", "--input", "in.txt", "--interp",
                      "--verify", "--dump-misses", "m.txt", "--scale", "2", "--fullscreen", "--wav",
                      "a.wav", "--mute", "--screenshot", "3:s.png"});
    ASSERT_EQ(p.result, 0);
    const run_options& o = p.options;
    EXPECT_STREQ(o.rom_path, "r");
    EXPECT_STREQ(o.bios_path, "b");
    EXPECT_STREQ(o.bios_file, "sys.bin");
    EXPECT_STREQ(o.record_path, "out.mp4");
    EXPECT_STREQ(o.input_path, "in.txt");
    EXPECT_STREQ(o.misses_path, "m.txt");
    EXPECT_STREQ(o.wav_path, "a.wav");
    EXPECT_EQ(o.frames, 12);
    EXPECT_EQ(o.scale, 2);
    EXPECT_EQ(o.headless, 1);
    EXPECT_EQ(o.interp, 1);
    EXPECT_EQ(o.verify, 1);
    EXPECT_EQ(o.fullscreen, 1);
    EXPECT_EQ(o.mute, 1);
    // A fatal check, because the next two lines read entry 0 of the list.
    ASSERT_EQ(o.screenshot_count, 1);
    EXPECT_EQ(o.screenshots[0].frame, 3);
    EXPECT_STREQ(o.screenshots[0].path, "s.png");
}

TEST(OptionsTest, BiosPathDefaultsToFinalRomPathWhateverTheOrder)
{
    // The system ROM path can be filled in from the ROM path after the last argument at the
    // earliest: in the fourth case "a" is replaced by "c", and both paths must end as "c". In the
    // third case an explicit "b" given first must survive the later --rom-path.
    struct { std::vector<std::string> args; const char* rom; const char* bios; } cases[] = {
        {{"--rom-path", "a"}, "a", "a"},
        {{"--rom-path", "a", "--bios-path", "b"}, "a", "b"},
        {{"--bios-path", "b", "--rom-path", "a"}, "a", "b"},
        {{"--rom-path", "a", "--headless", "--rom-path", "c"}, "c", "c"},
        {{"--headless", "--rom-path", "a"}, "a", "a"},
    };
    for (const auto& c : cases) {
        parsed p = parse(c.args);
        ASSERT_EQ(p.result, 0);
        EXPECT_STREQ(p.options.rom_path, c.rom);
        EXPECT_STREQ(p.options.bios_path, c.bios);
    }
}

TEST(OptionsTest, NumericConversionsFollowAtolAndAtoi)
{
    // Conversion skips leading blanks, accepts a sign and stops at the first character that is no
    // digit: "  42abc" gives 42, and "x", with no digits, gives 0 without an error. An option
    // given twice keeps its last value. The column of the option not given holds its default, -1
    // or 3.
    struct { std::vector<std::string> args; int32_t frames; int scale; } cases[] = {
        {{"--frames", "-1"}, -1, 3},
        {{"--frames", "x"}, 0, 3},
        {{"--frames", "  42abc"}, 42, 3},
        {{"--frames", "+7"}, 7, 3},
        {{"--scale", "7x"}, -1, 7},
        {{"--frames", "5", "--frames", "9"}, 9, 3},
    };
    for (const auto& c : cases) {
        parsed p = parse(c.args);
        ASSERT_EQ(p.result, 0) << c.args[1];
        EXPECT_EQ(p.options.frames, c.frames) << c.args[1];
        EXPECT_EQ(p.options.scale, c.scale) << c.args[1];
    }
}

TEST(OptionsTest, FrameNumbersBeyond32BitsStopAtTheLargestInsteadOfWrapping)
{
    // The same text goes to --frames and to the number in --screenshot, since both must clamp
    // alike. 3000000000 cut to 32 bits would be -1294967296, and 4294967297 is 2^32 + 1. The exact
    // ends of the range, 2147483647 and -2147483648, pass through unchanged.
    struct { const char* value; int32_t frame; } cases[] = {
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"3000000000", INT32_MAX},           // would wrap to a negative count: no limit
        {"4294967297", INT32_MAX},           // would wrap to 1
        {"99999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-4294967297", INT32_MIN},          // would wrap to -1
    };
    for (const auto& c : cases) {
        parsed p = parse({"--frames", c.value, "--screenshot", std::string(c.value) + ":s.png"});
        ASSERT_EQ(p.result, 0) << c.value;
        EXPECT_EQ(p.options.frames, c.frame) << c.value;
        EXPECT_EQ(p.options.screenshots[0].frame, c.frame) << c.value;
    }
}

TEST(OptionsTest, ScaleBelowOneOrPastTheLargestWindowIsAnError)
{
    // The window is 320 x 224 times the scale, so 52 would be 16,640 wide. "x" converts to 0 and
    // is refused as below one. 10000000 times 320 does not fit in 32 bits, so a limit tested on a
    // wrapped product could let it through. The scale column of the refused rows is not checked.
    struct { const char* value; int result; int scale; } cases[] = {
        {"1", 0, 1},
        {"51", 0, 51}, // 16,320 x 11,424: the largest window SDL makes is 16,384 wide
        {"52", -1, 0},
        {"0", -1, 0},
        {"-1", -1, 0},
        {"x", -1, 0},
        {"10000000", -1, 0},
        {"99999999999999999999", -1, 0},
        {"-99999999999999999999", -1, 0},
    };
    for (const auto& c : cases) {
        parsed p = parse({"--scale", c.value});
        EXPECT_EQ(p.result, c.result) << c.value;
        if (c.result == 0)
            EXPECT_EQ(p.options.scale, c.scale) << c.value;
        else
            EXPECT_EQ(p.err, usage_text) << c.value;
    }
}

TEST(OptionsTest, ScreenshotForms)
{
    // The value is split at its first colon, so "7:a:b.png" keeps the second colon in the path. An
    // empty path, a negative frame and a number without digits are all accepted by the parser.
    struct { const char* value; int32_t frame; const char* path; } cases[] = {
        {"120:shot.png", 120, "shot.png"},
        {"7:a:b.png", 7, "a:b.png"},
        {"x:y.png", 0, "y.png"},
        {"10:", 10, ""},
        {"-3:neg.png", -3, "neg.png"},
    };
    for (const auto& c : cases) {
        parsed p = parse({"--screenshot", c.value});
        ASSERT_EQ(p.result, 0) << c.value;
        ASSERT_EQ(p.options.screenshot_count, 1);
        EXPECT_EQ(p.options.screenshots[0].frame, c.frame) << c.value;
        EXPECT_STREQ(p.options.screenshots[0].path, c.path) << c.value;
    }
}

TEST(OptionsTest, SixtyFourScreenshotsKeepOrderAndTheSixtyFifthIsAnError)
{
    std::vector<std::string> args;
    // Each entry carries its own number in both the frame and the name, so reading back entry 63
    // shows that the last one landed in its place.
    for (int i = 0; i < 64; i++) {
        args.push_back("--screenshot");
        args.push_back(std::to_string(i) + ":f" + std::to_string(i) + ".png");
    }
    parsed ok = parse(args);
    ASSERT_EQ(ok.result, 0);
    ASSERT_EQ(ok.options.screenshot_count, 64);
    EXPECT_EQ(ok.options.screenshots[63].frame, 63);
    EXPECT_STREQ(ok.options.screenshots[63].path, "f63.png");

    // The same list with one more pair: the 65th request is refused as a command line error, not
    // dropped silently.
    args.push_back("--screenshot");
    args.push_back("64:f64.png");
    parsed bad = parse(args);
    EXPECT_EQ(bad.result, -1);
    EXPECT_EQ(bad.err, usage_text);
}

TEST(OptionsTest, CommandLineErrorsPrintOnlyTheUsage)
{
    // In the last case parsing must stop at "--bogus". Were "--help" acted on first, the process
    // would exit with status 0 inside the test instead of returning -1.
    const std::vector<std::vector<std::string>> cases = {
        {"--frames"},               // an option that takes a value, standing last
        {"--headless", "--rom-path"},
        {"--screenshot", "12"},     // no ':'
        {"-help"},
        {"--HELP"},
        {"--rom-path=roms"},
        {"roms"},                   // a word that is no option
        {"--head"},                 // no prefixes
        {"--bogus", "--help"},      // the malformed argument is met first
    };
    for (const auto& c : cases) {
        parsed p = parse(c);
        EXPECT_EQ(p.result, -1) << c[0];
        EXPECT_EQ(p.err, usage_text) << c[0];
    }
}

TEST(OptionsTest, ValuesAreTakenUnchangedEvenWithALeadingHyphen)
{
    // An option that takes a value consumes the next argument without looking at it. Here
    // "--headless" becomes the ROM path, so the headless flag must stay 0.
    parsed p = parse({"--rom-path", "--headless", "--wav", "-"});
    ASSERT_EQ(p.result, 0);
    EXPECT_STREQ(p.options.rom_path, "--headless");
    EXPECT_EQ(p.options.headless, 0);
    EXPECT_STREQ(p.options.wav_path, "-");
}

TEST(OptionsTest, UsageTextByteForByte)
{
    testing::internal::CaptureStderr();
    options_print_usage("quillon");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), usage_text);
}

// Parses without capturing standard error, so that a death test sees what was printed.
void parse_direct(std::vector<std::string> args)
{
    // The result is not used: if options_parse returned at all, the death test would fail, because
    // the statement has to end the process.
    args.insert(args.begin(), "quillon");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    run_options o;
    options_parse((int)argv.size(), argv.data(), &o);
}

TEST(OptionsDeathTest, HelpPrintsUsageAndExitsZero)
{
    // The pattern is a regular expression searched for in the child's standard error, hence the
    // escaped brackets. The "-h" case looks for the last option, which shows that the text was
    // printed to its end.
    EXPECT_EXIT(parse_direct({"--help"}), testing::ExitedWithCode(0), "usage: quillon \\[options\\]");
    EXPECT_EXIT(parse_direct({"-h"}), testing::ExitedWithCode(0), "--mute");
    // Help takes effect as soon as it is met, so the malformed argument after it is not reached.
    // This is the reverse of the "--bogus", "--help" case above.
    EXPECT_EXIT(parse_direct({"--headless", "--help", "--bogus"}), testing::ExitedWithCode(0),
                "usage");
}

} // namespace
