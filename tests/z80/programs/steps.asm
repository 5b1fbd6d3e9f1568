; One instruction per step, prefixed forms included; ends halted.
	org 0
	ld a,0x12
	ld ix,0x1234
	ld (ix+5),a
	bit 0,(ix+1)
	ld bc,0x100b
	in d,(c)
	in a,(0x0b)
	res 1,(iy+2)
	ex af,af'
	halt
