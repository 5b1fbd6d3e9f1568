; Port accesses in their three forms; what IN returned is kept in RAM.
	org 0
	ld a,0x12
	in a,(0x34)
	ld (0x7000),a
	ld bc,0x5678
	in e,(c)
	ld a,e
	ld (0x7001),a
	ld a,0x9a
	out (0xbc),a
	ld c,0xde
	out (c),e
	halt
