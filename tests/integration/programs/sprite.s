| Sprites from the sprite ROM pair: sprite tile k of the test set is solid pixel value k & 15.
| Entry 1 (tile 5, palette 2) at x 100 with its top on scanline 66, entry 2 chained to it
| (tile 9, palette 3), entry 3 shrunk to 8 columns (h = 7) at x 200, scanline 116; a fix cell
| over entry 1 covers it.

    .include "integ.inc"

    SYS_VECTORS

    .section .sys,"ax"
| Video RAM word %d0.w at address %d1.w.
vram_put:
    move.w  %d1,VRAM_ADDR
    move.w  %d0,VRAM_DATA
    rts

    .macro VPUT addr, value
    move.w  #\addr,%d1
    move.w  #\value,%d0
    bsr     vram_put
    .endm

sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
    move.w  #0x0000,BACKDROP
    move.w  #0x0F0F,PALETTE+2*(2*16+5)
    move.w  #0x0FF0,PALETTE+2*(3*16+9)
    VPUT    64*1, 5             | entry 1, tile 0: tile number 5
    VPUT    64*1+1, 0x0200      | palette 2
    VPUT    0x8000+1, 0x0F00    | full width, no vertical shrink
    VPUT    0x8200+1, ((512-66)<<7)+1
    VPUT    0x8400+1, 100<<7
    VPUT    64*2, 9             | entry 2: chained, its own tile map
    VPUT    64*2+1, 0x0300
    VPUT    0x8000+2, 0x0F00
    VPUT    0x8200+2, 0x0040
    VPUT    64*3, 5             | entry 3: 8 of 16 columns
    VPUT    64*3+1, 0x0200
    VPUT    0x8000+3, 0x0700
    VPUT    0x8200+3, ((512-116)<<7)+1
    VPUT    0x8400+3, 200<<7
    VPUT    0x7000+32*13+8, 0x0001 | fix column 13, map row 8: digit 0 over entry 1
    move.w  #0x8201,VRAM_ADDR   | read back what entry 1 holds
    move.w  VRAM_DATA,%d3
    move.w  #0x8401,VRAM_ADDR
    move.w  VRAM_DATA,%d4
    move.w  #0x8001,VRAM_ADDR
    move.w  VRAM_DATA,%d5
    move.w  #0x0040,VRAM_ADDR
    move.w  VRAM_DATA,%d6
    REPORT  %d3, 0, 27
    REPORT  %d4, 5, 27
    REPORT  %d5, 10, 27
    REPORT  %d6, 15, 27
    REPORT  #0x600DF00D, 0, 29, l
    move.w  #0x2700,%sr
1:  stop    #0x2700
    bra     1b

    FAULT_HANDLER
