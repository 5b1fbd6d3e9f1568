| A periodic raster timer: armed by each vertical blank to expire every 32 lines (0x80: each
| expiry re-arms from the previous deadline), its handler swaps the backdrop between red and
| blue, and the vertical-blank handler starts every frame red.

    .include "integ.inc"

    .equ RED,       0x0F00
    .equ BLUE,      0x000F
    .equ PERIOD,    32 * 768
    .equ RELOAD,    (PERIOD - 2) / 2

    .section .sysvec,"ax"
    .long STACK_TOP
    .long sys_start
    .rept 22
    .long sys_fault
    .endr
    .long sys_fault
    .long sys_vblank
    .long sys_timer
    .long sys_fault
    .rept 4
    .long sys_fault
    .endr

    .section .sys,"ax"
sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
    move.w  #RED,BACKDROP
    move.w  #0,TIMER_HI
    move.w  #RELOAD,TIMER_LO
    move.w  #0x00D0,VID_MODE    | raise level 2, armed by vertical blank, re-armed by expiry
    move.w  #0x2000,%sr
1:  stop    #0x2000
    move.b  %d0,WATCHDOG
    bra     1b

sys_vblank:
    move.w  #RED,BACKDROP
    move.w  #4,IRQ_ACK
    rte

sys_timer:
    move.w  #2,IRQ_ACK
    cmpi.w  #RED,BACKDROP
    beq     1f
    move.w  #RED,BACKDROP
    rte
1:  move.w  #BLUE,BACKDROP
    rte

sys_fault:
    REPORT  #0xFA17, 30, 29
1:  bra     1b
