// The built-in description of the bundled demo ROM set, "Quillon Demo".
#include "generated/program.h"

const game_descriptor built_in_game = {
    "qdemo",
    "Quillon Demo",
    0x300000,
    {
        {"qd-p1.bin", 0, 0, 0x100000, 1},
        {"qd-p2.bin", 0, 0x100000, 0x200000, 1},
    },
    0x8C0000,
    {
        {"qd-c1.bin", "qd-c2.bin"},
        {"qd-c3.bin", "qd-c4.bin"},
        {"qd-c5.bin", "qd-c6.bin"},
    },
    "qd-s1.bin",
    "qd-m1.bin",
    {"qd-v1.bin", "qd-v2.bin"},
    2,
    0, // no translated routines to check the ROM set against
};
