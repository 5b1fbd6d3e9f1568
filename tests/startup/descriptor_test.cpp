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

TEST(DescriptorTest, NamesSizesAndFiles)
{
    const game_descriptor& g = built_in_game;
    EXPECT_STREQ(g.short_name, "tessaroc");
    EXPECT_STREQ(g.title, "Tessaroc Gatewardens");
    EXPECT_EQ(g.program_size, 0x300000u);
    EXPECT_EQ(g.sprite_size, 0x2000000u);
    EXPECT_STREQ(g.fix_rom, "tsr-s1.bin");
    EXPECT_STREQ(g.sound_rom, "tsr-m1.bin");
    EXPECT_EQ(g.fix_bank_type, 0u);
    EXPECT_EQ(entry_count, 0u);
}

TEST(DescriptorTest, ProgramLayoutSpritePairsAndSamplesThenZeroRows)
{
    const game_descriptor& g = built_in_game;
    struct { const char* file; uint32_t file_offset, dest_offset, length, byteswap; } layout[8] = {
        {"tsr-p1.bin", 0, 0, 0x100000, 1},
        {"tsr-p2.bin", 0, 0x100000, 0x200000, 1},
    };
    const char* pairs[8][2] = {{"tsr-c1.bin", "tsr-c2.bin"}, {"tsr-c3.bin", "tsr-c4.bin"},
                               {"tsr-c5.bin", "tsr-c6.bin"}, {"tsr-c7.bin", "tsr-c8.bin"}};
    const char* samples[8] = {"tsr-v1.bin", "tsr-v2.bin"};
    auto same = [](const char* a, const char* b) { return a && b ? strcmp(a, b) == 0 : a == b; };
    for (int i = 0; i < 8; i++) {
        const program_rom_entry& e = g.program_roms[i];
        EXPECT_TRUE(same(e.file, layout[i].file)) << i;
        EXPECT_EQ(e.file_offset, layout[i].file_offset) << i;
        EXPECT_EQ(e.dest_offset, layout[i].dest_offset) << i;
        EXPECT_EQ(e.length, layout[i].length) << i;
        EXPECT_EQ(e.byteswap, layout[i].byteswap) << i;
        EXPECT_TRUE(same(g.sprite_roms[i].even_file, pairs[i][0])) << i;
        EXPECT_TRUE(same(g.sprite_roms[i].odd_file, pairs[i][1])) << i;
        EXPECT_TRUE(same(g.sample_roms[i], samples[i])) << i;
    }
}

class DescriptorRomTest : public testing::Test {
protected:
    void SetUp() override { dir = make_temp_dir(); }
    void sized(const char* name, size_t size) { write_bytes(dir + "/" + name, pattern_bytes(size, 3)); }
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
        free(region);
    }
}

TEST_F(DescriptorRomTest, EightSpriteFilesOfFourMegabytesFillTheRegion)
{
    const char* names[8] = {"tsr-c1.bin", "tsr-c2.bin", "tsr-c3.bin", "tsr-c4.bin",
                            "tsr-c5.bin", "tsr-c6.bin", "tsr-c7.bin", "tsr-c8.bin"};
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
        EXPECT_EQ(err, "");
        free(region);
    }
}

} // namespace
