// The 24-bit memory map as 256 pages of 64 KB: ROM and RAM pages, mirrors, the vector page,
// the program-ROM bank window and the backup-RAM lock.
#include <cstdio>
#include <cstring>

#include "bus/bus.h"
#include "bus/bus_internal.h"

uint8_t* bus_read_pages[BUS_PAGES];
uint8_t* bus_write_pages[BUS_PAGES];
uint8_t* bus_shadow_read_pages[BUS_PAGES];
uint8_t* bus_shadow_write_pages[BUS_PAGES];
int bus_log_active;

uint8_t bus_work_ram[BUS_PAGE_SIZE];
uint8_t bus_backup_ram[BUS_PAGE_SIZE];
uint8_t bus_vector_page[BUS_PAGE_SIZE];

const uint8_t* bus_prom;
uint64_t bus_prom_size;
uint32_t bus_backup_present;
uint32_t bus_bank_offset;
uint8_t bus_bank_shows_first = 1;

// For each of the eight bank values: whether the window then shows the first bank's bytes.
static uint8_t bank_same_as_first[8];

constexpr uint32_t WORK_RAM_PAGE = 0x10;
constexpr uint32_t BANK_PAGE = 0x20;
constexpr uint32_t SYSROM_PAGE = 0xC0;
constexpr uint32_t BACKUP_PAGE = 0xD0;
constexpr uint32_t MIRROR_PAGES = 16;          // each of the ranges above spans 16 pages
constexpr uint64_t LOW_ROM_SIZE = 0x100000;    // the program ROM's first MB, fixed at 0x000000
constexpr uint32_t VECTOR_BYTES = 0x80;        // exception vectors 0 to 31

static_assert(BANK_PAGE + MIRROR_PAGES == 0x30 && SYSROM_PAGE + MIRROR_PAGES == 0xD0,
              "bus_plain_page names the ROM and RAM pages of this map");

// Map changes go to the tables that hold the map at the moment: the shadow ones while logging.
static uint8_t** current_read_pages(void)
{
    return bus_log_active ? bus_shadow_read_pages : bus_read_pages;
}

static uint8_t** current_write_pages(void)
{
    return bus_log_active ? bus_shadow_write_pages : bus_write_pages;
}

// ROM pages are only ever placed in the read table.
static uint8_t* rom_page(uint64_t offset)
{
    return const_cast<uint8_t*>(bus_prom + offset);
}

// Page k of the first MB; a smaller ROM repeats through it.
static uint8_t* low_rom_page(uint32_t k)
{
    uint64_t size = bus_prom_size < LOW_ROM_SIZE ? bus_prom_size : LOW_ROM_SIZE;
    return rom_page((uint64_t)k * BUS_PAGE_SIZE % size);
}

int bus_map_init(const bus_config* config)
{
    if (config->prom_size == 0 || config->prom_size % BUS_PAGE_SIZE != 0) {
        fprintf(stderr, "error: program ROM size 0x%llX is not a nonzero multiple of 64 KB\n",
                (unsigned long long)config->prom_size);
        return -1;
    }
    bus_prom = config->prom;
    bus_prom_size = config->prom_size;
    bus_backup_present = config->backup_present;

    for (uint32_t k = BANK_PAGE; k < BUS_PAGES; k++)
        bus_read_pages[k] = nullptr;
    for (uint32_t k = 0; k < BUS_PAGES; k++)
        if (k < WORK_RAM_PAGE || k >= BANK_PAGE)
            bus_write_pages[k] = nullptr;

    for (uint32_t k = 0; k < MIRROR_PAGES; k++) {
        bus_read_pages[k] = low_rom_page(k);
        bus_read_pages[WORK_RAM_PAGE + k] = bus_work_ram;
        bus_write_pages[WORK_RAM_PAGE + k] = bus_work_ram;
        bus_read_pages[SYSROM_PAGE + k] = const_cast<uint8_t*>(config->sysrom + (k & 1) * BUS_PAGE_SIZE);
        if (bus_backup_present)
            bus_read_pages[BACKUP_PAGE + k] = bus_backup_ram;
    }

    for (uint32_t b = 0; b < 8; b++) {
        bank_same_as_first[b] = 1;
        if (bus_prom_size <= LOW_ROM_SIZE)
            continue;
        uint64_t banked = bus_prom_size - LOW_ROM_SIZE;
        for (uint32_t k = 0; k < MIRROR_PAGES && bank_same_as_first[b]; k++) {
            uint64_t first = LOW_ROM_SIZE + (uint64_t)k * BUS_PAGE_SIZE % banked;
            uint64_t other = LOW_ROM_SIZE + ((uint64_t)(b << 20) + k * BUS_PAGE_SIZE) % banked;
            if (memcmp(bus_prom + first, bus_prom + other, BUS_PAGE_SIZE) != 0)
                bank_same_as_first[b] = 0;
        }
    }

    memcpy(bus_vector_page, bus_prom, BUS_PAGE_SIZE);
    memcpy(bus_vector_page, config->sysrom, VECTOR_BYTES);

    bus_map_reset();
    return 0;
}

void bus_map_reset(void)
{
    bus_bank_offset = 0;
    bus_bank_shows_first = 1;
    bus_map_bank_window();
    current_read_pages()[0] = bus_vector_page;
    uint8_t** write = current_write_pages();
    for (uint32_t k = 0; k < MIRROR_PAGES; k++)
        write[BACKUP_PAGE + k] = nullptr;
}

void bus_select_vectors(int system)
{
    current_read_pages()[0] = system ? bus_vector_page : rom_page(0);
}

void bus_set_backup_lock(int locked)
{
    uint8_t* page = bus_backup_present && !locked ? bus_backup_ram : nullptr;
    uint8_t** write = current_write_pages();
    for (uint32_t k = 0; k < MIRROR_PAGES; k++)
        write[BACKUP_PAGE + k] = page;
}

// The window at 0x200000 shows 1 MB of the ROM beyond its first MB, wrapping within what the
// ROM has there; a ROM of 1 MB or less has no banks and the window repeats the first MB.
void bus_map_bank_window(void)
{
    uint8_t** read = current_read_pages();
    for (uint32_t k = 0; k < MIRROR_PAGES; k++) {
        if (bus_prom_size > LOW_ROM_SIZE) {
            uint32_t in_bank = bus_bank_offset + k * BUS_PAGE_SIZE;
            read[BANK_PAGE + k] = rom_page(LOW_ROM_SIZE + in_bank % (bus_prom_size - LOW_ROM_SIZE));
        } else {
            read[BANK_PAGE + k] = low_rom_page(k);
        }
    }
}

void bus_bank_write(uint32_t address, uint16_t value)
{
    if (!bus_bank_register(address))
        return;
    if (bus_prom_size <= LOW_ROM_SIZE)
        return;
    bus_bank_offset = (uint32_t)(value & 7) << 20;
    bus_bank_shows_first = bank_same_as_first[value & 7];
    bus_map_bank_window();
}
