| The exerciser: a self-checking run of every 68000 instruction class over many operand values.
|
| TURNS turns of a loop each run the NPHASES phases of phase_table in order. Before each phase,
| six operands come from a xorshift32 generator (seeded with SEED_START): each is the generator's
| value, or one of the 32 boundary values of `boundaries` when its top two bits are 0 (about one
| in four), and are loaded into %d0-%d5, with %a0 = SCRATCH and %a1 = SCRATCH + 0x100. Each
| phase runs its instructions on them and folds what they give into the checksum in %d7:
|   FOLD x:  %d7 = (%d7 rotated left by 5) + x, as longs;
|   FOLDCC:  %d7 = (%d7 rotated left by 5), then its low word + the status register word
|            taken right after the instruction (so the CCR it left, with S and the mask);
| and ends by folding %d0-%d6 and %a0-%a4 in that order. After the last phase of a turn the
| longs from SCRATCH - 0x40 to SCRATCH + 0x1C0 are folded. Exception handlers count what they
| take and fold the status register in the frame. The checksum starts at 0.
|
| Phases live in the program ROM, one in bank 0 of the window and one in the system ROM. At the
| end the report shows, rows 2-5: the checksum (long); the phases run (long, TURNS * NPHASES)
| and the turns (word); the divide-by-zero, CHK, line-A, line-F, TRAP #0 and TRAP #1 counts
| (words); the end marker 0x600D (word). The machine then spins, kicking the watchdog. In the
| interpreter the whole run takes about 108 frames.

    .include "integ.inc"

    .ifndef TURNS
    .equ TURNS,      160
    .endif
    .equ NPHASES,    22
    .equ SEED_START, 0x2545F491

    .equ SEED,       RAM + 0x200
    .equ PHASES,     RAM + 0x204
    .equ TURN,       RAM + 0x208
    .equ N_ZERO,     RAM + 0x210    | words: exceptions taken
    .equ N_CHK,      RAM + 0x212
    .equ N_LINEA,    RAM + 0x214
    .equ N_LINEF,    RAM + 0x216
    .equ N_TRAP0,    RAM + 0x218
    .equ N_TRAP1,    RAM + 0x21A
    .equ OPS,        RAM + 0x220    | the six operands of a phase
    .equ SCRATCH,    RAM + 0x1000
    .equ USER_STACK, 0x10E000
    .equ PAGE_END,   0x10FFFE       | a long here ends in the next 64 KB page (work RAM's mirror)

| FOLD x: the long x into the checksum. FOLDCC: the status register as it stands.
    .macro FOLD x
    rol.l   #5,%d7
    add.l   \x,%d7
    .endm
    .macro FOLDCC
    move.w  %sr,-(%sp)
    rol.l   #5,%d7
    add.w   (%sp)+,%d7
    .endm
| FR x: the status register, then the long x.
    .macro FR x
    FOLDCC
    FOLD    \x
    .endm

| ---- system ROM: vectors, start, exception handlers, report, one phase ----------------------

    .section .sysvec,"ax"
    .long STACK_TOP, sys_start
    .long sys_fault, sys_fault, sys_fault   | bus error, address error, illegal
    .long exc_zero, exc_chk, sys_fault, sys_fault, sys_fault
    .long exc_line_a, exc_line_f
    .rept 20
    .long sys_fault
    .endr

    .section .sys,"ax"
sys_start:
    jsr     rep_init
    move.l  #SEED_START,SEED
    clr.l   PHASES
    clr.l   TURN
    clr.l   N_ZERO
    clr.l   N_LINEA
    clr.l   N_TRAP0
    moveq   #0,%d7
    lea     SCRATCH-0x40,%a0
    move.w  #0x200/4-1,%d0
1:  clr.l   (%a0)+
    dbra    %d0,1b
    jsr     run_turns
    REPORT  %d7, 0, 2, l
    REPORT  PHASES, 0, 3, l
    REPORT  TURN+2, 10, 3
    REPORT  N_ZERO, 0, 4
    REPORT  N_CHK, 5, 4
    REPORT  N_LINEA, 10, 4
    REPORT  N_LINEF, 15, 4
    REPORT  N_TRAP0, 20, 4
    REPORT  N_TRAP1, 25, 4
    REPORT  #0x600D, 0, 5
1:  move.b  %d0,WATCHDOG
    bra     1b

exc_zero:
    addq.w  #1,N_ZERO
    FOLD    (%sp)
    rte
exc_chk:
    addq.w  #1,N_CHK
    FOLD    (%sp)
    rte
| Line-A and line-F frames hold the word's own address: return past it.
exc_line_a:
    addq.w  #1,N_LINEA
    FOLD    (%sp)
    addq.l  #2,2(%sp)
    rte
exc_line_f:
    addq.w  #1,N_LINEF
    FOLD    (%sp)
    addq.l  #2,2(%sp)
    rte

    FAULT_HANDLER

| A phase in the system ROM: EXT, SWAP, EXG, and a routine called from the program ROM.
ph_sys:
    move.l  %d0,%d4
    ext.w   %d4
    FR      %d4
    ext.l   %d4
    FR      %d4
    move.l  %d1,%d4
    ext.l   %d4
    FR      %d4
    swap    %d4
    FR      %d4
    exg     %d0,%d1
    exg     %a0,%a1
    exg     %d2,%a2
    FOLD    %a2
    jsr     sys_sub
    FOLD    %d6
    jmp     fold_regs
sys_sub:
    move.l  %d3,%d6
    eor.l   %d0,%d6
    rts

| ---- bank 0 of the window: one phase -------------------------------------------------------

    .section .bank0,"ax"
    .long 0x424E4B30
ph_bank:
    | ADDX, SUBX and NEGX chains through X and Z, from flags set by the operands.
    move.l  %d0,%d4
    move.w  %d2,%ccr
    addx.l  %d1,%d4
    FR      %d4
    move.w  %d3,%ccr
    addx.w  %d1,%d4
    FR      %d4
    move.w  %d5,%ccr
    addx.b  %d1,%d4
    FR      %d4
    move.w  %d2,%ccr
    subx.l  %d1,%d4
    FR      %d4
    move.w  %d3,%ccr
    subx.w  %d1,%d4
    FR      %d4
    move.w  %d5,%ccr
    subx.b  %d1,%d4
    FR      %d4
    move.w  %d2,%ccr
    negx.b  %d4
    FR      %d4
    move.w  %d3,%ccr
    negx.w  %d4
    FR      %d4
    move.w  %d5,%ccr
    negx.l  %d4
    FR      %d4
    move.l  %d0,(%a0)
    move.l  %d1,(%a1)
    move.w  %d2,%ccr
    addx.l  -(%a0),-(%a1)
    FR      (%a1)
    move.w  %d3,%ccr
    subx.w  -(%a0),-(%a1)
    FR      (%a1)
    move.w  %d5,%ccr
    addx.b  -(%a0),-(%a1)
    FR      (%a1)
    subx.b  -(%a0),-(%a1)
    FR      (%a1)
    negx.w  (%a0)
    FR      (%a0)
    jmp     fold_regs
| Called from the program ROM.
ph_bank_sub:
    move.l  %d0,%d6
    not.l   %d6
    FR      %d6
    rts

    .section .bank1,"ax"
    .long 0x424E4B31

| ---- program ROM --------------------------------------------------------------------------

    .section .game,"ax"
    .org 0x80                   | TRAP vectors: page 0 shows them from the program ROM
    .long exc_trap0, exc_trap1

    .org 0x400
| The loop over turns and phases; %d7 is the checksum throughout. Each phase is called by its
| address, so that the translator finds every phase without a run to list them.
run_turns:
    move.b  %d0,WATCHDOG
    .irp phase, ph_move, ph_move_modes, ph_add, ph_sub, ph_cmp, ph_logic, ph_unary, ph_muldiv, ph_bcd, ph_shift_reg, ph_shift_imm, ph_shift_mem, ph_bits, ph_scc, ph_bcc, ph_dbcc, ph_calls, ph_stack, ph_status, ph_exceptions, ph_bank, ph_sys
    lea     \phase,%a5
    bsr     load_operands
    jsr     \phase
    addq.l  #1,PHASES
    .endr
    lea     SCRATCH-0x40,%a0
    move.w  #0x200/4-1,%d0
3:  FOLD    (%a0)+
    dbra    %d0,3b
    addq.l  #1,TURN
    cmpi.l  #TURNS,TURN
    bne     run_turns
    rts

| xorshift32: %d0 = the next value; keeps every other register.
rand:
    movem.l %d1-%d2,-(%sp)
    move.l  SEED,%d0
    move.l  %d0,%d1
    moveq   #13,%d2
    lsl.l   %d2,%d1
    eor.l   %d1,%d0
    move.l  %d0,%d1
    moveq   #17,%d2
    lsr.l   %d2,%d1
    eor.l   %d1,%d0
    move.l  %d0,%d1
    lsl.l   #5,%d1
    eor.l   %d1,%d0
    move.l  %d0,SEED
    movem.l (%sp)+,%d1-%d2
    rts

load_operands:
    lea     OPS,%a2
    moveq   #5,%d6
1:  bsr     rand
    move.l  %d0,%d1
    andi.l  #0xC0000000,%d1
    bne     2f
    andi.w  #31,%d0
    lsl.w   #2,%d0
    lea     boundaries,%a3
    move.l  0(%a3,%d0.w),%d0
2:  move.l  %d0,(%a2)+
    dbra    %d6,1b
    movem.l OPS,%d0-%d5
    moveq   #0,%d6
    lea     SCRATCH,%a0
    lea     SCRATCH+0x100,%a1
    move.l  %d0,%a2
    move.l  %d1,%a3
    move.l  %d2,%a4
    rts

boundaries:
    .long 0x00000000, 0x00000001, 0x00000002, 0x0000007F, 0x00000080, 0x000000FF, 0x00000100, 0x00007FFF
    .long 0x00008000, 0x0000FFFF, 0x00010000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0x80000001
    .long 0x00000099, 0x00000009, 0x0000000A, 0x00000090, 0xFFFF8000, 0xFFFFFF80, 0x00000020, 0x00000021
    .long 0x0000003F, 0x00000040, 0x00000041, 0x000186A0, 0xFFFFFFF9, 0x12345678, 0x00000008, 0x0000001F

| Ends every phase: the registers into the checksum.
fold_regs:
    FOLD    %d0
    FOLD    %d1
    FOLD    %d2
    FOLD    %d3
    FOLD    %d4
    FOLD    %d5
    FOLD    %d6
    FOLD    %a0
    FOLD    %a1
    FOLD    %a2
    FOLD    %a3
    FOLD    %a4
    rts

| MOVE, MOVEA, MOVEQ between registers, immediates and memory.
ph_move:
    move.l  %d0,%d4
    FR      %d4
    move.w  %d1,%d4
    FR      %d4
    move.b  %d2,%d4
    FR      %d4
    move.l  #0x80000000,%d4
    FR      %d4
    move.w  #0,%d4
    FR      %d4
    move.b  #0x80,%d4
    FR      %d4
    moveq   #-5,%d4
    FR      %d4
    moveq   #0,%d4
    FR      %d4
    moveq   #127,%d4
    FR      %d4
    movea.w %d1,%a2
    FOLD    %a2
    movea.l %d0,%a3
    FOLD    %a3
    movea.w #0x8000,%a4
    FOLD    %a4
    move.l  %a3,%d4
    FR      %d4
    move.w  %a2,%d5
    FR      %d5
    move.l  %d0,(%a0)
    move.l  %d1,4(%a0)
    move.l  %d2,8(%a0)
    move.l  %d3,12(%a0)
    move.b  (%a0),%d4
    FR      %d4
    move.w  2(%a0),%d4
    FR      %d4
    move.l  4(%a0),%d4
    FR      %d4
    movea.l 8(%a0),%a2
    FOLD    %a2
    movea.w 12(%a0),%a3
    FOLD    %a3
    bra     fold_regs

| Every addressing mode as source and destination, odd byte and word addresses, and longs that
| end in the next 64 KB page (work RAM and the program ROM).
ph_move_modes:
    move.l  %d0,(%a0)+
    move.w  %d1,(%a0)+
    move.b  %d2,(%a0)+
    move.b  %d3,(%a0)+
    FOLD    %a0
    move.b  -(%a0),%d4
    FR      %d4
    move.b  -(%a0),%d4
    FR      %d4
    move.w  -(%a0),%d4
    FR      %d4
    move.l  -(%a0),%d4
    FR      %d4
    move.w  %d0,-(%a1)
    move.l  %d1,-(%a1)
    move.b  %d2,-(%a1)
    FOLD    %a1
    move.b  (%a1)+,%d4
    FR      %d4
    move.b  %d3,-(%sp)          | a byte through A7 moves it by 2
    move.b  (%sp)+,%d4
    FR      %d4
    move.l  %d2,16(%a0)
    move.w  18(%a0),%d4
    FR      %d4
    move.l  %d0,%d6
    andi.w  #0x1C,%d6
    move.l  %d1,(8,%a0,%d6.w)
    move.l  (8,%a0,%d6.w),%d4
    FR      %d4
    move.w  (-2,%a1,%d6.l),%d4
    FR      %d4
    move.b  %d3,(1,%a0,%d6.w)
    move.b  (1,%a0,%d6.w),%d4
    FR      %d4
    move.b  %d0,SCRATCH+0x31
    move.w  SCRATCH+0x30,%d4
    FR      %d4
    move.w  0x0400.w,%d4        | absolute short: the program ROM
    FR      %d4
    move.w  %d0,0x0402.w        | a write to the program ROM is dropped
    move.w  0x0402.w,%d4
    FR      %d4
    move.l  0x0408.w,%d4
    FR      %d4
    move.w  ph_table(%pc),%d4
    FR      %d4
    move.l  %d0,%d6
    andi.w  #0x0E,%d6
    bra.s   1f
near_table:                     | within reach of an 8-bit displacement from the PC
    .long 0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210, 0x80008000
1:  move.w  near_table(%pc,%d6.w),%d4
    FR      %d4
    move.l  near_table(%pc,%d6.w),%d4
    FR      %d4
    | Odd addresses: bytes go where they say, words and longs to the even address below.
    move.b  %d0,1(%a0)
    move.b  %d1,3(%a0)
    move.b  1(%a0),%d4
    FR      %d4
    move.w  %d2,5(%a0)
    move.w  5(%a0),%d4
    FR      %d4
    move.w  4(%a0),%d4
    FR      %d4
    move.l  %d3,9(%a0)
    move.l  8(%a0),%d4
    FR      %d4
    lea     7(%a0),%a2
    move.w  (%a2),%d4
    FR      %d4
    move.l  (%a2)+,%d4
    FR      %d4
    FOLD    %a2
    | Longs across a page: work RAM's last word and its mirror's first, and the program ROM.
    move.l  %d0,PAGE_END
    move.l  PAGE_END,%d4
    FR      %d4
    move.w  RAM,%d4
    FR      %d4
    move.l  0x0000FFFE,%d4
    FR      %d4
    lea     0x0000FFFF,%a2
    move.l  (%a2),%d4
    FR      %d4
    | Memory to memory.
    move.l  (%a0),(%a1)
    move.w  (%a0)+,-(%a1)
    move.b  (%a0)+,(%a1)+
    move.l  ph_table(%pc),4(%a1)
    move.w  #0x1234,(%a0)
    move.b  #0xFE,(%a1)
    FR      (%a1)
    FR      (%a0)
    bra     fold_regs

ph_table:
    .long 0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210, 0x80000000, 0x7FFFFFFF, 0x00000000, 0xFFFFFFFF
    .long 0x00800080

| ADD, ADDA, ADDI, ADDQ on registers and memory.
ph_add:
    move.l  %d0,%d4
    add.b   %d1,%d4
    FR      %d4
    add.w   %d1,%d4
    FR      %d4
    add.l   %d1,%d4
    FR      %d4
    add.l   %d2,%d4
    FR      %d4
    move.l  %d2,(%a0)
    add.w   %d1,(%a0)
    FR      (%a0)
    add.b   %d3,1(%a0)
    FR      (%a0)
    add.l   %d0,(%a0)
    FR      (%a0)
    add.w   (%a0),%d4
    FR      %d4
    adda.w  %d1,%a2
    FOLD    %a2
    adda.l  %d0,%a2
    FOLD    %a2
    adda.w  #-2,%a3
    FOLD    %a3
    add.l   ph_table+4(%pc),%d4
    FR      %d4
    addi.b  #0x7F,%d4
    FR      %d4
    addi.w  #0x8001,%d4
    FR      %d4
    addi.l  #0x7FFFFFFF,%d4
    FR      %d4
    addi.w  #0x00FF,2(%a0)
    FR      (%a0)
    addq.b  #1,%d4
    FR      %d4
    addq.w  #8,%d4
    FR      %d4
    addq.l  #3,%d4
    FR      %d4
    addq.w  #1,%a3              | an address register: all 32 bits, no flags
    FR      %a3
    addq.l  #5,(%a0)
    FR      (%a0)
    bra     fold_regs

| SUB, SUBA, SUBI, SUBQ on registers and memory.
ph_sub:
    move.l  %d0,%d4
    sub.b   %d1,%d4
    FR      %d4
    sub.w   %d1,%d4
    FR      %d4
    sub.l   %d1,%d4
    FR      %d4
    sub.l   %d2,%d4
    FR      %d4
    move.l  %d2,(%a0)
    sub.w   %d1,(%a0)
    FR      (%a0)
    sub.b   %d3,3(%a0)
    FR      (%a0)
    sub.l   %d0,(%a0)
    FR      (%a0)
    sub.b   (%a0),%d4
    FR      %d4
    suba.w  %d1,%a2
    FOLD    %a2
    suba.l  %d0,%a2
    FOLD    %a2
    subi.b  #0x80,%d4
    FR      %d4
    subi.w  #1,%d4
    FR      %d4
    subi.l  #0x80000000,%d4
    FR      %d4
    subi.b  #1,1(%a0)
    FR      (%a0)
    subq.b  #1,%d4
    FR      %d4
    subq.w  #8,%d4
    FR      %d4
    subq.l  #2,%d4
    FR      %d4
    subq.l  #1,%a3
    FR      %a3
    subq.w  #7,2(%a0)
    FR      (%a0)
    bra     fold_regs

| CMP, CMPA, CMPI, CMPM.
ph_cmp:
    cmp.b   %d1,%d0
    FOLDCC
    cmp.w   %d1,%d0
    FOLDCC
    cmp.l   %d1,%d0
    FOLDCC
    cmp.l   %d0,%d0
    FOLDCC
    cmpa.w  %d1,%a2
    FOLDCC
    cmpa.l  %d1,%a2
    FOLDCC
    cmpa.w  #-1,%a3
    FOLDCC
    cmpi.b  #0x80,%d2
    FOLDCC
    cmpi.w  #0x7FFF,%d2
    FOLDCC
    cmpi.l  #1,%d2
    FOLDCC
    move.l  %d0,(%a0)
    move.l  %d1,4(%a0)
    move.l  %d1,(%a1)
    move.l  %d0,4(%a1)
    cmp.l   (%a0),%d3
    FOLDCC
    cmpi.w  #0x8000,2(%a0)
    FOLDCC
    cmpm.b  (%a0)+,(%a1)+
    FOLDCC
    cmpm.b  (%a0)+,(%a1)+
    FOLDCC
    cmpm.w  (%a0)+,(%a1)+
    FOLDCC
    cmpm.l  (%a0)+,(%a1)+
    FOLDCC
    lea     SCRATCH,%a2
    cmpm.b  (%a2)+,(%a2)+
    FOLDCC
    FOLD    %a2
    bra     fold_regs

| AND, OR, EOR, NOT, and their immediate forms, on registers and memory.
ph_logic:
    move.l  %d0,%d4
    and.b   %d1,%d4
    FR      %d4
    or.w    %d2,%d4
    FR      %d4
    eor.l   %d3,%d4
    FR      %d4
    and.l   %d1,%d4
    FR      %d4
    or.b    %d1,%d4
    FR      %d4
    eor.w   %d0,%d4
    FR      %d4
    not.b   %d4
    FR      %d4
    not.w   %d4
    FR      %d4
    not.l   %d4
    FR      %d4
    andi.b  #0xF0,%d4
    FR      %d4
    ori.w   #0x8001,%d4
    FR      %d4
    eori.l  #0xFFFF0000,%d4
    FR      %d4
    andi.l  #0x7FFFFFFF,%d4
    FR      %d4
    move.l  %d2,(%a0)
    and.w   %d1,(%a0)
    FR      (%a0)
    or.l    %d3,(%a0)
    FR      (%a0)
    eor.b   %d0,1(%a0)
    FR      (%a0)
    not.w   2(%a0)
    FR      (%a0)
    ori.b   #0x81,(%a0)
    FR      (%a0)
    andi.w  #0x0FF0,2(%a0)
    FR      (%a0)
    eori.l  #0x55AA55AA,(%a0)
    FR      (%a0)
    and.l   (%a0),%d4
    FR      %d4
    eor.w   %d1,%d4
    or.w    ph_table+2(%pc),%d4
    FR      %d4
    or.w    2(%a0),%d4
    FR      %d4
    bra     fold_regs

| NEG, NEGX, CLR, TST, TAS.
ph_unary:
    move.l  %d0,%d4
    neg.b   %d4
    FR      %d4
    neg.w   %d4
    FR      %d4
    neg.l   %d4
    FR      %d4
    move.w  %d2,%ccr
    negx.b  %d4
    FR      %d4
    move.w  %d2,%ccr
    negx.l  %d4
    FR      %d4
    move.l  %d1,%d4
    tst.b   %d4
    FOLDCC
    tst.w   %d4
    FOLDCC
    tst.l   %d4
    FOLDCC
    clr.b   %d4
    FR      %d4
    move.l  %d1,%d4
    clr.w   %d4
    FR      %d4
    clr.l   %d4
    FR      %d4
    move.l  %d2,%d4
    tas     %d4
    FR      %d4
    move.l  %d1,(%a0)
    neg.w   (%a0)
    FR      (%a0)
    move.w  %d3,%ccr
    negx.b  1(%a0)
    FR      (%a0)
    tas     (%a0)
    FR      (%a0)
    tas     3(%a0)
    FR      (%a0)
    tst.l   (%a0)
    FOLDCC
    clr.w   (%a0)
    FR      (%a0)
    clr.b   3(%a0)
    FR      (%a0)
    clr.l   4(%a0)
    FR      4(%a0)
    bra     fold_regs

| MULU, MULS, DIVU, DIVS: random operands, overflow, 0x80000000 / -1 and a zero divisor.
ph_muldiv:
    move.l  %d0,%d4
    mulu.w  %d1,%d4
    FR      %d4
    move.l  %d0,%d4
    muls.w  %d1,%d4
    FR      %d4
    mulu.w  #0xFFFF,%d4
    FR      %d4
    muls.w  #0x8000,%d4
    FR      %d4
    move.l  %d2,%d4
    divu.w  %d1,%d4             | the divisor may be 0
    FR      %d4
    move.l  %d2,%d4
    divs.w  %d1,%d4
    FR      %d4
    move.l  %d3,%d4
    lsr.l   #8,%d4
    move.w  %d0,%d5
    ori.w   #0x100,%d5
    divu.w  %d5,%d4             | a quotient that fits
    FR      %d4
    move.l  %d3,%d4
    asr.l   #8,%d4
    divs.w  %d5,%d4
    FR      %d4
    move.l  #0x00010000,%d4
    divu.w  #1,%d4              | overflow: only V changes
    FR      %d4
    move.l  #0x80000000,%d4
    divs.w  #-1,%d4
    FR      %d4
    move.l  #100000,%d4
    divs.w  #2,%d4
    FR      %d4
    moveq   #-7,%d4
    divs.w  #2,%d4
    FR      %d4
    move.w  %d1,(%a0)
    move.l  %d0,%d4
    divu.w  (%a0),%d4
    FR      %d4
    mulu.w  (%a0),%d4
    FR      %d4
    moveq   #0,%d6
    divu.w  %d6,%d4             | always a zero divisor
    FR      %d4
    bra     fold_regs

| ABCD, SBCD, NBCD on registers and memory, with random X and Z in.
ph_bcd:
    move.l  %d0,%d4
    move.w  %d2,%ccr
    abcd    %d1,%d4
    FR      %d4
    move.w  %d3,%ccr
    abcd    %d0,%d4
    FR      %d4
    move.w  %d2,%ccr
    sbcd    %d1,%d4
    FR      %d4
    move.w  %d3,%ccr
    sbcd    %d5,%d4
    FR      %d4
    move.w  %d2,%ccr
    nbcd    %d4
    FR      %d4
    move.w  %d5,%ccr
    nbcd    %d1
    FR      %d1
    move.l  %d0,(%a0)
    move.l  %d1,(%a1)
    move.w  %d3,%ccr
    abcd    -(%a0),-(%a1)
    FR      (%a1)
    move.w  %d5,%ccr
    sbcd    -(%a0),-(%a1)
    FR      (%a1)
    move.w  %d2,%ccr
    nbcd    (%a0)
    FR      (%a0)
    clr.b   (%a0)
    andi.b  #0xEF,%ccr          | X clear: NBCD of 0 writes nothing
    nbcd    (%a0)
    FR      (%a0)
    bra     fold_regs

| Shifts and rotates by a register, over the counts 0, 1, 8, 31, 32, 33, 63, 64 and the
| random low six bits of %d3 (with whatever lies above them).
    .macro SHIFT op, sz, count
    move.l  %d0,%d4
    move.w  %d2,%ccr
    \op\().\sz \count,%d4
    FR      %d4
    .endm
    .macro SHIFTS_BY count
    SHIFT asl, b, \count; SHIFT asl, w, \count; SHIFT asl, l, \count
    SHIFT asr, b, \count; SHIFT asr, w, \count; SHIFT asr, l, \count
    SHIFT lsl, b, \count; SHIFT lsl, w, \count; SHIFT lsl, l, \count
    SHIFT lsr, b, \count; SHIFT lsr, w, \count; SHIFT lsr, l, \count
    SHIFT rol, b, \count; SHIFT rol, w, \count; SHIFT rol, l, \count
    SHIFT ror, b, \count; SHIFT ror, w, \count; SHIFT ror, l, \count
    SHIFT roxl, b, \count; SHIFT roxl, w, \count; SHIFT roxl, l, \count
    SHIFT roxr, b, \count; SHIFT roxr, w, \count; SHIFT roxr, l, \count
    .endm
ph_shift_reg:
    lea     shift_counts,%a2
    moveq   #8,%d6
1:  move.l  (%a2)+,%d5
    SHIFTS_BY %d5
    dbra    %d6,1b
    SHIFTS_BY %d3
    bra     fold_regs
shift_counts:
    .long 0, 1, 8, 31, 32, 33, 63, 64, 0xFFFFFF21

| Shifts and rotates by immediate counts.
ph_shift_imm:
    .irp n, 1, 2, 7, 8
    SHIFTS_BY #\n
    .endr
    bra     fold_regs

| Memory word shifts and rotates (count 1).
ph_shift_mem:
    move.l  %d0,(%a0)
    move.l  %d1,4(%a0)
    .irp op, asl, asr, lsl, lsr, rol, ror, roxl, roxr
    move.w  %d2,%ccr
    \op\().w (%a0)
    FR      (%a0)
    move.w  %d3,%ccr
    \op\().w 6(%a0)
    FR      4(%a0)
    .endr
    bra     fold_regs

| BTST, BSET, BCLR, BCHG with register and immediate bit numbers, on registers and memory.
ph_bits:
    move.l  %d0,%d4
    .irp op, btst, bset, bclr, bchg
    \op     %d1,%d4
    FR      %d4
    \op     #0,%d4
    FR      %d4
    \op     #31,%d4
    FR      %d4
    \op     #33,%d4
    FR      %d4
    .endr
    move.l  %d2,(%a0)
    .irp op, btst, bset, bclr, bchg
    \op     %d1,(%a0)
    FR      (%a0)
    \op     #7,1(%a0)
    FR      (%a0)
    \op     #9,(%a0)
    FR      (%a0)
    .endr
    btst    %d3,#0x88
    FOLDCC
    bra     fold_regs

| Scc for all 16 conditions on random flags, into a register and into memory.
ph_scc:
    .irp cc, t, f, hi, ls, cc, cs, ne, eq, vc, vs, pl, mi, ge, lt, gt, le
    move.l  %d0,%d4
    move.w  %d2,%ccr
    s\cc    %d4
    FOLD    %d4
    move.w  %d3,%ccr
    s\cc    1(%a0)
    FOLD    (%a0)
    .endr
    bra     fold_regs

| Bcc for all 14 conditions, BRA and BSR, short and word displacements, on random flags.
ph_bcc:
    .irp cc, hi, ls, cc, cs, ne, eq, vc, vs, pl, mi, ge, lt, gt, le
    moveq   #0,%d4
    move.w  %d2,%ccr
    b\cc\().s 1f
    moveq   #1,%d4
1:  move.w  %d3,%ccr
    b\cc\().w 2f
    addq.w  #2,%d4
2:  FOLD    %d4
    .endr
    bra.s   1f
    FOLD    %d0
1:  bra.w   2f
    FOLD    %d1
2:  bsr.s   3f
    bsr.w   3f
    bra     fold_regs
3:  addq.l  #1,%d4
    FOLD    %d4
    rts

| DBcc for all 16 conditions: a loop that ends on the condition or when the count runs out.
ph_dbcc:
    .irp cc, t, f, hi, ls, cc, cs, ne, eq, vc, vs, pl, mi, ge, lt, gt, le
    moveq   #5,%d4
    move.w  %d2,%ccr
1:  db\cc   %d4,1b
    FOLD    %d4
    .endr
    move.w  #9,%d4
    moveq   #0,%d5
1:  add.l   %d0,%d5
    dbra    %d4,1b
    FR      %d5
    move.l  #0x12340000,%d4     | a count of 0 in the low word ends at once with -1
    dbra    %d4,1f
1:  FOLD    %d4
    bra     fold_regs

| BSR, JSR, JMP, RTS with every kind of target, LINK and UNLK, PEA and LEA.
ph_calls:
    bsr     call_a
    jsr     call_a
    lea     call_a,%a2
    jsr     (%a2)
    jsr     call_a(%pc)
    moveq   #4,%d6
    jsr     (-4,%a2,%d6.w)
    jsr     ph_bank_sub         | into bank 0
    lea     1f,%a3
    jmp     (%a3)
    FOLD    %d0                 | jumped over
1:  jmp     2f(%pc)
    FOLD    %d1
2:  jmp     3f
    FOLD    %d2
3:  link    %a6,#-16
    move.l  %d0,-4(%a6)
    move.l  %d1,-8(%a6)
    move.l  %a6,%d4
    FOLD    %d4
    FOLD    -4(%a6)
    unlk    %a6
    FOLD    %a6
    pea     (%a0)
    pea     4(%a0,%d6.w)
    pea     call_a(%pc)
    pea     0x1234.w
    FOLD    (%sp)+
    FOLD    (%sp)+
    FOLD    (%sp)+
    FOLD    (%sp)+
    lea     12(%a0),%a2
    FOLD    %a2
    lea     (-3,%a1,%d1.w),%a2
    FOLD    %a2
    lea     call_a(%pc),%a2
    FOLD    %a2
    lea     0x00123456,%a2
    FOLD    %a2
    bra     fold_regs
call_a:
    add.l   %d2,%d3
    FR      %d3
    rts

| MOVEM in both directions and sizes, MOVEP.
ph_stack:
    movem.l %d0-%d5,(%a0)
    movem.l (%a0)+,%d4-%d5/%a2-%a3
    FOLD    %a0
    movem.w %d0-%d3,-(%a1)
    FOLD    %a1
    movem.w (%a1)+,%d4-%d5/%a2-%a3  | words sign-extended into all 32 bits
    FOLD    %a1
    movem.l %d0-%d6/%a0-%a4,-(%sp)
    moveq   #0,%d0
    moveq   #0,%d1
    movem.l (%sp)+,%d0-%d6/%a0-%a4
    movem.w %d0-%d2,(%a1)
    movem.w (%a1),%d4-%d6
    movem.l %a0/%d1,-(%a0)      | A0 stored with its value from before
    FOLD    (%a0)
    FOLD    4(%a0)
    movem.l 0x0408.w,%d4-%d5
    movep.l %d0,0(%a1)
    movep.w %d1,9(%a1)
    movep.l 1(%a1),%d4
    movep.w 8(%a1),%d5
    FOLD    (%a1)
    FOLD    4(%a1)
    FOLD    8(%a1)
    bra     fold_regs

| MOVE to and from SR and CCR; ANDI, ORI, EORI to CCR and SR (S and the mask kept).
ph_status:
    move.w  %d2,%ccr
    FOLDCC
    move.w  %sr,%d4
    FOLD    %d4
    move.w  %d2,%d4
    andi.w  #0x001F,%d4
    ori.w   #0x2700,%d4
    move.w  %d4,%sr
    FOLDCC
    move.w  %sr,(%a0)
    FOLD    (%a0)
    move.w  %d3,(%a0)
    move.w  (%a0),%ccr
    FOLDCC
    move.w  #0x0015,%ccr
    FOLDCC
    andi.b  #0x1B,%ccr
    FOLDCC
    ori.b   #0x04,%ccr
    FOLDCC
    eori.b  #0x1F,%ccr
    FOLDCC
    ori.w   #0x0011,%sr
    FOLDCC
    andi.w  #0xFFFE,%sr
    FOLDCC
    eori.w  #0x000A,%sr
    FOLDCC
    move.w  %d5,%ccr
    move.w  %sr,%d4
    FOLD    %d4
    bra     fold_regs

| TRAP #0 and its RTE, CHK taken and not, a zero divisor, a line-A and a line-F word, and a
| visit to user state that RTE enters and TRAP #1 leaves.
ph_exceptions:
    move.w  %d2,%ccr
    trap    #0
    FOLDCC
    moveq   #5,%d4
    chk.w   #10,%d4             | in bounds
    FOLDCC
    moveq   #-1,%d4
    chk.w   #10,%d4             | below 0: taken
    FOLDCC
    moveq   #11,%d4
    chk.w   #10,%d4             | above the bound: taken
    FOLDCC
    move.l  %d0,%d4
    chk.w   %d1,%d4
    FOLDCC
    move.w  #20,(%a0)
    move.l  %d2,%d4
    chk.w   (%a0),%d4
    FOLDCC
    move.l  %d0,%d4
    divu.w  #0,%d4
    FR      %d4
    .short  0xA123
    FOLDCC
    .short  0xF456
    FOLDCC
    lea     USER_STACK,%a2
    move.l  %a2,%usp
    pea     user_part
    move.w  %d2,%d4
    andi.w  #0x001F,%d4
    ori.w   #0x0700,%d4         | user state, interrupts still masked
    move.w  %d4,-(%sp)
    rte
| User state: the condition codes and a few instructions, then TRAP #1, whose handler drops its
| frame and returns from this phase in supervisor state.
user_part:
    move.w  %sr,%d4
    FOLD    %d4
    add.l   %d1,%d0
    FR      %d0
    move.l  %sp,%d4
    FOLD    %d4
    move.l  %d0,-(%sp)
    move.l  (%sp)+,%d5
    FOLD    %d5
    trap    #1

exc_trap0:
    addq.w  #1,N_TRAP0
    FOLD    (%sp)
    eori.w  #0x0001,(%sp)       | return with C inverted
    rte
exc_trap1:
    addq.w  #1,N_TRAP1
    FOLD    (%sp)
    addq.l  #6,%sp
    move.l  %usp,%a2
    FOLD    %a2
    bra     fold_regs

| The program ROM's words at 0x00FFFC-0x010003, for a long read that crosses into the next page.
    .org 0xFFFC
    .long 0x0BADF00D, 0xCAFEBEEF
