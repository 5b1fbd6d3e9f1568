| The calendar clock through its serial pins: command 3 loads the time register from the host's
| clock, command 1 shifts it out on bit 7 of 0x320001, seconds' units first, one bit a clock edge.

    .include "integ.inc"

    SYS_VECTORS

    .section .sys,"ax"
| Shifts the command in %d0 (low 4 bits, least significant first) in and strobes it.
rtc_command:
    moveq   #3,%d1
1:  move.b  %d0,%d2
    andi.b  #1,%d2
    move.b  %d2,RTC_CTRL        | data, clock low
    ori.b   #2,%d2
    move.b  %d2,RTC_CTRL        | clock rising edge
    andi.b  #1,%d2
    move.b  %d2,RTC_CTRL
    lsr.b   #1,%d0
    dbra    %d1,1b
    move.b  #4,RTC_CTRL         | strobe
    move.b  #0,RTC_CTRL
    rts

sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
    moveq   #3,%d0
    bsr     rtc_command
    moveq   #1,%d0
    bsr     rtc_command
    | 48 bits, the first into bit 0: %d4 collects bits 0-31, %d5 bits 32-47.
    moveq   #0,%d4
    moveq   #0,%d5
    moveq   #0,%d6              | bit number
2:  move.b  IN_SYS,%d0
    btst    #7,%d0
    beq     3f
    cmpi.w  #32,%d6
    bcc     4f
    bset    %d6,%d4
    bra     3f
4:  move.w  %d6,%d1
    subi.w  #32,%d1
    bset    %d1,%d5
3:  move.b  #2,RTC_CTRL         | the next bit
    move.b  #0,RTC_CTRL
    addq.w  #1,%d6
    cmpi.w  #48,%d6
    bne     2b
    REPORT  %d5, 0, 2
    REPORT  %d4, 4, 2, l
    REPORT  #0x600DF00D, 0, 29, l
    move.w  #0x2700,%sr
1:  stop    #0x2700
    bra     1b

    FAULT_HANDLER
