// Small loops of many shapes, for the comparison of translated loops with the interpreter turn
// by turn: loops that only read and test memory, and loops that look like them but whose next
// turn reads another address, writes memory, steps a register or reads a device. The same
// table makes the 68000 program (wait_shapes_gen writes it as assembly, one loop to a slot of
// the program ROM, with the list of their entry points) and the states the test runs each loop
// from.
#ifndef QUILLON_TESTS_TRANSLATE_WAIT_SHAPES_H
#define QUILLON_TESTS_TRANSLATE_WAIT_SHAPES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum : uint32_t {
    WAIT_SLOTS = 0x10000,     // slot i of the program ROM holds loop i: its code, then rts
    WAIT_SLOT_SIZE = 0x80,
    WAIT_SLOT_DATA = 0x40,    // from here on a slot holds the loop's PC-relative data
    WAIT_ROM_SHORT = 0x7F00,  // program ROM data reached through absolute short addresses
    WAIT_RAM = 0x100000,      // the work RAM page the loops read and write; compared whole
    WAIT_RAM_SIZE = 0x10000,
    WAIT_STACK = 0x10F000,    // the stack, holding the return address the loops leave to
    WAIT_RETURN = 0x5000,
    WAIT_DEVICE = 0x3C0000,   // a device: its busy word reads 0x8181 until a set cycle, then 0
    WAIT_DEVICE_COUNT = 0x3C0002, // and every other word of it changes with the cycle count
};

// The cycle count every run starts from.
constexpr int64_t WAIT_START = 10000;

// What the device's word at a (bit 0 clear) reads at cycle t.
uint16_t wait_device_word(uint32_t a, int64_t t, int64_t busy_until);
// Whether a is plain memory in the test's machine (program ROM, work RAM, the bank window and
// the system ROM), which its page tables map; every other address is the device.
bool wait_plain(uint32_t a);

struct wait_poke {
    uint32_t address;
    int size;        // 1, 2 or 4
    uint32_t value;
};

// One starting state of a loop; a7 is the stack and the PC the loop's slot.
struct wait_setup {
    uint32_t d[8];
    uint32_t a[7];
    uint8_t ccr;                    // X N Z V C in bits 4 to 0
    std::vector<wait_poke> memory;  // written over cleared RAM and data areas before the run
    int64_t busy_until;             // the cycle from which the device's busy word reads 0
};

struct wait_shape {
    std::string family;
    std::string text;   // the loop's instructions, one per line, the first at label 1 (the
                        // loop's head, where the slot begins); "2f" is the slot's data area
    std::vector<wait_setup> setups;
    bool both_ways;     // some of its runs end at the limit and some leave the loop
};

std::vector<wait_shape> wait_shapes(void);
uint32_t wait_slot(size_t i);

#endif
