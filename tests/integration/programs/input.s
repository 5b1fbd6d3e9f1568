| The input ports: every vertical blank reads each port and draws what it read.

    .include "integ.inc"

    SYS_VECTORS level1=sys_vblank

    .section .sys,"ax"
sys_start:
    move.w  #7,IRQ_ACK
    jsr     rep_init
    SLEEP_KICKING

sys_vblank:
    move.w  #4,IRQ_ACK
    REPORT  IN_P1, 0, 2, b
    REPORT  IN_P1, 3, 2
    REPORT  IN_TEST, 8, 2, b
    REPORT  WATCHDOG, 11, 2, b  | 0x300001: address bit 7 clear
    move.b  IN_SYS,%d0
    andi.b  #0x3F,%d0           | bits 6 and 7 belong to the calendar clock
    REPORT  %d0, 0, 3, b
    REPORT  IN_P2, 3, 3, b
    REPORT  IN_P2, 6, 3
    REPORT  IN_START, 11, 3, b
    REPORT  IN_START+1, 14, 3, b
    REPORT  0x360000, 17, 3, b
    REPORT  0x3A0001, 20, 3, b
    REPORT  0x3FFFFF, 23, 3, b
    rte

    FAULT_HANDLER
