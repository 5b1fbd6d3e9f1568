| How often scanline 263 reads 0x7F80: with interrupts masked the program reads the line
| counter 12,000 times (about five frames) and counts the reads of 0x7F00 (line 262) and of
| 0x7F80, which only the first cycle of line 263 gives.

    .include "integ.inc"

    SYS_VECTORS

    .section .sys,"ax"
sys_start:
    move.w  #0x0008,VID_MODE    | animation stopped: the counter's low bits stay 0
    jsr     rep_init
    moveq   #0,%d3
    moveq   #0,%d4
    move.l  #12000,%d5
1:  move.w  VID_MODE,%d0
    cmpi.w  #0x7F00,%d0
    bne     2f
    addq.l  #1,%d3
2:  cmpi.w  #0x7F80,%d0
    bne     3f
    addq.l  #1,%d4
3:  move.b  %d0,WATCHDOG
    subq.l  #1,%d5
    bne     1b
    REPORT  %d3, 0, 2, l
    REPORT  %d4, 10, 2, l
    REPORT  #0x600DF00D, 0, 29, l
4:  move.b  %d0,WATCHDOG
    bra     4b

    FAULT_HANDLER
