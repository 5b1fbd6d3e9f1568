| Random code for the translator: 6,144 pseudo-random words in the program ROM and 1,024 in each
| bank of the window. The reset and every exception restart it at the next of 256 places spread
| over the words, with the stack set anew and the registers as the last run left them. Words that could leave supervisor state (MOVE to SR, ANDI and EORI to SR, RTE,
| STOP) are replaced by NOP, since translated code does not raise privilege violations; all
| else runs as it falls: branches into the middle of instructions, undecodable words, writes
| to the bank register and the devices, code that runs off its window. Nothing kicks the
| watchdog, so the machine restarts every eight frames.

    .include "integ.inc"

    .equ FUZZ_COUNT, RAM + 0x100

    .macro RANDOM_WORDS seed, count
    .set fz_seed, \seed
    .rept \count
    .set fz_seed, (fz_seed * 1103515245 + 12345) & 0x7FFFFFFF
    .set fz_w, (fz_seed >> 12) & 0xFFFF
    .if ((fz_w & 0xFFC0) == 0x46C0) || (fz_w == 0x027C) || (fz_w == 0x0A7C) || (fz_w == 0x4E73) || (fz_w == 0x4E72)
    .set fz_w, 0x4E71
    .endif
    .word fz_w
    .endr
    .endm

    .section .sysvec,"ax"
    .long STACK_TOP
    .long sys_start
    .rept 62
    .long restart
    .endr

    .section .sys,"ax"
    .org 0x200
sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
restart:
    lea     STACK_TOP,%sp
    move.w  #0x2700,%sr
    move.b  %d0,LATCH_VEC_GAME  | the game's vectors on page 0: every one of them restarts too
    jmp     next_place

    .section .game,"ax"
    .rept 64
    .long restart
    .endr
    .org 0x400
random_code:
    RANDOM_WORDS 20261219, 6144

| The next place: a count in RAM (which the random code may overwrite: any value will do) picks
| one of 256 branches, each to a fixed place, so that every place is an entry point the
| translator knows.
next_place:
    move.w  FUZZ_COUNT,%d0
    addq.w  #1,%d0
    andi.w  #255,%d0
    move.w  %d0,FUZZ_COUNT
    .set fz_k, 0
    .rept 256
    cmpi.w  #fz_k,%d0
    beq.w   random_code + ((fz_k * 4093) % 12288) & 0xFFFE
    .set fz_k, fz_k + 1
    .endr
    bra.w   random_code

    .section .bank0,"ax"
    RANDOM_WORDS 7, 1024
    .section .bank1,"ax"
    RANDOM_WORDS 11, 1024
