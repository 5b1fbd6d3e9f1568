| A routine of the bank window that selects another bank with a byte write: at 0x200100 it
| writes 1 to the bank register's last byte, so the instruction after the write is fetched from
| bank 1. Bank 0 holds move.w #0x0F00,%d0 there and bank 1 move.w #0x00F0,%d0; the program draws
| D0 (0x00F0 on the 68000) and the first long of the window (bank 1's tag) after the call. At
| 0x200200 the same through an address register, a word written at (A1) = 0x2FFFF0, into D2.

    .include "integ.inc"

    SYS_VECTORS level1=sys_vblank

    .section .sys,"ax"
sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
    move.b  #0,BANK_REG
    moveq   #0,%d0
    jsr     0x200100
    move.l  0x200000,%d3
    move.b  #0,BANK_REG
    REPORT  %d0, 0, 2
    REPORT  %d3, 10, 2, l
    moveq   #0,%d2
    movea.l #0x2FFFF0,%a1
    jsr     0x200200
    move.b  #0,BANK_REG
    REPORT  %d2, 0, 3
    SLEEP_KICKING

sys_vblank:
    move.w  #4,IRQ_ACK
    rte

    FAULT_HANDLER

    BANKS code=0
    .section .bank0,"ax"
    .org 0x100
    move.b  #1,BANK_REG         | bank 1 from the next instruction on
    move.w  #0x0F00,%d0         | not reached on the 68000
    rts
    .org 0x200
    move.w  #1,(%a1)            | the bank register, through A1
    move.w  #0x0F00,%d2
    rts
    .section .bank1,"ax"
    .org 0x100
    move.b  #1,BANK_REG
    move.w  #0x00F0,%d0
    rts
    .org 0x200
    move.w  #1,(%a1)
    move.w  #0x00F0,%d2
    rts
