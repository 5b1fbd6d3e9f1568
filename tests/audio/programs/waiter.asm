; A sound program that spends its time waiting in the ways a driver waits: polling RAM with
; interrupts on (directly or through a subroutine), halted, polling RAM with interrupts off
; while a timer flag is up, polling the chip's timer flags, and polling the command latch. Commands come
; by NMI into q_cmd; timer A interrupts every 9,000 cycles, timer B every 36,864.
; Both handlers log the registers they interrupted (AF, BC, DE, HL, the return address, R) in a
; ring of 12-byte entries, so the log shows the state at every interrupt.
q_cmd:		equ 0xf800	; command from the NMI handler, 0 when none
log_next:	equ 0xf801	; next log entry, 0-127
irq_count:	equ 0xf802	; 16 bits
nmi_count:	equ 0xf804
log:		equ 0xf810	; 128 entries of 12 bytes

	org 0
	di
	ld sp,0
	im 1
	jp main

	ds 0x38-$,0
irq:
	push hl
	push de
	push bc
	push af
	ld hl,(irq_count)
	inc hl
	ld (irq_count),hl
	ld c,1
	call log_entry
	ld a,0x27		; acknowledge both flags, both timers on with their flags
	out (4),a
	ld a,0x3f
	out (5),a
	pop af
	pop bc
	pop de
	pop hl
	ei
	ret

	ds 0x66-$,0
nmi:
	push hl
	push de
	push bc
	push af
	ld a,(nmi_count)
	inc a
	ld (nmi_count),a
	in a,(0)
	ld (q_cmd),a
	ld c,2
	call log_entry
	pop af
	pop bc
	pop de
	pop hl
	retn

; C = kind (1 IRQ, 2 NMI). The stack holds the return into the handler, then AF, BC, DE, HL
; and the interrupted pc.
log_entry:
	ld a,r
	ld b,a
	ld a,(log_next)
	ld l,a
	inc a
	and 127
	ld (log_next),a
	ld h,0
	add hl,hl
	add hl,hl		; entry * 4
	ld d,h
	ld e,l
	add hl,hl
	add hl,de		; entry * 12
	ld de,log
	add hl,de
	ld (hl),c
	inc hl
	ld (hl),b
	inc hl
	ex de,hl
	ld hl,2
	add hl,sp
	ld bc,10
	ldir
	ret

main:
	ld a,0x24		; timer A: TA = 899, 125 frames of 72 cycles
	out (4),a
	ld a,0xe0
	out (5),a
	ld a,0x25
	out (4),a
	ld a,0x03
	out (5),a
	ld a,0x26		; timer B: TB = 224, 32 x 1,152 cycles
	out (4),a
	ld a,0xe0
	out (5),a
	ld a,0x27
	out (4),a
	ld a,0x3f
	out (5),a
	ld bc,0x1357
	ld de,0x2468
	ld hl,0x9abc
	out (0x08),a		; NMI on
	ei
idle:
	ld a,(q_cmd)
	or a
	jr z,idle
	ld b,a
	xor a
	ld (q_cmd),a
	ld a,b
	out (0x0c),a		; acknowledge
	cp 1
	jr z,halted
	cp 2
	jr z,masked
	cp 3
	jr z,quiet
	cp 4
	jr z,called
	cp 5
	jr z,flags
	cp 6
	jr z,latch
	jr idle
halted:				; 1: wait for the next interrupt halted
	halt
	jr idle
masked:				; 2: interrupts off until the next command; the flags rise meanwhile
	di
masked_wait:
	ld a,(q_cmd)
	or a
	jr z,masked_wait
	ei
	jr idle
called:				; 4: wait for the next command through a subroutine
	call peek
	or a
	jr z,called
	jr idle
peek:
	ld a,(q_cmd)
	ret
flags:				; 5: interrupts off until timer A's flag rises
	di
flags_wait:
	in a,(4)
	and 1
	jr z,flags_wait
	ei
	jr idle
latch:				; 6: the NMI off, the latch polled until a new command is in it
	out (0x18),a
latch_wait:
	in a,(0)
	cp 6
	jr z,latch_wait
	ld (q_cmd),a
	out (0x08),a
	jr idle
quiet:				; 3: both timers off, then wait for the next command
	ld a,0x27
	out (4),a
	ld a,0x30
	out (5),a
	jr idle
