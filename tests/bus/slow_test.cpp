// The slow paths: region dispatch and its byte lanes, open bus and dropped writes, the
// side-effect-free peek, and the access log with its shadow tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bus/bus.h"
#include "bus/bus_internal.h"
#include "bus/io.h"
#include "tests/bus/fakes.h"
#include "tests/bus/machine.h"

// These tests cover accesses that no page pointer answers, and the log that sends each access down
// that slow path. bus_log_begin empties the live page tables and keeps the map in shadow tables,
// so accesses are recorded while still reaching their memory or device; bus_log_end puts the map
// back and hands out the entries. Device fakes record their calls in fake_calls, which is compared
// in order with an expected list. The two operators here let the tests compare log entries and
// print them when a check fails.
static bool operator==(const bus_log_entry& a, const bus_log_entry& b)
{
    return a.is_write == b.is_write && a.size == b.size && a.address == b.address && a.value == b.value;
}

// Both operators stand outside the unnamed namespace because std::vector and gtest find them
// through the namespace of bus_log_entry. The casts to int make byte-sized fields print as numbers
// instead of characters, and std::dec restores the stream for what follows.
static std::ostream& operator<<(std::ostream& os, const bus_log_entry& e)
{
    return os << "{" << (int)e.is_write << ", " << (int)e.size << ", 0x" << std::hex << e.address
              << ", 0x" << e.value << std::dec << "}";
}

namespace {

class BusSlow : public bus_machine {
protected:
    void SetUp() override
    {
        bus_machine::SetUp();
        start(0x300000);
        io_init(1);
        // Emptied last, so that calls made during the setup do not count as part of a test.
        fake_calls.clear();
    }
};

enum kind { READ8, READ16, WRITE8, WRITE16 };

struct access {
    kind k;
    uint32_t address;
    uint16_t value;  // written, or expected read result
};

// calls is the exact sequence that the one access must cause; an empty list demands that no device
// is called at all.
struct dispatch_case {
    access a;
    std::vector<fake_call> calls;
};

// Sets read_value for reads only, and a byte read is widened with zeros. Writes leave it as it
// was, so callers must not compare it after them.
void perform(const access& a, uint16_t* read_value)
{
    switch (a.k) {
    case READ8: *read_value = test_read8(a.address); break;
    case READ16: *read_value = test_read16(a.address); break;
    case WRITE8: test_write8(a.address, (uint8_t)a.value); break;
    case WRITE16: test_write16(a.address, a.value); break;
    }
}

TEST_F(BusSlow, RegionDispatchAndByteLanes)
{
    // A byte stored to the video chip is doubled, so 0x12 at 0x3C0003 arrives as 0x1212 at
    // 0x3C0002, while a byte read takes one half of the word, the low one at odd addresses.
    // Latches go by address and not by data: storing 0x0000 at 0x3A000A still passes 1 to both
    // calls. Reading 0x320000 joins the audio reply 0x66 from the even address with 0x3F from the
    // odd one, where both clock outputs are 0.
    const dispatch_case cases[] = {
        // the video chip sees whole words only
        {{WRITE8, 0x3C0003, 0x12}, {{"video_chip_write", 0x3C0002, 0x1212}}},
        {{WRITE8, 0x3DFFFE, 0xA5}, {{"video_chip_write", 0x3DFFFE, 0xA5A5}}},
        {{WRITE16, 0x3C000C, 0x1234}, {{"video_chip_write", 0x3C000C, 0x1234}}},
        {{READ16, 0x3C0004, 0xBEEF}, {{"video_chip_read", 0x3C0004, 0}}},
        {{READ8, 0x3C0005, 0xEF}, {{"video_chip_read", 0x3C0004, 0}}},
        {{READ8, 0x3D0006, 0xBE}, {{"video_chip_read", 0x3D0006, 0}}},
        // the palette: the whole 4 MB, the address passed on unchanged
        {{WRITE16, 0x4ABCDE, 0x4321}, {{"video_palette_write", 0x4ABCDE, 0x4321}}},
        {{READ16, 0x7FFFFE, 0x0000}, {{"video_palette_read", 0x7FFFFE, 0}}},
        {{WRITE8, 0x7FFFFF, 0x5C},
         {{"video_palette_read", 0x7FFFFE, 0}, {"video_palette_write", 0x7FFFFE, 0x005C}}},
        {{WRITE8, 0x400246, 0x5A},
         {{"video_palette_read", 0x400246, 0}, {"video_palette_write", 0x400246, 0x5ADE}}},
        {{READ8, 0x400247, 0xDE}, {{"video_palette_read", 0x400246, 0}}},
        {{READ8, 0x600246, 0xC0}, {{"video_palette_read", 0x600246, 0}}},
        {{READ16, 0x5FE246, 0xC0DE}, {{"video_palette_read", 0x5FE246, 0}}},
        // input/output: two byte accesses, the even address first
        {{WRITE16, 0x320000, 0x1234}, {{"audio_write_command", 0, 0x12}}},
        {{WRITE8, 0x320001, 0x34}, {}},
        {{WRITE16, 0x300000, 0x0000}, {{"watchdog_kick", 0, 0}}},
        {{WRITE16, 0x3A000E, 0xFFFF}, {{"video_set_palette_bank", 0, 1}}},
        {{WRITE16, 0x3BFFFE, 0x0000}, {{"video_set_palette_bank", 0, 0}}},
        {{WRITE16, 0x3A000A, 0x0000}, {{"video_set_fix_source", 0, 1}, {"audio_select_rom", 0, 1}}},
        {{READ16, 0x320000, 0x6600 | 0x3F}, {{"audio_read_reply", 0, 0}}},
        {{READ16, 0x340000, 0xFFFF}, {}},
        {{READ8, 0x3FFFFF, 0xFF}, {}},
        // open bus and dropped writes
        {{READ16, 0x800000, 0xFFFF}, {}},
        {{READ8, 0x800000, 0xFF}, {}},
        {{READ16, 0xE00000, 0xFFFF}, {}},
        {{READ8, 0xE00001, 0xFF}, {}},
        {{READ16, 0xFFFFFE, 0xFFFF}, {}},
        {{READ8, 0xFFFFFF, 0xFF}, {}},
        {{READ16, 0xBFFFFE, 0xFFFF}, {}},
        {{WRITE16, 0x800000, 0x1234}, {}},
        {{WRITE8, 0xE12345, 0x12}, {}},
        {{WRITE16, 0x2FFFEE, 0x0001}, {}},
    };
    for (const dispatch_case& c : cases) {
        fake_calls.clear();
        fake_video_chip_word = 0xBEEF;
        // Set again for every case, because the byte store to 0x400246 leaves 0x5ADE in this word
        // and the later read at 0x600246 would then give 0x5A instead of 0xC0.
        fake_palette[0x123] = 0xC0DE;  // the word at 0x400246 and its mirrors
        fake_audio_reply = 0x66;
        uint16_t got = 0;
        perform(c.a, &got);
        if (c.a.k == READ8 || c.a.k == READ16) {
            EXPECT_EQ(got, c.a.value) << std::hex << "address 0x" << c.a.address;
        }
        EXPECT_EQ(fake_calls, c.calls) << std::hex << "address 0x" << c.a.address;
    }
}

TEST_F(BusSlow, PaletteByteWritesReadModifyWriteTheWord)
{
    struct palette_case {
        uint32_t address;
        uint8_t value;
        uint16_t word_after;
    };
    const palette_case cases[] = {
        {0x400001, 0x34, 0xAB34},
        {0x400000, 0x34, 0x34CD},
        {0x402001, 0x34, 0xAB34},  // the palette decodes 8 KB, so this is the same word
    };
    for (const palette_case& c : cases) {
        // Seeded for each case, as each store changes this word. With 0xABCD the half that is not
        // addressed must survive: 0x34 at the odd address gives 0xAB34 and at the even one 0x34CD.
        fake_palette[0] = 0xABCD;
        test_write8(c.address, c.value);
        EXPECT_EQ(fake_palette[0], c.word_after) << std::hex << c.address;
    }
    fake_palette[0] = 0xABCD;
    EXPECT_EQ(test_read8(0x400001), 0xCD);
    EXPECT_EQ(test_read8(0x400000), 0xAB);
}

TEST_F(BusSlow, WordReadOfThePortsPutsTheEvenPortHigh)
{
    // Pressed inputs read as 0. INPUT_UP and INPUT_D clear bits 0 and 7 of player 2's port, which
    // turns 0xFF into 0x7E; INPUT_RIGHT and INPUT_A clear bits 3 and 4 of player 1's, which gives
    // 0xE7.
    input_state in = {};
    in.p2 = INPUT_UP | INPUT_D;
    in.p1 = INPUT_RIGHT | INPUT_A;
    io_set_inputs(&in);
    EXPECT_EQ(test_read16(0x340000), 0x7EFF);
    EXPECT_EQ(test_read16(0x300000), 0xE7FF);
    EXPECT_EQ(test_read16(0x300080), 0xE7BF);
}

TEST_F(BusSlow, PeekReadsTheMapAndNothingElse)
{
    struct peek_case {
        uint32_t address;
        uint16_t value;
    };
    // 0xFF200003 is cut to 0x200003 and then to 0x200002, which bank 0 maps to program ROM offset
    // 0x100002. The 0x3A0002 entry is a latch address, where an ordinary access could change a
    // setting.
    const peek_case cases[] = {
        // devices and ports: no page, so open bus, and no device is called
        {0x3C0000, 0xFFFF}, {0x3DFFFE, 0xFFFF}, {0x400000, 0xFFFF}, {0x7FFFFE, 0xFFFF},
        {0x320000, 0xFFFF}, {0x300001, 0xFFFF}, {0x3A0002, 0xFFFF}, {0x380050, 0xFFFF},
        {0x800000, 0xFFFF}, {0xE00000, 0xFFFF}, {0xFFFFFE, 0xFFFF},
        // memory through every kind of page, the address cut to 24 bits with bit 0 dropped
        {0x000000, sys_word(0)}, {0x000081, prom_word(0x80)}, {0x1000080, prom_word(0x80)},
        {0xFF200003, prom_word(0x100002)}, {0x2FFFF0, prom_word(0x1FFFF0)},
        {0xC10000, sys_word(0x10000)}, {0x1F0011, 0xABCD}, {0xD80020, 0x1234},
    };
    fake_palette[0] = 0x1234;
    fake_video_chip_word = 0x5678;
    fake_audio_reply = 0x9A;
    bus_work_ram[0x10] = 0xAB;
    bus_work_ram[0x11] = 0xCD;
    bus_backup_ram[0x20] = 0x12;
    bus_backup_ram[0x21] = 0x34;
    // In the second pass the live tables are empty, so the peek has to find its pages in the
    // shadow tables, and it must do so without adding log entries.
    for (int logging = 0; logging < 2; logging++) {
        if (logging)
            bus_log_begin();
        for (const peek_case& c : cases)
            EXPECT_EQ(bus_peek16(c.address), c.value) << std::hex << c.address << " logging " << logging;
        EXPECT_TRUE(fake_calls.empty());
    }
    bus_log_entry* entries;
    EXPECT_EQ(bus_log_end(&entries), 0u);
    EXPECT_EQ(bus_read_pages[0], bus_vector_page) << "a peek of a latch address switches nothing";
    EXPECT_EQ(bus_bank_offset, 0u);
}

TEST_F(BusSlow, LogRecordsEveryAccessInOrderWithItsValue)
{
    fake_video_chip_word = 0x4455;
    bus_log_begin();
    for (int k = 0; k < 256; k++) {
        ASSERT_EQ(bus_read_pages[k], nullptr);
        ASSERT_EQ(bus_write_pages[k], nullptr);
    }
    test_write16(0x100020, 0xCAFE);
    uint16_t back = test_read16(0x1F0020);
    uint8_t rom = test_read8(0x000081);
    // The log keeps what the caller did, not what the device saw: this entry is one byte, 0x12, at
    // the odd address, while the chip receives the word 0x1212 at 0x3C0000. Dropped stores to ROM
    // are logged too.
    test_write8(0x3C0001, 0x12);
    uint8_t chip = test_read8(0x3C0003);
    uint16_t open = test_read16(0x800000);
    test_write8(0x0A0000, 0x77);
    test_write16(0x320000, 0x9900);
    bus_log_entry* entries = nullptr;
    size_t n = bus_log_end(&entries);

    EXPECT_EQ(back, 0xCAFE);
    EXPECT_EQ(bus_work_ram[0x20], 0xCA);
    EXPECT_EQ(chip, 0x55);
    EXPECT_EQ(open, 0xFFFF);
    const std::vector<bus_log_entry> expected = {
        {1, 2, 0x100020, 0xCAFE}, {0, 2, 0x1F0020, 0xCAFE}, {0, 1, 0x000081, rom},
        {1, 1, 0x3C0001, 0x12},   {0, 1, 0x3C0003, 0x55},   {0, 2, 0x800000, 0xFFFF},
        {1, 1, 0x0A0000, 0x77},   {1, 2, 0x320000, 0x9900},
    };
    EXPECT_EQ(std::vector<bus_log_entry>(entries, entries + n), expected);
    EXPECT_EQ(rom, prom_byte(0x81));
    const std::vector<fake_call> devices = {
        {"video_chip_write", 0x3C0000, 0x1212},
        {"video_chip_read", 0x3C0002, 0},
        {"audio_write_command", 0, 0x99},
    };
    EXPECT_EQ(fake_calls, devices);
    EXPECT_EQ(bus_read_pages[0x10], bus_work_ram) << "the map is back after the log";
    EXPECT_EQ(bus_write_pages[0x10], bus_work_ram);
}

// A long access is the caller's two word accesses; the log keeps them as two entries in the
// order made, and widens bytes with zeros whatever their top bit.
TEST_F(BusSlow, LogWidensValuesAndKeepsLongAccessesAsTwoWords)
{
    // The low byte 0x81 has its top bit set, so a sign-extending log would record 0xFF81 where
    // 0x0081 is expected.
    fake_palette[0x10] = 0x8081;  // the word at 0x400020
    fake_palette[0x11] = 0xF0F1;
    bus_work_ram[0xF0] = 0xFE;
    bus_log_begin();
    uint8_t open = test_read8(0x800001);
    uint8_t colour = test_read8(0x400021);
    uint8_t ram = test_read8(0x1000F0);
    test_write16(0x100040, 0x1122);  // a long write, high word first
    test_write16(0x100042, 0x3344);
    test_write16(0x100046, 0x5566);  // a long store to a pre-decremented address, low word first
    test_write16(0x100044, 0x7788);
    uint32_t palette_long = (uint32_t)test_read16(0x400020) << 16 | test_read16(0x400022);
    bus_log_entry* entries;
    size_t n = bus_log_end(&entries);

    EXPECT_EQ(open, 0xFF);
    EXPECT_EQ(colour, 0x81);
    EXPECT_EQ(ram, 0xFE);
    EXPECT_EQ(palette_long, 0x8081F0F1u);
    const std::vector<bus_log_entry> expected = {
        {0, 1, 0x800001, 0xFF},   {0, 1, 0x400021, 0x81},   {0, 1, 0x1000F0, 0xFE},
        {1, 2, 0x100040, 0x1122}, {1, 2, 0x100042, 0x3344}, {1, 2, 0x100046, 0x5566},
        {1, 2, 0x100044, 0x7788}, {0, 2, 0x400020, 0x8081}, {0, 2, 0x400022, 0xF0F1},
    };
    EXPECT_EQ(std::vector<bus_log_entry>(entries, entries + n), expected);
    const uint8_t ram_after[] = {0x11, 0x22, 0x33, 0x44, 0x77, 0x88, 0x55, 0x66};
    EXPECT_EQ(memcmp(bus_work_ram + 0x40, ram_after, sizeof ram_after), 0);
}

TEST_F(BusSlow, NothingIsLoggedWhileTheLogIsOff)
{
    bus_log_begin();
    test_write16(0x100000, 1);
    bus_log_entry* entries;
    ASSERT_EQ(bus_log_end(&entries), 1u);
    test_read16(0x3C0000);
    test_write8(0x400000, 1);
    // bus_write16 is called here without going through the page tables. With the log off it does
    // not reach work RAM either, so the 2 is dropped and the byte checked below is still the 1
    // stored under the log.
    bus_write16(0x100000, 2);
    bus_read8(0x800000);
    EXPECT_EQ(bus_log_count, 1u);
    EXPECT_EQ(bus_work_ram[1], 1) << "a slow-path write with the log off goes to the region";
}

TEST_F(BusSlow, LogGrowsByDoublingAndKeepsItsBuffer)
{
    EXPECT_EQ(bus_log_capacity, 0u);
    bus_log_begin();
    // The buffer is exactly full after 4096 entries and must not grow yet; the read after the loop
    // is entry 4097 and doubles it.
    for (uint32_t i = 0; i < 4096; i++)
        test_write8(0x100000 + i, (uint8_t)i);
    EXPECT_EQ(bus_log_capacity, 4096u);
    test_read16(0x100010);
    EXPECT_EQ(bus_log_capacity, 8192u);
    bus_log_entry* entries;
    size_t n = bus_log_end(&entries);
    ASSERT_EQ(n, 4097u);
    EXPECT_EQ(entries[0], (bus_log_entry{1, 1, 0x100000, 0x00}));
    EXPECT_EQ(entries[4095], (bus_log_entry{1, 1, 0x100FFF, 0xFF}));
    EXPECT_EQ(entries[4096], (bus_log_entry{0, 2, 0x100010, 0x1011}));

    // A new log starts again at entry 0 but keeps the larger buffer, so the capacity stays at 8192
    // until that many entries are exceeded.
    bus_log_begin();
    test_read8(0x100001);
    n = bus_log_end(&entries);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(bus_log_capacity, 8192u);
    EXPECT_EQ(entries[0], (bus_log_entry{0, 1, 0x100001, 0x01}));

    bus_log_begin();
    for (uint32_t i = 0; i < 8193; i++)
        test_read8(0x100000 + (i & 0xFFFF));
    n = bus_log_end(&entries);
    EXPECT_EQ(n, 8193u);
    EXPECT_EQ(bus_log_capacity, 16384u);
    EXPECT_EQ(entries[8192], (bus_log_entry{0, 1, 0x102000, 0x00}));
    EXPECT_EQ(entries[100], (bus_log_entry{0, 1, 0x100064, 0x64}));
}

TEST_F(BusSlow, LogThatCannotGrowStopsTheProcess)
{
    bus_log_begin();
    test_write8(0x100000, 1);
    // A capacity whose double no longer fits in memory at all.
    bus_log_capacity = SIZE_MAX / sizeof(bus_log_entry) / 2 + 1;
    // A count equal to the capacity makes the next append try to grow.
    bus_log_count = bus_log_capacity;
    EXPECT_DEATH(bus_log_append(0, 1, 0x100000, 0), "^fatal: ");
    // EXPECT_DEATH runs its statement in a child process, so this process still has the invented
    // figures. They must be put back before bus_log_end and later appends use them with the real
    // buffer.
    bus_log_capacity = 4096;
    bus_log_count = 0;
    bus_log_entry* entries;
    bus_log_end(&entries);
}

TEST_F(BusSlow, MapChangesInsideTheLogLandInTheShadowTablesAndStay)
{
    bus_log_begin();
    test_write8(0x2FFFFF, 0x01);
    test_write8(0x3A0013, 0x00);  // program-ROM vectors
    test_write8(0x3A001D, 0x00);  // backup RAM unlocked
    // The live entries must stay null after each map change, or the next access to that page would
    // go straight to memory and miss the log.
    EXPECT_EQ(bus_read_pages[0x20], nullptr);
    EXPECT_EQ(bus_read_pages[0], nullptr);
    EXPECT_EQ(bus_write_pages[0xD0], nullptr);
    EXPECT_EQ(bus_shadow_read_pages[0x20], prom.data() + 0x200000);
    // the logged code sees its own map changes at once
    EXPECT_EQ(test_read8(0x200000), prom_byte(0x200000));
    EXPECT_EQ(test_read16(0x000000), prom_word(0));
    test_write8(0xD00005, 0x42);
    EXPECT_EQ(bus_backup_ram[5], 0x42);
    bus_log_entry* entries;
    size_t n = bus_log_end(&entries);
    // The three stores that changed the map count as entries as well, beside the two reads and the
    // store to backup RAM.
    EXPECT_EQ(n, 6u);

    EXPECT_EQ(bus_bank_offset, 0x100000u);
    EXPECT_EQ(bus_read_pages[0x2F], prom.data() + 0x2F0000);
    EXPECT_EQ(bus_read_pages[0], prom.data());
    EXPECT_EQ(bus_write_pages[0xDF], bus_backup_ram);
    EXPECT_EQ(bus_read_pages[0x10], bus_work_ram);
}

// Every map change, the reset's included, goes to the tables that hold the map while logging.
TEST_F(BusSlow, MapResetInsideTheLogLandsInTheShadowTables)
{
    // Vectors, bank and lock are all moved away from their reset values first, so each of the
    // three has something to restore.
    bus_select_vectors(0);
    test_write8(0x2FFFFF, 0x01);
    bus_set_backup_lock(0);
    bus_log_begin();
    bus_map_reset();
    for (int k = 0; k < 256; k++) {
        ASSERT_EQ(bus_read_pages[k], nullptr) << k;
        ASSERT_EQ(bus_write_pages[k], nullptr) << k;
    }
    EXPECT_EQ(bus_shadow_read_pages[0], bus_vector_page);
    EXPECT_EQ(bus_shadow_read_pages[0x20], prom.data() + 0x100000);
    EXPECT_EQ(bus_shadow_write_pages[0xD0], nullptr);
    // Both directions of the lock run while logging, ending locked. Had either worked on the live
    // tables, the shadow map restored by bus_log_end would not agree with the last call.
    bus_set_backup_lock(0);
    bus_set_backup_lock(1);
    bus_log_entry* entries;
    bus_log_end(&entries);
    EXPECT_EQ(bus_read_pages[0], bus_vector_page);
    EXPECT_EQ(bus_bank_offset, 0u);
    EXPECT_EQ(bus_read_pages[0x2F], prom.data() + 0x1F0000);
    EXPECT_EQ(bus_write_pages[0xDF], nullptr);
    EXPECT_EQ(bus_write_pages[0x1F], bus_work_ram);
}

} // namespace
