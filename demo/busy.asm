; A 32 KB cartridge that loads the machine the way a running game does: every frame it rewrites
; the whole sprite table (64 moving sprites), four rows of the name table, eight animated tile
; patterns and the palette, moves the horizontal scroll, and walks a table of objects in RAM.
; The views that follow the machine then see video memory, colour memory, registers and RAM all
; change every frame, which the demo (mostly still) does not show.

VDP_DATA:       equ 0xBE
VDP_CTRL:       equ 0xBF

frames:         equ 0xC000          ; frame interrupts taken
tick:           equ 0xC001          ; the main loop's count of frames handled
scroll:         equ 0xC002
objects:        equ 0xC100          ; 64 objects of 4 bytes: y, x, dy, dx
spriteBuffer:   equ 0xC200          ; 64 Y, then 64 X/pattern pairs
OBJECTS:        equ 64
STACK_TOP:      equ 0xDFF0

        di
        im 1
        jp start

        ds 0x38 - $, 0xFF
        push af                     ; frame interrupt: acknowledge and count
        in a, (VDP_CTRL)
        ld a, (frames)
        inc a
        ld (frames), a
        pop af
        ei
        reti

        ds 0x66 - $, 0xFF
        retn

start:
        ld sp, STACK_TOP
        ld hl, vdpRegisters
        ld b, vdpRegistersEnd - vdpRegisters
        ld c, VDP_CTRL
        otir

        xor a                       ; tiles 0-15 at 0x0000, each a stripe pattern of its number
        out (VDP_CTRL), a
        ld a, 0x40
        out (VDP_CTRL), a
        ld e, 0
fillTile:
        ld d, 8
fillRow:
        ld a, e
        rrca
        ld b, 4
fillPlane:
        out (VDP_DATA), a
        rlca
        djnz fillPlane
        dec d
        jr nz, fillRow
        inc e
        ld a, e
        cp 16
        jr nz, fillTile

        ld hl, objects              ; objects spread over the screen, each with its own speed
        ld b, OBJECTS
        ld c, 0
initObject:
        ld a, c
        add a, a
        add a, a
        add a, 8
        ld (hl), a                  ; y
        inc hl
        ld a, c
        rlca
        rlca
        rlca
        ld (hl), a                  ; x
        inc hl
        ld a, c
        and 3
        inc a
        ld (hl), a                  ; dy
        inc hl
        ld a, c
        rrca
        and 3
        inc a
        ld (hl), a                  ; dx
        inc hl
        inc c
        djnz initObject

        ld a, 0xE0                  ; display on, frame interrupt on
        out (VDP_CTRL), a
        ld a, 0x81
        out (VDP_CTRL), a
        ei

mainLoop:
        ld a, (tick)                ; wait for the next frame interrupt
        ld b, a
waitFrame:
        ld a, (frames)
        cp b
        jr z, waitFrame
        ld (tick), a

        call moveObjects
        call writeSprites
        call writeNames
        call writeTiles
        call writePalette
        ld a, (scroll)              ; horizontal scroll
        inc a
        ld (scroll), a
        out (VDP_CTRL), a
        ld a, 0x88
        out (VDP_CTRL), a
        jr mainLoop

; Each object moves by its speed and leaves its sprite's Y and X/pattern in the buffer.
moveObjects:
        ld hl, objects
        ld de, spriteBuffer
        ld b, OBJECTS
moveOne:
        ld a, (hl)                  ; y += dy, kept below the 0xD0 terminator
        inc hl
        inc hl
        add a, (hl)
        cp 0xB8
        jr c, yKept
        sub 0xB0
yKept:
        dec hl
        dec hl
        ld (hl), a
        ld (de), a
        inc hl
        ld a, (hl)                  ; x += dx
        inc hl
        inc hl
        add a, (hl)
        dec hl
        dec hl
        ld (hl), a
        push de                     ; X and pattern at 64 + 2 * index
        push hl
        ld hl, 64
        add hl, de
        ld a, e
        sub spriteBuffer & 0xFF
        add a, l
        ld l, a
        pop de                      ; DE: the object's x
        ld a, (de)
        ld (hl), a
        inc hl
        ld a, (tick)
        and 15
        ld (hl), a
        ex de, hl
        pop de
        inc de
        inc hl
        inc hl
        inc hl
        djnz moveOne
        ret

writeSprites:
        xor a                       ; sprite table at 0x3F00: 64 Y
        out (VDP_CTRL), a
        ld a, 0x7F
        out (VDP_CTRL), a
        ld hl, spriteBuffer
        ld b, 64
        ld c, VDP_DATA
        otir
        ld a, 0x80                  ; and at 0x3F80 the 128 X/pattern bytes
        out (VDP_CTRL), a
        ld a, 0x7F
        out (VDP_CTRL), a
        ld b, 128
        otir
        ret

; Four rows of the name table, starting at a row that moves down each frame: tile numbers that
; count with the frame.
writeNames:
        ld a, (tick)
        and 0x1F
        cp 24
        jr c, rowKept
        sub 24
rowKept:
        ld l, a                     ; HL = 0x3800 + row * 64
        ld h, 0
        add hl, hl
        add hl, hl
        add hl, hl
        add hl, hl
        add hl, hl
        add hl, hl
        ld a, l
        out (VDP_CTRL), a
        ld a, h
        or 0x78
        out (VDP_CTRL), a
        ld a, (tick)
        ld e, a
        ld b, 128                   ; 4 rows of 32 entries
nameEntry:
        ld a, e
        add a, b
        and 15
        out (VDP_DATA), a
        xor a
        out (VDP_DATA), a
        djnz nameEntry
        ret

; Tiles 8-15 (0x0100-0x01FF) get new rows from the frame count.
writeTiles:
        xor a
        out (VDP_CTRL), a
        ld a, 0x41
        out (VDP_CTRL), a
        ld a, (tick)
        ld b, 0                     ; 256 bytes
tileByte:
        out (VDP_DATA), a
        add a, 3
        djnz tileByte
        ret

; The whole palette, cycled by the frame count.
writePalette:
        xor a
        out (VDP_CTRL), a
        ld a, 0xC0
        out (VDP_CTRL), a
        ld a, (tick)
        ld b, 32
paletteEntry:
        and 0x3F
        out (VDP_DATA), a
        inc a
        djnz paletteEntry
        ret

vdpRegisters:
        db 0x04, 0x80               ; mode 4
        db 0x80, 0x81               ; display off, no interrupts yet
        db 0xFF, 0x82               ; name table 0x3800
        db 0xFF, 0x83
        db 0xFF, 0x84
        db 0xFF, 0x85               ; sprite table 0x3F00
        db 0xFB, 0x86               ; sprite patterns 0x0000
        db 0x00, 0x87
        db 0x00, 0x88
        db 0x00, 0x89
        db 0xFF, 0x8A               ; no line interrupts
vdpRegistersEnd:

        ds 0x7FF0 - $, 0xFF
        db "TMR SEGA", 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4C
