| A program with translated routines (native.cpp) that the interpreted code calls: each vertical
| blank adds 0x0101 to a colour through $C00100 and makes it the backdrop through $C00110; with
| button A held it also calls $C00120, whose translation is wrong on purpose. It also writes two
| digits through the video RAM data port in $C00130, and calls $200010 in bank 0 (translated)
| and in bank 1 (the same address, which must run in the interpreter). At boot it lowers the
| interrupt mask in $C00150 while the reset request is pending, and takes TRAP #15 in $C00140,
| whose vector comes from the program ROM's page 0; $C00160 unlocks the backup RAM and selects
| bank 1, and the interpreted code looks at both. With button B held at boot, $C00170 arms the
| raster timer from inside a loop and the timer's handler notes how far the loop had got. The
| boot also calls $C00140 once from user state (TRAP #1 brings it back to supervisor state).

    .include "integ.inc"

    .equ VBLANKS,   RAM + 0x100
    .equ COLOUR,    RAM + 0x104

    SYS_VECTORS level1=sys_vblank, level2=sys_timer, level3=sys_reset_irq

    .section .sys,"ax"
    .org 0x80                   | 0xC00100: the translated routines
    add.l   %d1,%d0
    rts
    .org 0x90                   | 0xC00110
    move.w  %d0,BACKDROP
    rts
    .org 0xA0                   | 0xC00120
    moveq   #1,%d0
    rts
    .org 0xB0                   | 0xC00130
    move.w  %d0,VRAM_DATA
    rts
    .org 0xC0                   | 0xC00140
    trap    #15
    rts
    .org 0xD0                   | 0xC00150
    move.w  #0x2000,%sr
    rts
    .org 0xE0                   | 0xC00160
    move.b  %d0,LATCH_BKP_OPEN
    move.b  #1,BANK_REG
    rts
    .org 0xF0                   | 0xC00170
    move.w  #0,TIMER_LO
1:  addq.w  #1,%d7              | 0xC00178
    dbra    %d6,1b
    rts

    .org 0x100                  | 0xC00180
sys_start:
    jsr     rep_init
    clr.l   VBLANKS
    move.l  #0x0123,COLOUR
    moveq   #0,%d6
    moveq   #0,%d7
    jsr     0xC00150            | the reset request is taken as the mask drops
    REPORT  %d6, 0, 9, l        | the PC the level-3 interrupt saved
    jsr     0xC00140
    REPORT  %d7, 10, 9, l       | the PC TRAP #15 saved
    REPORT  %d2, 20, 9, b
    jsr     0xC00160
    move.l  0x200000,%d3        | bank 1
    move.b  #0x5C,BACKUP_RAM+0x100
    move.b  BACKUP_RAM+0x100,%d4
    move.b  #0,BANK_REG
    move.b  %d0,LATCH_BKP_LOCK
    REPORT  %d3, 0, 10, l
    REPORT  %d4, 10, 10, b
    lea     0x10E000,%a0
    move.l  %a0,%usp
    andi.w  #0xDFFF,%sr         | user state
    jsr     0xC00140            | TRAP #15 from user state, inside a routine
    move.l  %sp,%d3
    trap    #1                  | back to supervisor state
    move.l  %usp,%a0
    move.l  %a0,%d4
    REPORT  %d3, 0, 13, l       | the user stack after the call
    REPORT  %d7, 10, 13, l      | the PC TRAP #15 saved
    REPORT  %d4, 20, 13, l      | the user stack seen from supervisor state
    move.l  #0x0101,%d1         | $C00100 called through an address with bits 24-31 set
    moveq   #1,%d0
    movea.l #0xFFC00100,%a0
    jsr     (%a0)
    REPORT  %d0, 0, 12, l
    btst    #5,IN_P1
    bne     1f
    move.w  #0,TIMER_HI
    move.w  #0x0030,VID_MODE    | raise level 2; the low reload write arms
    move.w  #0x2100,%sr
    moveq   #0,%d7
    move.w  #100,%d6
    moveq   #-1,%d5
    jsr     0xC00170
    REPORT  %d5, 0, 11
    REPORT  %d7, 5, 11
1:  stop    #0x2000
    move.b  %d0,WATCHDOG
    bra     1b

    .org 0x300                  | 0xC00380
sys_vblank:
    move.w  #4,IRQ_ACK
    addq.l  #1,VBLANKS
    move.l  COLOUR,%d0
    move.l  #0x0101,%d1
    jsr     0xC00100
    andi.l  #0x0FFF,%d0
    move.l  %d0,COLOUR
    jsr     0xC00110
    REPORT  VBLANKS, 0, 2, l
    REPORT  COLOUR, 0, 3, l
    move.w  #1,VRAM_MOD
    move.w  #0x7000+32*20+6,VRAM_ADDR   | column 20, row 6: digits 7 and 9
    move.w  #0x7001,%d0
    jsr     0xC00130
    move.w  #0x7000+32*21+6,VRAM_ADDR
    move.w  #0x9001,%d0
    jsr     0xC00130
    move.b  #1,BANK_REG
    jsr     0x200010            | bank 1's code, interpreted
    REPORT  %d0, 0, 8
    move.b  #0,BANK_REG
    jsr     0x200010            | bank 0's code, translated
    REPORT  %d0, 5, 8
    btst    #4,IN_P1
    bne     1f
    jsr     0xC00120
    REPORT  %d0, 0, 4, l
1:  rte

sys_timer:
    move.w  %d7,%d5
    move.w  #2,IRQ_ACK
    rte

sys_reset_irq:
    move.w  #1,IRQ_ACK
    move.l  2(%sp),%d6
    rte

    .org 0x500                  | 0xC00580: TRAP #15, through the program ROM's vector 47
sys_trap15:
    move.l  2(%sp),%d7
    moveq   #0x47,%d2
    rte

sys_trap1:
    ori.w   #0x2000,(%sp)       | return in supervisor state
    rte

    FAULT_HANDLER

    .section .game,"ax"
    .org 0x84                   | vector 33
    .long sys_trap1
    .org 0xBC                   | vector 47
    .long sys_trap15

    BANKS
