| A loop that looks like a wait but is not one: each turn reads a word through A0 and only then
| loads A0 from D1, so the second turn reads another word (zero) than the first (nonzero) and
| the loop ends. The program runs the loop again and again until the first vertical blank and
| draws how many times it left: each pass costs two turns, so the count is the same natively
| and in the interpreter only if every turn is run as the 68000 runs it.

    .include "integ.inc"

    .equ EXITS,     RAM + 0x100
    .equ VBLANKS,   RAM + 0x104

    SYS_VECTORS level1=sys_vblank

    .section .sys,"ax"
sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
    clr.l   EXITS
    clr.l   VBLANKS
    move.l  #zero_word,%d1
    move.w  #0x2000,%sr
    jsr     count_exits
    REPORT  EXITS, 0, 2, l
    REPORT  VBLANKS, 10, 2, l
    SLEEP_KICKING

sys_vblank:
    move.w  #4,IRQ_ACK
    addq.l  #1,VBLANKS
    move.b  %d0,WATCHDOG
    rte

    FAULT_HANDLER

    .section .game,"ax"
    .org 0x1000
count_exits:
1:  lea     nonzero_word,%a0
wait:
    move.w  (%a0),%d0           | turn 1: nonzero; turn 2, through the new A0: zero
    movea.l %d1,%a0
    tst.w   %d0
    bne.s   wait
    addq.l  #1,EXITS
    tst.l   VBLANKS
    beq.s   1b
    rts

    .even
nonzero_word:
    .word   0x1234
zero_word:
    .word   0
