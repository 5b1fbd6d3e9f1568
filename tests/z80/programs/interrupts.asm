; Interrupts off until EI; IM 1 handler at 0x38, NMI handler at 0x66.
	org 0
	ld sp,0x8000
	im 1
	ei
	nop
	nop
	halt
	ds 0x38-$,0
irq:
	ld (0x7000),a
	ei
	ret
	ds 0x66-$,0
nmi:
	ld (0x7001),a
	retn
