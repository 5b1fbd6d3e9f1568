| Timing seen from the 68000. First, with interrupts masked, the program follows the line counter
| through more than two frames and checks every change against the next value it should read
| (0x8000 + 0x80 per line to 0xFF80, then 0x7C00 to 0x7F00, then 0x8000 at the next frame).
| Then, inside the second vertical-blank handler, it arms the raster timer to expire at once
| (reload 0, armed by the write) and counts loop turns until the nested timer interrupt arrives.

    .include "integ.inc"

    .equ LOG,       RAM + 0x400     | the order of handler events, one byte each
    .equ LOG_PTR,   RAM + 0x3F0     | long: next byte of the log
    .equ VBLANKS,   RAM + 0x3F4
    .equ CHANGES,   1000            | line-counter changes followed

    SYS_VECTORS level1=sys_vblank, level2=sys_timer

    .section .sys,"ax"
| The value the line counter shows on the line after the one that showed %d0.w, into %d2.w.
| Line 263 already counts from the next frame's base and reads 0x8000, except at its very first
| cycle, which reads 0x7F80; %d1.w = 0x7F80 after 0x7F00 is taken as the next line too.
next_line:
    move.w  %d0,%d2
    cmpi.w  #0xFF80,%d2
    beq     1f
    cmpi.w  #0x7F00,%d2
    beq     2f
    cmpi.w  #0x7F80,%d2
    beq     3f
    addi.w  #0x80,%d2
    rts
1:  move.w  #0x7C00,%d2
    rts
2:  cmpi.w  #0x7F80,%d1
    beq     4f
3:  move.w  #0x8000,%d2
    rts
4:  move.w  #0x7F80,%d2
    rts

sys_start:
    move.w  VID_MODE,%d7        | the first value
    move.w  #7,IRQ_ACK
    move.w  #0x0008,VID_MODE    | animation stopped: the counter's low bits stay 0
    jsr     rep_init
    move.w  #CHANGES-1,%d5
    moveq   #0,%d6              | changes that were not the next line
    moveq   #0,%d4              | changes seen from a 0x7F00 to the next one: the frame length
    moveq   #0,%d3              | counting while nonzero
    move.w  #0,%a2              | frame length measured
    move.w  VID_MODE,%d0
1:  move.w  VID_MODE,%d1
    cmp.w   %d0,%d1
    beq     1b
    bsr     next_line
    cmp.w   %d2,%d1
    beq     2f
    addq.w  #1,%d6
    cmpi.w  #1,%d6
    bne     2f
    move.w  %d0,%a3             | the first wrong change: from %a3 to %a4
    move.w  %d1,%a4
2:  tst.w   %d3
    beq     3f
    addq.w  #1,%d4
3:  cmpi.w  #0x7F00,%d1
    bne     4f
    tst.w   %d3
    beq     5f
    move.w  %d4,%a2
    moveq   #0,%d3
    bra     4f
5:  cmpa.w  #0,%a2
    bne     4f
    moveq   #1,%d3
    moveq   #0,%d4
4:  move.w  %d1,%d0
    dbra    %d5,1b
    REPORT  %d7, 0, 2
    REPORT  %d6, 5, 2
    REPORT  %a2, 10, 2
    REPORT  %a3, 15, 2
    REPORT  %a4, 20, 2
    REPORT  %d0, 25, 2          | the last value followed

    move.l  #LOG,LOG_PTR
    clr.l   VBLANKS
    move.w  #0,TIMER_HI
    move.w  #0x0038,VID_MODE    | expiry raises level 2; a low reload write arms
    SLEEP_KICKING

log_event:
    movea.l LOG_PTR,%a0
    move.b  %d0,(%a0)+
    move.l  %a0,LOG_PTR
    rts

sys_vblank:
    move.w  #4,IRQ_ACK
    addq.l  #1,VBLANKS
    cmpi.l  #2,VBLANKS
    bne     9f
    moveq   #0xA,%d0
    bsr     log_event
    moveq   #0,%d6              | the timer handler sets it
    moveq   #0,%d7
    move.w  VID_MODE,%d5
    move.w  #0,TIMER_LO         | reload 0: expires 2 cycles from now
1:  tst.w   %d6
    bne     2f
    addq.w  #1,%d7
    cmpi.w  #2000,%d7
    bne     1b
2:  moveq   #0xC,%d0
    bsr     log_event
    REPORT  %d7, 0, 4
    REPORT  %d5, 5, 4
    REPORT  LOG, 0, 5, l
9:  rte

sys_timer:
    move.w  #2,IRQ_ACK
    move.w  VID_MODE,%d0
    REPORT  %d0, 10, 4
    moveq   #0xB,%d0
    bsr     log_event
    moveq   #1,%d6
    rte

    FAULT_HANDLER
