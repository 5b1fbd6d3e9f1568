| The system program of the random ROM sets: it walks into the random code of the program ROM
| and the bank window. The reset, every exception and every interrupt restart it at the next of
| 4,096 places spread over the first MB and the window, with the stack set anew, the interrupts
| open, the raster timer armed to interrupt after 10,000 cycles (so that code that loops is left
| soon) and the other registers as the last run left them. The random code may change any of
| that, the timer included; nothing kicks the watchdog, so code that stops the timer and loops
| is left when the machine resets. The places are reached through a table, so that only the
| misses lists lead the translator to them. Each group of four places selects bank 0 or bank 1
| of the window in turn, so places in the window run both banks.

    .include "integ.inc"

    .equ WALK_COUNT, RAM + 0x100
    .equ PLACES, 4096                 | a power of two
    .equ LOW_ROM_CODE, 0x100          | the program ROM's vector table comes before
    .equ LOW_ROM_END, 0x100000
    .equ WINDOW, 0x200000
    .equ WINDOW_END, 0x2FFFF0         | the bank register from here on
    .equ RUN_RELOAD, (10000 - 2) / 2  | the timer expires 2 x reload + 2 cycles after it is armed

    .section .sysvec,"ax"
    .long STACK_TOP
    .long sys_start
    .rept 62
    .long restart
    .endr

    .section .sys,"ax"
sys_start:
restart:
    lea     STACK_TOP,%sp
    move.w  #0x2700,%sr
    move.b  %d0,LATCH_VEC_SYS         | page 0 shows this ROM's vectors: every exception restarts
    move.w  #0x0030,VID_MODE          | expiry raises level 2; a write of the low reload arms it
    move.w  #0,TIMER_HI
    move.w  #RUN_RELOAD,TIMER_LO
    move.w  #7,IRQ_ACK
    move.w  WALK_COUNT,%d0            | the random code may overwrite it: any value will do
    addq.w  #1,%d0
    andi.w  #PLACES-1,%d0
    move.w  %d0,WALK_COUNT
    move.w  %d0,%d1
    lsr.w   #2,%d1
    move.b  %d1,BANK_REG
    add.w   %d0,%d0
    add.w   %d0,%d0
    movea.l places(%pc,%d0.w),%a0
    move.w  #0x2000,%sr
    jmp     (%a0)

| Place k: every fourth one in the window, the others in the first MB, each sequence stepping
| by a large odd multiple of a word, so that neighbouring places lie far apart.
places:
    .set wk_k, 0
    .rept PLACES
    .if (wk_k & 3) == 3
    .long WINDOW + ((wk_k >> 2) * 2 * 196613) % (WINDOW_END - WINDOW)
    .else
    .long LOW_ROM_CODE + ((wk_k - (wk_k >> 2)) * 2 * 393241) % (LOW_ROM_END - LOW_ROM_CODE)
    .endif
    .set wk_k, wk_k + 1
    .endr
