// The slow paths' side of the input/output range, against recording ports: a word access is
// two byte accesses, the even address first, and byte accesses pass through unchanged.
#include <gtest/gtest.h>

#include <vector>

#include "bus/bus.h"
#include "bus/bus_internal.h"
#include "bus/io.h"
#include "tests/bus/fakes.h"
#include "tests/bus/machine.h"

// Supplies its own port functions and port state in place of the real ones, so it cannot be linked
// together with the real port code. An access goes through a test_ accessor into the bus, which
// calls the recorders below; the tests then compare the calls and the value returned. The two
// variables are needed because the shared fixture clears them.
input_state io_inputs;
int io_cabinet_mode;

uint8_t io_read8(uint32_t address)
{
    fake_calls.push_back({"io_read8", address, 0});
    // Neighbouring addresses give different bytes, so swapped lanes would show: 0x3A0012 yields
    // 0x36 and 0x3A0013 yields 0x39, making the word 0x3639.
    return (uint8_t)(address * 3);
}

void io_write8(uint32_t address, uint8_t value)
{
    fake_calls.push_back({"io_write8", address, value});
}

namespace {

class BusLanes : public bus_machine {
protected:
    void SetUp() override
    {
        bus_machine::SetUp();
        start(0x300000);
    }
};

TEST_F(BusLanes, WordAccessesToThePortsAreTwoByteAccessesEvenFirst)
{
    struct lane_case {
        bool write;
        int size;
        uint32_t address;
        uint16_t value;
        // Checked for reads only; write rows leave it 0.
        uint16_t read_result;
        std::vector<fake_call> calls;
    };
    // Rows on either side of 0x3C0000 to 0x3DFFFF pin the edges of the video range. There a word
    // stays one call, and a byte read at 0x3DFFFF becomes a word read at 0x3DFFFE, giving 0
    // because the fake chip word was reset.
    const lane_case cases[] = {
        {false, 2, 0x300000, 0, (uint16_t)(0x00 << 8 | 0x03), {{"io_read8", 0x300000, 0}, {"io_read8", 0x300001, 0}}},
        {false, 2, 0x3A0012, 0, (uint16_t)(0x36 << 8 | 0x39), {{"io_read8", 0x3A0012, 0}, {"io_read8", 0x3A0013, 0}}},
        {false, 2, 0x3FFFFE, 0, (uint16_t)(0xFA << 8 | 0xFD), {{"io_read8", 0x3FFFFE, 0}, {"io_read8", 0x3FFFFF, 0}}},
        {false, 1, 0x380051, 0, 0xF3, {{"io_read8", 0x380051, 0}}},
        {true, 2, 0x320000, 0x1234, 0, {{"io_write8", 0x320000, 0x12}, {"io_write8", 0x320001, 0x34}}},
        {true, 2, 0x3BFFFE, 0xABCD, 0, {{"io_write8", 0x3BFFFE, 0xAB}, {"io_write8", 0x3BFFFF, 0xCD}}},
        {true, 1, 0x300001, 0x5A, 0, {{"io_write8", 0x300001, 0x5A}}},
        // the video chip inside the range is not a port
        {true, 2, 0x3C0000, 0x1111, 0, {{"video_chip_write", 0x3C0000, 0x1111}}},
        {false, 1, 0x3DFFFF, 0, 0x00, {{"video_chip_read", 0x3DFFFE, 0}}},
        {true, 1, 0x3BFFFF, 0x22, 0, {{"io_write8", 0x3BFFFF, 0x22}}},
        {false, 1, 0x3E0000, 0, 0x00, {{"io_read8", 0x3E0000, 0}}},
    };
    for (const lane_case& c : cases) {
        fake_calls.clear();
        if (c.write && c.size == 2)
            test_write16(c.address, c.value);
        else if (c.write)
            test_write8(c.address, (uint8_t)c.value);
        else
            EXPECT_EQ(c.size == 2 ? test_read16(c.address) : test_read8(c.address), c.read_result)
                << std::hex << c.address;
        // List equality includes order, which is what proves the even byte goes first.
        EXPECT_EQ(fake_calls, c.calls) << std::hex << c.address;
    }
}

} // namespace
