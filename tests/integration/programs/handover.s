| The system latches and the bank window, then the hand-over to the game: the system program
| talks to its sound program, switches the vectors, the backup-RAM lock, the bank and the
| palette bank and reads back what each shows; then it selects the game's vectors, fix tiles
| and sound program and jumps to the game, which talks to its own sound program and takes its
| vertical blanks through its own vector table.

    .include "integ.inc"

    .equ SYS_VBLANKS,  RAM + 0x300  | long: vertical blanks taken by the system's handler
    .equ GAME_VBLANKS, RAM + 0x304  | long: by the game's handler
    .equ GAME_STACK,   0x0010E000
    .equ POLLS,        2000

    SYS_VECTORS level1=sys_vblank

    .section .sys,"ax"
| Sends %d0.b as the sound command and waits for the reply latch to change from %d1.b;
| returns the reply in %d0.b and the polls left in %d2.w (0: no answer).
    .global send_sound
send_sound:
    move.b  %d0,SOUND
    move.w  #POLLS,%d2
1:  cmp.b   SOUND,%d1
    bne     2f
    dbra    %d2,1b
    moveq   #0,%d2
2:  move.b  SOUND,%d0
    rts

sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
    move.w  #0x0F00,BACKDROP
    clr.l   SYS_VBLANKS
    clr.l   GAME_VBLANKS

    moveq   #0x42,%d0
    moveq   #0,%d1
    bsr     send_sound
    REPORT  %d0, 0, 2, b
    REPORT  %d2, 3, 2
    move.w  #0x7000+32*39+2,VRAM_ADDR
    move.w  #0x0003,VRAM_DATA   | code 3 marks the fix tiles drawn

    | Vectors: byte writes select, the address's bit 4 says which, bits 5-16 do not count.
    REPORT  0x000000, 0, 3, l
    move.b  %d0,LATCH_VEC_GAME
    REPORT  0x000000, 9, 3, l
    move.b  %d0,0x3A0023
    REPORT  0x000000, 18, 3, l
    move.b  %d0,0x3A0012        | an even address: no latch
    REPORT  0x000000, 27, 3, l
    move.w  #0,0x3A0012         | a word write reaches the odd latch through its low byte
    REPORT  0x000000, 0, 4, l
    move.b  %d0,LATCH_VEC_SYS

    | Backup RAM: locked after reset, then unlocked, then locked again.
    move.b  #0x5A,BACKUP_RAM+0x1234
    REPORT  BACKUP_RAM+0x1234, 0, 5, b
    move.b  %d0,LATCH_BKP_OPEN
    move.b  #0x5A,BACKUP_RAM+0x1234
    REPORT  0xDF1234, 3, 5, b
    move.b  %d0,LATCH_BKP_LOCK
    move.b  #0x77,BACKUP_RAM+0x1234
    REPORT  BACKUP_RAM+0x1234, 6, 5, b

    | The bank window: bank register at 0x2FFFF0-0x2FFFFF, three bits of the value.
    REPORT  0x200000, 0, 6, l
    move.b  #1,BANK_REG
    REPORT  0x200000, 9, 6, l
    move.w  #2,0x2FFFF0
    REPORT  0x200000, 18, 6, l
    move.b  #7,BANK_REG
    REPORT  0x200000, 27, 6, l
    move.w  #0,0x2FFFEE         | below the register: nothing changes
    REPORT  0x200000, 0, 7, l
    jsr     0x200010            | code in bank 1
    REPORT  %d0, 9, 7
    move.b  #0,BANK_REG
    jsr     0x200010            | the same address in bank 0
    REPORT  %d0, 14, 7

    | Palette banks: the 68000 sees one bank at a time.
    move.w  #0x1234,PALETTE+0x200
    move.b  %d0,LATCH_PAL1
    move.w  PALETTE+0x200,%d3
    move.w  #0x5678,PALETTE+0x200
    move.b  %d0,LATCH_PAL0
    move.w  PALETTE+0x200,%d4
    REPORT  %d3, 0, 8
    REPORT  %d4, 5, 8

    | The hand-over.
    move.b  %d0,LATCH_VEC_GAME
    move.b  %d0,LATCH_FIX_GAME
    movea.l 0x000004,%a0
    jmp     (%a0)

sys_vblank:
    addq.l  #1,SYS_VBLANKS
    move.w  #4,IRQ_ACK
    REPORT  SYS_VBLANKS, 0, 15, l
    rte

    FAULT_HANDLER

    .section .game,"ax"
    VECTORS GAME_STACK, game_start, game_fault, game_vblank, game_fault, game_fault
    .org 0x400
game_start:
    move.l  %sp,%d6
    REPORT  %d6, 0, 12, l       | the jump keeps the system's stack
    move.w  #0x7000+32*39+13,VRAM_ADDR
    move.w  #0x0003,VRAM_DATA
    moveq   #0x42,%d0
    move.b  SOUND,%d1           | the reply latch keeps its value through the switch
    REPORT  %d1, 0, 13, b
    jsr     send_sound
    REPORT  %d0, 3, 13, b
    REPORT  %d2, 6, 13
    SLEEP_KICKING

game_vblank:
    addq.l  #1,GAME_VBLANKS
    move.w  #4,IRQ_ACK
    REPORT  GAME_VBLANKS, 0, 14, l
    rte

    FAULT_HANDLER game_fault, 28

    BANKS
