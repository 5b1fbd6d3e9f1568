| A periodic raster timer: armed by each vertical blank to expire every 32 lines (0x80: each
| expiry re-arms from the previous deadline), its handler swaps the backdrop between red and
| blue, and the vertical-blank handler starts every frame red.

    .include "integ.inc"

    .equ RED,       0x0F00
    .equ BLUE,      0x000F
    .equ PERIOD,    32 * 768
    .equ RELOAD,    (PERIOD - 2) / 2

    SYS_VECTORS level1=sys_vblank, level2=sys_timer

    .section .sys,"ax"
sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
    move.w  #RED,BACKDROP
    move.w  #0,TIMER_HI
    move.w  #RELOAD,TIMER_LO
    move.w  #0x00D0,VID_MODE    | raise level 2, armed by vertical blank, re-armed by expiry
    SLEEP_KICKING

sys_vblank:
    move.w  #RED,BACKDROP
    move.w  #4,IRQ_ACK
    rte

sys_timer:
    move.w  #2,IRQ_ACK
    cmpi.w  #RED,BACKDROP
    beq     1f
    move.w  #RED,BACKDROP
    rte
1:  move.w  #BLUE,BACKDROP
    rte

    FAULT_HANDLER
