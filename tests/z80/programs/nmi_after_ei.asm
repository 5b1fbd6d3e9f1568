; EI then NOP; the NMI handler keeps the refresh register and returns with RETN.
	org 0
	ld sp,0x8000
	ei
	nop
	halt
	ds 0x66-$,0
nmi:
	ld a,r
	ld (0x7000),a
	retn
