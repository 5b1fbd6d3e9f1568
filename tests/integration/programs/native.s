| A program with translated routines (native.cpp) that the interpreted code calls: each vertical
| blank adds 0x0101 to a colour through $C00100 and makes it the backdrop through $C00110; with
| button A held it also calls $C00120, whose translation is wrong on purpose.

    .include "integ.inc"

    .equ VBLANKS,   RAM + 0x100
    .equ COLOUR,    RAM + 0x104

    .section .sysvec,"ax"
    .long STACK_TOP
    .long sys_start
    .rept 22
    .long sys_fault
    .endr
    .long sys_fault
    .long sys_vblank
    .long sys_fault
    .long sys_fault
    .rept 4
    .long sys_fault
    .endr

    .section .sys,"ax"
    .org 0x80                   | 0xC00100: the translated routines
    add.l   %d1,%d0
    rts
    .org 0x90                   | 0xC00110
    move.w  %d0,BACKDROP
    rts
    .org 0xA0                   | 0xC00120
    moveq   #1,%d0
    rts

    .org 0x100                  | 0xC00180
sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
    clr.l   VBLANKS
    move.l  #0x0123,COLOUR
    move.w  #0x2000,%sr
1:  stop    #0x2000
    move.b  %d0,WATCHDOG
    bra     1b

    .org 0x200                  | 0xC00280
sys_vblank:
    move.w  #4,IRQ_ACK
    addq.l  #1,VBLANKS
    move.l  COLOUR,%d0
    move.l  #0x0101,%d1
    jsr     0xC00100
    andi.l  #0x0FFF,%d0
    move.l  %d0,COLOUR
    jsr     0xC00110
    REPORT  VBLANKS, 0, 2, l
    REPORT  COLOUR, 0, 3, l
    btst    #4,IN_P1
    bne     1f
    jsr     0xC00120
    REPORT  %d0, 0, 4, l
1:  rte

sys_fault:
    REPORT  #0xFA17, 30, 29
1:  bra     1b
