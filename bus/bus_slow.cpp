// The bus slow paths: every access whose page is null comes here and is routed by address range
// to the video chip, the palette, the input/output ports or the bank register; the rest is open
// bus or dropped. While the access log is on, every access comes here and is recorded.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bus/bus.h"
#include "bus/bus_internal.h"
#include "bus/io.h"
#include "video/video.h"

// Each read or write entry point checks bus_log_active first. When it is clear, the access goes
// straight to the bus_region function of the same width, which decodes the address. When it is
// set, the shadow page tables stand in for the live ones, which bus_log_begin has emptied so that
// accesses end up here. bus_log_append gathers the entries in one growing buffer until bus_log_end
// puts the tables back and hands the buffer out, so begin and end must come in pairs.
bus_log_entry* bus_log;
size_t bus_log_count;
size_t bus_log_capacity;

constexpr size_t LOG_FIRST_CAPACITY = 4096;
constexpr uint16_t OPEN_BUS_WORD = 0xFFFF;
constexpr uint8_t OPEN_BUS_BYTE = 0xFF;

// The mask keeps a 128 KB block, 0x3C0000-0x3DFFFF, which also lies inside the in_io range.
// Callers must therefore test this one before in_io.
static bool in_video_chip(uint32_t a) { return (a & 0xFE0000) == 0x3C0000; }
static bool in_palette(uint32_t a) { return a >= 0x400000 && a <= 0x7FFFFF; }
static bool in_io(uint32_t a) { return a >= 0x300000 && a <= 0x3FFFFF; }
static bool in_bank_window(uint32_t a) { return a >= 0x200000 && a <= 0x2FFFFF; }

// Pages hold words high byte first. The address must be even: offset 0xFFFF would take its second
// byte from beyond the 64 KB page.
static uint16_t page_word(const uint8_t* page, uint32_t a)
{
    uint32_t offset = a & 0xFFFF;
    return (uint16_t)(page[offset] << 8 | page[offset + 1]);
}

static void store_page_word(uint8_t* page, uint32_t a, uint16_t v)
{
    uint32_t offset = a & 0xFFFF;
    page[offset] = (uint8_t)(v >> 8);
    page[offset + 1] = (uint8_t)v;
}

// The video chip and the palette see whole words only: a byte comes from the word at a & ~1.
static uint8_t byte_of_word(uint16_t w, uint32_t a)
{
    return (a & 1) ? (uint8_t)w : (uint8_t)(w >> 8);
}

uint16_t bus_region_read16(uint32_t a)
{
    if (in_video_chip(a))
        return video_chip_read(a);
    if (in_palette(a))
        return video_palette_read(a);
    if (in_io(a)) {
        // A word access is two byte-port accesses: at 0x320000 the high byte is the sound reply
        // and the low byte, from 0x320001, the coin port.
        uint16_t high = io_read8(a);
        uint16_t low = io_read8(a | 1);
        return (uint16_t)(high << 8 | low);
    }
    return OPEN_BUS_WORD;
}

uint8_t bus_region_read8(uint32_t a)
{
    if (in_video_chip(a) || in_palette(a))
        return byte_of_word(bus_region_read16(a & ~1u), a);
    if (in_io(a))
        return io_read8(a);
    return OPEN_BUS_BYTE;
}

void bus_region_write16(uint32_t a, uint16_t v)
{
    if (in_video_chip(a)) {
        video_chip_write(a, v);
    } else if (in_palette(a)) {
        video_palette_write(a, v);
    } else if (in_io(a)) {
        io_write8(a, (uint8_t)(v >> 8));
        io_write8(a | 1, (uint8_t)v);
    } else if (in_bank_window(a)) {
        bus_bank_write(a, v);
    }
}

void bus_region_write8(uint32_t a, uint8_t v)
{
    if (in_video_chip(a)) {
        // The chip takes whole words, so the byte is put in both halves: 0xAB is written as
        // 0xABAB.
        video_chip_write(a & ~1u, (uint16_t)(v * 0x101));
    } else if (in_palette(a)) {
        // Unlike the video chip, the palette keeps the other half of the word. With 0x1234 stored,
        // writing 0xAB gives 0xAB34 at the even address and 0x12AB at the odd one.
        uint32_t even = a & ~1u;
        uint16_t w = video_palette_read(even);
        uint16_t merged = (a & 1) ? (uint16_t)((w & 0xFF00) | v) : (uint16_t)(v << 8 | (w & 0x00FF));
        video_palette_write(even, merged);
    } else if (in_io(a)) {
        io_write8(a, v);
    } else if (in_bank_window(a)) {
        bus_bank_write(a, v);
    }
}

uint16_t bus_read16(uint32_t a)
{
    if (!bus_log_active)
        return bus_region_read16(a);
    // The live table is empty while logging, so the real page must come from the shadow copy; null
    // there still means a device or open bus.
    const uint8_t* page = bus_shadow_read_pages[(a >> 16) & 0xFF];
    uint16_t value = page ? page_word(page, a) : bus_region_read16(a);
    bus_log_append(0, 2, a, value);
    return value;
}

uint8_t bus_read8(uint32_t a)
{
    if (!bus_log_active)
        return bus_region_read8(a);
    const uint8_t* page = bus_shadow_read_pages[(a >> 16) & 0xFF];
    uint8_t value = page ? page[a & 0xFFFF] : bus_region_read8(a);
    bus_log_append(0, 1, a, value);
    return value;
}

void bus_write16(uint32_t a, uint16_t v)
{
    if (bus_log_active) {
        // Recorded before routing, so a write that is then dropped is logged too.
        bus_log_append(1, 2, a, v);
        uint8_t* page = bus_shadow_write_pages[(a >> 16) & 0xFF];
        if (page) {
            store_page_word(page, a, v);
            return;
        }
    }
    bus_region_write16(a, v);
}

void bus_write8(uint32_t a, uint8_t v)
{
    if (bus_log_active) {
        bus_log_append(1, 1, a, v);
        uint8_t* page = bus_shadow_write_pages[(a >> 16) & 0xFF];
        if (page) {
            page[a & 0xFFFF] = v;
            return;
        }
    }
    bus_region_write8(a, v);
}

// Looks at paged memory without logging or touching a device, so it has no side effects; an
// address with no page gives 0xFFFF. The mask keeps the page index within 0-0xFF and the address
// even, as page_word needs.
uint16_t bus_peek16(uint32_t address)
{
    uint32_t a = address & 0xFFFFFE;
    uint8_t* const* pages = bus_log_active ? bus_shadow_read_pages : bus_read_pages;
    const uint8_t* page = pages[a >> 16];
    return page ? page_word(page, a) : OPEN_BUS_WORD;
}

void bus_log_begin(void)
{
    // The copies must precede the clearing. A second begin without an end would save the emptied
    // tables over the good ones.
    memcpy(bus_shadow_read_pages, bus_read_pages, sizeof bus_read_pages);
    memcpy(bus_shadow_write_pages, bus_write_pages, sizeof bus_write_pages);
    memset(bus_read_pages, 0, sizeof bus_read_pages);
    memset(bus_write_pages, 0, sizeof bus_write_pages);
    bus_log_count = 0;
    bus_log_active = 1;
}

// The log's buffer doubles when full. Verification cannot go on without a complete log, so a
// buffer that cannot grow ends the process instead of losing or overwriting entries.
static void grow_log(void)
{
    size_t capacity = bus_log_capacity ? bus_log_capacity * 2 : LOG_FIRST_CAPACITY;
    void* grown = nullptr;
    // The first test catches a doubling that wrapped round, the second a byte count too large for
    // size_t.
    if (capacity > bus_log_capacity && capacity <= SIZE_MAX / sizeof(bus_log_entry))
        grown = realloc(bus_log, capacity * sizeof(bus_log_entry));
    if (!grown) {
        fprintf(stderr, "fatal: bus access log cannot grow to %zu entries\n", capacity);
        abort();
    }
    bus_log = (bus_log_entry*)grown;
    bus_log_capacity = capacity;
}

void bus_log_append(int is_write, int size, uint32_t address, uint32_t value)
{
    if (bus_log_count == bus_log_capacity)
        grow_log();
    bus_log_entry* e = &bus_log[bus_log_count++];
    e->is_write = (uint8_t)is_write;
    e->size = (uint8_t)size;
    e->address = address;
    e->value = value;
}

// The buffer still belongs to the log: the next session overwrites it from the start, and growth
// may move it. The pointer is null if nothing was ever logged.
size_t bus_log_end(bus_log_entry** entries)
{
    bus_log_active = 0;
    memcpy(bus_read_pages, bus_shadow_read_pages, sizeof bus_read_pages);
    memcpy(bus_write_pages, bus_shadow_write_pages, sizeof bus_write_pages);
    *entries = bus_log;
    return bus_log_count;
}
