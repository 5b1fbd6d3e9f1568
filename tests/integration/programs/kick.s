| Which writes kick the watchdog: every vertical blank kicks one way, chosen by the buttons
| held: none, a byte write to 0x31FFFF (odd, the port's mirror); A, a word write to 0x300000
| (its low byte reaches the odd address); B, a byte write to 0x300000 (even: no kick); C, the
| boot stops with all interrupts masked and nothing runs at all. Work RAM counts the boots;
| every vertical blank also samples the calendar clock's two output bits.

    .include "integ.inc"

    .equ BOOTS,     RAM + 0x200
    .equ VBLANKS,   RAM + 0x204
    .equ PULSES,    RAM + 0x208     | long: bit 6 of 0x320001 at vertical blanks 1-32 (bit 31 first)
    .equ SECONDS,   RAM + 0x20C     | long: bit 7 likewise

    SYS_VECTORS level1=sys_vblank, level3=sys_reset_irq

| SHIFT_IN bit, long: shifts bit `bit` of %d1 into the long from the right (uses %d0).
    .macro SHIFT_IN bit, long
    move.l  \long,%d0
    lsl.l   #1,%d0
    btst    #\bit,%d1
    beq     1f
    addq.l  #1,%d0
1:  move.l  %d0,\long
    .endm

    .section .sys,"ax"
sys_start:
    addq.l  #1,BOOTS
    jsr     rep_init
    REPORT  BOOTS, 0, 2, l
    btst    #6,IN_P1
    bne     2f
    REPORT  VBLANKS, 0, 3, l
1:  stop    #0x2700             | only the watchdog ends this
    bra     1b
2:  move.w  #0x2000,%sr
1:  stop    #0x2000
    bra     1b

sys_vblank:
    move.b  IN_SYS,%d1          | first, at a fixed point after the vertical blank
    move.w  #4,IRQ_ACK
    addq.l  #1,VBLANKS
    cmpi.l  #32,VBLANKS
    bhi     2f
    SHIFT_IN 6, PULSES
    SHIFT_IN 7, SECONDS
2:  REPORT  VBLANKS, 0, 3, l
    REPORT  PULSES, 0, 4, l
    REPORT  SECONDS, 0, 5, l
    btst    #4,IN_P1
    beq     3f
    btst    #5,IN_P1
    beq     4f
    move.b  %d0,0x31FFFF
    rte
3:  move.w  %d0,0x300000
    rte
4:  move.b  %d0,0x300000
    rte

sys_reset_irq:
    move.w  #1,IRQ_ACK
    rte

    FAULT_HANDLER
