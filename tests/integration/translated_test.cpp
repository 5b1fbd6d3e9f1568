// The integration programs translated ahead of time (integ_native_NAME, made by the translator
// from each program's ROM set): every one must run natively with the same picture and sound as
// in the interpreter, and verification must find no routine that differs from the
// interpreter.
#include <gtest/gtest.h>

#include <cstdio>

#include "harness.h"

namespace {

struct translated_case {
    const char* program;
    int frames;
};

// The programs whose pictures and sound depend on no cycle that translated code may count
// differently (exception entry, TRAP, multiply and divide times).
const translated_case cases[] = {
    {"boot", 60},    {"irq", 60},     {"watchdog", 200}, {"handover", 60}, {"input", 60},
    {"rtc", 60},     {"sound", 90},   {"adpcm", 90},     {"sndbank", 90},  {"timing", 60},
    {"stripes", 30}, {"latency", 60}, {"line263", 30},   {"priority", 30}, {"sprite", 30},
    {"native", 30},  {"user", 60},    {"kick", 200},
};

struct native_run {
    run_result run;
    picture shot;
    std::string wav;
};

native_run run(const translated_case& c, const std::string& dir, const std::string& tag,
               std::vector<std::string> extra)
{
    std::string png = dir + "/" + tag + ".png", wav = dir + "/" + tag + ".wav";
    std::vector<std::string> args = {"--headless", "--frames", std::to_string(c.frames),
                                     "--screenshot", std::to_string(c.frames - 1) + ":" + png,
                                     "--wav", wav};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string game = std::string("integ_native_") + c.program;
    native_run r;
    r.run = integ_run_game(game.c_str(), c.program, args);
    integ_read_png(png, &r.shot);
    integ_read_file(wav, &r.wav);
    return r;
}

// The native share from the "[exec] native blocks" line.
unsigned long long native_instructions(const std::string& text)
{
    size_t at = text.find("native instructions ");
    if (at == std::string::npos)
        return 0;
    return std::strtoull(text.c_str() + at + 20, nullptr, 10);
}

TEST(IntegrationTranslated, EveryProgramRunsNativelyAsInTheInterpreter)
{
    for (const translated_case& c : cases) {
        SCOPED_TRACE(c.program);
        std::string dir = integ_out_dir() + "/" + c.program;
        ASSERT_EQ(integ_run_command({"mkdir", "-p", dir}).status, 0);
        native_run native = run(c, dir, "native", {});
        native_run interp = run(c, dir, "interp", {"--interp"});
        native_run verified = run(c, dir, "verify", {"--verify"});
        ASSERT_EQ(native.run.status, 0) << native.run.stderr_text;
        ASSERT_EQ(interp.run.status, 0) << interp.run.stderr_text;
        ASSERT_EQ(verified.run.status, 0) << verified.run.stderr_text;
        EXPECT_GT(native_instructions(native.run.stderr_text), 0u) << native.run.stderr_text;
        EXPECT_EQ(integ_count_lines(verified.run.stderr_text, " 0 mismatches"), 1)
            << verified.run.stderr_text;
        EXPECT_EQ(integ_count_lines(verified.run.stderr_text, "interpreter only"), 0);
        ASSERT_FALSE(native.shot.pixels.empty());
        EXPECT_TRUE(native.shot.pixels == interp.shot.pixels) << "the pictures differ";
        EXPECT_TRUE(native.shot.pixels == verified.shot.pixels) << "verification changed the run";
        EXPECT_TRUE(native.wav == interp.wav) << "the sound differs";
    }
}

} // namespace
