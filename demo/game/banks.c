/* Code and data that live in the two banks of the program-ROM window at 0x200000. Bank 0's
 * code is reached through bank_call, which selects the bank first; bank 1 holds data only, read
 * through the window while it is selected, so that every instruction the demo runs comes from
 * code that is translated ahead of time (the translation takes the window from bank 0). */
#include "hw.h"

#define IN_BANK0 __attribute__((section(".bank0.text")))
#define DATA_BANK0 __attribute__((section(".bank0.rodata")))
#define IN_BANK1 __attribute__((section(".bank1.text")))
#define DATA_BANK1 __attribute__((section(".bank1.rodata")))

/* Each bank carries a tag and a table whose bytes sum to a known value, so a probe run in the
 * window tells whether the bank it expects is the one mapped. */
DATA_BANK0 static const volatile u16 bank0_tag = 0xB0B0;
DATA_BANK0 static const volatile u8 bank0_table[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};

DATA_BANK1 const volatile u16 bank1_tag = 0xB1B1;
/* A quarter of a sine wave, 64 steps to 127. */
DATA_BANK1 const volatile s8 bank1_quarter_sine[64] = {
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
