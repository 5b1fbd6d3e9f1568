| Boot from the system ROM's vectors, then probes of the memory map, the video RAM ports and
| the palette, each drawn as digits: row 2 onwards, one probe a row (see boot_test.cpp).

    .include "integ.inc"

    .section .sysvec,"ax"
    .long STACK_TOP             | reset stack pointer
    .long sys_start             | reset PC
    .rept 22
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
    REPORT  #0x600DF00D, 0, 29, l

    move.w  #7,IRQ_ACK
    move.w  #0x2000,%sr
idle:
    stop    #0x2000
    move.b  %d0,WATCHDOG
    bra     idle

sys_vblank:
    move.w  #4,IRQ_ACK
    rte

sys_reset_irq:
    move.w  #1,IRQ_ACK
    rte

sys_fault:
    REPORT  #0xFA17, 30, 29
1:  bra     1b

    .section .game,"ax"
    .long STACK_TOP
    .long 0x000400
    .org 0x80
    .long 0x47414D45            | "GAME"
    .org 0x100
    .long 0x4D415053            | "MAPS"
