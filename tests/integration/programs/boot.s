| Boot from the system ROM's vectors, then probes of the memory map, the video RAM ports and
| the palette, each drawn as digits: row 2 onwards, one probe a row (see boot_test.cpp).

    .include "integ.inc"

    .section .sysvec,"ax"
    .long STACK_TOP             | reset stack pointer
    .long sys_start             | reset PC
    .long sys_fault, sys_fault  | bus and address errors
    .long exc_illegal, exc_zero, exc_chk, sys_fault, exc_privilege, sys_fault
    .long exc_line_a, exc_line_f
    .rept 12
    .long sys_fault
    .endr
    .long sys_fault             | spurious interrupt
    .long sys_vblank            | level 1
    .long sys_fault             | level 2
    .long sys_reset_irq         | level 3
    .rept 4
    .long sys_fault
    .endr

    .section .sys,"ax"
sys_start:
    move.w  VID_MODE,%d5        | the line counter, first of all
    move.l  %sp,%d6
    move.w  %sr,%d7
    jsr     rep_init
    REPORT  %d6, 0, 2, l
    REPORT  %d7, 0, 3
    REPORT  %d5, 0, 4
    REPORT  0x000000, 0, 5, l   | the vector page: the system's reset stack pointer
    REPORT  0x000004, 10, 5, l  | and reset PC
    REPORT  0x000080, 0, 6, l   | the game's first MB beyond the vectors

    move.b  #0x5A,0x10ABCD      | work RAM repeats every 64 KB
    REPORT  0x1FABCD, 0, 7, b
    move.l  #0x12345678,0x100100
    REPORT  0x1F0100, 0, 8, l

    move.w  #1,VRAM_MOD
    move.w  #0x1234,VRAM_ADDR
    move.w  #0xBEEF,VRAM_DATA
    move.w  #0xCAFE,VRAM_DATA
    move.w  #0x1234,VRAM_ADDR
    move.w  VRAM_ADDR,%d3       | reads the word, not the address
    move.w  VRAM_DATA,%d4       | and does not move on
    move.w  #0x1235,VRAM_ADDR
    move.w  VRAM_ADDR,%d5
    REPORT  %d3, 0, 9           | (the report itself moves the address: read first)
    REPORT  %d4, 5, 9
    REPORT  %d5, 10, 9
    move.w  #3,VRAM_MOD
    move.w  VRAM_MOD,%d3
    move.w  0x3C000C,%d4        | the modulo again, from its mirror
    REPORT  %d3, 0, 10
    REPORT  %d4, 5, 10

    move.w  #0xABCD,PALETTE+0x10
    REPORT  PALETTE+0x2010, 0, 11   | the palette repeats every 8 KB
    move.b  #0x34,PALETTE+0x11
    REPORT  PALETTE+0x10, 5, 11
    move.b  #0x12,PALETTE+0x10
    REPORT  PALETTE+0x10, 10, 11
    REPORT  PALETTE+0x11, 15, 11, b

    REPORT  0x800000, 0, 12     | open bus
    REPORT  0xE00000, 5, 12, b
    move.w  #0x1111,0x000100    | writes to ROM are dropped
    REPORT  0x000100, 10, 12
    REPORT  0xC20000, 15, 12    | the system ROM repeats every 128 KB

    move.w  #0x0F00,BACKDROP
    REPORT  BACKDROP, 0, 13

    | Exceptions: vectors 4-11 from the system ROM, TRAP #0 (vector 32) from the program ROM.
    moveq   #0,%d7
illegal_at:
    illegal
    andi.w  #0xFF00,%d6         | the condition codes left by the reports do not count
    REPORT  %d7, 0, 14
    REPORT  %d6, 5, 14
    move.l  #illegal_at,%d0
    sub.l   %d5,%d0
    REPORT  %d0, 10, 14         | 0: the frame holds the instruction's own address
    move.l  #123,%d0
    moveq   #0,%d1
    divu.w  %d1,%d0
zero_next:
    REPORT  %d7, 0, 15
    move.l  #zero_next,%d0
    sub.l   %d5,%d0
    REPORT  %d0, 10, 15         | 0: the frame holds the next instruction
    moveq   #5,%d0
    chk.w   #3,%d0
    REPORT  %d7, 0, 16
    lea     0x10E000,%a0
    move.l  %a0,%usp
    andi.w  #0xDFFF,%sr         | user state
    move.w  #0x2700,%sr         | privileged: vector 8
    move.w  %sr,%d0             | allowed on the 68000 in user state
    andi.w  #0xFF00,%d0
    andi.w  #0xFF00,%d6
    REPORT  %d7, 0, 17
    REPORT  %d6, 5, 17          | the status register the frame saved: user state
    REPORT  %d0, 10, 17         | back in supervisor state
    .short  0xA123
    REPORT  %d7, 0, 18
    .short  0xF456
    REPORT  %d7, 5, 18
    trap    #0
    REPORT  %d7, 0, 19

    | The video chip's byte lanes: a byte write reaches both halves of the word.
    move.b  #0x12,VRAM_ADDR+1
    move.w  #0xFACE,VRAM_DATA
    move.b  #0x34,VRAM_ADDR
    move.w  #0xD00D,VRAM_DATA
    move.w  #0x1212,VRAM_ADDR
    move.w  VRAM_ADDR,%d3
    move.w  #0x3434,VRAM_ADDR
    move.w  VRAM_ADDR,%d4
    REPORT  %d3, 0, 20
    REPORT  %d4, 5, 20

    REPORT  #0x600DF00D, 0, 29, l

    move.w  #7,IRQ_ACK
    SLEEP_KICKING

sys_vblank:
    move.w  #4,IRQ_ACK
    rte

sys_reset_irq:
    move.w  #1,IRQ_ACK
    rte

    FAULT_HANDLER

| Exception handlers: %d7 = the vector, %d6 = the saved status register, %d5 = the saved PC.
exc_save:
    move.w  4(%sp),%d6
    move.l  6(%sp),%d5
    rts
exc_illegal:
    moveq   #4,%d7
    bsr     exc_save
    addq.l  #2,2(%sp)
    rte
exc_zero:
    moveq   #5,%d7
    bsr     exc_save
    rte
exc_chk:
    moveq   #6,%d7
    bsr     exc_save
    rte
exc_privilege:
    moveq   #8,%d7
    bsr     exc_save
    addq.l  #4,2(%sp)           | past MOVE #imm,SR
    ori.w   #0x2000,(%sp)       | and return in supervisor state
    rte
exc_line_a:
    moveq   #10,%d7
    bsr     exc_save
    addq.l  #2,2(%sp)
    rte
exc_line_f:
    moveq   #11,%d7
    bsr     exc_save
    addq.l  #2,2(%sp)
    rte

    .org 0xF00                  | 0xC00F80: the program ROM's TRAP #0 vector points here
exc_trap0:
    moveq   #32,%d7
    rte

    .section .game,"ax"
    .long STACK_TOP
    .long 0x000400
    .org 0x80
    .long 0x00C00F80            | TRAP #0: exc_trap0 in the system ROM
    .org 0x100
    .long 0x4D415053            | "MAPS"
