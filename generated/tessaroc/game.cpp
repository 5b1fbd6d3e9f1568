// Generated: the built-in description of "Tessaroc Gatewardens".
#include "generated/program.h"

const game_descriptor built_in_game = {
    "tessaroc",
    "Tessaroc Gatewardens",
    0x300000,
    {
        {"tsr-p1.bin", 0, 0, 0x100000, 1},
        {"tsr-p2.bin", 0, 0x100000, 0x200000, 1},
    },
    0x2000000,
    {
        {"tsr-c1.bin", "tsr-c2.bin"},
        {"tsr-c3.bin", "tsr-c4.bin"},
        {"tsr-c5.bin", "tsr-c6.bin"},
        {"tsr-c7.bin", "tsr-c8.bin"},
    },
    "tsr-s1.bin",
    "tsr-m1.bin",
    {"tsr-v1.bin", "tsr-v2.bin"},
    0,
    0, // no translated routines to check the ROM set against
};
