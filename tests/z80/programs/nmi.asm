; Halts until an NMI arrives; the handler marks RAM and halts again.
	org 0
	ld sp,0x8000
	halt
	ds 0x66-$,0
nmi:
	ld a,0x5a
	ld (0x7000),a
	halt
