// The memory map: mirrors, the vector page, the bank window and its register, backup RAM and
// its lock, the machine reset's share, and the refusal of program ROM sizes that do not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "bus/bus.h"
#include "bus/bus_internal.h"
#include "tests/bus/fakes.h"
#include "tests/bus/machine.h"

namespace {

// The tests build a machine with start, drive it with reads, writes and bus calls, and check both
// the bytes that come back and the pointers in the page tables. The tables have 256 entries, one
// for each 64 KB of a 24-bit address space; null means that the page has no memory to reach
// directly. Expected places are offsets into the prom and sysrom images. Where a loop needs a new
// machine for each case, it calls SetUp and then start again, in that order.
enum source { PROM, SYSROM, WORK_RAM, BACKUP_RAM, OPEN };

struct read_case {
    uint64_t prom_size;
    uint32_t address;
    source from;
    uint32_t offset;  // into the source
};

class BusMap : public bus_machine {
protected:
    // Looks the byte up in the live images and RAM buffers, so it has to run after start has built
    // the images for the case's ROM size. For OPEN the offset is not used.
    uint8_t expected(const read_case& c)
    {
        switch (c.from) {
        case PROM: return prom[c.offset];
        case SYSROM: return sysrom[c.offset];
        case WORK_RAM: return bus_work_ram[c.offset];
        case BACKUP_RAM: return bus_backup_ram[c.offset];
        default: return 0xFF;
        }
    }
};

TEST_F(BusMap, ReadsReachTheirImageThroughEveryMirrorAfterReset)
{
    // Mirrors follow from a remainder: 0xCF1234 lies 0xF1234 into the system ROM's range, and
    // 0xF1234 modulo 0x20000 is 0x11234. The window at 0x200000 begins with bank 0, which for a
    // ROM above 1 MB is the part from offset 0x100000 on.
    const read_case cases[] = {
        // the vector page: the system ROM's first 0x80 bytes over the program ROM's first page
        {0x300000, 0x000000, SYSROM, 0x00000}, {0x300000, 0x00007F, SYSROM, 0x0007F},
        {0x300000, 0x000080, PROM, 0x00080},   {0x300000, 0x00FFFF, PROM, 0x0FFFF},
        {0x300000, 0x010000, PROM, 0x10000},   {0x300000, 0x0FFFFF, PROM, 0xFFFFF},
        {0x300000, 0x200000, PROM, 0x100000},  {0x300000, 0x2FFFFF, PROM, 0x1FFFFF},
        // a ROM of less than 1 MB repeats through the first MB and through the window
        {0x80000, 0x080000, PROM, 0x00000},    {0x80000, 0x0C1234, PROM, 0x41234},
        {0x80000, 0x280000, PROM, 0x00000},    {0x80000, 0x212345, PROM, 0x12345},
        {0x80000, 0x000080, PROM, 0x00080},
        // 128 KB of system ROM repeated 8 times
        {0x300000, 0xC00000, SYSROM, 0x00000}, {0x300000, 0xC10000, SYSROM, 0x10000},
        {0x300000, 0xC20000, SYSROM, 0x00000}, {0x300000, 0xCF1234, SYSROM, 0x11234},
        {0x300000, 0xCE0101, SYSROM, 0x00101},
        // RAM mirrors
        {0x300000, 0x10ABCD, WORK_RAM, 0xABCD}, {0x300000, 0x1FABCD, WORK_RAM, 0xABCD},
        {0x300000, 0xD01234, BACKUP_RAM, 0x1234}, {0x300000, 0xDF1234, BACKUP_RAM, 0x1234},
        // no memory
        {0x300000, 0x800000, OPEN, 0},          {0x300000, 0xBFFFFF, OPEN, 0},
        {0x300000, 0xE00000, OPEN, 0},          {0x300000, 0xFFFFFF, OPEN, 0},
    };
    for (const read_case& c : cases) {
        SetUp();
        for (uint32_t i = 0; i < BUS_PAGE_SIZE; i++) {
            bus_work_ram[i] = (uint8_t)(i * 5 + 1);
            bus_backup_ram[i] = (uint8_t)(i * 11 + 2);
        }
        start(c.prom_size);
        EXPECT_EQ(test_read8(c.address), expected(c))
            << std::hex << "ROM size 0x" << c.prom_size << ", address 0x" << c.address;
    }
}

TEST_F(BusMap, MirrorsShareOneBufferAndReadOnlyPagesHaveNoWriteEntry)
{
    start(0x300000);
    // Comparing pointers rather than bytes proves that the mirrors are one buffer and not copies
    // that would drift apart after a write. A null write entry keeps stores out of ROM and locked
    // RAM, and in page 0x2F it also lets a store reach the bank register instead of memory.
    for (int k = 0; k < 16; k++) {
        EXPECT_EQ(bus_read_pages[0x10 + k], bus_work_ram);
        EXPECT_EQ(bus_write_pages[0x10 + k], bus_work_ram);
        EXPECT_EQ(bus_read_pages[0xD0 + k], bus_backup_ram);
        EXPECT_EQ(bus_write_pages[0xD0 + k], nullptr) << "backup RAM starts locked";
        EXPECT_EQ(bus_write_pages[k], nullptr);
        EXPECT_EQ(bus_write_pages[0x20 + k], nullptr);
        EXPECT_EQ(bus_write_pages[0xC0 + k], nullptr);
    }
    for (int k = 0x30; k < 0xC0; k++)
        EXPECT_EQ(bus_read_pages[k], nullptr) << std::hex << k;
    for (int k = 0xE0; k < 0x100; k++)
        EXPECT_EQ(bus_read_pages[k], nullptr) << std::hex << k;
}

TEST_F(BusMap, WorkRamWritesReadBackThroughEveryMirror)
{
    start(0x300000);
    test_write8(0x10ABCD, 0x5A);
    EXPECT_EQ(test_read8(0x1FABCD), 0x5A);
    test_write16(0x1F0010, 0x1234);
    EXPECT_EQ(test_read16(0x100010), 0x1234);
    EXPECT_EQ(bus_work_ram[0x10], 0x12);
    EXPECT_EQ(bus_work_ram[0x11], 0x34);
}

TEST_F(BusMap, VectorLatchSwitchesOnlyTheFirstPage)
{
    start(0x300000);
    // If both images began with the same word, the checks below could not tell which one answers,
    // so the test stops here.
    ASSERT_NE(sys_word(0), prom_word(0));
    EXPECT_EQ(test_read16(0x000000), sys_word(0));
    EXPECT_EQ(test_read16(0x000080), prom_word(0x80));
    // With 0 the first page is the program ROM alone; with 1 it is the mixed page again. 0x7E is
    // the last word taken from the system ROM and 0x80 the first after it, so the two reads pin
    // down the border.
    bus_select_vectors(0);
    EXPECT_EQ(test_read16(0x000000), prom_word(0));
    EXPECT_EQ(bus_read_pages[1], prom.data() + 0x10000);
    bus_select_vectors(1);
    EXPECT_EQ(test_read16(0x000000), sys_word(0));
    EXPECT_EQ(test_read16(0x00007E), sys_word(0x7E));
    EXPECT_EQ(test_read16(0x000080), prom_word(0x80));
}

struct bank_write {
    int size;          // 1 byte, 2 word
    uint32_t address;
    uint16_t value;
};

// bank_offset is the bank number times 0x100000, before any wrap. With 3 MB of ROM and bank 7 it
// is 0x700000; modulo the 0x200000 bytes beyond the first MB that leaves 0x100000, and adding the
// first MB gives a window_offset of 0x200000.
struct bank_case {
    uint64_t prom_size;
    std::vector<bank_write> writes;
    uint32_t window_offset;  // ROM offset that 0x200000 shows afterwards
    uint32_t bank_offset;
};

TEST_F(BusMap, BankRegisterSelectsTheWindow)
{
    // The register answers from 0x2FFFF0 to 0x2FFFFF, at odd and even addresses alike. The word
    // 0x0700 selects bank 0 because its high byte does not count. Without banks both offsets stay
    // 0 after a store.
    const bank_case cases[] = {
        {0x300000, {{1, 0x2FFFFF, 0x01}}, 0x200000, 0x100000},
        {0x300000, {{1, 0x2FFFFF, 0x01}, {2, 0x2FFFF0, 0x0002}}, 0x100000, 0x200000},
        {0x300000, {{1, 0x2FFFF1, 0x07}}, 0x200000, 0x700000},
        {0x300000, {{1, 0x2FFFF4, 0x03}}, 0x200000, 0x300000},
        {0x300000, {{1, 0x2FFFF8, 0xF9}}, 0x200000, 0x100000},  // bits 0-2 only
        {0x300000, {{2, 0x2FFFFE, 0x0105}}, 0x200000, 0x500000}, // a word's low byte
        {0x300000, {{2, 0x2FFFF2, 0x0700}}, 0x100000, 0x000000},
        {0x300000, {{1, 0x2FFFEE, 0x01}}, 0x100000, 0x000000},   // below the register
        {0x300000, {{1, 0x2FFFEF, 0x01}, {2, 0x200000, 0x0001}}, 0x100000, 0x000000},
        // 1.5 MB: the bank wraps within the 512 KB beyond the first MB
        {0x180000, {{1, 0x2FFFF0, 0x01}}, 0x100000, 0x100000},
        // 1 MB or less has no banks
        {0x80000, {{1, 0x2FFFFF, 0x01}}, 0x000000, 0x000000},
        {0x100000, {{2, 0x2FFFF0, 0x0003}}, 0x000000, 0x000000},
    };
    for (const bank_case& c : cases) {
        SetUp();
        start(c.prom_size);
        for (const bank_write& w : c.writes) {
            if (w.size == 1)
                test_write8(w.address, (uint8_t)w.value);
            else
                test_write16(w.address, w.value);
        }
        EXPECT_EQ(bus_bank_offset, c.bank_offset) << std::hex << "ROM 0x" << c.prom_size;
        EXPECT_EQ(bus_read_pages[0x20], prom.data() + c.window_offset) << std::hex << "ROM 0x" << c.prom_size;
        EXPECT_EQ(test_read8(0x200000), prom_byte(c.window_offset));
        EXPECT_TRUE(fake_calls.empty());
    }
}

TEST_F(BusMap, BankWindowWrapsPageByPage)
{
    start(0x180000);
    test_write8(0x2FFFFF, 0x00);
    for (uint32_t k = 0; k < 16; k++)
        EXPECT_EQ(bus_read_pages[0x20 + k], prom.data() + 0x100000 + (k * 0x10000) % 0x80000) << k;
    // With no SetUp in between, the new map has to replace all sixteen window entries, since the
    // old ones were made for the larger ROM.
    start(0x80000);
    for (uint32_t k = 0; k < 16; k++)
        EXPECT_EQ(bus_read_pages[0x20 + k], prom.data() + (k * 0x10000) % 0x80000) << k;
}

// The bank offset and the page index are added before the wrap within the ROM beyond its
// first MB, so a bank can start anywhere in that part and wrap in mid-window.
TEST_F(BusMap, BankWindowPagesForRomsOfSeveralSizes)
{
    struct window_case {
        uint64_t prom_size;
        uint8_t bank;
        uint32_t page;        // 0 to 15 within the window
        uint32_t rom_offset;  // what that page shows
    };
    // A ROM of 0x1A0000 bytes has 0xA0000 beyond its first MB. Bank 1, page 3 gives 0x130000,
    // which modulo 0xA0000 is 0x90000, so the page shows 0x190000; page 4 gives 0x140000, a
    // multiple of 0xA0000, and starts over at 0x100000.
    const window_case cases[] = {
        {0x1A0000, 1, 0, 0x160000},  {0x1A0000, 1, 3, 0x190000},  {0x1A0000, 1, 4, 0x100000},
        {0x1A0000, 1, 15, 0x110000}, {0x1A0000, 7, 0, 0x120000},
        {0x500000, 3, 0, 0x400000},  {0x500000, 3, 15, 0x4F0000}, {0x500000, 4, 0, 0x100000},
        {0x500000, 5, 0, 0x200000},  {0x500000, 5, 15, 0x2F0000},
        {0x200000, 0, 15, 0x1F0000}, {0x200000, 3, 0, 0x100000},  {0x200000, 6, 9, 0x190000},
        {0x110000, 6, 7, 0x100000},
        {0x900000, 7, 15, 0x8F0000}, {0x900000, 2, 0, 0x300000},
        // no banks: the window repeats the first MB as read entries 0-15 do
        {0x30000, 5, 0, 0x00000},    {0x30000, 5, 4, 0x10000},    {0x30000, 5, 11, 0x20000},
        {0x100000, 5, 15, 0xF0000},
    };
    for (const window_case& c : cases) {
        SetUp();
        start(c.prom_size);
        test_write8(0x2FFFFF, c.bank);
        uint32_t address = 0x200000 + c.page * 0x10000 + 0x1234;
        EXPECT_EQ(bus_read_pages[0x20 + c.page], prom.data() + c.rom_offset)
            << std::hex << "ROM 0x" << c.prom_size << ", bank " << (int)c.bank << ", page " << c.page;
        EXPECT_EQ(test_read8(address), prom_byte(c.rom_offset + 0x1234)) << std::hex << address;
        // Page 0 is left out because entry 0 holds the mixed vector page after a reset, so it
        // differs from the first page of the window.
        if (c.page > 0 && c.prom_size <= 0x100000) {
            EXPECT_EQ(bus_read_pages[c.page], bus_read_pages[0x20 + c.page]);
        }
    }
}

TEST_F(BusMap, BackupRamLock)
{
    start(0x300000);
    test_write8(0xD01234, 0x77);
    EXPECT_EQ(bus_backup_ram[0x1234], 0x00) << "locked after reset";
    bus_set_backup_lock(0);
    test_write8(0xD01234, 0x77);
    EXPECT_EQ(bus_backup_ram[0x1234], 0x77);
    EXPECT_EQ(test_read8(0xDF1234), 0x77);
    bus_set_backup_lock(1);
    // This mirror reaches the same two bytes as 0xD01234, so a lock that missed some mirrors could
    // show here. 0x7700 is the earlier 0x77 and a byte never written; reads still work under the
    // lock.
    test_write16(0xD51234, 0x0102);
    EXPECT_EQ(test_read16(0xD01234), 0x7700);
}

TEST_F(BusMap, WithoutBackupRamItsRangeIsOpenBus)
{
    start(0x300000, 0);
    EXPECT_EQ(test_read16(0xD00000), 0xFFFF);
    EXPECT_EQ(test_read8(0xDFFFFF), 0xFF);
    // Unlocking normally adds write entries. With no backup RAM present it must add none, or the
    // store below would reach the buffer.
    bus_set_backup_lock(0);
    for (int k = 0xD0; k < 0xE0; k++) {
        EXPECT_EQ(bus_read_pages[k], nullptr);
        EXPECT_EQ(bus_write_pages[k], nullptr);
    }
    test_write8(0xD00010, 0x55);
    EXPECT_EQ(bus_backup_ram[0x10], 0);
}

TEST_F(BusMap, MachineResetRestoresVectorsBankAndLockButKeepsRam)
{
    start(0x300000);
    bus_select_vectors(0);
    test_write8(0x2FFFF3, 0x01);
    bus_set_backup_lock(0);
    test_write8(0xD00042, 0x99);
    test_write8(0x100042, 0x98);
    // Confirms that the bank did move, so the checks after the reset cannot pass merely because
    // nothing had changed.
    ASSERT_EQ(bus_read_pages[0x20], prom.data() + 0x200000);

    bus_map_reset();
    EXPECT_EQ(test_read16(0x000000), sys_word(0));
    EXPECT_EQ(bus_bank_offset, 0u);
    EXPECT_EQ(bus_read_pages[0x20], prom.data() + 0x100000);
    test_write8(0xD00042, 0x11);
    EXPECT_EQ(test_read8(0xD00042), 0x99);
    EXPECT_EQ(test_read8(0x100042), 0x98);
    EXPECT_EQ(bus_read_pages[0xC1], sysrom.data() + 0x10000);
}

TEST_F(BusMap, WritesToRomAreDropped)
{
    start(0x300000);
    // 0x000100 lies in the vector page beyond the system ROM's part, and 0x200100 in the bank
    // window but below its register, so these stores meet several kinds of ROM page without
    // switching a bank.
    const uint32_t addresses[] = {0x000100, 0x0A0000, 0x200100, 0xC00000, 0xC10002};
    std::vector<uint8_t> prom_before = prom, sys_before = sysrom;
    for (uint32_t a : addresses) {
        uint16_t before = test_read16(a);
        test_write16(a, (uint16_t)~before);
        test_write8(a, (uint8_t)~before);
        EXPECT_EQ(test_read16(a), before) << std::hex << a;
    }
    EXPECT_EQ(prom, prom_before);
    EXPECT_EQ(sysrom, sys_before);
    EXPECT_TRUE(fake_calls.empty());
}

TEST_F(BusMap, InitRefusesRomSizesThatDoNotFillWholePages)
{
    std::vector<uint8_t> image = patterned_image(0x30000, 0);
    std::vector<uint8_t> sys = patterned_image(0x20000, 0x80);
    const uint64_t sizes[] = {0, 0x8000, 0x10001, 0x2FFFF};
    for (uint64_t size : sizes) {
        // Clearing first makes the null checks below speak for this call alone: a refused size
        // must leave both tables empty.
        bus_test_clear_state();
        bus_config config = {image.data(), size, sys.data(), 1};
        testing::internal::CaptureStderr();
        EXPECT_EQ(bus_map_init(&config), -1) << size;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("error: ", 0), 0u) << err;
        for (int k = 0; k < 256; k++) {
            EXPECT_EQ(bus_read_pages[k], nullptr);
            EXPECT_EQ(bus_write_pages[k], nullptr);
        }
    }
    bus_config good = {image.data(), 0x30000, sys.data(), 1};
    EXPECT_EQ(bus_map_init(&good), 0);
    EXPECT_EQ(bus_read_pages[3], image.data());
}

} // namespace

// Which bank values show the first bank's bytes: with 2 MB beyond the first MB the even values
// wrap round to it; a bank that holds a copy of the first shows it too; without banks, always.
TEST_F(BusMap, BankValuesThatShowTheFirstBanksBytes)
{
    // expect is indexed by bank number. With 0x500000 bytes four banks lie beyond the first MB, so
    // bank 4 wraps round to bank 0 and the others show different bytes.
    struct shows_case {
        uint64_t prom_size;
        int copy_first_into_second; // bank 1's bytes made equal to bank 0's
        uint8_t expect[8];
    };
    const shows_case cases[] = {
        {0x300000, 0, {1, 0, 1, 0, 1, 0, 1, 0}},
        {0x300000, 1, {1, 1, 1, 1, 1, 1, 1, 1}},
        {0x500000, 0, {1, 0, 0, 0, 1, 0, 0, 0}},
        {0x100000, 0, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const shows_case& c : cases) {
        SCOPED_TRACE(c.prom_size);
        SetUp();
        start(c.prom_size);
        // The copy changes the image after start has built the map, so bus_map_init has to run
        // again before the flag can reflect the new bytes.
        if (c.copy_first_into_second) {
            std::copy(prom.begin() + 0x100000, prom.begin() + 0x200000, prom.begin() + 0x200000);
            bus_config config = {prom.data(), c.prom_size, sysrom.data(), 1};
            ASSERT_EQ(bus_map_init(&config), 0);
        }
        EXPECT_EQ(bus_bank_shows_first, 1);
        for (uint8_t b = 0; b < 8; b++) {
            test_write8(0x2FFFFF, b);
            EXPECT_EQ(bus_bank_shows_first, c.expect[b]) << "bank " << (int)b;
        }
        // Bank 7 is still selected here. Where it shows other bytes the flag is 0, and the reset
        // must set it again along with bank 0.
        bus_map_reset();
        EXPECT_EQ(bus_bank_shows_first, 1);
    }
}
