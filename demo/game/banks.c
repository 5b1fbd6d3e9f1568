/* Code and data that live in the two banks of the program-ROM window at 0x200000. They are
 * reached only through bank_call, which selects the bank first. */
#include "hw.h"

#define IN_BANK0 __attribute__((section(".bank0.text")))
#define DATA_BANK0 __attribute__((section(".bank0.rodata")))
#define IN_BANK1 __attribute__((section(".bank1.text")))
#define DATA_BANK1 __attribute__((section(".bank1.rodata")))

/* Each bank carries a tag and a table whose bytes sum to a known value, so a probe run in the
 * window tells whether the bank it expects is the one mapped. */
DATA_BANK0 static const volatile u16 bank0_tag = 0xB0B0;
DATA_BANK0 static const volatile u8 bank0_table[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};

DATA_BANK1 static const volatile u16 bank1_tag = 0xB1B1;
/* A quarter of a sine wave, 64 steps to 127. */
DATA_BANK1 static const volatile s8 bank1_quarter_sine[64] = {
    0, 3, 6, 9, 12, 16, 19, 22, 25, 28, 31, 34, 37, 40, 43, 46,
    49, 51, 54, 57, 60, 63, 65, 68, 71, 73, 76, 78, 81, 83, 85, 88,
    90, 92, 94, 96, 98, 100, 102, 104, 106, 107, 109, 111, 112, 113, 115, 116,
    117, 118, 120, 121, 122, 122, 123, 124, 125, 125, 126, 126, 126, 127, 127, 127,
};

IN_BANK0 int bank0_probe(int unused)
{
    (void)unused;
    int sum = 0;
    for (int i = 0; i < 8; i++)
        sum += bank0_table[i];
    return sum == 0x240 ? bank0_tag : 0;
}

IN_BANK1 int bank1_probe(int unused)
{
    (void)unused;
    int sum = 0;
    for (int i = 0; i < 64; i++)
        sum += bank1_quarter_sine[i];
    return sum == 5114 ? bank1_tag : 0;
}

/* sin(phase * 2 pi / 256) * 127. */
IN_BANK1 int bank1_wave(int phase)
{
    int p = phase & 255;
    int q = p & 63;
    int v;
    if (p < 64)
        v = bank1_quarter_sine[q];
    else if (p < 128)
        v = q == 0 ? 127 : bank1_quarter_sine[64 - q];
    else if (p < 192)
        v = -bank1_quarter_sine[q];
    else
        v = q == 0 ? -127 : -bank1_quarter_sine[64 - q];
    return v;
}
