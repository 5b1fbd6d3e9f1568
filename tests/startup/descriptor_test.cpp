// The built-in description of "Tessaroc Gatewardens" and its empty entry table, and the ROM set
// that the descriptor asks for.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "generated/program.h"
#include "startup/rom.h"
#include "test_files.h"

namespace {

// Each test gets its own directory, made before it and removed after it, and writes there the ROM
// files that the loader is to find by name. err holds what the latest quiet() call printed.
class DescriptorRomTest : public testing::Test {
protected:
    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override { remove_temp_dir(dir); }
    // The content is the same for every file, since the tests that use this look only at sizes.
    void sized(const char* name, size_t size) { write_bytes(dir + "/" + name, pattern_bytes(size, 3)); }
    // Runs one loader call with stderr captured. Each call replaces err, so a test must check it
    // before the next call; the returned region is the caller's to free.
    template <typename F> unsigned char* quiet(F f)
    {
        testing::internal::CaptureStderr();
        unsigned char* r = f();
        err = testing::internal::GetCapturedStderr();
        return r;
    }
    std::string dir, err;
};

TEST_F(DescriptorRomTest, ProgramFilesNeedOneAndTwoMegabytes)
{
    // An empty message also marks the set as one that must load. One byte short of 0x100000 or
    // 0x200000 fails and names the file, while extra bytes at the end are accepted.
    struct { size_t p1, p2; const char* message; } cases[] = {
        {0x100000, 0x200000, ""},
        {0x100001, 0x200010, ""},
        {0xFFFFF, 0x200000, "error: tsr-p1.bin is smaller than the layout expects\n"},
        {0x100000, 0x1FFFFF, "error: tsr-p2.bin is smaller than the layout expects\n"},
    };
    for (const auto& c : cases) {
        sized("tsr-p1.bin", c.p1);
        sized("tsr-p2.bin", c.p2);
        unsigned char* region = quiet([&] { return rom_load_program(dir.c_str(), &built_in_game); });
        EXPECT_EQ(region != nullptr, c.message[0] == '\0') << c.p1 << " " << c.p2;
        EXPECT_EQ(err, c.message);
        // The region is null in the refused cases, which free() accepts.
        free(region);
    }
}

TEST_F(DescriptorRomTest, EightSpriteFilesOfFourMegabytesFillTheRegion)
{
    const char* names[8] = {"tsr-c1.bin", "tsr-c2.bin", "tsr-c3.bin", "tsr-c4.bin",
                            "tsr-c5.bin", "tsr-c6.bin", "tsr-c7.bin", "tsr-c8.bin"};
    // The last pair's size is separate so that only tsr-c7.bin and tsr-c8.bin grow: 6 * 0x400000 +
    // 2 * 0x400001 = 0x2000002, against a region of 0x2000000.
    struct { size_t size, last_pair_size; bool loads; } cases[] = {
        {0x400000, 0x400000, true},
        {0x1000, 0x1000, true},
        {0x400000, 0x400001, false}, // two bytes beyond the region
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 8; i++)
            sized(names[i], i < 6 ? c.size : c.last_pair_size);
        unsigned char* region = quiet([&] { return rom_load_sprites(dir.c_str(), &built_in_game); });
        EXPECT_EQ(region != nullptr, c.loads) << c.size;
        // The refused set prints nothing either, so the null result is the only sign of it.
        EXPECT_EQ(err, "");
        free(region);
    }
}

// Byte i of a file named n: recognisable by file and position.
unsigned char marker(int n, size_t i)
{
    // Neighbouring bytes differ by 7 or 8, so a missing swap shows. i * 7 alone would repeat every
    // 256 bytes; i >> 9 shifts the pattern every 512. For file 1, offset 0x1235: 37 + 32627 + 9 =
    // 32673, stored as 0xA1.
    return (unsigned char)(n * 37 + i * 7 + (i >> 9));
}

std::vector<unsigned char> marked(int n, size_t size)
{
    std::vector<unsigned char> v(size);
    for (size_t i = 0; i < size; i++)
        v[i] = marker(n, i);
    return v;
}

TEST_F(DescriptorRomTest, ProgramFilesFillTheThreeMegabytesLowByteFirstInOrder)
{
    write_bytes(dir + "/tsr-p1.bin", marked(1, 0x100000));
    write_bytes(dir + "/tsr-p2.bin", marked(2, 0x200000));
    unsigned char* region = quiet([&] { return rom_load_program(dir.c_str(), &built_in_game); });
    ASSERT_NE(region, nullptr) << err;
    // The 68000 sees tsr-p1.bin at 0 and tsr-p2.bin behind it, each word's bytes swapped.
    struct { size_t at; int file; size_t offset; } cases[] = {
        {0, 1, 1}, {1, 1, 0}, {0x1234, 1, 0x1235}, {0xFFFFF, 1, 0xFFFFE},
        {0x100000, 2, 1}, {0x100001, 2, 0}, {0x2FFFFE, 2, 0x1FFFFF}, {0x2FFFFF, 2, 0x1FFFFE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(region[c.at], marker(c.file, c.offset)) << std::hex << c.at;
    free(region);
}

TEST_F(DescriptorRomTest, SpriteFilesInterleaveOddAfterEvenInPairOrder)
{
    // Small equal pairs load back to back from the start of the region.
    const size_t size = 0x1000;
    for (int n = 1; n <= 8; n++)
        write_bytes(dir + "/tsr-c" + std::to_string(n) + ".bin", marked(n, size));
    unsigned char* region = quiet([&] { return rom_load_sprites(dir.c_str(), &built_in_game); });
    ASSERT_NE(region, nullptr) << err;
    for (int pair = 0; pair < 4; pair++) {
        // A pair takes 2 * 0x1000 bytes, so pair 3 (files 7 and 8) starts at 0x6000.
        const unsigned char* part = region + 2 * size * pair;
        for (size_t j : {(size_t)0, (size_t)1, (size_t)0x7FF, size - 1}) {
            EXPECT_EQ(part[2 * j], marker(2 * pair + 1, j)) << pair << " " << j;
            EXPECT_EQ(part[2 * j + 1], marker(2 * pair + 2, j)) << pair << " " << j;
        }
    }
    // Eight files of 0x1000 bytes end at 0x8000, the first byte that no file fills.
    EXPECT_EQ(region[8 * size], 0);
    EXPECT_EQ(region[0x2000000 - 1], 0); // the region is the full 32 MB, its rest zero
    free(region);
}

} // namespace
