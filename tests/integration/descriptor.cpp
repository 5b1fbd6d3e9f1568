// The test game "integ": the built-in descriptor of the ROM sets that the integration programs
// are packed into.
#include "generated/program.h"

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
    0, // no translated routines to check the ROM set against
};
