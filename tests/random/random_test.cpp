// The random ROM sets after two rounds of the misses loop: each final program runs its random
// code under verification without a mismatch, with much of it native, and the misses rounds left
// less of the run to the interpreter than the translation from the vectors alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "harness.h"

namespace {

const int seeds[] = {RANDOM_SEEDS};

struct exec_line {
    unsigned long long native, interpreted;
};

// The "[exec] native blocks" line's counts; zeros when the line is missing.
exec_line exec_counts(const std::string& text)
{
    exec_line e = {0, 0};
    size_t at = text.find("native instructions ");
    size_t in = text.find("interpreted instructions ");
    if (at != std::string::npos && in != std::string::npos) {
        e.native = std::strtoull(text.c_str() + at + 20, nullptr, 10);
        e.interpreted = std::strtoull(text.c_str() + in + 25, nullptr, 10);
    }
    return e;
}

class RandomRomSet : public testing::TestWithParam<int> {
protected:
    std::string set() const { return "seed" + std::to_string(GetParam()); }
    run_result run(const std::string& program, std::vector<std::string> extra) const
    {
        std::vector<std::string> args = {"--headless", "--frames", "300"};
        args.insert(args.end(), extra.begin(), extra.end());
        return integ_run_game(program.c_str(), set().c_str(), args);
    }
};

TEST_P(RandomRomSet, RunsUnderVerificationWithoutAMismatch)
{
    run_result r = run("random_" + set(), {"--verify"});
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    EXPECT_EQ(integ_count_lines(r.stderr_text, " blocks checked, 0 mismatches"), 1)
        << r.stderr_text;
    EXPECT_EQ(integ_count_lines(r.stderr_text, "MISMATCH"), 0) << r.stderr_text;
    EXPECT_GT(exec_counts(r.stderr_text).native, 1000000u) << r.stderr_text;
}

TEST_P(RandomRomSet, MissesRoundsLeaveLessToTheInterpreter)
{
    run_result first = run("random_" + set() + "_r0", {});
    run_result last = run("random_" + set(), {});
    ASSERT_EQ(first.status, 0) << first.stderr_text;
    ASSERT_EQ(last.status, 0) << last.stderr_text;
    exec_line a = exec_counts(first.stderr_text), b = exec_counts(last.stderr_text);
    ASSERT_GT(a.interpreted, 0u) << first.stderr_text;
    // What stays interpreted: the window's code while bank 1 shows, odd program counters.
    EXPECT_LT(2 * b.interpreted, a.interpreted) << first.stderr_text << last.stderr_text;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomRomSet, testing::ValuesIn(seeds),
                         [](const testing::TestParamInfo<int>& i) {
                             return "seed" + std::to_string(i.param);
                         });

} // namespace
