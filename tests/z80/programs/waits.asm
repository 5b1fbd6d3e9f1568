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
	dw indexed, nested, calls, same_store, push_pop, many_writes, pure_port

poll:				; 0: a flag in memory, interrupts on
	ld bc,0x1234
	exx
	ld bc,0x5678
	ei
poll_loop:
	ld a,(flag)
	or a
	jr z,poll_loop
	jp done

poll_di:			; 1: the same with interrupts off
	di
	ld de,0x9abc
poll_di_loop:
	ld a,(flag)
	and 0x80
	jr z,poll_di_loop
	jp done

halt_ei:			; 2: HALT, interrupts on
	ld hl,0x4321
	ei
	halt
	jp done

self_di:			; 3: a jump to itself
	di
	jr $

writes:				; 4: a counter in memory
	ld hl,0x7001
writes_loop:
	inc (hl)
	ld a,(flag)
	or a
	jr z,writes_loop
	jp done

port:				; 5: a port read in the loop
	in a,(0x10)
	ld a,(flag)
	or a
	jr z,port
	jp done

counts:				; 6: a register that counts
	inc hl
	ld a,(flag)
	or a
	jr z,counts
	jp done

bit_hl:				; 7: BIT n,(HL)
	ld hl,flag
bit_hl_loop:
	bit 0,(hl)
	jr z,bit_hl_loop
	jp done

ld_r:				; 8: LD R,A
	ld a,0x40
ld_r_loop:
	ld r,a
	ld a,(flag)
	or a
	jr z,ld_r_loop
	jp done

ei_inside:			; 9: interrupts on for a moment in every pass
	di
ei_loop:
	ei
	nop
	di
	ld a,(flag)
	or a
	jr z,ei_loop
	jp done

indexed:			; 10: a prefixed read
	ld ix,flag
indexed_loop:
	ld a,(ix+0)
	or a
	jr z,indexed_loop
	jp done

nested:				; 11: a delay loop inside the wait
	ld b,3
nested_inner:
	djnz nested_inner
	ld a,(flag)
	or a
	jr z,nested
	jp done

calls:				; 12: the flag read by a subroutine
	call read_flag
	or a
	jr z,calls
	jp done

same_store:			; 13: a store of what is already there
	ld (0x7010),a
	ld a,(flag)
	or a
	jr z,same_store
	jp done

push_pop:			; 14: a register saved on the stack and taken back
	ld bc,0x0bb0
push_pop_loop:
	push bc
	pop bc
	ld a,(flag)
	or a
	jr z,push_pop_loop
	jp done

many_writes:			; 15: more stores than the watch keeps, all put back
	push bc
	push bc
	push bc
	push bc
	push bc
	pop bc
	pop bc
	pop bc
	pop bc
	pop bc
	ld a,(flag)
	or a
	jr z,many_writes
	jp done

pure_port:			; 16: a port read its device calls pure
	in a,(0x20)
	or a
	jr z,pure_port
	jp done

read_flag:
	ld a,(flag)
	ret

done:
	ld (0x7004),a
	jp done
