// The demo ROM set as the build writes it: file sizes, the system program's vectors and jump
// table, the game's vectors and header, the zoom table, the tile encoders against decoders
// written here from the tile formats, and the font.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/demo_data/demo_data.h"

// The ROM directory, compiled in: the test environment's variables do not reach every runner.
static std::string rom_dir(void)
{
    return QUILLON_DEMO_ROM_DIR;
}

// A file that can't be opened gives an empty vector, not a failure of its own, so callers check
// the size before they index into the result.
static std::vector<uint8_t> read_rom(const char* name)
{
    std::vector<uint8_t> data;
    std::string path = rom_dir() + "/" + name;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return data;
    // The value stays an int until EOF is ruled out. In a char, a 0xFF byte, which the ROMs use as
    // padding, could pass for EOF and cut the file short.
    int c;
    while ((c = fgetc(f)) != EOF)
        data.push_back((uint8_t)c);
    fclose(f);
    return data;
}

// The 68000's view of a file stored low byte first.
static uint32_t long_swapped(const std::vector<uint8_t>& rom, size_t offset)
{
    // Only the bytes inside each 16-bit word are swapped; the high word still comes first. Stored
    // bytes 34 12 78 56 read as 0x12345678. Nothing checks the range, so offset + 3 must lie
    // inside the ROM.
    return (uint32_t)rom[offset + 1] << 24 | (uint32_t)rom[offset] << 16 |
           (uint32_t)rom[offset + 3] << 8 | rom[offset + 2];
}

static uint16_t word_swapped(const std::vector<uint8_t>& rom, size_t offset)
{
    return (uint16_t)(rom[offset + 1] << 8 | rom[offset]);
}

struct rom_size_case {
    const char* name;
    size_t size;
};

TEST(DemoData, EveryFileHasItsSize)
{
    static const rom_size_case cases[] = {
        {"vksys.bin", 0x20000}, {"vkfix.bin", 0x20000}, {"vkzoom.bin", 0x10000},
        {"qd-p1.bin", 0x100000}, {"qd-p2.bin", 0x200000}, {"qd-s1.bin", 0x80000},
        {"qd-c1.bin", 0x40000}, {"qd-c2.bin", 0x40000}, {"qd-c3.bin", 0x20000},
        {"qd-c4.bin", 0x20000}, {"qd-c5.bin", 0x400000}, {"qd-c6.bin", 0x400000},
    };
    // EXPECT rather than ASSERT lets one run report every wrong file. A missing one shows up as
    // size 0.
    for (const rom_size_case& c : cases)
        EXPECT_EQ(read_rom(c.name).size(), c.size) << c.name;
}

TEST(DemoData, SystemVectorsPointIntoTheSystemRom)
{
    std::vector<uint8_t> rom = read_rom("vksys.bin");
    ASSERT_EQ(rom.size(), 0x20000u);
    uint32_t sp = long_swapped(rom, 0);
    EXPECT_GE(sp, 0x100000u);
    // The upper bound is inclusive because a 68000 push decrements the stack pointer before it
    // writes, so the pointer may start just past the last usable byte.
    EXPECT_LE(sp, 0x110000u);
    EXPECT_EQ(sp & 1, 0u);
    // Vector 0 is the initial stack pointer, checked above, so the code addresses start at vector
    // 1, the reset PC.
    for (int v = 1; v < 64; v++) {
        uint32_t target = long_swapped(rom, 4 * v);
        EXPECT_GE(target, 0xC00000u) << "vector " << v;
        EXPECT_LT(target, 0xC20000u) << "vector " << v;
        // The 68000 raises an address error when it fetches an instruction from an odd address.
        EXPECT_EQ(target & 1, 0u) << "vector " << v;
    }
    // The reset PC's first instruction sets the status register: MOVE #imm,SR (0x46FC 0x2700).
    uint32_t pc = long_swapped(rom, 4) - 0xC00000;
    EXPECT_EQ(word_swapped(rom, pc), 0x46FC);
    EXPECT_EQ(word_swapped(rom, pc + 2), 0x2700);
}

TEST(DemoData, SystemServicesAreJumpsAtFixedAddresses)
{
    std::vector<uint8_t> rom = read_rom("vksys.bin");
    ASSERT_EQ(rom.size(), 0x20000u);
    for (int k = 0; k < 6; k++) {
        // Each entry takes 6 bytes, a 2-byte opcode and a 4-byte target, so service 5 sits at
        // 0x21E.
        size_t at = 0x200 + 6 * k;
        EXPECT_EQ(word_swapped(rom, at), 0x4EF9) << "service " << k; // JMP (xxx).L
        uint32_t target = long_swapped(rom, at + 2);
        // The lower bound keeps targets clear of the first 0x400 bytes, which hold the vectors and
        // this jump table.
        EXPECT_GE(target, 0xC00400u) << "service " << k;
        EXPECT_LT(target, 0xC20000u) << "service " << k;
    }
}

TEST(DemoData, GameVectorsAndHeader)
{
    std::vector<uint8_t> p1 = read_rom("qd-p1.bin");
    ASSERT_EQ(p1.size(), 0x100000u);
    for (int v = 25; v <= 27; v++) { // the three interrupt autovectors
        uint32_t target = long_swapped(p1, 4 * v);
        // Game addresses equal file offsets here, so no base is subtracted. A handler below 0x200
        // would lie among the vectors or the header at 0x100.
        EXPECT_GE(target, 0x200u) << "vector " << v;
        EXPECT_LT(target, 0x100000u) << "vector " << v;
    }
    std::string magic;
    // i ^ 1 visits offsets 1, 0, 3, 2 and so on, which undoes the byte swap: the Q is stored at
    // 0x101 and the G at 0x100.
    for (int i = 0; i < 8; i++)
        magic += (char)p1[0x100 + (i ^ 1)];
    EXPECT_EQ(magic, "QGAMEHDR");
    EXPECT_EQ(long_swapped(p1, 0x108), long_swapped(p1, 4)); // entry point = reset PC
}

TEST(DemoData, BothBanksOfTheWindowHoldCode)
{
    std::vector<uint8_t> p2 = read_rom("qd-p2.bin");
    ASSERT_EQ(p2.size(), 0x200000u);
    for (size_t bank = 0; bank < 2; bank++) {
        size_t base = bank * 0x100000;
        int used = 0;
        // Counts bytes that differ from the 0xFF padding. An empty bank would give 0, and more
        // than half of the 64 must be in use.
        for (size_t i = 0; i < 64; i++)
            used += p2[base + i] != 0xFF;
        EXPECT_GT(used, 32) << "bank " << bank;
        // Past the routines the bank is padding.
        EXPECT_EQ(p2[base + 0xFFFFE], 0xFF) << "bank " << bank;
    }
}

TEST(DemoData, ZoomTableIsALinearShrink)
{
    std::vector<uint8_t> zoom = read_rom("vkzoom.bin");
    ASSERT_EQ(zoom.size(), 0x10000u);
    for (int v = 0; v < 256; v++) {
        // Starting at -1 lets source row 0 pass the strictly-greater check on the first row.
        int distinct = 0, previous = -1;
        for (int row = 0; row < 256; row++) {
            int source = zoom[(v << 8) | row]; // tile << 4 | line = source row 0-255
            if (row <= v) {
                // With v = 2, rows 0, 1 and 2 take source rows 0, 85 and 170; with v = 127, every
                // second source row is taken.
                EXPECT_EQ(source, row * 256 / (v + 1)) << "v " << v << " row " << row;
                EXPECT_GT(source, previous);
                distinct++;
                previous = source;
            } else {
                // 0xFF marks the rows past the shrunken height. It is a real source row only at v
                // = 255, row 255, which the branch above handles.
                EXPECT_EQ(source, 0xFF) << "v " << v << " row " << row;
            }
        }
        // Sources rise strictly, so counting the rows also counts the different source rows.
        EXPECT_EQ(distinct, v + 1);
    }
    for (int row = 0; row < 256; row++)
        EXPECT_EQ(zoom[0xFF00 | row], row); // no shrink: every row as it is
}

// Sprite tile format: row r's columns 0-7 at bytes 64 + 4r..., columns 8-15 at bytes 4r...;
// column c of a half is bit c; bytes +0, +2, +1, +3 give value bits 0, 1, 2, 3.
static uint8_t sprite_pixel(const uint8_t* tile, int r, int x)
{
    // For row 2, column 9 this selects bytes 8 to 11, and the pixel is bit 1 of each.
    const uint8_t* b = tile + (x < 8 ? 64 + 4 * r : 4 * r);
    int c = x & 7;
    return (uint8_t)(((b[0] >> c) & 1) | ((b[2] >> c) & 1) << 1 | ((b[1] >> c) & 1) << 2 |
                     ((b[3] >> c) & 1) << 3);
}

// Fix tile format: pixels 0-1 of row r in byte 16 + r, 2-3 in 24 + r, 4-5 in r, 6-7 in 8 + r,
// the left one in the low nibble.
static uint8_t fix_pixel(const uint8_t* tile, int r, int x)
{
    // Indexed by column pair: column 5 is in pair 2, so it comes from byte r, high nibble.
    static const int byte_of_pair[4] = {16, 24, 0, 8};
    uint8_t b = tile[byte_of_pair[x / 2] + r];
    return (uint8_t)((x & 1) ? b >> 4 : b & 15);
}

TEST(DemoData, SpriteEncoderRoundTrips)
{
    uint8_t pixels[256], tile[128];
    // The fixed seed gives the same tiles on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int pass = 0; pass < 20; pass++) {
        for (int i = 0; i < 256; i++) {
            seed = seed * 1103515245u + 12345u;
            // Takes bits 16 to 19 because the low bits of this kind of generator repeat after very
            // short cycles.
            pixels[i] = (uint8_t)((seed >> 16) & 15);
        }
        demo_encode_sprite_tile(pixels, tile);
        for (int r = 0; r < 16; r++)
            for (int x = 0; x < 16; x++)
                ASSERT_EQ(sprite_pixel(tile, r, x), pixels[16 * r + x]) << r << "," << x;
    }
}

struct sprite_byte_case {
    int row, column, value, byte;
    uint8_t bits;
};

// Literal byte positions catch a layout mistake that the encoder and sprite_pixel might share,
// which would cancel out in the round trip. For row 3, column 2, value 15, the left half starts at
// 64 + 12 = 76 and column 2 is bit 0x04, set in all four bytes from 76 to 79.
TEST(DemoData, SpriteEncoderPlacesEachBit)
{
    static const sprite_byte_case cases[] = {
        {0, 0, 1, 64, 0x01}, {0, 7, 4, 65, 0x80}, {0, 8, 8, 3, 0x01},
        {15, 15, 2, 62, 0x80}, {3, 2, 15, 76, 0x04},
    };
    for (const sprite_byte_case& c : cases) {
        uint8_t pixels[256] = {}, tile[128];
        pixels[16 * c.row + c.column] = (uint8_t)c.value;
        demo_encode_sprite_tile(pixels, tile);
        EXPECT_EQ(tile[c.byte] & c.bits, c.bits) << c.row << "," << c.column;
        // One pixel may set only as many bits in the whole tile as its value has, so this total
        // exposes stray bits elsewhere.
        int set = 0;
        for (int i = 0; i < 128; i++)
            set += __builtin_popcount(tile[i]);
        EXPECT_EQ(set, __builtin_popcount(c.value)) << c.row << "," << c.column;
    }
}

TEST(DemoData, FixEncoderRoundTrips)
{
    uint8_t pixels[64], tile[32];
    // As 3 and 16 share no factor, each pixel position takes all 16 values over the 16 passes.
    for (int pass = 0; pass < 16; pass++) {
        for (int i = 0; i < 64; i++)
            pixels[i] = (uint8_t)((i * 7 + pass * 3) & 15);
        demo_encode_fix_tile(pixels, tile);
        for (int r = 0; r < 8; r++)
            for (int x = 0; x < 8; x++)
                ASSERT_EQ(fix_pixel(tile, r, x), pixels[8 * r + x]) << r << "," << x;
    }
    // Pins the nibble order with literal values: left pixel 1 in the low nibble and right pixel 2
    // in the high one make 0x21.
    uint8_t one[64] = {};
    one[0] = 1;
    one[1] = 2;
    demo_encode_fix_tile(one, tile);
    EXPECT_EQ(tile[16], 0x21);
}

TEST(DemoData, FontCoversPrintableAscii)
{
    EXPECT_EQ(demo_font_glyph(0x1F), nullptr);
    EXPECT_EQ(demo_font_glyph(0x7F), nullptr);
    std::vector<std::string> seen;
    for (int ch = 0x20; ch <= 0x7E; ch++) {
        const uint8_t* g = demo_font_glyph(ch);
        ASSERT_NE(g, nullptr) << ch;
        int bits = 0;
        for (int r = 0; r < 8; r++) {
            bits += __builtin_popcount(g[r]);
            // Bit 7 is the leftmost column, so 0x83 covers columns 0, 6 and 7.
            EXPECT_EQ(g[r] & 0x83, 0) << "glyph " << (char)ch << " leaves column 0, 6 and 7";
        }
        EXPECT_EQ(g[7], 0) << "glyph " << (char)ch << " leaves row 7 for the shadow";
        if (ch == ' ')
            EXPECT_EQ(bits, 0);
        else
            EXPECT_GT(bits, 0) << (char)ch;
        // The explicit length matters: glyph rows can be zero, and a plain C string would end at
        // the first one. Glyphs must differ because cell_char in the end-to-end tests returns the
        // first match.
        std::string key((const char*)g, 8);
        for (const std::string& other : seen)
            EXPECT_NE(key, other) << "glyph " << (char)ch << " repeats another";
        seen.push_back(key);
    }
}

// The fix images hold the font at its ASCII codes: the system set in value 1, the game's bank k
// in value 1 + k; the shadow is value 15.
TEST(DemoData, FixImagesHoldTheFont)
{
    std::vector<uint8_t> sys = read_rom("vkfix.bin"), game = read_rom("qd-s1.bin");
    ASSERT_EQ(sys.size(), 0x20000u);
    ASSERT_EQ(game.size(), 0x80000u);
    struct image_case {
        const std::vector<uint8_t>* image;
        // A bank is 4096 tiles of 32 bytes, or 0x20000 bytes, so four banks fill the game's
        // 0x80000. Code 4096 + 'A' starts at byte 0x20820.
        int first_code, value;
    } cases[] = {{&sys, 0, 1}, {&game, 0, 1}, {&game, 4096, 2}, {&game, 8192, 3},
                 {&game, 12288, 4}};
    for (const image_case& c : cases) {
        for (int ch = 0x20; ch <= 0x7E; ch++) {
            const uint8_t* tile = c.image->data() + 32 * (c.first_code + ch);
            const uint8_t* g = demo_font_glyph(ch);
            for (int r = 0; r < 8; r++) {
                for (int x = 0; x < 8; x++) {
                    uint8_t p = fix_pixel(tile, r, x);
                    bool on = g[r] & (0x80 >> x);
                    // An unlit pixel may be clear or shadow; where the shadow falls is not
                    // checked.
                    EXPECT_TRUE(on ? p == c.value : (p == 0 || p == 15))
                        << (char)ch << " code " << c.first_code + ch << " " << r << "," << x;
                }
            }
        }
    }
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(sys[i], 0) << "system fix tile 0 must be transparent";
}

TEST(DemoData, SpritePairsInterleaveToTheDrawnRegion)
{
    std::vector<uint8_t> region(DEMO_SPRITE_SIZE);
    demo_make_sprites(region.data());
    for (int pair = 0; pair < 3; pair++) {
        std::vector<uint8_t> even = read_rom(demo_sprite_files[2 * pair]);
        std::vector<uint8_t> odd = read_rom(demo_sprite_files[2 * pair + 1]);
        size_t position = demo_sprite_pair_start[pair];
        // The loop below indexes both files by the even file's size, so they must match first.
        ASSERT_EQ(even.size(), odd.size()) << "pair " << pair;
        // Each pair must end exactly where the next begins, so the start table needs a fourth
        // entry as the end mark. This also catches two missing files, whose sizes would match as 0
        // and 0.
        ASSERT_EQ(position + 2 * even.size(), demo_sprite_pair_start[pair + 1]) << "pair " << pair;
        for (size_t j = 0; j < even.size(); j++) {
            ASSERT_EQ(even[j], region[position + 2 * j]) << "pair " << pair << " byte " << j;
            ASSERT_EQ(odd[j], region[position + 2 * j + 1]) << "pair " << pair << " byte " << j;
        }
    }
    // Tile 0 is transparent; the ship, the big letters and the ruby past tile 65,535 are drawn.
    for (int i = 0; i < 128; i++)
        EXPECT_EQ(region[i], 0);
    // Each counter holds the non-transparent pixels out of a tile's 256. The letter's tile is
    // found by adding its ASCII code to the big font's first tile.
    int ship = 0, letter = 0, ruby = 0;
    for (int r = 0; r < 16; r++) {
        for (int x = 0; x < 16; x++) {
            ship += sprite_pixel(&region[128 * (DEMO_TILE_SHIP + 1)], r, x) != 0;
            letter += sprite_pixel(&region[128 * (DEMO_TILE_BIG_FONT + 'Q')], r, x) != 0;
            ruby += sprite_pixel(&region[128 * (size_t)DEMO_TILE_RUBY], r, x) != 0;
        }
    }
    EXPECT_GT(ship, 40);
    EXPECT_GT(letter, 40);
    EXPECT_GT(ruby, 40);
}
