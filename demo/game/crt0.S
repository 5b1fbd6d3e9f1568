| The game's start: vectors, the header the system program looks for, the start-up code, the
| interrupt handlers and the bank-window call.

    .include "hw.inc"

    .equ GAME_STACK, 0x10F000       | the game's RAM ends here; the system keeps the top 4 KB

    .section .vectors,"ax"
    .long GAME_STACK                | only read at a reset, which always shows the system vectors
    .long _start
    .rept 22
    .long game_fault
    .endr
    .long game_fault                | spurious interrupt
    .long game_vblank_irq           | level 1: vertical blank
    .long game_timer_irq            | level 2: raster timer
    .long game_reset_irq            | level 3: reset request
    .rept 36
    .long game_fault
    .endr

    .section .header,"a"
    .ascii  "QGAMEHDR"
    .long   _start                  | where the system program starts the game
    .long   game_title              | shown on the boot screen

    .section .text
    .global _start
_start:
    move.w  #0x2700,%sr
    lea     GAME_STACK,%sp
    lea     _data_load,%a0
    lea     _data_start,%a1
    lea     _data_end,%a2
1:  cmpa.l  %a2,%a1
    bcc     2f
    move.w  (%a0)+,(%a1)+
    bra     1b
2:  lea     _bss_start,%a1
    lea     _bss_end,%a2
3:  cmpa.l  %a2,%a1
    bcc     4f
    clr.w   (%a1)+
    bra     3b
4:  jsr     game_main
5:  bra     5b

| Vertical blank: the top of the next picture uses palette bank 0 again.
game_vblank_irq:
    move.b  %d0,LATCH_PAL0
    movem.l %d0-%d1/%a0-%a1,-(%sp)
    jsr     game_vblank
    movem.l (%sp)+,%d0-%d1/%a0-%a1
    move.w  #4,IRQ_ACK
    rte

| The raster timer. Each vertical blank arms it with the frame reload, so it first fires at the
| start of scanline 159: from there down the picture uses palette bank 1, the water. Each fire
| then sets bank 1's backdrop for a band of 16 lines, alternating two water colours, and arms
| the next band by writing the reload's low word (mode bit 0x20); the fifth and last band puts
| the frame reload back for the next vertical blank.
    .equ RASTER_RELOAD, 69984       | 202,752 + 159 x 768 - 184,894 = 2 x reload + 2
| A band is 16 lines, 12,288 cycles = 2 x 6,143 + 2. The next band is armed from the moment of
| the re-arming write, about 230 cycles after the fire (interrupt entry and the handler up to
| the write), so the reload is shorter by about half of that; a small margin keeps each fire
| just after the start of its line rather than just before it.
    .equ BAND_RELOAD, 6060
    .equ RASTER_BANDS, 5
    .global raster_band
game_timer_irq:
    movem.l %d0/%a0,-(%sp)
    move.w  raster_band,%d0
    bne     1f
    move.b  %d0,LATCH_PAL1
1:  lea     water_colours,%a0
    btst    #0,%d0
    beq     2f
    addq.l  #2,%a0
2:  move.w  (%a0),BACKDROP          | bank 1's colour 4095
    addq.w  #1,%d0
    move.w  %d0,raster_band
    cmpi.w  #RASTER_BANDS,%d0
    bcc     3f
    move.w  #0,TIMER_HI
    move.w  #BAND_RELOAD,TIMER_LO   | arms the next band from now
    bra     4f
3:  move.w  #RASTER_RELOAD>>16,TIMER_HI
    move.w  #RASTER_RELOAD&0xFFFF,TIMER_LO | a deadline the next vertical blank replaces
4:  move.w  #2,IRQ_ACK
    movem.l (%sp)+,%d0/%a0
    rte

water_colours:
    .word   0x0241, 0x0352

game_reset_irq:
    move.w  #1,IRQ_ACK
    rte

| Unexpected exception: back to the system's fix tiles with interrupts off; the watchdog,
| no longer kicked, restarts the machine.
game_fault:
    move.w  #0x2700,%sr
    move.b  %d0,LATCH_FIX_SYS
1:  bra     1b

| int bank_call(int bank, int (*routine)(int), int argument): selects the bank, calls the
| routine in the window, selects bank 0 again and returns the routine's result.
    .global bank_call
bank_call:
    move.b  7(%sp),BANK_REG
    movea.l 8(%sp),%a0
    move.l  12(%sp),-(%sp)
    jsr     (%a0)
    addq.l  #4,%sp
    move.b  #0,BANK_REG
    rts

| int bcd_add(unsigned char* sum, const unsigned char* addend, int bytes): sum += addend, both
| big-endian BCD of the given length; returns the carry out.
    .global bcd_add
bcd_add:
    movea.l 4(%sp),%a0
    movea.l 8(%sp),%a1
    move.l  12(%sp),%d1
    adda.l  %d1,%a0
    adda.l  %d1,%a1
    subq.w  #1,%d1
    andi.b  #0xEF,%ccr              | X clear: no carry into the lowest digit
1:  abcd    -(%a1),-(%a0)
    dbra    %d1,1b
    moveq   #0,%d0
    addx.l  %d0,%d0
    rts

| int bcd_sub(unsigned char* difference, const unsigned char* subtrahend, int bytes): the same
| with SBCD; returns the borrow out.
    .global bcd_sub
bcd_sub:
    movea.l 4(%sp),%a0
    movea.l 8(%sp),%a1
    move.l  12(%sp),%d1
    adda.l  %d1,%a0
    adda.l  %d1,%a1
    subq.w  #1,%d1
    andi.b  #0xEF,%ccr
1:  sbcd    -(%a1),-(%a0)
    dbra    %d1,1b
    moveq   #0,%d0
    addx.l  %d0,%d0
    rts

