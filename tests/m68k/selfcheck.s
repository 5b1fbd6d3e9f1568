| Self-checking 68000 program for the interpreter tests. Each check compares a computed value
| with the value the assembler computes from the same expression; the first failing check
| leaves its number at RESULT, success leaves 0x600D. Level-2 interrupts from the test harness
| are counted at IRQS; the program ends in STOP.
        .equ RESULT, 0x8000
        .equ IRQS,   0x8004
        .equ TRAPS,  0x8008
        .equ ARRAY,  0x9000

        .text
        .long   0x00007F00              | initial SSP
        .long   start
        .rept   24                      | vectors 2..25
        .long   fail_exception
        .endr
        .long   irq2_handler            | vector 26: level-2 autovector
        .rept   5                       | vectors 27..31
        .long   fail_exception
        .endr
        .rept   16                      | vectors 32..47: TRAP #0..#15
        .long   trap_handler
        .endr

        .org    0x400
start:
        move.w  #0x2700,%sr
        clr.l   RESULT
        clr.l   IRQS
        clr.l   TRAPS

        | 1: sum of 1..100 with DBRA
        moveq   #1,%d7
        moveq   #0,%d0
        move.w  #99,%d1
        moveq   #1,%d2
1:      add.l   %d2,%d0
        addq.l  #1,%d2
        dbra    %d1,1b
        cmp.l   #5050,%d0
        bne     fail

        | 2: multiply and divide
        moveq   #2,%d7
        move.w  #1234,%d0
        mulu    #5678,%d0
        cmp.l   #1234*5678,%d0
        bne     fail
        move.l  #100000,%d0
        divu    #7,%d0
        cmp.w   #100000/7,%d0
        bne     fail
        swap    %d0
        cmp.w   #100000%7,%d0
        bne     fail
        move.w  #-300,%d0
        muls    #77,%d0
        cmp.l   #-300*77,%d0
        bne     fail
        move.l  #-100001,%d0
        divs    #10,%d0
        cmp.w   #-10000,%d0
        bne     fail
        swap    %d0
        cmp.w   #-1,%d0
        bne     fail

        | 3: bubble sort of 16 words, then check the order
        moveq   #3,%d7
        lea     ARRAY,%a0
        move.w  #0x7531,%d0
        moveq   #15,%d1
2:      move.w  %d0,(%a0)+
        mulu    #25173,%d0
        add.w   #13849,%d0
        dbra    %d1,2b
        moveq   #14,%d2
3:      lea     ARRAY,%a0
        move.w  %d2,%d3
4:      move.w  (%a0)+,%d4
        cmp.w   (%a0),%d4
        bls.s   5f
        move.w  (%a0),-2(%a0)
        move.w  %d4,(%a0)
5:      dbra    %d3,4b
        dbra    %d2,3b
        lea     ARRAY,%a0
        moveq   #14,%d1
6:      move.w  (%a0)+,%d4
        cmp.w   (%a0),%d4
        bhi     fail
        dbra    %d1,6b

        | 4: a subroutine that saves and restores registers with MOVEM
        moveq   #4,%d7
        move.l  #0x11111111,%d3
        move.l  #0x22222222,%d4
        move.l  #0x33333333,%a3
        move.l  %sp,%d6
        bsr     clobber
        cmp.l   #0x11111111,%d3
        bne     fail
        cmp.l   #0x22222222,%d4
        bne     fail
        cmp.l   #0x33333333,%a3
        bne     fail
        cmp.l   %sp,%d6
        bne     fail

        | 5: decimal arithmetic: 0x1999 + 0x0001 = 0x2000 over two bytes
        moveq   #5,%d7
        move.w  #0x1999,%d0
        move.w  #0x0001,%d1
        move.w  #0,%ccr
        abcd    %d1,%d0
        ror.w   #8,%d0
        ror.w   #8,%d1
        abcd    %d1,%d0
        ror.w   #8,%d0
        cmp.w   #0x2000,%d0
        bne     fail

        | 6: shifts, rotates and bit operations
        moveq   #6,%d7
        move.l  #0x80000001,%d0
        rol.l   #1,%d0
        cmp.l   #3,%d0
        bne     fail
        moveq   #-128,%d0
        asr.b   #3,%d0
        cmp.b   #-16,%d0
        bne     fail
        moveq   #0,%d0
        bset    #17,%d0
        cmp.l   #1<<17,%d0
        bne     fail
        btst    #17,%d0
        beq     fail

        | 7: TRAP and RTE
        moveq   #7,%d7
        trap    #3
        cmp.l   #1,TRAPS
        bne     fail

        | 8: interrupts: enable level 2 and wait in STOP for four of them
        moveq   #8,%d7
        move.w  #0x2000,%sr
7:      cmp.l   #4,IRQS
        bcc.s   8f
        stop    #0x2000
        bra.s   7b
8:      move.w  #0x2700,%sr
        move.l  #0x600D,RESULT
        stop    #0x2700
        bra.s   8b

clobber:
        movem.l %d3-%d4/%a3,-(%sp)
        moveq   #-1,%d3
        moveq   #-1,%d4
        move.l  %d3,%a3
        movem.l (%sp)+,%d3-%d4/%a3
        rts

trap_handler:
        addq.l  #1,TRAPS
        rte

irq2_handler:
        addq.l  #1,IRQS
        rte

fail_exception:
        move.w  #100,%d7
fail:
        move.l  %d7,RESULT
        move.w  #0x2700,%sr
9:      stop    #0x2700
        bra.s   9b
