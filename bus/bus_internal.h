// State and entry points shared by the files of the bus; nothing outside bus/ uses them.
#ifndef QUILLON_BUS_INTERNAL_H
#define QUILLON_BUS_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "bus/bus.h"
#include "startup/script.h"

enum : uint32_t { BUS_PAGE_SIZE = 0x10000, BUS_PAGES = 256 };

// While the log is on, the live tables are all null and the map lives in the shadow tables.
extern uint8_t* bus_shadow_read_pages[BUS_PAGES];
extern uint8_t* bus_shadow_write_pages[BUS_PAGES];
extern int bus_log_active;

extern uint8_t bus_work_ram[BUS_PAGE_SIZE];
extern uint8_t bus_backup_ram[BUS_PAGE_SIZE];
extern uint8_t bus_vector_page[BUS_PAGE_SIZE];

extern const uint8_t* bus_prom;
extern uint64_t bus_prom_size;
extern uint32_t bus_backup_present;

extern bus_log_entry* bus_log;
extern size_t bus_log_count;
extern size_t bus_log_capacity;

void bus_log_append(int is_write, int size, uint32_t address, uint32_t value);

// Device dispatch of the slow paths, by address range.
uint16_t bus_region_read16(uint32_t address);
uint8_t bus_region_read8(uint32_t address);
void bus_region_write16(uint32_t address, uint16_t value);
void bus_region_write8(uint32_t address, uint8_t value);

// The ports' latched input record and the cabinet flag (bit 7 of 0x380000).
extern input_state io_inputs;
extern int io_cabinet_mode;

#endif
