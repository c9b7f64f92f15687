; A 32 KB test cartridge for the sound generator: a known tone, then a known noise, then silence.
;
;   frames   0-63: tone channel 0, period 254, attenuation 0; the other channels off
;   frames 64-127: tone off, white noise at the fastest fixed rate, attenuation 0
;   from frame 128: every channel off
;
; Frames are counted by watching the V counter pass line 192, so no interrupt is needed and both
; machine profiles run it alike.

PSG:            equ 0x7F
V_COUNTER:      equ 0x7E
STACK_TOP:      equ 0xDFF0
TONE_PERIOD:    equ 254
PHASE_FRAMES:   equ 64

        di
        im 1
        ld sp, STACK_TOP

        ld a, 0x9F                  ; all four channels off first
        out (PSG), a
        ld a, 0xBF
        out (PSG), a
        ld a, 0xDF
        out (PSG), a
        ld a, 0xFF
        out (PSG), a

        ld a, 0x80 | (TONE_PERIOD & 0x0F)   ; channel 0 period: latch the low bits, then data
        out (PSG), a
        ld a, TONE_PERIOD >> 4
        out (PSG), a
        ld a, 0x90                  ; channel 0 at full volume
        out (PSG), a
        call waitFrames

        ld a, 0x9F                  ; tone off, noise on
        out (PSG), a
        ld a, 0xE4                  ; white noise, rate 0
        out (PSG), a
        ld a, 0xF0
        out (PSG), a
        call waitFrames

        ld a, 0xFF                  ; silence
        out (PSG), a
idle:
        jr idle

; Waits for PHASE_FRAMES passes of the V counter over line 192.
waitFrames:
        ld b, PHASE_FRAMES
waitOne:
        in a, (V_COUNTER)
        cp 192
        jr nz, waitOne
waitPast:
        in a, (V_COUNTER)
        cp 192
        jr z, waitPast
        djnz waitOne
        ret

        ds 0x8000 - $, 0xFF
