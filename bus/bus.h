// The 68000 memory map: page tables, bank window, latches, slow paths and the access log.
#ifndef QUILLON_BUS_H
#define QUILLON_BUS_H

#include <cstddef>
#include <cstdint>

#include "generated/native_contract.h"

struct bus_config {
    const uint8_t* prom;    // program ROM image in 68000 byte order
    uint64_t prom_size;     // a nonzero multiple of 0x10000
    const uint8_t* sysrom;  // system ROM, first 128 KB already in 68000 byte order
    int backup_present;
};

struct bus_log_entry {
    uint8_t is_write;  // 0 read, 1 write
    uint8_t size;      // 1 or 2 bytes
    uint32_t address;  // 24-bit, as the slow path received it
    uint32_t value;    // byte or word, widened with zeros
};

extern uint32_t bus_bank_offset;

int bus_map_init(const bus_config* config);
void bus_map_reset(void);
void bus_select_vectors(int system);
void bus_set_backup_lock(int locked);
void bus_bank_write(uint32_t address, uint16_t value);
void bus_map_bank_window(void);

uint16_t bus_peek16(uint32_t address);

void bus_log_begin(void);
size_t bus_log_end(bus_log_entry** entries);

#endif
