// The translator as a user runs it (integ_translate: quillon-translate with the test game): its
// summary, its failures with their messages and statuses, the misses lists it reads, and output
// that is the same for the same input and rewritten only where it changed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST(Translator, FailuresSayWhyAndWriteNothing)
{
    std::string dir = integ_out_dir();
    ASSERT_EQ(integ_write_file(dir + "/bad.txt", "C00300\nxyz\n"), 0);
    ASSERT_EQ(integ_write_file(dir + "/long.txt", std::string(300, 'q') + "C00300\n"), 0);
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
        {{"--rom-path", integ_roms("edges"), "--out", dir + "/o5", "--misses", dir + "/long.txt"},
         1, "error: " + dir + "/long.txt:1: not an address: " + std::string(300, 'q') + "C00300"},
        {{"--rom-path", integ_roms("edges"), "--out", dir + "/o6", "--misses", dir + "/neg.txt"},
         1, "neg.txt:1: not an address: -5"},
        {{"--rom-path", integ_roms("edges"), "--out", dir + "/o7", "--misses", dir + "/two.txt"},
         1, "two.txt:1: not an address: C00300 C00302"},
        {{"--rom-path", integ_roms("edges")}, 2, "error: --out is required"},
        {{"--rom-path", integ_roms("edges"), "--out", dir + "/o8", "--game", "other"}, 2,
         "error: unknown game other"},
        {{"--frobnicate"}, 2, "error: unknown option --frobnicate"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n++);
        run_result r = translate(c.args);
        EXPECT_EQ(r.status, c.status) << r.stderr_text;
        EXPECT_EQ(integ_count_lines(r.stderr_text, c.message), 1) << r.stderr_text;
        EXPECT_EQ(integ_count_lines(r.stderr_text, "[translate]"), 0) << r.stderr_text;
    }
    for (int i = 1; i <= 8; i++)
        EXPECT_FALSE(exists(dir + "/o" + std::to_string(i))) << i;
    EXPECT_EQ(translate({"--help"}).status, 0);
}

// The lists the runtime writes and keeps are read the same way here: a byte-order mark, CRLF
// line ends, long lines and addresses above 24 bits are taken; an address outside the code
// windows (RAM, past 24 bits, an odd one) adds no entry.
TEST(Translator, ReadsEveryListTheRuntimeKeeps)
{
    std::string dir = integ_out_dir();
    std::string base;
    ASSERT_EQ(translate({"--rom-path", integ_roms("edges"), "--out", dir + "/base"}).status, 0);
    ASSERT_EQ(integ_read_file(dir + "/base/entry_table.cpp", &base), 0);
    ASSERT_EQ(base.find("{0xC00300, "), std::string::npos);
    const struct {
        const char* what;
        std::string text;
        bool adds; // C00300 becomes an entry
    } cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBF" "C00300\n", true},
        {"CRLF and white space", "\r\n  0xC00300 \r\n\t\r\n", true},
        {"a long line", std::string(300, '0') + "C00300\n", true},
        {"past 24 bits, RAM and odd", "1000000\n100000\nC00301\nFFFFFFFF\n", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string list = dir + "/list" + std::to_string(n) + ".txt";
        std::string out = dir + "/out" + std::to_string(n++);
        ASSERT_EQ(integ_write_file(list, c.text), 0);
        run_result r = translate({"--rom-path", integ_roms("edges"), "--out", out, "--misses", list});
        ASSERT_EQ(r.status, 0) << r.stderr_text;
        EXPECT_EQ(integ_count_lines(r.stderr_text, "error"), 0) << r.stderr_text;
        std::string table;
        ASSERT_EQ(integ_read_file(out + "/entry_table.cpp", &table), 0);
        if (c.adds)
            EXPECT_NE(table.find("{0xC00300, "), std::string::npos);
        else
            EXPECT_TRUE(table == base) << "the table changed";
    }
}

// The set is checked as quillon checks it: the same lines, the same status, nothing written.
TEST(Translator, RefusesTheSetsThatQuillonRefuses)
{
    std::string dir = integ_out_dir();
    const struct {
        const char* what;
        const char* removed;  // a file left out of the set
        const char* shortened; // a file cut to 100 bytes
    } cases[] = {
        {"no odd sprite file", "it-c2.bin", nullptr},
        {"no zoom table", "vkzoom.bin", nullptr},
        {"no sample ROM", "it-v1.bin", nullptr},
        {"a short system fix file", nullptr, "vkfix.bin"},
        {"a short system ROM", nullptr, "vksys.bin"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string set = dir + "/set" + std::to_string(n);
        std::string out = dir + "/out" + std::to_string(n++);
        ASSERT_EQ(integ_run_command({"cp", "-r", integ_roms("edges"), set}).status, 0);
        if (c.removed) {
            ASSERT_EQ(unlink((set + "/" + c.removed).c_str()), 0);
        }
        if (c.shortened) {
            ASSERT_EQ(truncate((set + "/" + c.shortened).c_str(), 100), 0);
        }
        run_result t = translate({"--rom-path", set, "--out", out});
        run_result q = integ_run_command({std::string(INTEG_DIR) + "/integ_quillon", "--rom-path",
                                          set, "--headless", "--frames", "1"});
        EXPECT_EQ(t.status, 1) << t.stderr_text;
        EXPECT_EQ(q.status, 1) << q.stderr_text;
        EXPECT_NE(t.stderr_text, "");
        EXPECT_EQ(t.stderr_text, q.stderr_text);
        EXPECT_FALSE(exists(out));
    }
}

// Output that cannot be written: a line with the file and the reason for each file, status 1,
// and no temporary file left behind.
int count_files(const std::string& dir, const std::string& suffix)
{
    int n = 0;
    for (const char* f : program_files)
        n += exists(dir + "/" + f + suffix);
    return n;
}

TEST(Translator, WritesThatFailSayWhyAndLeaveNoTemporaryFile)
{
    std::string dir = integ_out_dir();
    std::string roms = integ_roms("edges");
    std::string self = std::string(INTEG_DIR) + "/integ_translate";

    // A file-size limit of 8 KB: every file larger than that fails with EFBIG instead of the
    // process being killed by SIGXFSZ.
    run_result limited = integ_run_command(
        {"sh", "-c", "ulimit -f 8 && exec \"$0\" \"$@\"", self, "--rom-path", roms, "--out",
         dir + "/limited"});
    EXPECT_EQ(limited.status, 1) << limited.stderr_text;
    // The first file that cannot be written ends the run.
    EXPECT_EQ(integ_count_lines(limited.stderr_text, "error: cannot write " + dir + "/limited/"), 1)
        << limited.stderr_text;
    EXPECT_EQ(integ_count_lines(limited.stderr_text, "error: cannot write "),
              integ_count_lines(limited.stderr_text, ": File too large"))
        << limited.stderr_text;
    EXPECT_EQ(integ_count_lines(limited.stderr_text, "[translate]"), 0);
    EXPECT_EQ(count_files(dir + "/limited", ".tmp"), 0);

    // An output folder below a regular file cannot be made.
    ASSERT_EQ(integ_write_file(dir + "/file", "x"), 0);
    run_result below = translate({"--rom-path", roms, "--out", dir + "/file/program"});
    EXPECT_EQ(below.status, 1);
    EXPECT_EQ(below.stderr_text, "error: cannot create " + dir + "/file/program: Not a directory\n");
    run_result file = translate({"--rom-path", roms, "--out", dir + "/file"});
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(file.stderr_text, "error: cannot create " + dir + "/file: Not a directory\n");

    // A folder where game.cpp belongs: the rename over it fails, and its temporary file goes.
    ASSERT_EQ(mkdir((dir + "/taken").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((dir + "/taken/game.cpp").c_str(), 0777), 0);
    run_result taken = translate({"--rom-path", roms, "--out", dir + "/taken"});
    EXPECT_EQ(taken.status, 1);
    EXPECT_EQ(taken.stderr_text,
              "error: cannot write " + dir + "/taken/game.cpp: Is a directory\n");
    EXPECT_EQ(count_files(dir + "/taken", ".tmp"), 0);
}

TEST(Translator, AnUnwritableFolderSaysWhy)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root's writes";
    std::string dir = integ_out_dir();
    ASSERT_EQ(mkdir((dir + "/locked").c_str(), 0555), 0);
    run_result r = translate({"--rom-path", integ_roms("edges"), "--out", dir + "/locked"});
    chmod((dir + "/locked").c_str(), 0755);
    EXPECT_EQ(r.status, 1);
    // The first file that cannot be written ends the run; the others are not tried.
    EXPECT_EQ(r.stderr_text, "error: cannot write " + dir + "/locked/unit01.cpp: Permission denied\n");
    EXPECT_EQ(count_files(dir + "/locked", ".tmp"), 0);
    EXPECT_EQ(count_files(dir + "/locked", ""), 0);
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
