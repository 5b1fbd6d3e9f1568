// The translated demo over a minute of play: the attract mode and a scripted game (coin, start,
// play, game over, a second coin and the watchdog reset) run as translated code all but
// entirely, with no entry point left to the interpreter, and verification finds no routine
// that differs from the interpreter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/temp_dir.h"

#if !defined(QUILLON_DEMO_PATH) || !defined(QUILLON_DEMO_BUILD_DIR)
#error "QUILLON_DEMO_PATH and QUILLON_DEMO_BUILD_DIR must name the program and the build directory"
#endif

namespace {

// Runs the demo headless for 3,600 frames; its standard error.
std::string run_demo(const std::string& extra)
{
    std::string cmd = std::string("'") + QUILLON_DEMO_PATH + "' --rom-path '" +
                      QUILLON_DEMO_BUILD_DIR + "/demo/roms' --headless --frames 3600 " + extra +
                      " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << out;
    return out;
}

// The native share and the uncovered entry points of the "[exec]" summary.
void exec_summary(const std::string& text, double* share, long* uncovered)
{
    *share = -1;
    *uncovered = -1;
    size_t at = text.find("[exec] native blocks");
    if (at == std::string::npos)
        return;
    size_t open = text.find('(', at), end = text.find('\n', at);
    if (open == std::string::npos || open > end)
        return;
    *share = std::strtod(text.c_str() + open + 1, nullptr);
    size_t comma = text.find("), ", open);
    if (comma != std::string::npos && comma < end)
        *uncovered = std::strtol(text.c_str() + comma + 3, nullptr, 10);
}

TEST(DemoNative, AMinuteOfAttractAndOfAPlayedGameRunsNativelyAndVerified)
{
    temp_dir tmp;
    ASSERT_NE(tmp.path(), "");
    std::string script = tmp.file("play.txt");
    FILE* f = fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("100 coin\n160 start\n200-900 a\n300-500 right\n600-800 left\n700-1500 up+a\n"
          "1600-2000 down+b\n2100 coin\n2200 start\n2250-3400 a+right\n2300-2330 select+d\n",
          f);
    fclose(f);
    for (const std::string& extra : {std::string(), "--input '" + script + "'"}) {
        SCOPED_TRACE(extra.empty() ? "attract" : "played");
        std::string out = run_demo("--verify " + extra);
        EXPECT_NE(out.find(" blocks checked, 0 mismatches\n"), std::string::npos) << out;
        double share;
        long uncovered;
        exec_summary(out, &share, &uncovered);
        EXPECT_GE(share, 99.9) << out;
        EXPECT_EQ(uncovered, 0) << out;
    }
}

} // namespace
