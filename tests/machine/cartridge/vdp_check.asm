; A 32 KB test cartridge for the video chip's ports and timing on the hardware profile. It leaves
; every measurement in system RAM for the tests to compare with the chip's documented behaviour:
;
;   - the port protocol: what the data port reads after set-ups of each code and after data
;     writes (VRAM and CRAM), a lone control byte, VRAM and CRAM sharing the address, the latch
;     reset by status and data reads;
;   - the H counter latched through port 0x3F's TH bits once in each of 228 rounds that take one
;     cycle more than a line, so the rounds sweep the whole line a cycle at a time;
;   - sweeps over 32 frames of one measured access placed around a documented moment, each with
;     the H counter latched 12 cycles before it: the V counter's change, the frame flag, the
;     sprite overflow flag and a sprite collision at pixel 200. The frame is 59 736 cycles and
;     the waiting loop 31, so each frame's wait ends one cycle earlier in the line than the last;
;   - the H and V counters latched in the line and frame interrupts' handlers;
;   - the sprite flags of a frame with the display off, with it on, and with the sprites below
;     the screen, and of two sprites side by side, plain and zoomed (zoomed, they overlap);
;   - in the 224-line mode: the V counter after 0xEA, and the frame flag before and after line 224.
;
; The processor runs with interrupts disabled except in the interrupt measurements.

VDP_DATA:       equ 0xBE
VDP_CTRL:       equ 0xBF
V_COUNTER:      equ 0x7E
H_COUNTER:      equ 0x7F
IO_CONTROL:     equ 0x3F

protocol:       equ 0xC000          ; ten bytes, see the protocol checks below
flagFrames:     equ 0xC010          ; status of a frame: display off, display on, sprites below,
                                    ; two sprites side by side, the same zoomed
tall:           equ 0xC018          ; 224 lines: V after 0xEA, frame flag at V 0xDF, at V 0xE2
finished:       equ 0xC01F          ; 0x5A once everything is in place
irqCount:       equ 0xC020
hSweep:         equ 0xC100          ; 228 latched H counters
vSweep:         equ 0xC200          ; 32 pairs (measured byte, H counter latched before it)
frameSweep:     equ 0xC240
overflowSweep:  equ 0xC280
collisionSweep: equ 0xC2C0
lineIrqs:       equ 0xC300          ; 16 pairs (H, V) latched in the line interrupt's handler
frameIrqs:      equ 0xC320          ; 8 pairs in the frame interrupt's handler
STACK_TOP:      equ 0xDFF0
SAMPLES:        equ 32

; ---- Bank 0 ----------------------------------------------------------------------------------

        di
        im 1
        jp start

        ds 0x38 - $, 0xFF
        jp (iy)                     ; the measurement's own handler

        ds 0x66 - $, 0xFF
        retn

start:
        ld sp, STACK_TOP
        ld hl, vdpRegisters
        ld b, vdpRegistersEnd - vdpRegisters
        ld c, VDP_CTRL
        otir

; ---- The port protocol -------------------------------------------------------------------------

        ld de, 0x4100               ; write 0x11 0x22 0x33 0x44 from VRAM 0x0100
        call control
        ld a, 0x11
        out (VDP_DATA), a
        ld a, 0x22
        out (VDP_DATA), a
        ld a, 0x33
        out (VDP_DATA), a
        ld a, 0x44
        out (VDP_DATA), a
        ld de, 0x4100               ; a write set-up fetches nothing: the buffer is the last write
        call control
        in a, (VDP_DATA)
        ld (protocol + 0), a        ; 0x44
        in a, (VDP_DATA)
        ld (protocol + 1), a        ; 0x11, read at 0x0100
        ld de, 0x0101               ; a read set-up fetches 0x0101 at once
        call control
        in a, (VDP_DATA)
        ld (protocol + 2), a        ; 0x22
        ld a, 0x55                  ; written at 0x0103, and into the buffer
        out (VDP_DATA), a
        in a, (VDP_DATA)
        ld (protocol + 3), a        ; 0x55
        ld de, 0x8B00               ; register 11 (unused): the address becomes 0x0B00 too
        call control
        ld a, 0x66
        out (VDP_DATA), a
        ld de, 0x0B00
        call control
        in a, (VDP_DATA)
        ld (protocol + 4), a        ; 0x66
        ld de, 0x4200               ; a lone control byte: address 0x0210, still VRAM writes
        call control
        ld a, 0x77
        out (VDP_DATA), a
        ld a, 0x10
        out (VDP_CTRL), a
        ld a, 0x88
        out (VDP_DATA), a
        ld de, 0x0210
        call control
        in a, (VDP_DATA)
        ld (protocol + 5), a        ; 0x88
        ld de, 0xC005               ; a palette write loads the buffer, which a read returns
        call control
        ld a, 0x2A
        out (VDP_DATA), a
        in a, (VDP_DATA)
        ld (protocol + 6), a        ; 0x2A
        ld de, 0x4303               ; VRAM 0x0303 = 0x99, then palette writes from 0x0300
        call control
        ld a, 0x99
        out (VDP_DATA), a
        ld de, 0xC300
        call control
        xor a
        out (VDP_DATA), a
        out (VDP_DATA), a
        out (VDP_DATA), a
        in a, (VDP_DATA)            ; the buffer; then VRAM at the shared address, 0x0303
        in a, (VDP_DATA)
        ld (protocol + 7), a        ; 0x99
        ld a, 0xAA                  ; a lone byte, then a status read resets the latch
        out (VDP_CTRL), a
        in a, (VDP_CTRL)
        ld de, 0x4320
        call control
        ld a, 0xBB
        out (VDP_DATA), a
        ld de, 0x0320
        call control
        in a, (VDP_DATA)
        ld (protocol + 8), a        ; 0xBB
        ld a, 0xAA                  ; a lone byte, then a data read resets the latch
        out (VDP_CTRL), a
        in a, (VDP_DATA)
        ld de, 0x4330
        call control
        ld a, 0xCC
        out (VDP_DATA), a
        ld de, 0x0330
        call control
        in a, (VDP_DATA)
        ld (protocol + 9), a        ; 0xCC

; ---- Sprites for the flags ---------------------------------------------------------------------

        ld de, 0x6000               ; sprite tile 0 at 0x2000: solid colour 1
        call control
        ld b, 8
spriteRows:
        ld a, 0xFF
        out (VDP_DATA), a
        xor a
        out (VDP_DATA), a
        out (VDP_DATA), a
        out (VDP_DATA), a
        djnz spriteRows
        ld a, 99                    ; nine sprites on lines 100-107, two at X 200 on lines 50-57
        ld c, 49
        call spriteYs
        ld de, 0x7F80
        call control
        ld hl, spriteXs
        ld b, spriteXsEnd - spriteXs
        ld c, VDP_DATA
        otir

; ---- The H counter across a line ---------------------------------------------------------------

        ld hl, hSweep
        ld b, 228
hRound:                             ; 229 cycles a round
        xor a                       ; 4
        out (IO_CONTROL), a         ; 11: TH low
        ld a, 0xA0                  ; 7
        out (IO_CONTROL), a         ; 11: TH high latches the H counter
        in a, (H_COUNTER)           ; 11
        ld (hl), a                  ; 7
        inc hl                      ; 6
        ld c, 9                     ; 7
hPad:
        dec c                       ; 4
        jr nz, hPad                 ; 12, 7 when done
        ld a, 0                     ; 7
        inc de                      ; 6
        djnz hRound                 ; 13

; ---- Sweeps of one access around a moment in the line ------------------------------------------

        ld d, 0x10                  ; V counter: read about line 16's cycle 212
        ld e, 9
        ld c, V_COUNTER
        ld ix, vSweep
        call sweep
        ld d, 0xC0                  ; the frame flag about line 192's cycle 214
        ld e, 9
        ld c, VDP_CTRL
        ld ix, frameSweep
        call sweep
        ld d, 99                    ; the overflow flag about line 99's cycle 214
        ld e, 9
        ld c, VDP_CTRL
        ld ix, overflowSweep
        call sweep
        ld d, 50                    ; the collision about line 50's pixel 200 (cycle 134)
        ld e, 4
        ld c, VDP_CTRL
        ld ix, collisionSweep
        call sweep

; ---- Sprite flags of whole frames ----------------------------------------------------------------

        ld a, 0x80                  ; display off
        call flagFrame
        ld (flagFrames + 0), a
        ld a, 0xC0                  ; display on
        call flagFrame
        ld (flagFrames + 1), a
        ld a, 200                   ; every sprite below the screen
        ld c, a
        call spriteYs
        ld a, 0xC0
        call flagFrame
        ld (flagFrames + 2), a
        ld de, 0x7F00               ; sprites 0 and 1 side by side on lines 150-157
        call control
        ld a, 149
        out (VDP_DATA), a
        out (VDP_DATA), a
        ld a, 0xD0
        out (VDP_DATA), a
        ld de, 0x7F80
        call control
        ld a, 100
        out (VDP_DATA), a
        xor a
        out (VDP_DATA), a
        ld a, 108
        out (VDP_DATA), a
        xor a
        out (VDP_DATA), a
        ld a, 0xC0
        call flagFrame
        ld (flagFrames + 3), a
        ld a, 0xC1                  ; zoomed: 16 pixels wide, so they overlap
        call flagFrame
        ld (flagFrames + 4), a

; ---- Interrupts ----------------------------------------------------------------------------------

        ld d, 0xD0                  ; line interrupts every 33 lines, from the next frame on
        call waitLine
        ld de, 0x8A20
        call control
        ld de, 0x8014
        call control
        ld iy, lineHandler
        ld ix, lineIrqs
        ld a, 16
        call sled
        ld de, 0x8004
        call control

        ld d, 0xD0                  ; the frame interrupt
        call waitLine
        ld de, 0x8AFF
        call control
        ld de, 0x8160
        call control
        ld iy, lineHandler
        ld ix, frameIrqs
        ld a, 8
        call sled
        ld de, 0x8140
        call control

        ld d, 0xD0                  ; the 224-line mode
        call waitLine
        ld de, 0x8006
        call control
        ld de, 0x8150
        call control
        ld d, 0xEA
        call waitLine
tallCounter:
        in a, (V_COUNTER)
        cp 0xEA
        jr z, tallCounter
        ld (tall + 0), a            ; 0xE5
        ld d, 0xD0
        call waitLine
        in a, (VDP_CTRL)
        ld d, 0xDF
        call waitLine
        in a, (VDP_CTRL)
        and 0x80
        ld (tall + 1), a            ; not yet
        ld d, 0xE2
        call waitLine
        in a, (VDP_CTRL)
        and 0x80
        ld (tall + 2), a            ; set after line 224
        ld de, 0x8004
        call control
        ld de, 0x8140
        call control

        ld a, 0x5A
        ld (finished), a
done:
        jr done

; ---- Routines ------------------------------------------------------------------------------------

control:                            ; the control word DE, low byte first
        ld a, e
        out (VDP_CTRL), a
        ld a, d
        out (VDP_CTRL), a
        ret

waitLine:                           ; until the V counter reads D
        in a, (V_COUNTER)
        cp d
        jr nz, waitLine
        ret

spriteYs:                           ; sprites 0-8 at Y A, 9 and 10 at Y C, then the list ends
        ld de, 0x7F00
        push af
        call control
        pop af
        ld b, 9
spriteY:
        out (VDP_DATA), a
        djnz spriteY
        ld a, c
        out (VDP_DATA), a
        out (VDP_DATA), a
        ld a, 0xD0
        out (VDP_DATA), a
        ret

; The status's sprite flags over one frame with register 1's bits 6 and 0 from A (0x80: display
; off, 0xC0: on, 0xC1: on and zoomed): cleared at line 200, collected up to line 200 of the next
; frame.
flagFrame:
        push af
        ld d, 200
        call waitLine
        pop af
        and 0x41
        ld e, a
        ld d, 0x81
        call control
        in a, (VDP_CTRL)
        ld d, 201
        call waitLine
        ld d, 200
        call waitLine
        in a, (VDP_CTRL)
        and 0x60
        push af
        ld de, 0x8140
        call control
        pop af
        ret

; SAMPLES frames: wait for the V counter to read D (line D - 1's cycle 212), clear the status,
; wait 16 E cycles, latch the H counter, read port C 12 cycles later, and keep (byte, H).
sweep:
        ld b, SAMPLES
sweepFrame:
        in a, (V_COUNTER)           ; 11
        cp d                        ; 4
        nop                         ; 4
        jr nz, sweepFrame           ; 12: 31 a round
        in a, (VDP_CTRL)            ; 11
        ld a, e                     ; 4
sweepDelay:
        dec a                       ; 4
        jr nz, sweepDelay           ; 12, 7 when done
        xor a                       ; 4
        out (IO_CONTROL), a         ; 11
        ld a, 0xA0                  ; 7
        out (IO_CONTROL), a         ; 11: latched 8 cycles in
        in a, (c)                   ; 12: read 9 cycles in, 12 after the latch
        ld (ix + 0), a
        in a, (H_COUNTER)
        ld (ix + 1), a
        inc ix
        inc ix
        ld a, 20                    ; well past the line, so the next wait takes a frame
sweepAfter:
        dec a
        jr nz, sweepAfter
        djnz sweepFrame
        ret

; With interrupts on, runs no-operations until the handler in IY has taken A samples.
sled:
        ld (irqCount), a
        in a, (VDP_CTRL)
        ei
sledLoop:
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        ld a, (irqCount)
        or a
        jp nz, sledLoop
        di
        ret

; Latches the H counter first thing (62 cycles after the interrupt was taken: 13 for the
; acknowledge, 8 for JP (IY), then 41 to the latch), then keeps (H, V).
lineHandler:
        push af                     ; 11
        xor a                       ; 4
        out (IO_CONTROL), a         ; 11
        ld a, 0xA0                  ; 7
        out (IO_CONTROL), a         ; latched 8 cycles in
        in a, (H_COUNTER)
        ld (ix + 0), a
        in a, (V_COUNTER)
        ld (ix + 1), a
        inc ix
        inc ix
        in a, (VDP_CTRL)            ; releases the interrupt
        ld a, (irqCount)
        dec a
        ld (irqCount), a
        jr nz, handled
        ld de, 0x8004               ; enough: the interrupts off
        call control
        ld de, 0x8140
        call control
handled:
        pop af
        ei
        ret

vdpRegisters:
        db 0x04, 0x80               ; mode 4, no line interrupts
        db 0x40, 0x81               ; display on, no frame interrupt
        db 0xFF, 0x82               ; name table 0x3800
        db 0xFF, 0x85               ; sprite table 0x3F00
        db 0xFF, 0x86               ; sprite patterns 0x2000
        db 0x00, 0x87
        db 0x00, 0x88
        db 0x00, 0x89
        db 0xFF, 0x8A               ; no line interrupts
vdpRegistersEnd:

spriteXs:                           ; (X, tile) for sprites 0-10
        db 0, 0, 16, 0, 32, 0, 48, 0, 64, 0, 80, 0, 96, 0, 112, 0, 128, 0
        db 200, 0, 200, 0
spriteXsEnd:

        ds 0x8000 - $, 0xFF
