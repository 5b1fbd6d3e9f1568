/* The machine as the demo game's C code sees it: ports, video chip, latches, and the system
 * program's services at their fixed addresses. */
#ifndef QDEMO_HW_H
#define QDEMO_HW_H

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;
typedef signed char s8;
typedef short s16;

static inline volatile u16* reg16(u32 address) { return (volatile u16*)address; }
static inline volatile u8* reg8(u32 address) { return (volatile u8*)address; }

enum {
    VRAM_ADDR = 0x3C0000, VRAM_DATA = 0x3C0002, VRAM_MOD = 0x3C0004, VID_MODE = 0x3C0006,
    TIMER_HI = 0x3C0008, TIMER_LO = 0x3C000A, IRQ_ACK = 0x3C000C,
    PALETTE = 0x400000,
    IN_P1 = 0x300000, WATCHDOG = 0x300001, IN_TEST = 0x300081,
    SOUND = 0x320000, IN_SYS = 0x320001, IN_P2 = 0x340000, IN_START = 0x380000,
    LATCH_BKP_LOCK = 0x3A000D, LATCH_BKP_OPEN = 0x3A001D,
    LATCH_PAL1 = 0x3A000F, LATCH_PAL0 = 0x3A001F,
    BANK_REG = 0x2FFFFF, BACKUP_RAM = 0xD00000,
};

/* Video RAM word addresses. */
enum {
    VR_SHRINK = 0x8000, VR_YPOS = 0x8200, VR_XPOS = 0x8400,
    VR_FIX = 0x7000, VR_FIX_BANKS = 0x7500,
};

/* Sprite attribute bits. */
enum { ATTR_HFLIP = 1, ATTR_VFLIP = 2, ATTR_ANIM4 = 4, ATTR_ANIM8 = 8 };

static inline void vram_write(u16 address, u16 value)
{
    *reg16(VRAM_ADDR) = address;
    *reg16(VRAM_DATA) = value;
}

static inline void latch(u32 address) { *reg8(address) = 0; }

/* The system program's services (C calling convention). */
static inline void sys_print(int col, int row, int palette, const char* text)
{
    ((void (*)(int, int, int, const char*))0xC00200)(col, row, palette, text);
}
static inline void sys_print_hex(int col, int row, int palette, u32 value, int digits)
{
    ((void (*)(int, int, int, u32, int))0xC00206)(col, row, palette, value, digits);
}
/* Seconds, minutes, hours, day (BCD), month << 4 | weekday, year (BCD). */
static inline void sys_read_clock(u8* clock)
{
    ((void (*)(u8*))0xC0020C)(clock);
}
static inline void sys_fill_fix(u16 word)
{
    ((void (*)(int))0xC00218)(word);
}

/* Assembly helpers (crt0.S). */
int bank_call(int bank, int (*routine)(int), int argument);
int bcd_add(u8* sum, const u8* addend, int bytes);
int bcd_sub(u8* difference, const u8* subtrahend, int bytes);

/* Routines and data in the banks of the window (banks.c). */
int bank0_probe(int unused);
extern const volatile u16 bank1_tag;
extern const volatile s8 bank1_quarter_sine[64];

#endif
