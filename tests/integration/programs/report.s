| The report routines every integration program shares, at fixed addresses in the system ROM
| (0xC10000): digits drawn as coloured fix-layer blocks that the tests read from screenshots.

    .include "integ.inc"

    .section .report,"ax"
    jmp     do_init.l
    jmp     do_word.l
    jmp     do_long.l
    jmp     do_byte.l
    jmp     do_clear.l
    jmp     do_burn.l

do_init:
    movem.l %d0-%d1/%a0,-(%sp)
    lea     PALETTE+2,%a0       | palette 0 colour 1
    move.w  #DIGIT_LOW,%d1
    moveq   #15,%d0
1:  move.w  %d1,(%a0)
    add.w   #0x0100,%d1
    lea     32(%a0),%a0         | the next palette's colour 1
    dbra    %d0,1b
    move.w  #MARK_SYSTEM,PALETTE+6
    move.w  #MARK_GAME,PALETTE+24
    movem.l (%sp)+,%d0-%d1/%a0
    rts

| %d3 = digit count, %d0 = value with its first digit in bits 28-31, %d1/%d2 = column/row.
put_digits:
    movem.l %d0-%d4,-(%sp)
    move.w  #1,VRAM_MOD
    subq.w  #1,%d3
1:  rol.l   #4,%d0
    move.w  %d0,%d4
    andi.w  #0xF,%d4
    lsl.w   #8,%d4
    lsl.w   #4,%d4
    ori.w   #1,%d4              | tile 1 in palette = digit
    move.w  %d1,-(%sp)
    lsl.w   #5,%d1
    add.w   %d2,%d1
    addi.w  #0x7000,%d1
    move.w  %d1,VRAM_ADDR
    move.w  %d4,VRAM_DATA
    move.w  (%sp)+,%d1
    addq.w  #1,%d1
    dbra    %d3,1b
    movem.l (%sp)+,%d0-%d4
    rts

do_word:
    movem.l %d0/%d3,-(%sp)
    swap    %d0
    moveq   #4,%d3
    bsr     put_digits
    movem.l (%sp)+,%d0/%d3
    rts

do_long:
    move.l  %d3,-(%sp)
    moveq   #8,%d3
    bsr     put_digits
    move.l  (%sp)+,%d3
    rts

do_byte:
    movem.l %d0/%d3,-(%sp)
    ror.l   #8,%d0
    moveq   #2,%d3
    bsr     put_digits
    movem.l (%sp)+,%d0/%d3
    rts

do_clear:
    movem.l %d0,-(%sp)
    move.w  #1,VRAM_MOD
    move.w  #0x7000,VRAM_ADDR
    move.w  #40*32-1,%d0
1:  move.w  #0,VRAM_DATA
    dbra    %d0,1b
    movem.l (%sp)+,%d0
    rts

do_burn:
    move.l  %d0,-(%sp)
1:  dbra    %d0,1b
    move.l  (%sp)+,%d0
    rts
