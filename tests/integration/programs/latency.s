| How long the machine takes to answer, measured from different points of a scanline: after
| waiting for the line counter to change and burning 0, 15, 30 or 45 turns of a delay loop, the
| program sends a sound command and counts polls until the reply latch changes; then it arms the
| raster timer (reload 500: 1,002 cycles) and counts loop turns until its interrupt. On the
| machine both counts depend only on the work in between, not on the point in the line.

    .include "integ.inc"

    SYS_VECTORS level2=sys_timer

    .section .sys,"ax"
| Waits for the next line, then burns %d3.w + 1 turns of the delay loop.
line_start:
    move.w  VID_MODE,%d0
1:  cmp.w   VID_MODE,%d0
    beq     1b
    move.w  %d3,%d0
    jmp     rep_burn

sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
    move.w  #0x0008,VID_MODE
    moveq   #0,%d5              | measurement 0-3
    moveq   #0x50,%d4           | sound commands 0x50-0x53: answered with the command plus one
measure_sound:
    move.w  %d5,%d3
    mulu.w  #15,%d3
    bsr     line_start
    move.w  VID_MODE,%d6        | the line of the command
    move.b  SOUND,%d1
    move.b  %d4,SOUND
    moveq   #0,%d2
1:  addq.w  #1,%d2
    cmp.b   SOUND,%d1
    beq     1b
    move.w  VID_MODE,%d7        | the line of the answer
    move.w  %d5,%d1
    mulu.w  #5,%d1
    move.w  %d2,%d0
    move.w  #2,%d2
    jsr     rep_w
    move.w  %d6,%d0
    move.w  #6,%d2
    jsr     rep_w
    move.w  %d7,%d0
    move.w  #7,%d2
    jsr     rep_w
    addq.b  #1,%d4
    addq.w  #1,%d5
    cmpi.w  #4,%d5
    bne     measure_sound

    move.w  #0,TIMER_HI
    move.w  #0x0038,VID_MODE    | raise level 2; armed by the low reload write
    move.w  #0x2100,%sr         | level 2 gets through, vertical blank does not
    moveq   #0,%d5
measure_timer:
    move.w  %d5,%d3
    mulu.w  #15,%d3
    bsr     line_start
    moveq   #0,%d6
    moveq   #0,%d7
    move.w  #500,TIMER_LO
1:  addq.w  #1,%d7
    tst.w   %d6
    beq     1b
    move.w  %d5,%d1
    mulu.w  #5,%d1
    move.w  %d7,%d0
    move.w  #3,%d2
    jsr     rep_w
    addq.w  #1,%d5
    cmpi.w  #4,%d5
    bne     measure_timer
    REPORT  #0x600DF00D, 0, 29, l
1:  move.b  %d0,WATCHDOG
    bra     1b

sys_timer:
    move.w  #2,IRQ_ACK
    moveq   #1,%d6
    rte

    FAULT_HANDLER
