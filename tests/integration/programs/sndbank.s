| The sound processor's bank windows and timer through the whole machine. Commands 0x20-0x27
| make the sound program switch ROM offsets k x 0x4000 (k = 0-7) into its window at 0x8000 and
| answer the byte found there; 0x28-0x2B switch offset 0x4000 into each of the four windows. The system's sound program does so at once and is then asked for
| its timer interrupts (counted from the machine reset) at the vertical blanks of frames 5, 10
| and 20; at frame 21 the game's sound program is selected and does the same bank round.

    .include "integ.inc"

    .equ VBLANKS,   RAM + 0x100
    .equ POLLS,     2000

    SYS_VECTORS level1=sys_vblank

    .section .sys,"ax"
| Sends %d0.b and waits for the reply latch to change from the reply before; the answer in %d0.b
| (0xEE when none came).
send_sound:
    move.l  %d1,-(%sp)
    move.l  %d2,-(%sp)
    move.b  SOUND,%d1
    move.b  %d0,SOUND
    move.w  #POLLS,%d2
1:  cmp.b   SOUND,%d1
    bne     2f
    dbra    %d2,1b
    move.b  #0xEE,%d0
    bra     3f
2:  move.b  SOUND,%d0
3:  move.l  (%sp)+,%d2
    move.l  (%sp)+,%d1
    rts

| Commands 0x20-0x2B, answers drawn from column 0 of row %d2.w, three columns apart.
bank_round:
    moveq   #0x20,%d3
    moveq   #0,%d1
1:  move.b  %d3,%d0
    bsr     send_sound
    jsr     rep_b
    move.b  #0x11,%d0           | a different answer between two bank reads
    bsr     send_sound
    addq.w  #3,%d1
    addq.b  #1,%d3
    cmpi.b  #0x2C,%d3
    bne     1b
    rts

sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
    clr.l   VBLANKS
    move.w  #2,%d2
    bsr     bank_round
    SLEEP_KICKING

sys_vblank:
    move.w  #4,IRQ_ACK
    addq.l  #1,VBLANKS
    moveq   #0,%d1
    cmpi.l  #6,VBLANKS
    beq     1f
    moveq   #3,%d1
    cmpi.l  #11,VBLANKS
    beq     1f
    moveq   #6,%d1
    cmpi.l  #21,VBLANKS
    beq     1f
    cmpi.l  #22,VBLANKS
    bne     2f
    move.b  %d0,LATCH_FIX_GAME
    move.w  #3,%d2
    bsr     bank_round
    bra     2f
1:  moveq   #0x30,%d0
    bsr     send_sound
    move.w  #5,%d2
    jsr     rep_b
2:  rte

    FAULT_HANDLER
