; Wait loops of every kind the watch must tell apart. The test puts a case number at 0x7F00;
; each case sets some registers, then loops. The IM 1 handler counts in 0x7002 and returns with
; interrupts off, so the loop it interrupted is left for the test to end.
case:		equ 0x7f00
flag:		equ 0x7000

	org 0
	ld sp,0x8000
	im 1
	ld a,(case)
	add a,a
	ld e,a
	ld d,0
	ld hl,cases
	add hl,de
	ld e,(hl)
	inc hl
	ld d,(hl)
	ex de,hl
	jp (hl)

	ds 0x38-$,0
irq:
	push af
	ld a,(0x7002)
	inc a
	ld (0x7002),a
	ld a,r
	ld (0x7003),a
	pop af
	ret

cases:
	dw poll, poll_di, halt_ei, self_di, writes, port, counts, bit_hl, ld_r, ei_inside
	dw indexed, nested

poll:				; 0: a flag in memory, interrupts on
	ld bc,0x1234
	exx
	ld bc,0x5678
	ei
poll_loop:
	ld a,(flag)
	or a
	jr z,poll_loop
	jr done

poll_di:			; 1: the same with interrupts off
	di
	ld de,0x9abc
poll_di_loop:
	ld a,(flag)
	and 0x80
	jr z,poll_di_loop
	jr done

halt_ei:			; 2: HALT, interrupts on
	ld hl,0x4321
	ei
	halt
	jr done

self_di:			; 3: a jump to itself
	di
	jr $

writes:				; 4: a store in the loop
	ld a,(flag)
	ld (0x7001),a
	or a
	jr z,writes
	jr done

port:				; 5: a port read in the loop
	in a,(0x10)
	ld a,(flag)
	or a
	jr z,port
	jr done

counts:				; 6: a register that counts
	inc hl
	ld a,(flag)
	or a
	jr z,counts
	jr done

bit_hl:				; 7: BIT n,(HL)
	ld hl,flag
bit_hl_loop:
	bit 0,(hl)
	jr z,bit_hl_loop
	jr done

ld_r:				; 8: LD R,A
	ld a,0x40
ld_r_loop:
	ld r,a
	ld a,(flag)
	or a
	jr z,ld_r_loop
	jr done

ei_inside:			; 9: interrupts on for a moment in every pass
	di
ei_loop:
	ei
	nop
	di
	ld a,(flag)
	or a
	jr z,ei_loop
	jr done

indexed:			; 10: a prefixed read
	ld ix,flag
indexed_loop:
	ld a,(ix+0)
	or a
	jr z,indexed_loop
	jr done

nested:				; 11: a delay loop inside the wait
	ld b,3
nested_inner:
	djnz nested_inner
	ld a,(flag)
	or a
	jr z,nested
	jr done

done:
	ld (0x7004),a
	jr done
