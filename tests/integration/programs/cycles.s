| Short pieces of code at fixed places of the program ROM, each ending in RTS or leaving by
| itself, for the direct tests of translated routines (cycles_test.cpp): their cycle counts,
| where they leave and what they leave behind. Nothing calls them; the translation finds them
| through the program's misses list, cycles.misses. The program itself only sleeps.

    .include "integ.inc"

    SYS_VECTORS

    .section .sys,"ax"
sys_start:
    SLEEP_KICKING
    FAULT_HANDLER

    .section .game,"ax"
    .org 0x1000
1:  beq.s   1b                  | spins on itself while Z is set
    rts
    .org 0x1100
1:  bra.s   1b
    .org 0x1200
1:  nop                         | 0x1200: the body of a DBF loop
    dbf     %d2,1b
    rts
    .org 0x1300
    beq.s   1f                  | a byte branch: 10 taken, 8 not
    nop
1:  rts
    .org 0x1400
    beq.w   1f                  | a word branch: 10 taken, 12 not
1:  rts
    .org 0x1500
    dbgt    %d2,1f
1:  rts
    .org 0x1600
    lsr.w   #8,%d1
    rts
    .org 0x1700
    asr.w   %d0,%d0
    rts
    .org 0x1800
    movem.l 0x12340,%d0-%d7/%a0-%a6
    rts
    .org 0x1900
    divu    #0,%d0
    rts
    .org 0x1A00
    trap    #9
    .org 0x1B00
    jmp     (%a0)
    .org 0x1C00
    move.w  #0x2700,%sr
    rts
    .org 0x1D00
    move.w  #4,%ccr
    rts
    .org 0x1E00
    chk     #5,%d0
    rts
    .org 0x1F00
    bsr.s   1f                  | a call within the routine's own code still leaves
    nop
1:  rts
    .org 0x2000
    sle     %d0
    rts
    .org 0x2100
    rte
