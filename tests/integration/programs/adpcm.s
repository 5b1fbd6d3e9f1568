| ADPCM-A through the whole machine: at the vertical blank of frame 5 the program asks the sound
| program to play its samples (command 0x40); every frame draws the frame count and the last
| reply.

    .include "integ.inc"

    .equ VBLANKS,   RAM + 0x100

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
sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
    move.w  #0x0088,BACKDROP
    clr.l   VBLANKS
    move.w  #0x2000,%sr
1:  stop    #0x2000
    move.b  %d0,WATCHDOG
    bra     1b

sys_vblank:
    move.w  #4,IRQ_ACK
    addq.l  #1,VBLANKS
    cmpi.l  #6,VBLANKS
    bne     1f
    move.b  #0x40,SOUND
1:  REPORT  VBLANKS, 0, 2, l
    REPORT  SOUND, 0, 3, b
    rte

sys_fault:
    REPORT  #0xFA17, 30, 29
1:  bra     1b
