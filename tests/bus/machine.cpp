/*
 * Gives each bus test a machine in a known state: globals of the bus, ports and clock are zeroed
 * before and after, and start() maps freshly built images.
 */
#include "tests/bus/machine.h"

#include <cstdlib>
#include <cstring>

#include "bus/bus_internal.h"
#include "bus/rtc.h"
#include "tests/bus/fakes.h"

std::vector<uint8_t> patterned_image(size_t size, uint8_t salt)
{
    std::vector<uint8_t> image(size);
    // Weighting the higher offset bits makes equal offsets in neighbouring 64 KB pages differ:
    // with salt 0, 0x10203 gives 0x10 and 0x20203 gives 0x17.
    for (size_t o = 0; o < size; o++)
        image[o] = (uint8_t)((o >> 16) * 7 + (o >> 8) * 3 + o + salt);
    return image;
}

void bus_test_clear_state(void)
{
    memset(bus_read_pages, 0, sizeof bus_read_pages);
    memset(bus_write_pages, 0, sizeof bus_write_pages);
    memset(bus_shadow_read_pages, 0, sizeof bus_shadow_read_pages);
    memset(bus_shadow_write_pages, 0, sizeof bus_shadow_write_pages);
    bus_log_active = 0;
    memset(bus_work_ram, 0, sizeof bus_work_ram);
    memset(bus_backup_ram, 0, sizeof bus_backup_ram);
    memset(bus_vector_page, 0, sizeof bus_vector_page);
    bus_prom = nullptr;
    bus_prom_size = 0;
    bus_backup_present = 0;
    bus_bank_offset = 0;
    // Freed before the pointer is cleared, or the log would leak; free accepts null.
    free(bus_log);
    bus_log = nullptr;
    bus_log_count = 0;
    bus_log_capacity = 0;
    memset(&io_inputs, 0, sizeof io_inputs);
    io_cabinet_mode = 0;
    memset(&rtc_state, 0, sizeof rtc_state);
}

void bus_machine::SetUp()
{
    bus_test_clear_state();
    fake_reset();
}

void bus_machine::TearDown()
{
    bus_test_clear_state();
}

void bus_machine::start(uint64_t prom_size, uint32_t backup_present)
{
    // The page table points straight into this vector, so it must not be resized while mapped.
    prom = patterned_image(prom_size, 0);
    sysrom = patterned_image(0x20000, 0x80);
    bus_config config = {prom.data(), prom_size, sysrom.data(), backup_present};
    ASSERT_EQ(bus_map_init(&config), 0);
}
