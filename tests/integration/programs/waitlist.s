| A walk to the end of a linked list, which no turn repeats: each turn loads A0 from the node
| A0 points at. The program walks a list of four nodes again and again until the first
| vertical blank and draws how many walks it finished; the count is the same natively and in
| the interpreter only if every turn is run as the 68000 runs it.

    .include "integ.inc"

    .equ WALKS,     RAM + 0x100
    .equ VBLANKS,   RAM + 0x104

    SYS_VECTORS level1=sys_vblank

    .section .sys,"ax"
sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
    clr.l   WALKS
    clr.l   VBLANKS
    move.w  #0x2000,%sr
    jsr     count_walks
    REPORT  WALKS, 0, 2, l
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
count_walks:
1:  lea     node1,%a0
walk:
    movea.l (%a0),%a0           | on to the next node; 0 after the last
    move.l  %a0,%d0
    bne.s   walk
    addq.l  #1,WALKS
    tst.l   VBLANKS
    beq.s   1b
    rts

    .even
node1:
    .long   node2
node2:
    .long   node3
node3:
    .long   node4
node4:
    .long   0
