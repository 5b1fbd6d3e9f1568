; The sound side's test program: waits for a request code in RAM, carries it out, clears it.
; The test writes the request and its arguments into RAM and runs the Z80.
request:	equ 0xf800	; request code, cleared when done
arg1:		equ 0xf801
arg2:		equ 0xf802
result:		equ 0xf803
irq_ack:	equ 0xf804	; value the interrupt handler writes to register 0x27
nmi_count:	equ 0xf810
last_cmd:	equ 0xf811
irq_count:	equ 0xf812

	org 0
	di
	ld sp,0
	im 1
	jp main

	ds 0x38-$,0
irq:
	push af
	ld a,(irq_count)
	inc a
	ld (irq_count),a
	ld a,0x27
	out (4),a
	ld a,(irq_ack)
	out (5),a
	pop af
	ei
	ret

	ds 0x66-$,0
nmi:
	push af
	ld a,(nmi_count)
	inc a
	ld (nmi_count),a
	in a,(0)
	ld (last_cmd),a
	out (0x0c),a
	pop af
	retn

main:
	ld a,(request)
	or a
	jr z,main
	ld hl,table
	add a,a
	ld e,a
	ld d,0
	add hl,de
	ld e,(hl)
	inc hl
	ld d,(hl)
	ex de,hl
	jp (hl)

done:
	xor a
	ld (request),a
	jp main

table:
	dw done		; 0 (never taken)
	dw nmi_on	; 1
	dw nmi_off	; 2
	dw clear_cmd	; 3
	dw clear_cmd_alias ; 4
	dw bank_a	; 5: IN A,(0x0B), A = arg1
	dw bank_c	; 6: IN E,(C), B = arg1, C = arg2
	dw ym_write0	; 7: bank-0 register arg1 = arg2
	dw ym_write1	; 8: bank-1 register arg1 = arg2
	dw ym_read5	; 9: port 5 after addressing arg1
	dw ym_read4	; 10: port 4
	dw ym_read6	; 11: port 6
	dw irq_on	; 12
	dw peek		; 13: result = byte at address arg1 + 256 * arg2
	dw bank_a0	; 14: IN A,(0x08), A = arg1
	dw bank_a1	; 15: IN A,(0x09)
	dw bank_a2	; 16: IN A,(0x0A)
	dw bank_alias	; 17: IN A,(0xFB), A = arg1
	dw reply	; 18: reply latch = arg1
	dw busy		; 19: a long computation that keeps the Z80 working until cleared

nmi_on:
	out (0x08),a
	jp done
nmi_off:
	out (0x18),a
	jp done
clear_cmd:
	out (0x00),a
	jp done
clear_cmd_alias:
	out (0x10),a
	jp done
bank_a:
	ld a,(arg1)
	in a,(0x0b)
	jp done
bank_a0:
	ld a,(arg1)
	in a,(0x08)
	jp done
bank_a1:
	ld a,(arg1)
	in a,(0x09)
	jp done
bank_a2:
	ld a,(arg1)
	in a,(0x0a)
	jp done
bank_alias:
	ld a,(arg1)
	in a,(0xfb)
	jp done
bank_c:
	ld a,(arg1)
	ld b,a
	ld a,(arg2)
	ld c,a
	in e,(c)
	jp done
ym_write0:
	ld a,(arg1)
	out (4),a
	ld a,(arg2)
	out (5),a
	jp done
ym_write1:
	ld a,(arg1)
	out (6),a
	ld a,(arg2)
	out (7),a
	jp done
ym_read5:
	ld a,(arg1)
	out (4),a
	in a,(5)
	ld (result),a
	jp done
ym_read4:
	in a,(4)
	ld (result),a
	jp done
ym_read6:
	in a,(6)
	ld (result),a
	jp done
irq_on:
	ei
	jp done
peek:
	ld a,(arg1)
	ld l,a
	ld a,(arg2)
	ld h,a
	ld a,(hl)
	ld (result),a
	jp done
reply:
	ld a,(arg1)
	out (0x0c),a
	jp done
busy:
	ld hl,0x8000
	ld b,0
busy_loop:
	ld a,(hl)
	add a,(ix+0)
	inc hl
	djnz busy_loop
	ld a,(request)
	or a
	jr nz,busy
	jp main
