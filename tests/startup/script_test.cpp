// The input script: both line forms, button names, comments, pieces of 255 characters and the
// errors with their line numbers.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "startup/script.h"
#include "test_files.h"

namespace {

// Writes short scripts into a temporary folder, runs script_load on them and checks its return
// value, the global script_events with script_event_count, and the text it printed to stderr. Most
// tests go through load, which leaves the printed text in err; tests of paths that cannot be
// opened call script_load directly. The count is global and load does not clear it, so a test that
// loops over a table of scripts calls SetUp before each row, which zeroes the count and replaces
// the folder.
class ScriptTest : public testing::Test {
protected:
    void SetUp() override
    {
        script_event_count = 0; // the list itself lives on, as it does in a run
        remove_temp_dir(dir); // tests that start again call SetUp once more
        dir = make_temp_dir();
    }
    void TearDown() override { remove_temp_dir(dir); }
    // Loads text as a script; err receives what it printed.
    int load(const std::string& text)
    {
        // The same file is overwritten on every call within one folder, and path stays set because
        // the expected error messages begin with it.
        path = dir + "/script.txt";
        write_file(path, text);
        testing::internal::CaptureStderr();
        int r = script_load(path.c_str());
        err = testing::internal::GetCapturedStderr();
        return r;
    }
    std::string dir, path, err;
};

TEST_F(ScriptTest, RangesAndSingleFrames)
{
    // A single frame number stands for six frames: 100 gives 100 to 105, and -5 gives -5 to 0. A
    // range is stored as written, even when it runs backwards like 50-40. Blanks may follow the
    // hyphen, but not come before it.
    struct { const char* line; int32_t first, last; } cases[] = {
        {"100-160 start\n", 100, 160},
        {"100 start\n", 100, 105},
        {"50-40 up\n", 50, 40},
        {"-5 up\n", -5, 0},
        {"7- 9 up\n", 7, 9},
    };
    for (const auto& c : cases) {
        SetUp();
        ASSERT_EQ(load(c.line), 0) << c.line << err;
        ASSERT_EQ(script_event_count, 1) << c.line;
        EXPECT_EQ(script_events[0].first_frame, c.first) << c.line;
        EXPECT_EQ(script_events[0].last_frame, c.last) << c.line;
    }
}

TEST_F(ScriptTest, EveryButtonNameSetsItsField)
{
    // field is a byte offset into input_state. Bytes 0 and 1 hold one bit per button for the two
    // players, while the others in the table are plain 0 or 1. No name here maps to byte 5.
    struct { const char* name; size_t field; uint8_t value; } cases[] = {
        {"up", 0, 0x01}, {"down", 0, 0x02}, {"left", 0, 0x04}, {"right", 0, 0x08},
        {"a", 0, 0x10}, {"b", 0, 0x20}, {"c", 0, 0x40}, {"d", 0, 0x80},
        {"p2up", 1, 0x01}, {"p2down", 1, 0x02}, {"p2left", 1, 0x04}, {"p2right", 1, 0x08},
        {"p2a", 1, 0x10}, {"p2b", 1, 0x20}, {"p2c", 1, 0x40}, {"p2d", 1, 0x80},
        {"start", 2, 1}, {"start2", 3, 1}, {"select", 4, 1}, {"coin", 6, 1}, {"coin2", 7, 1},
        {"service", 8, 1}, {"test", 9, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        ASSERT_EQ(load(std::string("1 ") + c.name + "\n"), 0) << c.name;
        ASSERT_EQ(script_event_count, 1);
        uint8_t expected[10] = {};
        expected[c.field] = c.value;
        // Comparing all ten bytes also catches a name that sets a second field besides its own.
        EXPECT_EQ(memcmp(&script_events[0].buttons, expected, 10), 0) << c.name;
    }
}

TEST_F(ScriptTest, PlusJoinsNamesAndOnlyTheWordCounts)
{
    ASSERT_EQ(load("300 right+a # fire while moving\n"
                   "400 right a\n"
                   "500 ++up++down+\n"
                   "600 +++\n"),
              0)
        << err;
    ASSERT_EQ(script_event_count, 4);
    // right (0x08) and a (0x10) joined by the plus give 0x18; on the next line the blank ends the
    // word, so a is ignored and 0x08 is left.
    EXPECT_EQ(script_events[0].buttons.p1, 0x18);
    EXPECT_EQ(script_events[1].buttons.p1, 0x08);
    // Empty pieces between pluses are skipped, leaving up (0x01) and down (0x02).
    EXPECT_EQ(script_events[2].buttons.p1, 0x03);
    input_state none = {};
    // A word made of pluses alone names no button, yet it still makes an event, one with nothing
    // pressed.
    EXPECT_EQ(memcmp(&script_events[3].buttons, &none, sizeof none), 0);
}

TEST_F(ScriptTest, SkippedLinesAndEmptyFiles)
{
    EXPECT_EQ(load(""), 0);
    EXPECT_EQ(script_event_count, 0);
    // A line counts only when it begins with a number and a word follows: "start 10" lacks the
    // first and "42" the second. Both are passed over without a message or an error.
    EXPECT_EQ(load("# only a comment\n\n   \nstart 10\n42\n#10 up\n"), 0);
    EXPECT_EQ(script_event_count, 0);
    EXPECT_EQ(err, "");
}

TEST_F(ScriptTest, UnknownButtonsQuoteTheWordAndTheLine)
{
    // "100-160" without a button is not taken as a range: 100 is read as a single frame and "-160"
    // as its word. Names are case-sensitive and must match whole, and blank and comment lines
    // count towards the line number.
    struct { const char* text; const char* message; } cases[] = {
        {"100-160\n", ":1: unknown button '-160'\n"},
        {"\n# c\n50 60\n", ":3: unknown button '60'\n"},
        {"10 up+Start\n", ":1: unknown button 'Start'\n"},
        {"10 up\n20 select2\n", ":2: unknown button 'select2'\n"},
        {"  7 - 9 up\n", ":1: unknown button '-'\n"}, // a hyphen apart from the number
    };
    for (const auto& c : cases) {
        SetUp();
        EXPECT_EQ(load(c.text), -1) << c.text;
        EXPECT_EQ(err, path + c.message);
    }
}

TEST_F(ScriptTest, LongLinesAreReadInPiecesThatCountAsLines)
{
    // 255 characters of comment, then "12 coin" on the same line: the second piece is an event.
    std::string line1 = "#" + std::string(254, 'x') + "12 coin\n";
    ASSERT_EQ(load(line1 + "20 bogus\n"), -1);
    // The bogus line is the second in the file but is reported as 3, since the two pieces of the
    // first line count as 1 and 2.
    EXPECT_EQ(err, path + ":3: unknown button 'bogus'\n");
    // A failing load keeps the events read before the bad line.
    ASSERT_EQ(script_event_count, 1);
    EXPECT_EQ(script_events[0].first_frame, 12);
    EXPECT_EQ(script_events[0].buttons.coin1, 1);
}

TEST_F(ScriptTest, WordsAreCutAt199Characters)
{
    // The first 199 characters are 150 pluses, "up" and 47 more pluses. The whole line is 218
    // characters, short enough to be read in one piece, so only the word limit is at work.
    std::string word = std::string(150, '+') + "up" + std::string(60, '+') + "down";
    ASSERT_EQ(load("1 " + word + "\n"), 0) << err;
    EXPECT_EQ(script_events[0].buttons.p1, 0x01); // "down" lies beyond the 199th character
}

TEST_F(ScriptTest, MissingFile)
{
    testing::internal::CaptureStderr();
    // Called directly because load would create the file first.
    EXPECT_EQ(script_load("/nonexistent/quillon/script.txt"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error: cannot open /nonexistent/quillon/script.txt\n");
}

TEST_F(ScriptTest, ManyEventsGrowTheList)
{
    std::string text;
    for (int i = 0; i < 1000; i++)
        text += std::to_string(i) + " a\n";
    ASSERT_EQ(load(text), 0);
    ASSERT_EQ(script_event_count, 1000);
    // Events keep the order of the file, so here the index equals the frame number.
    EXPECT_EQ(script_events[999].first_frame, 999);
    EXPECT_EQ(script_events[999].last_frame, 1004);
}

TEST_F(ScriptTest, FrameNumbersBeyond32BitsStopAtTheLimits)
{
    // Both the parsed number and the added 5 are held at the limits: 2147483645 + 5 would be
    // 2147483650, past INT32_MAX. When the start itself is clamped, the end is counted from the
    // clamped value, hence INT32_MIN + 5.
    struct { const char* line; int32_t first, last; } cases[] = {
        {"4294967396 start\n", INT32_MAX, INT32_MAX},   // would wrap to frame 100
        {"1-4294967396 up\n", 1, INT32_MAX},
        {"99999999999999999999999 up\n", INT32_MAX, INT32_MAX},
        {"2147483645 up\n", 2147483645, INT32_MAX},
        {"-4294967196 up\n", INT32_MIN, INT32_MIN + 5}, // would wrap to frame 100
    };
    for (const auto& c : cases) {
        SetUp();
        ASSERT_EQ(load(c.line), 0) << c.line << err;
        ASSERT_EQ(script_event_count, 1) << c.line;
        EXPECT_EQ(script_events[0].first_frame, c.first) << c.line;
        EXPECT_EQ(script_events[0].last_frame, c.last) << c.line;
    }
}

TEST_F(ScriptTest, AByteOrderMarkAtTheStartIsSkipped)
{
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows, and would swallow the 10.
    ASSERT_EQ(load("\xEF\xBB\xBF" "10 up\n20 down\n"), 0) << err;
    ASSERT_EQ(script_event_count, 2);
    EXPECT_EQ(script_events[0].first_frame, 10);
    EXPECT_EQ(script_events[0].buttons.p1, INPUT_UP);
    // Only at the start of the file: elsewhere the line does not begin with a number.
    SetUp();
    ASSERT_EQ(load("10 up\n\xEF\xBB\xBF" "20 down\n"), 0) << err;
    EXPECT_EQ(script_event_count, 1);
}

TEST_F(ScriptTest, OnlyARegularFileIsRead)
{
    std::string fifo = dir + "/fifo", folder = dir + "/folder";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // A directory would read as an empty script, a FIFO without a writer would block and
    // /dev/zero would never end.
    for (const std::string& p : {folder, fifo, std::string("/dev/zero")}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(script_load(p.c_str()), -1) << p;
        // The message is the same as for a missing file.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: cannot open " + p + "\n");
    }
    unlink(fifo.c_str());
    rmdir(folder.c_str());
}

} // namespace
