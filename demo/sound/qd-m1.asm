; The game's sound program (256 KB): music on command 0x02 (four FM channels and ADPCM-A drums),
; stop on 0x03, and the effects 0x10 coin (SSG tone), 0x11 shot (ADPCM-A), 0x12 explosion (SSG
; noise under the envelope) and 0x13 voice (ADPCM-B). Every command is acknowledged.
; The music's tracks lie in 16 KB banks 9, 10, 12-13 and 15, beyond the first 128 KB, and are
; read through bank window 3; the patches lie in 8 KB bank 0x15, read through window 2.
patch_bank:	equ 0x15
bass_bank:	equ 9
drum_bank:	equ 10
lead_bank:	equ 12
pad_bank:	equ 15

	include "driver.inc"
	include "samples.inc"

program_init:
	ld d,0x07		; SSG mixer: tone A and noise C
	ld e,0x1e
	call ym_a
	ld d,0x01		; ADPCM-A total level: 3.75 dB down, leaving room for the music
	ld e,0x3a
	call ym_b
	ld d,0x08		; all six channels to both speakers at full level
adpcma_levels:
	ld e,0xdf
	call ym_b
	inc d
	ld a,d
	cp 0x0e
	jr nz,adpcma_levels
	ret

command:
	cp 0x02
	jr z,cmd_music
	cp 0x03
	jp z,music_stop
	cp 0x10
	jr z,cmd_coin
	cp 0x11
	jr z,cmd_shot
	cp 0x12
	jr z,cmd_explosion
	cp 0x13
	jr z,cmd_voice
	ret

cmd_music:
	ld hl,song_main
	jp music_start

; Coin: SSG channel A, B5 then E6 (period = 125,000 / f).
cmd_coin:
	ld d,0x00
	ld e,127
	call ym_a
	ld d,0x01
	ld e,0
	call ym_a
	ld d,0x08
	ld e,0x0f
	call ym_a
	ld a,16
	ld (coin_time),a
	ret

effects_tick:
	ld a,(coin_time)
	or a
	ret z
	dec a
	ld (coin_time),a
	cp 12
	jr nz,coin_tick_end
	ld d,0x00
	ld e,95
	call ym_a
	ld a,(coin_time)
coin_tick_end:
	or a
	ret nz
	ld d,0x08
	ld e,0
	jp ym_a

; Shot: sample 3 on ADPCM-A channel 3.
cmd_shot:
	ld a,3
	jp drum_hit

; Explosion: noise on SSG channel C under a falling envelope (period 0x1250, about 0.6 s).
cmd_explosion:
	ld d,0x06
	ld e,0x1f
	call ym_a
	ld d,0x0b
	ld e,0x50
	call ym_a
	ld d,0x0c
	ld e,0x12
	call ym_a
	ld d,0x0a
	ld e,0x10
	call ym_a
	ld d,0x0d		; shape \___: writing it restarts the envelope
	ld e,0x00
	jp ym_a

; Voice: the ADPCM-B sample, which lies past the ADPCM-A samples in the sample address space.
cmd_voice:
	ld hl,voice_regs
cmd_voice_reg:
	ld a,(hl)
	cp 0xff
	ret z
	ld d,a
	inc hl
	ld e,(hl)
	inc hl
	call ym_a
	jr cmd_voice_reg
voice_regs:
	db 0x10,0x01		; stop whatever plays
	db 0x11,0xc0		; both speakers
	db 0x12,smp_voice_start & 0xff, 0x13,smp_voice_start >> 8
	db 0x14,smp_voice_end & 0xff, 0x15,smp_voice_end >> 8
	db 0x19,smp_voice_delta_n & 0xff, 0x1a,smp_voice_delta_n >> 8
	db 0x1b,0xc0		; level
	db 0x10,0x80		; start
	db 0xff

drum_table:
	db smp_kick_start & 0xff, smp_kick_start >> 8, smp_kick_end & 0xff, smp_kick_end >> 8
	db smp_snare_start & 0xff, smp_snare_start >> 8, smp_snare_end & 0xff, smp_snare_end >> 8
	db smp_hat_start & 0xff, smp_hat_start >> 8, smp_hat_end & 0xff, smp_hat_end >> 8
	db smp_shot_start & 0xff, smp_shot_start >> 8, smp_shot_end & 0xff, smp_shot_end >> 8

song_main:
	db bass_bank
	dw bass
	db 0
	db lead_bank
	dw lead
	db 1
	db pad_bank
	dw pad_upper
	db 2
	db pad_bank
	dw pad_lower
	db 3
	db drum_bank
	dw drums
	db 4
	db 0xff

	ds 0x8000-$,0xff
; ---- banks 2 to 8: unused ----
	ds 0x4000,0xff
	ds 0x4000,0xff
	ds 0x4000,0xff
	ds 0x4000,0xff
	ds 0x4000,0xff
	ds 0x4000,0xff
	ds 0x4000,0xff

; ---- bank 9: bass, eighth notes of 12 ticks over C minor, A flat, B flat, G ----
	org 0x8000
bass:
	db ev_patch_code,0
	db 24,12, 24,12, 36,12, 24,12, 24,12, 36,12, 24,12, 34,12
	db 20,12, 20,12, 32,12, 20,12, 20,12, 32,12, 20,12, 31,12
	db 22,12, 22,12, 34,12, 22,12, 22,12, 34,12, 22,12, 33,12
	db 19,12, 19,12, 31,12, 19,12, 19,12, 31,12, 19,12, 31,12
	db ev_loop_code
	ds 0xc000-$,0xff

; ---- bank 10: drums; the patches in its second half (8 KB bank 0x15) ----
	org 0x8000
drums:	; 0 kick, 1 snare, 2 hat
	db 0,12, 2,12, 1,12, 2,12, 0,12, 0,12, 1,12, 2,12
	db 0,12, 2,12, 1,12, 2,12, 0,12, 0,12, 1,12, 2,12
	db 0,12, 2,12, 1,12, 2,12, 0,12, 0,12, 1,12, 2,12
	db 0,12, 2,12, 1,12, 2,12, 0,12, 2,6, 1,6, 1,12, 1,12
	db ev_loop_code
	ds 0xa000-$,0xff
	include "patches.inc"
	ds 0xc000-$,0xff

; ---- bank 11: unused ----
	org 0x8000
	ds 0x4000,0xff

; ---- banks 12 and 13: the lead, starting at the end of bank 12 and running on in bank 13 ----
	org 0x8000
	ds 0x3ff4,0xff
lead:
	db ev_patch_code,1
	db 67,24, 75,24, 74,12, 72,12, 74,24	; 12 bytes with the patch: bank 12 ends here
	org 0x8000
	db 75,36, 72,12, 68,48
	db 70,24, 74,24, 77,24, 74,24
	db 71,48, 67,24, ev_rest_code,24
	db ev_loop_code
	ds 0xc000-$,0xff

; ---- bank 14: unused ----
	org 0x8000
	ds 0x4000,0xff

; ---- bank 15: the two chord voices, a bar each ----
	org 0x8000
pad_upper:
	db ev_patch_code,3
	db 67,96, 63,96, 65,96, 62,96
	db ev_loop_code
pad_lower:
	db ev_patch_code,3
	db 63,96, 60,96, 62,96, 59,96
	db ev_loop_code
	ds 0xc000-$,0xff
