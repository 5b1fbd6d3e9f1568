| A straight run and a loop longer than one translated routine may hold, so that the
| translation cuts them into routines that leave to each other: the sums must come out as in
| the interpreter.

    .include "integ.inc"

    .section .sysvec,"ax"
    .long STACK_TOP
    .long sys_start
    .rept 62
    .long sys_fault
    .endr

    .section .sys,"ax"
sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
    jsr     long_run
    REPORT  %d0, 0, 2, l
    jsr     long_loop
    REPORT  %d0, 0, 3, l
    REPORT  %d1, 10, 3
sys_idle:
    move.b  %d0,WATCHDOG
    bra.s   sys_idle
sys_fault:
    bra.s   sys_fault

    .section .game,"ax"
    .org 0x1000
long_run:                       | 4,500 instructions in a row
    moveq   #0,%d0
    .rept 4500
    addq.l  #1,%d0
    .endr
    rts

long_loop:                      | three turns of a body of 2,500 instructions
    moveq   #0,%d0
    moveq   #2,%d1
1:
    .rept 2500
    addq.l  #3,%d0
    .endr
    dbf     %d1,1b
    rts
