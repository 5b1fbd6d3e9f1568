| The edges of translated code, each drawn as a result so that a translated run can be compared
| with the interpreter's: a long loop that leaves at every cycle limit and resumes, a spin on a
| flag that the vertical blank sets, a branch into the middle of another instruction, a branch
| to an odd address, an instruction whose words run off the end of the program ROM's window,
| undecodable, ILLEGAL, line-1010 and line-1111 words, TRAP, CHK taken and not, a zero divide,
| RTE to user state and TRAP back, a long that crosses a 64 KB page, and the bank window's
| routine called with banks 0, 1 and 2 selected (bank 2 shows bank 0's bytes again).

    .include "integ.inc"

    .equ VBLANKS,   RAM + 0x100
    .equ FLAG,      RAM + 0x104
    .equ SKIPS,     RAM + 0x108     | word: exceptions that skipped their instruction
    .equ TRAPS,     RAM + 0x10C
    .equ USER_STACK, 0x10E000
    .equ TAIL,      0x100000        | the words after the program ROM's last instruction
    .equ PAGE_EDGE, 0x10FFFE

    .section .sysvec,"ax"
    .long STACK_TOP
    .long sys_start
    .long sys_fault, sys_fault      | bus and address errors
    .long skip_word                 | 4: illegal instruction
    .long zero_divide               | 5
    .long chk_taken                 | 6
    .rept 3
    .long sys_fault
    .endr
    .long skip_word                 | 10: line 1010
    .long skip_word                 | 11: line 1111
    .rept 13
    .long sys_fault
    .endr
    .long sys_vblank                | level 1
    .long sys_fault, sys_fault
    .rept 4
    .long sys_fault
    .endr

    .section .sys,"ax"
    .org 0x200
sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
    clr.l   VBLANKS
    clr.l   FLAG
    clr.w   SKIPS
    clr.l   TRAPS
    move.w  #0x2000,%sr

    | A loop of 199,999 turns: it leaves at each cycle limit and goes on where it left.
    move.l  #199999,%d0
    moveq   #0,%d1
1:  addq.l  #3,%d1
    subq.l  #1,%d0
    bne     1b
    REPORT  %d1, 0, 2, l

    | A spin that only the vertical blank ends.
    clr.l   FLAG
2:  tst.l   FLAG
    beq     2b
    REPORT  VBLANKS, 10, 2, l

    | Into the middle of an instruction: the immediate word 0x7005 is moveq #5,%d0.
    moveq   #0,%d0
    bra     3f
mid_move:
    move.w  #0x7005,%d2
mid_after:
    addq.w  #1,%d0
    bra     4f
3:  bra     mid_move + 2
4:  REPORT  %d0, 20, 2          | 6: moveq #5 then addq; the move.w never runs

    | Off the end of the window: move.l #imm,%d3 at 0x0FFFFC takes its low word from RAM.
    move.w  #0x5A5A,TAIL
    move.w  #0x4E75,TAIL + 2    | rts
    jsr     0x0FFFFC
    REPORT  %d3, 0, 3, l

    | Undecodable, ILLEGAL, line-1010 and line-1111 words, each skipped by its handler.
    .word   0x4E7B              | movec on later processors
    .word   0x4AFC
    .word   0xA123
    .word   0xF456
    REPORT  SKIPS, 10, 3

    | TRAP #2 (its vector from the program ROM's page 0) and CHK both ways.
    moveq   #0,%d4
    trap    #2
    move.w  #5,%d5
    chk     #9,%d5              | in range: no exception
    move.w  #-1,%d5
    chk     #9,%d5              | below zero: vector 6
    move.w  #10,%d5
    chk     #9,%d5              | above the bound: vector 6
    REPORT  %d4, 20, 3

    | A zero divide, then a quotient too large (V set, register unchanged).
    move.l  #0x12345678,%d6
    divu    #0,%d6
    divu    #1,%d6
    REPORT  %d6, 0, 4, l
    move.w  %sr,%d7
    REPORT  %d7, 10, 4

    | User state and back through TRAP #3.
    lea     USER_STACK,%a0
    move.l  %a0,%usp
    move.w  #0x0000,%sr
    addq.l  #1,TRAPS
    trap    #3
    REPORT  TRAPS, 20, 4, l

    | A long across the 64 KB page at 0x110000 (a mirror of 0x100000).
    move.l  #0x11223344,PAGE_EDGE
    move.l  PAGE_EDGE,%d0
    REPORT  %d0, 0, 5, l
    move.w  RAM,%d0
    REPORT  %d0, 10, 5

    | The bank window's routine with banks 0, 1 and 2.
    move.b  #0,BANK_REG
    jsr     0x200010
    REPORT  %d0, 0, 6
    move.b  #1,BANK_REG
    jsr     0x200010
    REPORT  %d0, 10, 6
    move.b  #2,BANK_REG
    jsr     0x200010
    REPORT  %d0, 20, 6
    move.b  #0,BANK_REG

    | An odd target: the interpreter takes it.
    jsr     odd_leg
    REPORT  %d0, 30, 6

    move.w  #0x2000,%sr
5:  move.b  %d0,WATCHDOG
    move.l  VBLANKS,%d0
6:  cmp.l   VBLANKS,%d0
    beq     6b
    REPORT  VBLANKS, 0, 7, l
    bra     5b

odd_leg:
    moveq   #0x33,%d0
    bra.s   odd_leg + 5         | lands inside the next word: the interpreter runs from there
    rts
    nop
    rts

| The exception handlers that skip: the stacked PC moves past the offending word.
skip_word:
    addq.w  #1,SKIPS
    addq.l  #2,2(%sp)
    rte

zero_divide:
    move.w  #0xD0D0,%d6
    rte

chk_taken:
    addq.w  #1,%d4
    rte

sys_trap2:
    addi.w  #0x10,%d4
    rte

sys_trap3:
    addq.l  #1,TRAPS
    ori.w   #0x2000,(%sp)       | back to supervisor state
    rte

sys_vblank:
    move.w  #4,IRQ_ACK
    addq.l  #1,VBLANKS
    move.l  #1,FLAG
    move.b  %d0,WATCHDOG
    rte

    FAULT_HANDLER

    .section .game,"ax"
    .org 0x88                   | vectors 34 and 35: TRAP #2 and #3
    .long sys_trap2
    .long sys_trap3
    .org 0x0FFFFC
    .word   0x263C, 0xABCD      | move.l #0xABCDxxxx,%d3: its low word lies at 0x100000, in RAM

    BANKS
