; A 32 KB test cartridge that shows where the two machine profiles differ. It draws one still
; screen and leaves its measurements in system RAM for the tests to read:
;
;   - register 0: left column blank, top 16 lines not scrolled sideways, columns 24-31 not
;     scrolled vertically; register 7 picks the backdrop; scroll 8 across and 16 down;
;   - nine sprites on one line (the ninth is the one too many), two overlapping sprites (the
;     earlier should cover the later), and one sprite with Y 0xF8 (it should wrap to the top);
;   - the status bits the frame interrupt sees, the V counter after 0xDA, a count of loop rounds
;     in one frame (the frame's length), what 0x0000-0x03FF holds with bank 1 selected for
;     frame 0, and finally a read of port 0x00.
;
; Everything is documented Z80 code in interrupt mode 1, so both profiles run it; only the last
; port read stops the machine on the default profile.

VDP_DATA:       equ 0xBE
VDP_CTRL:       equ 0xBF
V_COUNTER:      equ 0x7E
MAPPER_FRAME0:  equ 0xFFFD

frames:         equ 0xC000          ; frame interrupts taken
status:         equ 0xC001          ; every status byte the interrupt read, OR-ed
vAfterDA:       equ 0xC002          ; the V counter value that follows 0xDA
loopsPerFrame:  equ 0xC003          ; two bytes: rounds of the counting loop in the last frame
fixedByte:      equ 0xC005          ; 0x0200 with bank 1 selected for frame 0
pagedByte:      equ 0xC006          ; 0x0600 with bank 1 selected for frame 0
port00:         equ 0xC007          ; what port 0x00 read
finished:       equ 0xC008          ; 0x5A once everything above is in place
ramRoutine:     equ 0xC100
STACK_TOP:      equ 0xDFF0
MEASURED_FRAME: equ 8

; ---- Bank 0 ----------------------------------------------------------------------------------

        di
        im 1
        jp start

        ds 0x38 - $, 0xFF
        push af                     ; frame interrupt: collect the status, count, take the loop count
        push hl
        in a, (VDP_CTRL)
        ld hl, status
        or (hl)
        ld (hl), a
        ld hl, frames
        inc (hl)
        ld (loopsPerFrame), de
        ld de, 0
        pop hl
        pop af
        ei
        reti

        ds 0x66 - $, 0xFF
        retn

        ds 0x200 - $, 0xFF
        db 0xA0                     ; bank 0 at 0x0200, inside the first kilobyte
        ds 0x600 - $, 0xFF
        db 0xA6                     ; bank 0 at 0x0600, past it

start:
        ld sp, STACK_TOP
        ld hl, vdpRegisters
        ld b, vdpRegistersEnd - vdpRegisters
        ld c, VDP_CTRL
        otir

        xor a                       ; palette
        out (VDP_CTRL), a
        ld a, 0xC0
        out (VDP_CTRL), a
        ld hl, palette
        ld b, 32
        ld c, VDP_DATA
        otir

        ld a, 0x20                  ; background tiles 1-4 at 0x0020
        out (VDP_CTRL), a
        ld a, 0x40
        out (VDP_CTRL), a
        ld hl, backgroundPlanes
        ld e, 4
        call writeTiles

        xor a                       ; sprite tiles 0-1 at 0x2000
        out (VDP_CTRL), a
        ld a, 0x60
        out (VDP_CTRL), a
        ld hl, spritePlanes
        ld e, 2
        call writeTiles

        xor a                       ; name table at 0x3800: tile 1 + ((row + column) AND 3)
        out (VDP_CTRL), a
        ld a, 0x78
        out (VDP_CTRL), a
        ld d, 0
nameRow:
        ld e, 0
nameColumn:
        ld a, d
        add a, e
        and 3
        inc a
        out (VDP_DATA), a
        xor a
        out (VDP_DATA), a
        inc e
        ld a, e
        cp 32
        jr nz, nameColumn
        inc d
        ld a, d
        cp 28
        jr nz, nameRow

        xor a                       ; sprite Y table at 0x3F00
        out (VDP_CTRL), a
        ld a, 0x7F
        out (VDP_CTRL), a
        ld hl, spriteY
        ld b, spriteYEnd - spriteY
        ld c, VDP_DATA
        otir
        ld a, 0x80                  ; X and tile pairs at 0x3F80
        out (VDP_CTRL), a
        ld a, 0x7F
        out (VDP_CTRL), a
        ld hl, spriteXTile
        ld b, spriteXTileEnd - spriteXTile
        otir

        ld hl, mapperCheck          ; the mapper check runs from RAM, as frame 0 changes under it
        ld de, ramRoutine
        ld bc, mapperCheckEnd - mapperCheck
        ldir
        call ramRoutine

waitDA: in a, (V_COUNTER)
        cp 0xDA
        jr nz, waitDA
waitNext:
        in a, (V_COUNTER)
        cp 0xDA
        jr z, waitNext
        ld (vAfterDA), a

        ld a, 0xE0                  ; display on, frame interrupt on
        out (VDP_CTRL), a
        ld a, 0x81
        out (VDP_CTRL), a
        ld de, 0
        ei
counting:
        inc de
        ld a, (frames)
        cp MEASURED_FRAME
        jr c, counting
        di                          ; the measurements stay as the last frame left them

        in a, (0x00)                ; nothing answers here: 0xFF on the console
        ld (port00), a
        ld a, 0x5A
        ld (finished), a
idle:   jr idle

; HL: four plane bytes for each tile, E: tiles. Every row of a tile is the same.
writeTiles:
        ld d, 8
tileRow:
        push hl
        ld b, 4
        ld c, VDP_DATA
        otir
        pop hl
        dec d
        jr nz, tileRow
        inc hl
        inc hl
        inc hl
        inc hl
        dec e
        jr nz, writeTiles
        ret

mapperCheck:
        ld a, 1
        ld (MAPPER_FRAME0), a
        ld a, (0x0200)
        ld (fixedByte), a
        ld a, (0x0600)
        ld (pagedByte), a
        xor a
        ld (MAPPER_FRAME0), a
        ret
mapperCheckEnd:

vdpRegisters:
        db 0xE4, 0x80               ; locks, left column blank, mode 4
        db 0x80, 0x81               ; display off, no interrupts yet
        db 0xFF, 0x82               ; name table 0x3800
        db 0xFF, 0x83
        db 0xFF, 0x84
        db 0xFF, 0x85               ; sprite table 0x3F00
        db 0xFF, 0x86               ; sprite patterns 0x2000
        db 0xF3, 0x87               ; backdrop: sprite palette entry 3
        db 0x08, 0x88               ; scroll 8 across
        db 0x10, 0x89               ; scroll 16 down
        db 0xFF, 0x8A               ; no line interrupts
vdpRegistersEnd:

palette:
        db 0x00, 0x03, 0x0C, 0x30, 0x0F, 0x15, 0x15, 0x15
        db 0x15, 0x15, 0x15, 0x15, 0x15, 0x15, 0x15, 0x15
        db 0x00, 0x2A, 0x2A, 0x3C, 0x2A, 0x3F, 0x33, 0x2A
        db 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A

backgroundPlanes:                   ; solid colours 1, 2, 3, 4
        db 0xFF, 0x00, 0x00, 0x00
        db 0x00, 0xFF, 0x00, 0x00
        db 0xFF, 0xFF, 0x00, 0x00
        db 0x00, 0x00, 0xFF, 0x00
spritePlanes:                       ; solid colours 5 and 6
        db 0xFF, 0x00, 0xFF, 0x00
        db 0x00, 0xFF, 0xFF, 0x00

spriteY:
        db 63, 63, 63, 63, 63, 63, 63, 63, 63   ; nine on one line
        db 127, 127                             ; two that overlap
        db 0xFB                                 ; wraps to the top on the console
        db 0xD0
spriteYEnd:
spriteXTile:
        db 24, 0, 40, 0, 56, 0, 72, 0, 88, 0, 104, 0, 120, 0, 136, 0, 152, 0
        db 100, 0, 104, 1
        db 200, 1
spriteXTileEnd:

        ds 0x4000 - $, 0xFF

; ---- Bank 1: only the two bytes the mapper check reads ----------------------------------------

        ds 0x4200 - $, 0xFF
        db 0xB0
        ds 0x4600 - $, 0xFF
        db 0xB6
        ds 0x8000 - $, 0xFF
