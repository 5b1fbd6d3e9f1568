| The vertical-blank interrupt (level 1) and the raster timer (level 2): vertical blank arms
| the timer to expire 100 cycles into line 120 of the next frame; the vertical-blank handler
| paints the backdrop red and the timer handler green, so the picture changes colour between
| rows 104 and 105. The main loop sleeps in STOP and counts its wake-ups.

    .include "integ.inc"

    .equ VBLANKS,   RAM + 0x100     | long: vertical-blank interrupts taken
    .equ TIMERS,    RAM + 0x104     | long: timer interrupts taken
    .equ WAKEUPS,   RAM + 0x108     | long: returns from STOP
    .equ RESETS,    RAM + 0x10C     | long: level-3 interrupts taken
    .equ RED,       0x0F00
    .equ GREEN,     0x00F0
    | 2 x reload + 2 = cycles from the vertical-blank point (574 into line 240) to 100 cycles
    | into line 120 of the next frame: (264 - 240) x 768 - 574 + 120 x 768 + 100.
    .equ RELOAD,    ((264 - 240) * 768 - 574 + 120 * 768 + 100 - 2) / 2

    SYS_VECTORS level1=sys_vblank, level2=sys_timer, level3=sys_reset_irq

    .section .sys,"ax"
sys_start:
    jsr     rep_init
    move.w  #RED,BACKDROP
    clr.l   VBLANKS
    clr.l   TIMERS
    clr.l   WAKEUPS
    clr.l   RESETS
    move.w  #0,TIMER_HI
    move.w  #RELOAD,TIMER_LO    | with 0x20 clear this only stores the word
    move.w  #0x0050,VID_MODE    | expiry raises level 2; vertical blank arms the timer
    move.w  #7,IRQ_ACK
    move.w  #0x2000,%sr
idle:
    stop    #0x2000
    addq.l  #1,WAKEUPS
    move.b  %d0,WATCHDOG
    REPORT  WAKEUPS, 0, 4, l
    bra     idle

sys_vblank:
    move.w  %sr,%d4
    move.w  VID_MODE,%d6        | the line counter
    move.w  (%sp),%d5           | the status register the interrupt saved
    move.w  #RED,BACKDROP
    addq.l  #1,VBLANKS
    move.w  #4,IRQ_ACK
    REPORT  VBLANKS, 0, 2, l
    REPORT  %d6, 0, 3
    REPORT  %d5, 5, 3
    REPORT  %d4, 10, 3
    REPORT  RESETS, 0, 5, l
    rte

sys_timer:
    move.w  %sr,%d4
    move.w  #GREEN,BACKDROP
    move.w  VID_MODE,%d6
    addq.l  #1,TIMERS
    move.w  #2,IRQ_ACK
    REPORT  TIMERS, 0, 20, l
    REPORT  %d6, 0, 21
    REPORT  %d4, 5, 21
    rte

sys_reset_irq:
    addq.l  #1,RESETS
    move.w  #1,IRQ_ACK
    rte

    FAULT_HANDLER
