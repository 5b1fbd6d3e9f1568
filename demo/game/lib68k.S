| The run-time routines that gcc calls, written for the plain 68000 (no 32-bit multiply or
| divide instructions): __mulsi3, __udivsi3, __umodsi3, __divsi3, __modsi3, memcpy, memset.

    .section .text

    .global __mulsi3
__mulsi3:
    move.w  4(%sp),%d0              | a high
    mulu.w  10(%sp),%d0             | * b low
    move.w  8(%sp),%d1              | b high
    mulu.w  6(%sp),%d1              | * a low
    add.w   %d1,%d0
    swap    %d0
    clr.w   %d0
    move.w  6(%sp),%d1
    mulu.w  10(%sp),%d1             | a low * b low
    add.l   %d1,%d0
    rts

| Unsigned 32-bit division by shift and subtract: %d0 / %d1 -> quotient %d0, remainder %d1.
| Uses %d2 and %a1.
udivmod:
    movea.l %d1,%a1
    moveq   #0,%d1
    moveq   #31,%d2
1:  add.l   %d0,%d0
    addx.l  %d1,%d1
    cmp.l   %a1,%d1
    bcs     2f
    sub.l   %a1,%d1
    addq.l  #1,%d0
2:  dbra    %d2,1b
    rts

    .global __udivsi3
__udivsi3:
    move.l  %d2,-(%sp)
    move.l  8(%sp),%d0
    move.l  12(%sp),%d1
    bsr     udivmod
    move.l  (%sp)+,%d2
    rts

    .global __umodsi3
__umodsi3:
    move.l  %d2,-(%sp)
    move.l  8(%sp),%d0
    move.l  12(%sp),%d1
    bsr     udivmod
    move.l  %d1,%d0
    move.l  (%sp)+,%d2
    rts

| Signed: the quotient's sign is the XOR of the signs, the remainder takes the dividend's.
    .global __divsi3
__divsi3:
    movem.l %d2-%d3,-(%sp)
    move.l  12(%sp),%d0
    move.l  16(%sp),%d1
    move.l  %d0,%d3
    eor.l   %d1,%d3
    tst.l   %d0
    bpl     1f
    neg.l   %d0
1:  tst.l   %d1
    bpl     2f
    neg.l   %d1
2:  bsr     udivmod
    tst.l   %d3
    bpl     3f
    neg.l   %d0
3:  movem.l (%sp)+,%d2-%d3
    rts

    .global __modsi3
__modsi3:
    movem.l %d2-%d3,-(%sp)
    move.l  12(%sp),%d0
    move.l  16(%sp),%d1
    move.l  %d0,%d3
    tst.l   %d0
    bpl     1f
    neg.l   %d0
1:  tst.l   %d1
    bpl     2f
    neg.l   %d1
2:  bsr     udivmod
    move.l  %d1,%d0
    tst.l   %d3
    bpl     3f
    neg.l   %d0
3:  movem.l (%sp)+,%d2-%d3
    rts

    .global memcpy
memcpy:
    movea.l 4(%sp),%a0
    movea.l 8(%sp),%a1
    move.l  12(%sp),%d1
    move.l  %a0,%d0
    bra     2f
1:  move.b  (%a1)+,(%a0)+
2:  subq.l  #1,%d1
    bcc     1b
    rts

    .global memset
memset:
    movea.l 4(%sp),%a0
    move.l  8(%sp),%d0
    move.l  12(%sp),%d1
    move.l  %a0,-(%sp)
    bra     2f
1:  move.b  %d0,(%a0)+
2:  subq.l  #1,%d1
    bcc     1b
    move.l  (%sp)+,%d0
    rts
