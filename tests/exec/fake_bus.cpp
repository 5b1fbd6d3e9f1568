// A flat 16 MB memory behind the page tables; unmapped pages reach slow paths that serve the
// same memory and trace every access.
#include <cstring>
#include <string>

#include "exec/exec.h"
#include "tests/exec/exec_fakes.h"

uint8_t* bus_read_pages[256];
uint8_t* bus_write_pages[256];
uint32_t bus_bank_offset;
uint8_t bus_bank_shows_first = 1;

std::vector<bus_log_entry> fake_bus_trace;
void (*fake_bus_on_access)(const bus_log_entry* access);
int fake_bus_peeks;

static uint8_t memory[1 << 24];
static uint8_t* shadow_read[256]; // the tables while the log is on
static uint8_t* shadow_write[256];
static int log_active;
static std::vector<bus_log_entry> access_log;

void fake_bus_reset(void)
{
    std::memset(memory, 0, sizeof memory);
    for (uint32_t p = 0; p < 256; p++)
        bus_read_pages[p] = bus_write_pages[p] = memory + p * 0x10000;
    fake_bus_trace.clear();
    fake_bus_on_access = nullptr;
    fake_bus_peeks = 0;
    access_log.clear();
    log_active = 0;
    bus_bank_offset = 0;
    bus_bank_shows_first = 1;
}

void fake_bus_unmap(uint32_t page)
{
    bus_read_pages[page] = bus_write_pages[page] = nullptr;
}

uint16_t fake_mem_read16(uint32_t address)
{
    uint32_t a = address & 0xFFFFFE;
    return static_cast<uint16_t>(memory[a] << 8 | memory[a + 1]);
}

uint32_t fake_mem_read32(uint32_t address)
{
    return static_cast<uint32_t>(fake_mem_read16(address)) << 16 | fake_mem_read16(address + 2);
}

void fake_mem_write16(uint32_t address, uint16_t value)
{
    uint32_t a = address & 0xFFFFFE;
    memory[a] = static_cast<uint8_t>(value >> 8);
    memory[a + 1] = static_cast<uint8_t>(value);
}

void fake_mem_write32(uint32_t address, uint32_t value)
{
    fake_mem_write16(address, static_cast<uint16_t>(value >> 16));
    fake_mem_write16(address + 2, static_cast<uint16_t>(value));
}

void fake_mem_write_words(uint32_t address, const std::vector<uint16_t>& words)
{
    for (size_t i = 0; i < words.size(); i++)
        fake_mem_write16(address + 2 * static_cast<uint32_t>(i), words[i]);
}

static void note(uint8_t is_write, uint8_t size, uint32_t address, uint32_t value)
{
    bus_log_entry e{is_write, size, address, value};
    fake_bus_trace.push_back(e);
    if (log_active)
        access_log.push_back(e);
    if (fake_bus_on_access != nullptr)
        fake_bus_on_access(&e);
}

uint8_t bus_read8(uint32_t address)
{
    uint8_t v = memory[address & 0xFFFFFF];
    note(0, 1, address, v);
    return v;
}

uint16_t bus_read16(uint32_t address)
{
    uint16_t v = fake_mem_read16(address);
    note(0, 2, address, v);
    return v;
}

void bus_write8(uint32_t address, uint8_t value)
{
    memory[address & 0xFFFFFF] = value;
    note(1, 1, address, value);
}

void bus_write16(uint32_t address, uint16_t value)
{
    fake_mem_write16(address, value);
    note(1, 2, address, value);
}

// Notes the pending requests too, so that a test sees what the reset had set before it.
void bus_map_reset(void)
{
    fake_calls.push_back("bus_map_reset, irq_pending " + std::to_string(irq_pending));
    bus_bank_offset = 0;
    bus_bank_shows_first = 1;
}

// The bank register's value, as the real map keeps it; the window's bytes do not move here.
void bus_bank_write(uint32_t address, uint16_t value)
{
    if (bus_bank_register(address))
        bus_bank_offset = static_cast<uint32_t>(value & 7) << 20;
}

// The whole flat memory is the map here, so a page taken out of the tables still peeks: a test
// can tell the replay's fetches (peeks) from fetches through the callbacks (traced).
uint16_t bus_peek16(uint32_t address)
{
    fake_bus_peeks++;
    return fake_mem_read16(address);
}

void bus_log_begin(void)
{
    std::memcpy(shadow_read, bus_read_pages, sizeof shadow_read);
    std::memcpy(shadow_write, bus_write_pages, sizeof shadow_write);
    std::memset(bus_read_pages, 0, sizeof shadow_read);
    std::memset(bus_write_pages, 0, sizeof shadow_write);
    access_log.clear();
    log_active = 1;
}

size_t bus_log_end(bus_log_entry** entries)
{
    log_active = 0;
    std::memcpy(bus_read_pages, shadow_read, sizeof shadow_read);
    std::memcpy(bus_write_pages, shadow_write, sizeof shadow_write);
    *entries = access_log.data();
    return access_log.size();
}
