// ROM-set loading: whole files, the program layout, sprite pairs and the byte swap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "startup/rom.h"
#include "test_files.h"

namespace {

class RomTest : public testing::Test {
protected:
    std::string file(const char* name) { return dir + "/" + name; }
    // Captures what the call printed.
    template <typename F> unsigned char* quiet(F f)
    {
        testing::internal::CaptureStderr();
        unsigned char* r = f();
        err = testing::internal::GetCapturedStderr();
        return r;
    }
    temp_dir tmp;
    std::string dir = tmp.path(), err;
};

game_descriptor small_game()
{
    // Each program entry gives the file name, the offset in the file, the offset in the region,
    // the length and whether to swap bytes. The region of 0x40 bytes is filled at 0x00 to 0x0F and
    // 0x20 to 0x2F, which leaves two gaps that must read as zero.
    game_descriptor g = {};
    g.program_size = 0x40;
    g.program_roms[0] = {"p1.bin", 0, 0, 0x10, 1};
    g.program_roms[1] = {"p2.bin", 4, 0x20, 0x10, 0};
    g.sprite_size = 0x40;
    g.sprite_roms[0] = {"c1.bin", "c2.bin"};
    g.sprite_roms[1] = {"c3.bin", "c4.bin"};
    return g;
}

TEST_F(RomTest, ReadFileWholeAndEmpty)
{
    write_bytes(file("a.bin"), pattern_bytes(300, 7));
    write_bytes(file("empty.bin"), {});
    // Starts at a value that neither file has, so a size left unwritten would be noticed.
    size_t size = 99;
    unsigned char* a = rom_read_file(dir.c_str(), "a.bin", &size);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(size, 300u);
    EXPECT_EQ(std::vector<unsigned char>(a, a + 300), pattern_bytes(300, 7));
    free(a);
    // An empty file gives a buffer that is not null and a size of 0. Null therefore keeps one
    // meaning, a failed read.
    unsigned char* e = rom_read_file(dir.c_str(), "empty.bin", &size);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(size, 0u);
    free(e);
}

TEST_F(RomTest, MissingFileReportsTheJoinedPathAndKeepsTheSize)
{
    // The caller's size must survive a failed read, so it starts at a recognisable 5.
    size_t size = 5;
    EXPECT_EQ(quiet([&] { return rom_read_file(dir.c_str(), "none.bin", &size); }), nullptr);
    EXPECT_EQ(err, "error: cannot open " + dir + "/none.bin\n");
    EXPECT_EQ(size, 5u);
    // A trailing slash on the directory gives two slashes in a row and still works.
    write_bytes(file("x.bin"), {1, 2});
    unsigned char* x = rom_read_file((dir + "/").c_str(), "x.bin", &size);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(size, 2u);
    free(x);
    EXPECT_EQ(quiet([&] { return rom_read_file((dir + "/").c_str(), "y.bin", &size); }), nullptr);
    EXPECT_EQ(err, "error: cannot open " + dir + "//y.bin\n");
}

TEST_F(RomTest, PathsThatDoNotFitAreRefusedNotCut)
{
    // At 1,100 characters the name alone is past the 1,023 that a joined path may have. The
    // message must still show the path in full, not a shortened one.
    std::string long_name(1100, 'n');
    size_t size = 0;
    EXPECT_EQ(quiet([&] { return rom_read_file(dir.c_str(), long_name.c_str(), &size); }), nullptr);
    EXPECT_EQ(err, "error: cannot open " + dir + "/" + long_name + "\n");
    // A directory is not a readable file.
    EXPECT_EQ(quiet([&] { return rom_read_file("/", "tmp", &size); }), nullptr);
}

TEST_F(RomTest, JoinedPathsUpTo1023CharactersAreOpened)
{
    // Nested directories bring dir/sub.../name to exactly 1,023 and 1,024 characters.
    std::string deep = dir;
    // Each level adds 101 characters, so the loop ends with 900 to 1,000 of them. That leaves at
    // most 122 for the file name, well under the usual 255 for one path component. A temporary
    // directory of 20 characters, for example, ends at 929 after nine levels.
    while (deep.size() < 900) {
        deep += "/" + std::string(100, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    // The extra 1 is the slash between directory and name. With 929 characters of directory the
    // name gets 93, and 929 + 1 + 93 = 1,023.
    std::string name(1023 - deep.size() - 1, 'f');
    write_bytes(deep + "/" + name, {5, 6, 7});
    size_t size = 0;
    unsigned char* data = quiet([&] { return rom_read_file(deep.c_str(), name.c_str(), &size); });
    ASSERT_NE(data, nullptr) << err;
    EXPECT_EQ(size, 3u);
    free(data);
    // One character more makes 1,024. The file is created all the same, so the refusal can come
    // only from the length of the path and not from a missing file.
    std::string longer = name + "f";
    write_bytes(deep + "/" + longer, {5, 6, 7});
    EXPECT_EQ(quiet([&] { return rom_read_file(deep.c_str(), longer.c_str(), &size); }), nullptr);
    EXPECT_EQ(err, "error: cannot open " + deep + "/" + longer + "\n");
}

TEST_F(RomTest, FilesUpToTheSizeLimitAreReadAndLargerOnesRefusedByName)
{
    // The limit lowered to 100 bytes shows the boundary without holding 2 GiB.
    int64_t limit = rom_max_file_size;
    EXPECT_EQ(limit, 0x7FFFFFFF);
    // The limit is a global that the whole test program shares. It has to be put back before the
    // second half of this test, whose messages name the real limit.
    rom_max_file_size = 100;
    // The limit is inclusive: 100 bytes are read and 101 are refused.
    struct { off_t length; bool read; } cases[] = {{99, true}, {100, true}, {101, false}};
    for (const auto& c : cases) {
        write_bytes(file("big.bin"), pattern_bytes((size_t)c.length, 1));
        size_t size = 1;
        unsigned char* data = quiet([&] { return rom_read_file(dir.c_str(), "big.bin", &size); });
        EXPECT_EQ(data != nullptr, c.read) << c.length;
        // A refused file leaves size at the 1 it started with.
        EXPECT_EQ(size, c.read ? (size_t)c.length : 1u) << c.length;
        EXPECT_EQ(err, c.read ? "" : "error: " + file("big.bin") + " is larger than 100 bytes\n");
        if (data) {
            EXPECT_EQ(std::vector<unsigned char>(data, data + c.length),
                      pattern_bytes((size_t)c.length, 1));
        }
        free(data);
    }
    rom_max_file_size = limit;
    // At the real limit, sparse files of 2 GiB and more are refused before anything is read.
    for (off_t length : {(off_t)0x80000000, (off_t)0x100000010}) {
        // truncate needs an existing file, and starting from an empty one makes the extended file
        // a hole with no data on disk. The first length is one byte above the limit. The second is
        // 2^32 + 16, which would pass as 16 bytes if it were cut to 32 bits.
        write_bytes(file("big.bin"), {});
        ASSERT_EQ(truncate(file("big.bin").c_str(), length), 0);
        size_t size = 1;
        EXPECT_EQ(quiet([&] { return rom_read_file(dir.c_str(), "big.bin", &size); }), nullptr);
        EXPECT_EQ(err, "error: " + file("big.bin") + " is larger than 2147483647 bytes\n");
        EXPECT_EQ(size, 1u);
    }
    unlink(file("big.bin").c_str());
}

TEST_F(RomTest, OnlyARegularFileIsRead)
{
    std::string fifo = file("fifo.bin"), folder = file("folder.bin");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // A FIFO without a writer would block start-up; /dev/zero would never end.
    struct { const char* dir; const char* name; } cases[] = {
        {dir.c_str(), "fifo.bin"}, {dir.c_str(), "folder.bin"}, {"/dev", "zero"},
    };
    // For all three the message is the one for a file that cannot be opened, and the size stays as
    // it was.
    for (const auto& c : cases) {
        size_t size = 3;
        EXPECT_EQ(quiet([&] { return rom_read_file(c.dir, c.name, &size); }), nullptr);
        EXPECT_EQ(err, std::string("error: cannot open ") + c.dir + "/" + c.name + "\n");
        EXPECT_EQ(size, 3u);
    }
    unlink(fifo.c_str());
    rmdir(folder.c_str());
}

// With the address space capped just above what the process uses, a large buffer cannot be had;
// each loader then returns null as for a failed read. Runs in a child process (death test).
int loaders_under_memory_cap(const char* dir)
{
    // The status tells what went wrong: 10 and 11 are failures to set up the cap, 1 to 3 name the
    // loader that did not return null, and 0 means that all three did.
    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (!statm || fscanf(statm, "%ld", &pages) != 1)
        return 10;
    fclose(statm);
    rlimit cap;
    // The first number in statm is the total size in pages. The cap leaves 64 MiB above it, enough
    // for small allocations but far from the 1 GiB that each loader is made to ask for.
    cap.rlim_cur = cap.rlim_max = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (64 << 20);
    // The hard limit is lowered along with the soft one, and an ordinary process cannot raise it
    // again. That is why this must run in a child.
    if (setrlimit(RLIMIT_AS, &cap) != 0)
        return 11;
    size_t size = 7;
    if (rom_read_file(dir, "huge.bin", &size) || size != 7)
        return 1;
    // Regions too large to be had, each with a small file that would be copied into it.
    game_descriptor g = {};
    // The region is 1 GiB while its file has 16 bytes, so a null result comes from the region and
    // not from reading the file.
    g.program_size = 0x40000000;
    g.program_roms[0] = {"p1.bin", 0, 0, 0x10, 0};
    if (rom_load_program(dir, &g))
        return 2;
    g.sprite_size = 0x40000000;
    g.sprite_roms[0] = {"c1.bin", "c2.bin"};
    if (rom_load_sprites(dir, &g))
        return 3;
    return 0;
}

TEST_F(RomTest, FailedAllocationsAreFailedReads)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves the address space itself";
#endif
    std::string path = file("huge.bin");
    write_bytes(path, {});
    ASSERT_EQ(truncate(path.c_str(), 0x40000000), 0); // 1 GiB, sparse
    write_bytes(file("p1.bin"), pattern_bytes(0x10, 0));
    write_bytes(file("c1.bin"), pattern_bytes(0x10, 0));
    write_bytes(file("c2.bin"), pattern_bytes(0x10, 0));
    // The file that cannot be held is named; the regions need no file to fail, so nothing more
    // is printed.
    EXPECT_EXIT(exit(loaders_under_memory_cap(dir.c_str())), testing::ExitedWithCode(0),
                "^error: cannot read [^\n]*/huge.bin\n$");
}

TEST_F(RomTest, ProgramLayoutCopiesAndSwaps)
{
    // The bytes count up from 0, so swapping each pair puts the byte of index i ^ 1 at i:
    // region[0] is 1 and region[1] is 0.
    write_bytes(file("p1.bin"), pattern_bytes(0x10, 0x00));
    write_bytes(file("p2.bin"), pattern_bytes(0x18, 0x80)); // longer than its layout: accepted
    game_descriptor g = small_game();
    unsigned char* region = rom_load_program(dir.c_str(), &g);
    ASSERT_NE(region, nullptr);
    for (int i = 0; i < 0x10; i++)
        EXPECT_EQ(region[i], (unsigned char)(i ^ 1)) << i; // swapped words
    for (int i = 0x10; i < 0x20; i++)
        EXPECT_EQ(region[i], 0) << i;
    for (int i = 0; i < 0x10; i++)
        EXPECT_EQ(region[0x20 + i], (unsigned char)(0x84 + i)) << i; // from file offset 4
    for (int i = 0x30; i < 0x40; i++)
        EXPECT_EQ(region[i], 0) << i;
    free(region);
}

TEST_F(RomTest, ProgramFileSmallerThanItsLayout)
{
    write_bytes(file("p1.bin"), pattern_bytes(0x10, 0));
    // The entry reads 0x10 bytes from offset 4 and so needs 0x14; the file is one byte short.
    // Comparing the length alone, without the offset, would accept it.
    write_bytes(file("p2.bin"), pattern_bytes(0x13, 0)); // needs 4 + 0x10
    game_descriptor g = small_game();
    EXPECT_EQ(quiet([&] { return rom_load_program(dir.c_str(), &g); }), nullptr);
    EXPECT_EQ(err, "error: p2.bin is smaller than the layout expects\n");
    // An entry that would end past the region is refused the same way.
    g.program_roms[1].dest_offset = 0x38;
    // The file is now long enough, so what remains is the region: 0x38 + 0x10 = 0x48 passes its
    // end at 0x40.
    write_bytes(file("p2.bin"), pattern_bytes(0x20, 0));
    EXPECT_EQ(quiet([&] { return rom_load_program(dir.c_str(), &g); }), nullptr);
    EXPECT_EQ(err, "error: p2.bin is smaller than the layout expects\n");
}

TEST_F(RomTest, ProgramStopsAtTheFirstMissingFile)
{
    game_descriptor g = small_game();
    EXPECT_EQ(quiet([&] { return rom_load_program(dir.c_str(), &g); }), nullptr);
    EXPECT_EQ(err, "error: cannot open " + dir + "/p1.bin\n"); // p2.bin is not tried
}

TEST_F(RomTest, SpritePairsInterleaveBackToBack)
{
    write_bytes(file("c1.bin"), pattern_bytes(8, 0x10));
    write_bytes(file("c2.bin"), pattern_bytes(8, 0x20));
    write_bytes(file("c3.bin"), pattern_bytes(4, 0x30));
    write_bytes(file("c4.bin"), pattern_bytes(4, 0x40));
    game_descriptor g = small_game();
    unsigned char* region = rom_load_sprites(dir.c_str(), &g);
    ASSERT_NE(region, nullptr);
    // The first file of a pair supplies the even bytes and the second the odd ones. For j = 3,
    // region[6] is 0x13 and region[7] is 0x23.
    for (int j = 0; j < 8; j++) {
        EXPECT_EQ(region[2 * j], 0x10 + j);
        EXPECT_EQ(region[2 * j + 1], 0x20 + j);
    }
    // The second pair starts right where the first one ended: 8 + 8 bytes put it at 16. It ends at
    // 24, and the rest of the region must be zero.
    for (int j = 0; j < 4; j++) {
        EXPECT_EQ(region[16 + 2 * j], 0x30 + j);
        EXPECT_EQ(region[16 + 2 * j + 1], 0x40 + j);
    }
    for (int i = 24; i < 0x40; i++)
        EXPECT_EQ(region[i], 0);
    free(region);
}

TEST_F(RomTest, SpritePairFailures)
{
    game_descriptor g = small_game();
    // Unequal pair: no message of its own.
    write_bytes(file("c1.bin"), pattern_bytes(8, 0));
    // Two files that both open but differ in length, 8 and 6 bytes, make the load fail with
    // nothing printed.
    write_bytes(file("c2.bin"), pattern_bytes(6, 0));
    EXPECT_EQ(quiet([&] { return rom_load_sprites(dir.c_str(), &g); }), nullptr);
    EXPECT_EQ(err, "");
    // Pairs overflowing the region.
    write_bytes(file("c2.bin"), pattern_bytes(8, 0));
    // The first pair takes 16 of the 64 bytes and this one would need 50, so the total of 66 is
    // two too many.
    write_bytes(file("c3.bin"), pattern_bytes(25, 0));
    write_bytes(file("c4.bin"), pattern_bytes(25, 0));
    EXPECT_EQ(quiet([&] { return rom_load_sprites(dir.c_str(), &g); }), nullptr);
    EXPECT_EQ(err, "");
    // Exactly full is fine.
    write_bytes(file("c3.bin"), pattern_bytes(24, 0));
    // 16 + 48 = 64 fills the region to its last byte, which is still accepted.
    write_bytes(file("c4.bin"), pattern_bytes(24, 0));
    unsigned char* full = quiet([&] { return rom_load_sprites(dir.c_str(), &g); });
    EXPECT_NE(full, nullptr);
    free(full);
}

TEST_F(RomTest, MissingEvenFileReportsBothFilesOfThePair)
{
    // Unlike the program loader, which stops at its first missing file, the sprite loader tries
    // both files of a pair before giving up, so one run names both.
    game_descriptor g = small_game();
    EXPECT_EQ(quiet([&] { return rom_load_sprites(dir.c_str(), &g); }), nullptr);
    EXPECT_EQ(err, "error: cannot open " + dir + "/c1.bin\nerror: cannot open " + dir + "/c2.bin\n");
    write_bytes(file("c2.bin"), pattern_bytes(8, 0));
    EXPECT_EQ(quiet([&] { return rom_load_sprites(dir.c_str(), &g); }), nullptr);
    EXPECT_EQ(err, "error: cannot open " + dir + "/c1.bin\n");
}

// The digest covers the bytes a translation reads as code and nothing else: the program ROM
// region's first 2 MB (all of a smaller one) and the system ROM's first 128 KB.
TEST(RomDigestTest, CoversTheCodeWindowsOnly)
{
    std::vector<unsigned char> program = pattern_bytes(0x300000, 1);
    std::vector<unsigned char> system = pattern_bytes(0x30000, 2);
    const uint64_t base = rom_code_digest(program.data(), program.size(), system.data());
    EXPECT_NE(base, 0u);
    const struct {
        bool in_program;
        size_t offset;
        bool changes;
    } cases[] = {
        {true, 0, true},         {true, 0xFFFFF, true},    {true, 0x100000, true},
        {true, 0x1FFFFF, true},  {true, 0x200000, false},  {true, 0x2FFFFF, false},
        {false, 0, true},        {false, 0x1FFFF, true},   {false, 0x20000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        std::vector<unsigned char>& image = c.in_program ? program : system;
        image[c.offset] ^= 0x40;
        uint64_t d = rom_code_digest(program.data(), program.size(), system.data());
        image[c.offset] ^= 0x40;
        EXPECT_EQ(d != base, c.changes);
    }
    // A smaller region is read whole, and only up to its size.
    std::vector<unsigned char> small(program.begin(), program.begin() + 0x10000);
    uint64_t a = rom_code_digest(small.data(), small.size(), system.data());
    EXPECT_NE(a, base);
    EXPECT_EQ(rom_code_digest(program.data(), 0x10000, system.data()), a);
    small[0xFFFF] ^= 1;
    EXPECT_NE(rom_code_digest(small.data(), small.size(), system.data()), a);
}

TEST(RomSwapTest, SwapsWordsAndLeavesATrailingByte)
{
    struct { std::vector<unsigned char> in, out; } cases[] = {
        {{}, {}},
        {{1}, {1}},
        {{1, 2}, {2, 1}},
        {{1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}},
    };
    // The swap works in place, so each case is taken as a copy and the copy is compared with the
    // expected bytes. An odd length leaves the last byte alone, as 5 in the last case.
    for (auto c : cases) {
        rom_swap_bytes(c.in.data(), c.in.size());
        EXPECT_EQ(c.in, c.out);
    }
}

} // namespace
