| User state: the program drops to user state on its own stack and spins there; vertical blanks
| and TRAP #1 (its vector from the program ROM's page) take it to the supervisor stack and back.
| The handlers note the stack pointers they see; the user loop checks its own never moves.
| The code keeps clear of the addresses that native.cpp translates (0xC00100-0xC0017F), so
| that the build with those routines runs it in mixed mode, one interpreted step at a time.

    .include "integ.inc"

    .equ USER_STACK, 0x10E000
    .equ VBLANKS,   RAM + 0x100
    .equ TRAPS,     RAM + 0x104
    .equ BAD_SP,    RAM + 0x108     | long: user loop turns that found A7 moved

    SYS_VECTORS level1=sys_vblank

    .section .sys,"ax"
    .org 0x200                  | 0xC00280
sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
    clr.l   VBLANKS
    clr.l   TRAPS
    clr.l   BAD_SP
    lea     USER_STACK,%a0
    move.l  %a0,%usp
    move.w  #0x0000,%sr         | user state, all interrupts
user_loop:
    cmpa.l  #USER_STACK,%sp
    beq     1f
    addq.l  #1,BAD_SP
1:  move.l  VBLANKS,%d0
    andi.l  #7,%d0
    bne     user_loop
    move.l  TRAPS,%d1
    cmp.l   VBLANKS,%d1         | one trap per eight vertical blanks
    bcc     user_loop
    trap    #1
    bra     user_loop

sys_vblank:
    move.w  #4,IRQ_ACK
    addq.l  #1,VBLANKS
    move.b  %d0,WATCHDOG
    move.l  %sp,%d2
    move.l  %usp,%a1
    move.l  %a1,%d3
    move.w  (%sp),%d4
    andi.w  #0xFF00,%d4
    REPORT  VBLANKS, 0, 2, l
    REPORT  %d2, 0, 3, l
    REPORT  %d3, 10, 3, l
    REPORT  %d4, 20, 3
    REPORT  BAD_SP, 0, 4, l
    rte

sys_trap1:
    move.l  VBLANKS,TRAPS
    move.l  %sp,%d2
    REPORT  TRAPS, 0, 5, l
    REPORT  %d2, 10, 5, l
    rte

    FAULT_HANDLER

    .section .game,"ax"
    .org 0x84                   | vector 33: TRAP #1
    .long sys_trap1
