| The system program: vectors, the boot (RAM and video RAM cleared and checked, palette, boot
| screen with the calendar clock, boot chime), the hand-over to the game through the system
| latches, and the services the game calls through the jump table at 0xC00200.

    .include "hw.inc"

    .equ SYS_VARS,     0x10FF00   | system variables; the boot stack grows down from here
    .equ SYS_FRAME,    SYS_VARS + 0   | long: vertical blanks seen during the boot
    .equ SYS_CLOCK,    SYS_VARS + 4   | 6 bytes: sec, min, hour, day, month<<4|weekday, year
    .equ SYS_TEXT,     SYS_VARS + 16  | 16 bytes of scratch text
    .equ SYS_REPLY,    SYS_VARS + 32  | byte: the boot chime's reply
    .equ BOOT_FRAMES,  120            | frames the boot screen stays up

    .section .text
    .global _start

| Exception vectors 0-63.
vectors:
    .long SYS_VARS              | reset stack pointer
    .long _start                | reset PC
    .rept 22
    .long sys_fault             | bus and address errors, illegal instructions, traps 2-23
    .endr
    .long sys_fault             | spurious interrupt
    .long sys_vblank            | level 1: vertical blank
    .long sys_timer             | level 2: raster timer
    .long sys_reset_irq         | level 3: reset request
    .rept 36
    .long sys_fault
    .endr

    .org 0x100
    .ascii "VKSYS QUILLON 1.0"
    .byte 0

| The services, at fixed addresses: 6 bytes each. The game calls them with the C calling
| convention: arguments as longs on the stack, result in %d0, %d0-%d1/%a0-%a1 not kept.
    .org 0x200
    jmp sys_print.l             | 0xC00200 (col, row, palette, string)
    jmp sys_print_hex.l         | 0xC00206 (col, row, palette, value, digits)
    jmp sys_read_clock.l        | 0xC0020C (6-byte buffer)
    jmp sys_sound.l             | 0xC00212 (command) -> reply, waits for it
    jmp sys_fill_fix.l          | 0xC00218 (map word)
    jmp sys_kick.l              | 0xC0021E ()

    .org 0x400
_start:
    move.w  #0x2700,%sr
    lea     SYS_VARS,%sp
    move.w  #7,IRQ_ACK          | the reset request and anything else pending
    move.b  %d0,WATCHDOG
    move.w  #0,VID_MODE         | timer off, animation running
    bsr     test_work_ram       | %d7 = 0 when the RAM passed
    bsr     clear_video_ram
    bsr     test_video_ram      | %d6 = 0 when the video RAM passed
    bsr     load_palette
    bsr     draw_boot_screen
    move.b  %d0,WATCHDOG
    move.l  #1,-(%sp)           | the boot chime
    bsr     sys_sound
    addq.l  #4,%sp
    move.b  %d0,SYS_REPLY
    bsr     show_sound_state
    clr.l   SYS_FRAME
    move.w  #0x2000,%sr         | vertical blanks count from here
boot_wait:
    move.l  SYS_FRAME,%d7       | poll for the next vertical blank (translated code cannot STOP)
1:  cmp.l   SYS_FRAME,%d7
    beq     1b
    move.b  %d0,WATCHDOG
    bsr     show_clock
    bsr     show_progress
    cmpi.l  #BOOT_FRAMES,SYS_FRAME
    bcs     boot_wait
    bra     start_game

| Writes a pattern through all 64 KB of work RAM, checks it, then clears the RAM. The stack
| lives there too, so nothing is called while it runs; the return address is kept in %a6.
test_work_ram:
    movea.l (%sp)+,%a6
    moveq   #0,%d7
    lea     0x100000,%a0
    move.w  #0x3FFF,%d0
1:  move.l  %a0,%d1
    eori.l  #0x5A3C96E1,%d1
    move.l  %d1,(%a0)+
    dbra    %d0,1b
    move.b  %d0,WATCHDOG
    lea     0x100000,%a0
    move.w  #0x3FFF,%d0
2:  move.l  %a0,%d1
    eori.l  #0x5A3C96E1,%d1
    cmp.l   (%a0)+,%d1
    beq     3f
    moveq   #1,%d7
3:  dbra    %d0,2b
    move.b  %d0,WATCHDOG
    lea     0x100000,%a0
    move.w  #0x3FFF,%d0
    moveq   #0,%d1
4:  move.l  %d1,(%a0)+
    dbra    %d0,4b
    lea     SYS_VARS,%sp
    jmp     (%a6)

| All video RAM the data port reaches: words 0x0000-0x7FFF and 0x8000-0x87FF.
clear_video_ram:
    move.w  #1,VRAM_MOD
    move.w  #0,VRAM_ADDR
    moveq   #0,%d1
    move.w  #0x7FFF,%d0
1:  move.w  %d1,VRAM_DATA
    dbra    %d0,1b
    move.b  %d0,WATCHDOG
    move.w  #0x8000,VRAM_ADDR
    move.w  #0x07FF,%d0
2:  move.w  %d1,VRAM_DATA
    dbra    %d0,2b
    rts

| Writes and reads back 256 words of the sprite tables, then clears them again.
test_video_ram:
    moveq   #0,%d6
    move.w  #0x8000,%d2
    move.w  #0xFF,%d0
1:  move.w  %d2,VRAM_ADDR
    move.w  %d2,%d1
    eori.w  #0xA5C3,%d1
    move.w  %d1,VRAM_DATA
    move.w  %d2,VRAM_ADDR
    cmp.w   VRAM_DATA,%d1
    beq     2f
    moveq   #1,%d6
2:  move.w  #0,VRAM_DATA
    addq.w  #1,%d2
    dbra    %d0,1b
    rts

load_palette:
    lea     sys_palette,%a0
    lea     PALETTE,%a1
    moveq   #15,%d0
1:  move.w  (%a0)+,(%a1)+
    dbra    %d0,1b
    move.w  #0x0013,BACKDROP
    rts

| print(col, row, palette, string)
    .macro PRINT col, row, pal, str
    pea     \str
    move.l  #\pal,-(%sp)
    move.l  #\row,-(%sp)
    move.l  #\col,-(%sp)
    bsr     sys_print
    lea     16(%sp),%sp
    .endm

| print_hex(col, row, palette, value, digits) with the value in %d0
    .macro PRINT_HEX col, row, pal, digits
    move.l  #\digits,-(%sp)
    move.l  %d0,-(%sp)
    move.l  #\pal,-(%sp)
    move.l  #\row,-(%sp)
    move.l  #\col,-(%sp)
    bsr     sys_print_hex
    lea     20(%sp),%sp
    .endm

draw_boot_screen:
    bsr     draw_box
    bsr     draw_emblem
    PRINT   13, 5, 0, txt_title
    PRINT   13, 7, 0, txt_version
    PRINT   6, 10, 0, txt_date
    PRINT   6, 11, 0, txt_time
    PRINT   6, 13, 0, txt_work_ram
    lea     txt_ok,%a0
    tst.b   %d7
    beq     1f
    lea     txt_bad,%a0
1:  PRINT   19, 13, 0, (%a0)
    PRINT   6, 14, 0, txt_video_ram
    lea     txt_ok,%a0
    tst.b   %d6
    beq     2f
    lea     txt_bad,%a0
2:  PRINT   19, 14, 0, (%a0)
    PRINT   6, 15, 0, txt_sound
    PRINT   6, 17, 0, txt_game
    cmpi.l  #0x5147414D,GAME_HEADER     | "QGAM"
    bne     3f
    movea.l GAME_HEADER+12,%a0
    PRINT   12, 17, 0, (%a0)
3:  PRINT   6, 22, 0, txt_starting
    bsr     show_clock
    rts

| A frame of box tiles around the screen's visible rows 3-26 and columns 2-37.
draw_box:
    move.w  #0x80,%d0           | top left
    moveq   #2,%d1
    moveq   #3,%d2
    bsr     put_cell
    move.w  #0x81,%d0
    moveq   #37,%d1
    bsr     put_cell
    move.w  #0x82,%d0
    moveq   #2,%d1
    moveq   #26,%d2
    bsr     put_cell
    move.w  #0x83,%d0
    moveq   #37,%d1
    bsr     put_cell
    moveq   #3,%d1
1:  move.w  #0x84,%d0
    moveq   #3,%d2
    bsr     put_cell
    moveq   #26,%d2
    bsr     put_cell
    addq.w  #1,%d1
    cmpi.w  #37,%d1
    bcs     1b
    moveq   #4,%d2
2:  move.w  #0x85,%d0
    moveq   #2,%d1
    bsr     put_cell
    moveq   #37,%d1
    bsr     put_cell
    addq.w  #1,%d2
    cmpi.w  #26,%d2
    bcs     2b
    rts

| The 4x4 tile emblem at columns 7-10, rows 5-8.
draw_emblem:
    move.w  #0x100,%d0
    moveq   #7,%d1
1:  moveq   #5,%d2
2:  bsr     put_cell
    addq.w  #1,%d0
    addq.w  #1,%d2
    cmpi.w  #9,%d2
    bcs     2b
    addq.w  #1,%d1
    cmpi.w  #11,%d1
    bcs     1b
    rts

| Fix map word %d0 at column %d1, row %d2.
put_cell:
    move.w  %d1,%d3
    lsl.w   #5,%d3
    add.w   %d2,%d3
    addi.w  #FIX_MAP,%d3
    move.w  %d3,VRAM_ADDR
    move.w  %d0,VRAM_DATA
    rts

show_sound_state:
    lea     txt_ok,%a0
    cmpi.b  #1,SYS_REPLY
    beq     1f
    lea     txt_bad,%a0
1:  PRINT   19, 15, 0, (%a0)
    rts

| Date and time from the calendar clock: "20yy-mm-dd www" and "hh:mm:ss".
show_clock:
    pea     SYS_CLOCK
    bsr     sys_read_clock
    addq.l  #4,%sp
    lea     SYS_TEXT,%a0
    lea     SYS_CLOCK,%a1
    move.b  #'2',(%a0)+
    move.b  #'0',(%a0)+
    move.b  5(%a1),%d0
    bsr     put_bcd
    move.b  #'-',(%a0)+
    moveq   #0,%d0
    move.b  4(%a1),%d0
    lsr.b   #4,%d0
    lea     month_bcd,%a2
    move.b  (%a2,%d0.w),%d0
    bsr     put_bcd
    move.b  #'-',(%a0)+
    move.b  3(%a1),%d0
    bsr     put_bcd
    move.b  #' ',(%a0)+
    moveq   #7,%d0
    and.b   4(%a1),%d0
    mulu.w  #3,%d0
    lea     day_names,%a2
    adda.w  %d0,%a2
    move.b  (%a2)+,(%a0)+
    move.b  (%a2)+,(%a0)+
    move.b  (%a2)+,(%a0)+
    clr.b   (%a0)
    PRINT   19, 10, 0, SYS_TEXT
    lea     SYS_TEXT,%a0
    lea     SYS_CLOCK,%a1
    move.b  2(%a1),%d0
    bsr     put_bcd
    move.b  #':',(%a0)+
    move.b  1(%a1),%d0
    bsr     put_bcd
    move.b  #':',(%a0)+
    move.b  0(%a1),%d0
    bsr     put_bcd
    clr.b   (%a0)
    PRINT   19, 11, 0, SYS_TEXT
    rts

| The two digits of the BCD byte %d0 as text at (%a0)+.
put_bcd:
    move.b  %d0,%d1
    lsr.b   #4,%d1
    addi.b  #'0',%d1
    move.b  %d1,(%a0)+
    andi.b  #15,%d0
    addi.b  #'0',%d0
    move.b  %d0,(%a0)+
    rts

| A bar of solid tiles on row 24 that grows with the boot frames.
show_progress:
    move.l  SYS_FRAME,%d0
    divu.w  #6,%d0
    cmpi.w  #20,%d0
    bcc     1f
    move.w  %d0,%d1
    addi.w  #10,%d1
    moveq   #24,%d2
    move.w  #0x92,%d0
    bsr     put_cell
1:  rts

start_game:
    move.w  #0x2700,%sr
    move.w  #7,IRQ_ACK
    cmpi.l  #0x5147414D,GAME_HEADER
    bne     no_game
    move.l  #0x0020,-(%sp)
    bsr     sys_fill_fix
    addq.l  #4,%sp
    move.b  %d0,WATCHDOG
    move.b  %d0,LATCH_VEC_GAME  | the game's vectors on page 0
    move.b  %d0,LATCH_FIX_GAME  | the game's fix tiles and sound program
    movea.l GAME_HEADER+8,%a0
    jmp     (%a0)

no_game:
    PRINT   6, 22, 0, txt_no_game
1:  stop    #0x2000
    move.b  %d0,WATCHDOG
    bra     1b

| An unexpected exception: say so and stop kicking, so the watchdog restarts the machine.
sys_fault:
    move.w  #0x2700,%sr
    move.b  %d0,LATCH_FIX_SYS
    PRINT   6, 22, 0, txt_fault
1:  bra     1b

sys_vblank:
    addq.l  #1,SYS_FRAME
    move.w  #4,IRQ_ACK
    rte

sys_timer:
    move.w  #2,IRQ_ACK
    rte

sys_reset_irq:
    move.w  #1,IRQ_ACK
    rte

| ---- services ----

| print(col, row, palette, string): the string's characters as fix tiles from the cell at col,
| row rightwards, each with the palette in bits 12-15.
sys_print:
    move.l  4(%sp),%d0
    lsl.w   #5,%d0
    add.w   10(%sp),%d0
    addi.w  #FIX_MAP,%d0
    move.w  %d0,VRAM_ADDR
    move.w  #32,VRAM_MOD
    move.w  14(%sp),%d1
    ror.w   #4,%d1
    andi.w  #0xF000,%d1
    movea.l 16(%sp),%a0
1:  moveq   #0,%d0
    move.b  (%a0)+,%d0
    beq     2f
    or.w    %d1,%d0
    move.w  %d0,VRAM_DATA
    bra     1b
2:  rts

| print_hex(col, row, palette, value, digits): the low digits of value in hexadecimal, most
| significant first (BCD values print as decimal).
sys_print_hex:
    movem.l %d2-%d3,-(%sp)      | the arguments now start at 12(%sp)
    move.l  12(%sp),%d0
    lsl.w   #5,%d0
    add.w   18(%sp),%d0
    addi.w  #FIX_MAP,%d0
    move.w  %d0,VRAM_ADDR
    move.w  #32,VRAM_MOD
    move.w  22(%sp),%d3
    ror.w   #4,%d3
    andi.w  #0xF000,%d3
    move.l  24(%sp),%d2
    move.l  28(%sp),%d1
    moveq   #8,%d0
    sub.w   %d1,%d0
    lsl.w   #2,%d0
    lsl.l   %d0,%d2             | the first digit wanted now in the top nibble
    subq.w  #1,%d1
    bmi     3f
1:  rol.l   #4,%d2
    moveq   #15,%d0
    and.w   %d2,%d0
    move.b  hex_digits(%pc,%d0.w),%d0
    or.w    %d3,%d0
    move.w  %d0,VRAM_DATA
    dbra    %d1,1b
3:  movem.l (%sp)+,%d2-%d3
    rts
hex_digits:
    .ascii "0123456789ABCDEF"

| fill_fix(word): every cell of the fix map.
sys_fill_fix:
    move.w  #FIX_MAP,VRAM_ADDR
    move.w  #1,VRAM_MOD
    move.w  6(%sp),%d1
    move.w  #40*32-1,%d0
1:  move.w  %d1,VRAM_DATA
    dbra    %d0,1b
    rts

sys_kick:
    move.b  %d0,WATCHDOG
    rts

| sound(command): writes the command and waits until the sound program echoes it, at most
| 20,000 reads; returns the last reply read.
sys_sound:
    move.b  7(%sp),%d1
    move.b  %d1,SOUND
    move.w  #19999,%d0
1:  cmp.b   SOUND,%d1
    dbeq    %d0,1b
    moveq   #0,%d0
    move.b  SOUND,%d0
    rts

| read_clock(buffer): the calendar clock's 48-bit time into 6 bytes: seconds, minutes, hours,
| day (BCD), month << 4 | weekday, year (BCD). Command 3 loads the time register, command 1
| shifts it out, lowest bit first; each clock edge brings the next bit.
sys_read_clock:
    movem.l %d2-%d3,-(%sp)
    moveq   #3,%d0
    bsr     rtc_command
    moveq   #1,%d0
    bsr     rtc_command
    movea.l 12(%sp),%a0
    moveq   #5,%d3
1:  moveq   #7,%d1
    moveq   #0,%d0
2:  move.b  IN_SYS,%d2
    add.b   %d2,%d2             | the data bit (bit 7) into X
    roxr.b  #1,%d0              | and into the byte from the top: the first bit ends in bit 0
    move.b  #0,RTC_CTRL
    move.b  #2,RTC_CTRL         | clock edge: the next bit
    dbra    %d1,2b
    move.b  %d0,(%a0)+
    dbra    %d3,1b
    movem.l (%sp)+,%d2-%d3
    rts

| Shifts the 4-bit command %d0 into the clock, lowest bit first, and strobes it.
rtc_command:
    move.l  %d2,-(%sp)
    moveq   #3,%d1
1:  moveq   #1,%d2
    and.b   %d0,%d2
    move.b  %d2,RTC_CTRL        | data with the clock low
    ori.b   #2,%d2
    move.b  %d2,RTC_CTRL        | clock rising edge
    lsr.b   #1,%d0
    dbra    %d1,1b
    move.b  #0,RTC_CTRL
    move.b  #4,RTC_CTRL         | strobe rising edge
    move.b  #0,RTC_CTRL
    move.l  (%sp)+,%d2
    rts

| ---- data ----
sys_palette:
    .word 0x0000, 0x7FFF, 0x058F, 0x0FD0, 0x0A0F, 0x00F0, 0x0F40, 0x0888
    .word 0x0444, 0x0222, 0x0F0F, 0x00FF, 0x0FF0, 0x0F00, 0x000F, 0x8000
month_bcd:
    .byte 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07
    .byte 0x08, 0x09, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15
day_names:
    .ascii "SUNMONTUEWEDTHUFRISAT???"
txt_title:      .asciz "QUILLON SYSTEM"
txt_version:    .asciz "VARKAS BOOT 1.0"
txt_date:       .asciz "DATE"
txt_time:       .asciz "TIME"
txt_work_ram:   .asciz "WORK RAM"
txt_video_ram:  .asciz "VIDEO RAM"
txt_sound:      .asciz "SOUND"
txt_game:       .asciz "GAME"
txt_ok:         .asciz "OK"
txt_bad:        .asciz "NG"
txt_starting:   .asciz "STARTING"
txt_no_game:    .asciz "NO GAME FOUND"
txt_fault:      .asciz "SYSTEM FAULT"
    .even
