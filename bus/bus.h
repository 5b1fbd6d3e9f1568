// The 68000 memory map: page tables, bank window, latches, slow paths and the access log.
#ifndef QUILLON_BUS_H
#define QUILLON_BUS_H

#include <cstddef>
#include <cstdint>

#include "generated/native_contract.h"

// Filled by start-up for bus_map_init.
struct bus_config {
    const uint8_t* prom;      // program ROM image in 68000 byte order
    uint64_t prom_size;       // a nonzero multiple of 0x10000
    const uint8_t* sysrom;    // system ROM, first 128 KB already in 68000 byte order
    uint32_t backup_present;  // nonzero: backup RAM at 0xD00000-0xDFFFFF
};

// One logged access of the verification log.
struct bus_log_entry {
    uint8_t is_write;  // 0 read, 1 write
    uint8_t size;      // 1 or 2 bytes
    uint32_t address;  // 24-bit, as the slow path received it
    uint32_t value;    // byte or word, widened with zeros
};

// Offset, counted from the program ROM's second MB, of the bank the 0x200000 window shows.
extern uint32_t bus_bank_offset;
// 1 while the window shows the same bytes as with the first bank selected (a bank value that
// wraps round to the first bank's bytes, or a ROM without banks), 0 otherwise.
extern uint8_t bus_bank_shows_first;

// Builds the map; -1 (with an "error: " line) for a program ROM size that is zero or not a
// multiple of 64 KB, which would map pages past the end of the image.
int bus_map_init(const bus_config* config);
void bus_map_reset(void);
void bus_select_vectors(int system);
void bus_set_backup_lock(int locked);
void bus_bank_write(uint32_t address, uint16_t value);
void bus_map_bank_window(void);

// The bank register: all sixteen addresses from 0x2FFFF0 to 0x2FFFFF, for bytes and words alike
// (address bits 24-31 are not decoded).
enum : uint32_t { BUS_BANK_REGISTER = 0x2FFFF0, BUS_BANK_REGISTER_MASK = 0xFFFFF0 };
inline int bus_bank_register(uint32_t address)
{
    return (address & BUS_BANK_REGISTER_MASK) == BUS_BANK_REGISTER;
}

// 1 for the pages whose reads always come from ROM or RAM, never from a device: the program
// ROM, work RAM, the bank window and the system ROM (0x00-0x2F, 0xC0-0xCF). Their content
// changes only through writes (RAM, and the latches that switch the vector page and the bank).
inline int bus_plain_page(uint32_t page)
{
    return page < 0x30u || (page >= 0xC0u && page < 0xD0u);
}

// Word read through the current map without touching a device or the log; 0xFFFF off the map.
uint16_t bus_peek16(uint32_t address);

// The access log: between begin and end every access goes through the slow paths and is kept.
void bus_log_begin(void);
size_t bus_log_end(bus_log_entry** entries);

#endif
