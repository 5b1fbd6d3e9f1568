| Two requests pending at once: with all interrupts masked the program arms the raster timer to
| expire at once and waits past the vertical blank, so that levels 2 and 1 are both pending; then
| it opens the mask and counts loop turns. The timer's handler must come first and, as soon as
| it acknowledges and returns, the vertical blank's, before a single loop turn. The code keeps
| clear of the addresses that native.cpp translates, so that build runs it in mixed mode.

    .include "integ.inc"

    .equ LOG,       RAM + 0x400     | handler events, one byte each
    .equ LOG_PTR,   RAM + 0x3F0

    SYS_VECTORS level1=sys_vblank, level2=sys_timer

    .section .sys,"ax"
    .org 0x200                  | 0xC00280
sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
    move.l  #LOG,LOG_PTR
    move.w  #0,TIMER_HI
    move.w  #0x0038,VID_MODE    | raise level 2, the low reload write arms; animation off
    move.w  #0,TIMER_LO         | expires at once, masked
1:  cmpi.w  #0xF880,VID_MODE    | wait for line 241: the vertical blank is pending too
    bne     1b
    moveq   #0,%d7
    move.w  #0x2000,%sr
2:  addq.w  #1,%d7
    cmpi.w  #1000,%d7
    bne     2b
    REPORT  LOG, 0, 2, l
    REPORT  %d7, 0, 4
    move.w  #0x2700,%sr
3:  move.b  %d0,WATCHDOG
    bra     3b

log_event:
    movea.l LOG_PTR,%a0
    move.b  %d0,(%a0)+
    move.l  %a0,LOG_PTR
    rts

| LOGGED_HANDLER level, column, ack: the handler of interrupt level `level`: logs the level,
| draws the loop turns counted so far (%d7.w) at the column of row 3, writes ack to IRQ_ACK and
| returns.
    .macro LOGGED_HANDLER level, column, ack
    move.l  %d0,-(%sp)
    moveq   #\level,%d0
    bsr     log_event
    move.w  %d7,%d0
    REPORT  %d0, \column, 3
    move.w  #\ack,IRQ_ACK
    move.l  (%sp)+,%d0
    rte
    .endm

sys_timer:
    LOGGED_HANDLER 2, 0, 2      | loop turns when the timer came

sys_vblank:
    LOGGED_HANDLER 1, 5, 4      | loop turns when the vertical blank came

    FAULT_HANDLER
