| A routine of the bank window that selects another bank: at 0x200100 it writes 1 to the bank
| register as a word, so the instruction after the write is fetched from bank 1. Bank 0 holds
| move.w #0x0F00,%d1 there and bank 1 move.w #0x00F0,%d1; the program draws D1 (0x00F0 on the
| 68000) and the first long of the window (bank 1's tag) after the call. native.cpp translates
| the routine by hand the wrong way, running on in bank 0, for verification to catch; the code
| here therefore keeps clear of that game's other routines (0xC00100-0xC0017F).

    .include "integ.inc"

    SYS_VECTORS level1=sys_vblank

    .section .sys,"ax"
    .org 0x200                  | 0xC00280
sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
    move.b  #0,BANK_REG
    moveq   #0,%d1
    jsr     0x200100
    move.l  0x200000,%d3
    move.b  #0,BANK_REG
    REPORT  %d1, 0, 2
    REPORT  %d3, 10, 2, l
    SLEEP_KICKING

sys_vblank:
    move.w  #4,IRQ_ACK
    rte

    FAULT_HANDLER

    BANKS code=0
    .section .bank0,"ax"
    .org 0x100
    move.w  #1,0x2FFFF0         | bank 1 from the next instruction on
    move.w  #0x0F00,%d1         | not reached on the 68000
    rts
    .section .bank1,"ax"
    .org 0x100
    move.w  #1,0x2FFFF0
    move.w  #0x00F0,%d1
    rts
