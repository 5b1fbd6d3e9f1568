; The system's sound program (128 KB): plays the boot chime on command 0x01 and acknowledges
; every command. The chime's tracks sit in 16 KB bank 5, the patches in 8 KB bank 0x0D.
patch_bank:	equ 0x0d
chime_bank:	equ 5

	include "driver.inc"

program_init:
	ld d,0x07		; SSG: nothing enabled
	ld e,0x3f
	jp ym_a

effects_tick:
	ret

command:
	cp 0x01
	ret nz
	ld hl,song_chime
	jp music_start

song_chime:
	db chime_bank
	dw chime_high
	db 0
	db chime_bank
	dw chime_mid
	db 1
	db chime_bank
	dw chime_low
	db 2
	db 0xff

drum_table:
	ds 4,0

	ds 0x8000-$,0xff
; ---- banks 2 to 4: unused ----
	ds 0x4000,0xff
	ds 0x4000,0xff
	ds 0x4000,0xff
; ---- bank 5: the chime ----
	org 0x8000
chime_high:
	db ev_patch_code,2
	db 72,8, 76,8, 79,8, 84,80
	db ev_rest_code,1, ev_end_code
chime_mid:
	db ev_patch_code,2
	db ev_rest_code,16, 67,80
	db ev_rest_code,1, ev_end_code
chime_low:
	db ev_patch_code,2
	db ev_rest_code,24, 48,80
	db ev_rest_code,1, ev_end_code
	ds 0xc000-$,0xff
; ---- bank 6: patches in its second half (8 KB bank 0x0D) ----
	org 0x8000
	ds 0x2000,0xff
	include "patches.inc"
	ds 0xc000-$,0xff
; ---- bank 7: unused ----
	org 0x8000
	ds 0x4000,0xff
