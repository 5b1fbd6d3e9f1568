// The translator as a user runs it (integ_translate: quillon-translate with the test game): its
// summary, its failures with their messages and statuses, the misses lists it reads, and output
// that is the same for the same input and rewritten only where it changed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

// Three fixed files and sixteen units, the same 16 that the summary line must report. A change in
// the number of units has to be made in both places.
const char* const program_files[] = {
    "entry_table.cpp", "game.cpp", "main.cpp", "unit01.cpp", "unit02.cpp", "unit03.cpp",
    "unit04.cpp", "unit05.cpp", "unit06.cpp", "unit07.cpp", "unit08.cpp", "unit09.cpp",
    "unit10.cpp", "unit11.cpp", "unit12.cpp", "unit13.cpp", "unit14.cpp", "unit15.cpp",
    "unit16.cpp"};

// Runs the translator as a separate process, so the tests judge it by its exit status, its
// standard error and the files it leaves.
run_result translate(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {std::string(INTEG_DIR) + "/integ_translate"};
    argv.insert(argv.end(), args.begin(), args.end());
    return integ_run_command(argv);
}

// True for a directory as well as a file, which the failure test relies on when it looks for
// output directories. Any error from stat counts as absence.
bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST(Translator, WritesTheProgramAndOneSummaryLine)
{
    std::string out = integ_out_dir() + "/program";
    run_result r = translate({"--rom-path", integ_roms("edges"), "--out", out});
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    EXPECT_EQ(integ_count_lines(r.stderr_text, "[translate] integ: "), 1) << r.stderr_text;
    EXPECT_EQ(integ_count_lines(r.stderr_text, " entry points, 16 units, "), 1) << r.stderr_text;
    // The first newline must also be the last character, so there is exactly one line. Empty text
    // would pass this comparison, since both sides wrap to the same value, but the two counts
    // above have already ruled it out.
    EXPECT_EQ(r.stderr_text.find('\n'), r.stderr_text.size() - 1) << r.stderr_text; // one line
    for (const char* f : program_files)
        EXPECT_TRUE(exists(out + "/" + f)) << f;
    std::string table;
    ASSERT_EQ(integ_read_file(out + "/entry_table.cpp", &table), 0);
    EXPECT_NE(table.find("{0xC00280, routine_C00280}"), std::string::npos); // the reset vector
}

// The list mixes the accepted spellings: leading blanks with a 0x prefix, an empty line to be
// skipped, and leading zeros without a prefix. Both addresses must come out in the table's own
// form, as 0xC00300 and 0xC00302.
TEST(Translator, AMissesListAddsItsEntryPoints)
{
    std::string dir = integ_out_dir();
    ASSERT_EQ(integ_write_file(dir + "/m.txt", "  0xC00300\n\n00C00302\n"), 0);
    run_result r = translate({"--rom-path", integ_roms("edges"), "--out", dir + "/p",
                              "--misses", dir + "/m.txt"});
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    std::string table;
    ASSERT_EQ(integ_read_file(dir + "/p/entry_table.cpp", &table), 0);
    EXPECT_NE(table.find("{0xC00300, "), std::string::npos);
    EXPECT_NE(table.find("{0xC00302, "), std::string::npos);
}

// In the table, status 1 goes with ROM sets and misses lists that cannot be used, and status 2
// with a wrong command line.
TEST(Translator, FailuresSayWhyAndWriteNothing)
{
    std::string dir = integ_out_dir();
    // The first line is valid, so the expected message must carry line number 2 and show that good
    // lines are counted too.
    ASSERT_EQ(integ_write_file(dir + "/bad.txt", "C00300\nxyz\n"), 0);
    // 0x1000000 is one more than 0xFFFFFF, the highest address on the 68000's 24-bit bus.
    ASSERT_EQ(integ_write_file(dir + "/wide.txt", "1000000\n"), 0);
    ASSERT_EQ(integ_write_file(dir + "/neg.txt", "-5\n"), 0);
    ASSERT_EQ(integ_write_file(dir + "/two.txt", "C00300 C00302\n"), 0);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--rom-path", dir + "/none", "--out", dir + "/o1"}, 1,
         "error: missing ROM files; see docs/running.md for the expected set"},
        {{"--rom-path", integ_roms("edges"), "--out", dir + "/o2", "--misses", dir + "/absent.txt"},
         1, "error: cannot open " + dir + "/absent.txt"},
        {{"--rom-path", integ_roms("edges"), "--out", dir + "/o3", "--misses", dir}, 1,
         "error: cannot open "},
        {{"--rom-path", integ_roms("edges"), "--out", dir + "/o4", "--misses", dir + "/bad.txt"},
         1, "bad.txt:2: not an address: xyz"},
        {{"--rom-path", integ_roms("edges"), "--out", dir + "/o5", "--misses", dir + "/wide.txt"},
         1, "wide.txt:1: not an address: 1000000"},
        {{"--rom-path", integ_roms("edges"), "--out", dir + "/o6", "--misses", dir + "/neg.txt"},
         1, "neg.txt:1: not an address: -5"},
        {{"--rom-path", integ_roms("edges"), "--out", dir + "/o7", "--misses", dir + "/two.txt"},
         1, "two.txt:1: not an address: C00300 C00302"},
        {{"--rom-path", integ_roms("edges")}, 2, "error: --out is required"},
        {{"--rom-path", integ_roms("edges"), "--out", dir + "/o8", "--game", "other"}, 2,
         "error: unknown game other"},
        {{"--frobnicate"}, 2, "error: unknown option --frobnicate"},
    };
    // The trace number is the row's index from 0. It is one less than the number in the output
    // name up to o7; the row without --out then shifts it, so o8 is row 8.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n++);
        run_result r = translate(c.args);
        EXPECT_EQ(r.status, c.status) << r.stderr_text;
        // Messages are matched as part of a line, which lets the table leave out the directory
        // before names such as bad.txt.
        EXPECT_EQ(integ_count_lines(r.stderr_text, c.message), 1) << r.stderr_text;
        EXPECT_EQ(integ_count_lines(r.stderr_text, "[translate]"), 0) << r.stderr_text;
    }
    // Eight of the ten rows name an output directory. None may exist afterwards, not even empty,
    // so the translator must find these errors before it creates anything.
    for (int i = 1; i <= 8; i++)
        EXPECT_FALSE(exists(dir + "/o" + std::to_string(i))) << i;
    EXPECT_EQ(translate({"--help"}).status, 0);
}

// Two runs that differ only in their output directory must give equal files, which also shows that
// the path does not get into the text. A third run into the first directory then shows which files
// are written again.
TEST(Translator, SameInputSameFilesAndUnchangedFilesAreNotRewritten)
{
    std::string dir = integ_out_dir();
    std::vector<std::string> args = {"--rom-path", integ_roms("native"), "--out"};
    // Both copies end in --out, so the next string added to each must be its directory.
    std::vector<std::string> a = args, b = args;
    a.push_back(dir + "/a");
    b.push_back(dir + "/b");
    ASSERT_EQ(translate(a).status, 0);
    ASSERT_EQ(translate(b).status, 0);
    std::vector<struct stat> before;
    for (const char* f : program_files) {
        std::string x, y;
        ASSERT_EQ(integ_read_file(dir + "/a/" + f, &x), 0) << f;
        ASSERT_EQ(integ_read_file(dir + "/b/" + f, &y), 0) << f;
        EXPECT_TRUE(x == y) << f;
        struct stat st;
        ASSERT_EQ(stat((dir + "/a/" + f).c_str(), &st), 0);
        before.push_back(st);
        // An old time, so that a rewrite would show.
        struct timespec times[2] = {{1, 0}, {1, 0}};
        // The second entry sets the modification time to 1 second after the epoch. The count below
        // takes any other value as a sign that the file was written again.
        ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/a/" + f).c_str(), times, 0), 0);
    }
    // A misses list with a new entry point changes the table and one unit, nothing else.
    ASSERT_EQ(integ_write_file(dir + "/m.txt", "C00300\n"), 0);
    // The output directory is still dir/a, so this run meets the files whose times were just set
    // back.
    a.push_back("--misses");
    a.push_back(dir + "/m.txt");
    ASSERT_EQ(translate(a).status, 0);
    int rewritten = 0;
    for (const char* f : program_files) {
        struct stat st;
        ASSERT_EQ(stat((dir + "/a/" + f).c_str(), &st), 0);
        if (st.st_mtim.tv_sec != 1)
            rewritten++;
    }
    // The lower bound fails if the list had no effect on the output, the upper one if the
    // translator rewrote all 19 files.
    EXPECT_GE(rewritten, 1);
    EXPECT_LE(rewritten, 3);
}

} // namespace
