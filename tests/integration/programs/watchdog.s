| The watchdog: the vertical-blank handler kicks it for the first 10 frames only, so the machine
| is reset about 8 frames after the last kick and again every 8 frames after that, while work RAM
| keeps the counts. The first boot selects everything a reset must undo (the program ROM's
| vectors, bank 1, backup RAM unlocked, palette bank 1, the game's fix tiles); every boot probes
| them before it touches them.

    .include "integ.inc"

    .equ BOOTS,     RAM + 0x200     | long: boots, never cleared
    .equ TOTAL,     RAM + 0x204     | long: vertical blanks since power-on
    .equ THIS,      RAM + 0x208     | long: vertical blanks since this boot
    .equ RESETS,    RAM + 0x20C     | long: level-3 interrupts taken
    .equ KICKED,    10              | vertical blanks that kick the watchdog

    SYS_VECTORS level1=sys_vblank, level3=sys_reset_irq

    .section .sys,"ax"
sys_start:
    move.l  %sp,%d6
    move.w  %sr,%d7
    addq.l  #1,BOOTS
    clr.l   THIS
    move.l  0x000000,%d1        | vectors: the system's after every reset
    move.l  0x200000,%d2        | the bank window: bank 0
    move.w  BOOTS+2,%d0
    move.b  %d0,BACKUP_RAM+0x10 | dropped while the backup RAM is locked
    move.b  BACKUP_RAM+0x10,%d3
    move.b  BACKUP_RAM+0x20,%d4 | written unlocked by the first boot
    move.w  PALETTE+0x100,%d5   | bank 0 holds 0x0B0B there once the first boot ran
    jsr     rep_init
    move.w  #0x0F00,BACKDROP
    REPORT  BOOTS, 0, 2, l
    REPORT  TOTAL, 0, 3, l
    REPORT  THIS, 0, 4, l
    REPORT  %d6, 0, 6, l
    REPORT  %d7, 10, 6
    REPORT  %d1, 0, 7, l
    REPORT  %d2, 0, 8, l
    REPORT  %d3, 0, 9, b
    REPORT  %d4, 5, 9, b
    REPORT  %d5, 0, 10
    move.w  #0x7000+32*39+11,VRAM_ADDR
    move.w  #0x0003,VRAM_DATA   | code 3: marks which fix tiles are drawn
    move.b  SOUND,%d3           | the reply latch survives a reset
    REPORT  %d3, 0, 11, b

    cmpi.l  #1,BOOTS
    bne     1f
    REPORT  #0xB001, 30, 20     | only the first boot draws this: a reset clears video RAM
    move.b  %d0,LATCH_VEC_GAME
    move.b  #1,BANK_REG
    move.b  %d0,LATCH_BKP_OPEN
    move.b  #0xAA,BACKUP_RAM+0x20
    move.w  #0x0B0B,PALETTE+0x100
    move.b  %d0,LATCH_PAL1
    jsr     rep_init
    move.w  #0x0F00,BACKDROP
    move.w  #0x1B1B,PALETTE+0x100
    move.b  %d0,LATCH_FIX_GAME
    move.b  #0x42,SOUND         | the game's sound program answers 0xBD
    move.w  #2000,%d1
2:  cmpi.b  #0xBD,SOUND
    dbeq    %d1,2b
1:
    move.w  #0x2000,%sr         | the reset request is still pending: level 3 comes now
idle:
    stop    #0x2000
    bra     idle

sys_vblank:
    addq.l  #1,TOTAL
    addq.l  #1,THIS
    move.w  #4,IRQ_ACK
    REPORT  TOTAL, 0, 3, l
    REPORT  THIS, 0, 4, l
    cmpi.l  #KICKED,TOTAL
    bhi     1f
    move.l  %d0,-(%sp)
    move.w  #100,%d0            | kick well after the vertical-blank point
    jsr     rep_burn
    move.l  (%sp)+,%d0
    move.b  %d0,WATCHDOG
1:  rte

sys_reset_irq:
    addq.l  #1,RESETS
    move.w  #1,IRQ_ACK
    REPORT  RESETS, 0, 5, l
    rte

    FAULT_HANDLER

    .section .game,"ax"
    | The game's vectors: the same handlers, another stack.
    VECTORS 0x0010E000, sys_start, sys_fault, sys_vblank, sys_fault, sys_reset_irq

    BANKS code=0
