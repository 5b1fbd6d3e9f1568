// A small machine for the bus tests: a patterned program ROM of a chosen size, a patterned
// system ROM, and the bus state as it is at program start.
#ifndef QUILLON_TESTS_BUS_MACHINE_H
#define QUILLON_TESTS_BUS_MACHINE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bus/bus.h"

// For a fixed offset within a page, every page of an image holds a different byte, and the two
// images differ from each other, so a read tells which page of which image it reached.
std::vector<uint8_t> patterned_image(size_t size, uint8_t salt);

// Clears every table, RAM buffer and the log as they are when the program starts.
void bus_test_clear_state(void);

class bus_machine : public testing::Test {
protected:
    std::vector<uint8_t> prom;
    std::vector<uint8_t> sysrom;

    // Builds the images and the map; fails the test when bus_map_init refuses.
    void start(uint64_t prom_size, uint32_t backup_present = 1);
    void SetUp() override;
    void TearDown() override;

    uint8_t prom_byte(uint32_t offset) const { return prom[offset]; }
    uint16_t prom_word(uint32_t offset) const { return (uint16_t)(prom[offset] << 8 | prom[offset + 1]); }
    uint16_t sys_word(uint32_t offset) const { return (uint16_t)(sysrom[offset] << 8 | sysrom[offset + 1]); }
};

#endif
