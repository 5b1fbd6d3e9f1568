// The test game "integ": a built-in descriptor for the ROM sets that the integration programs
// are packed into, an empty entry table and the usual main, linked to the real runtime.
#include "generated/program.h"
#include "startup/runtime.h"

const game_descriptor built_in_game = {
    "integ",
    "Quillon Integration",
    0x300000,
    {
        {"it-p1.bin", 0, 0, 0x100000, 1},
        {"it-p2.bin", 0, 0x100000, 0x200000, 1},
    },
    0x2000,
    {
        {"it-c1.bin", "it-c2.bin"},
    },
    "it-s1.bin",
    "it-m1.bin",
    {"it-v1.bin"},
    0,
};

// One zeroed placeholder row, since C++ has no empty arrays; entry_count says it is not a row.
const native_entry entry_table[1] = {};
const uint64_t entry_count = 0;

int main(int argc, char** argv)
{
    return runtime_main(argc, argv, &built_in_game, entry_table, (size_t)entry_count);
}
