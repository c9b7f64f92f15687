; Quarvo's own demo cartridge: a 48 KB image of three 16 KB banks.
;
; Shows a tiled background built from one flipped tile, a title and a line of instructions, a band
; that scrolls sideways by line interrupts while the rest of the screen stays still, an 8 x 16
; sprite moved with the joypad, palette sets switched by button 1, and the pause button (NMI)
; freezing the motion until it is pressed again. The font and the palette code live in bank 2,
; paged into 0x8000 through the mapper.
;
; It runs with the emulator's debug events armed: documented instructions only, interrupt mode 1,
; and no reads of the ports below 0x40. Every bank sits at the address equal to its offset in the
; image (bank 2 is paged into frame 2), so no org is needed.

VDP_DATA:       equ 0xBE
VDP_CTRL:       equ 0xBF
PAD_PORT:       equ 0xDC
MAPPER_FRAME2:  equ 0xFFFF

; VDP command words (second control byte in the high byte)
VRAM_WRITE:     equ 0x4000
CRAM_WRITE:     equ 0xC000
NAME_TABLE:     equ 0x3800
SPRITE_TABLE:   equ 0x3F00
SPRITE_PATTERNS: equ 0x2000
FONT_VRAM:      equ 0x0400          ; tile 32: the tile number of a character is its code

; Name table entry high-byte flags
HFLIP:          equ 0x02
VFLIP:          equ 0x04
PALETTE1:       equ 0x08
PRIORITY:       equ 0x10

LINE_RELOAD:    equ 31              ; a line interrupt every 32 lines: 31, 63, 95, 127, ...
BAND_START:     equ 3               ; the third line interrupt (line 95) starts the band
BAND_END:       equ 4               ; the fourth (line 127) ends it
SPRITE_MAX_Y:   equ 176             ; 192 - 16: the figure stays on screen

; Variables in system RAM
paused:         equ 0xC000
bandX:          equ 0xC001
spriteX:        equ 0xC002
spriteY:        equ 0xC003
lineCount:      equ 0xC004
paletteIndex:   equ 0xC005
prevPad:        equ 0xC006
frameCount:     equ 0xC007
STACK_TOP:      equ 0xDFF0

; ---- Bank 0 ----------------------------------------------------------------------------------

        di
        im 1
        jp start

        ds 0x38 - $, 0xFF
        jp irq                      ; maskable interrupt (mode 1)

        ds 0x66 - $, 0xFF
        jp nmi                      ; the pause button

start:
        ld sp, STACK_TOP
        ld a, 2                     ; bank 2 into 0x8000-0xBFFF
        ld (MAPPER_FRAME2), a

        ld hl, paused               ; variables
        ld b, 16
        xor a
clearVariables:
        ld (hl), a
        inc hl
        djnz clearVariables
        ld a, 124
        ld (spriteX), a
        ld a, 56                    ; between the title and the band
        ld (spriteY), a
        ld a, 0xFF
        ld (prevPad), a

        ld hl, vdpRegisters         ; registers, display and interrupts still off
        ld b, vdpRegistersEnd - vdpRegisters
        ld c, VDP_CTRL
        otir

        ld hl, CRAM_WRITE           ; both palettes
        call setVdpAddress
        ld hl, palette
        ld b, 32
        ld c, VDP_DATA
        otir

        ld hl, VRAM_WRITE           ; background tiles from bank 1
        call setVdpAddress
        ld hl, backgroundTiles
        ld de, backgroundTilesEnd - backgroundTiles
        call copyToVdp

        ld hl, VRAM_WRITE | SPRITE_PATTERNS
        call setVdpAddress
        ld hl, spriteTiles
        ld de, spriteTilesEnd - spriteTiles
        call copyToVdp

        call loadFont
        call drawBackground
        call updateSprite

        ld a, 0x16                  ; register 0: line interrupts on
        out (VDP_CTRL), a
        ld a, 0x80
        out (VDP_CTRL), a
        ld a, 0xE2                  ; register 1: display, frame interrupt, 8 x 16 sprites
        out (VDP_CTRL), a
        ld a, 0x81
        out (VDP_CTRL), a
        in a, (VDP_CTRL)            ; drop whatever became pending during set-up
        ei
mainLoop:
        jr mainLoop                 ; everything happens in the interrupt handlers

; HL = VDP address with the command in bits 14-15.
setVdpAddress:
        ld a, l
        out (VDP_CTRL), a
        ld a, h
        out (VDP_CTRL), a
        ret

; HL = source, DE = byte count (not 0); the VDP address is already set.
copyToVdp:
        ld a, (hl)
        out (VDP_DATA), a
        inc hl
        dec de
        ld a, d
        or e
        jr nz, copyToVdp
        ret

; The one-bit font from bank 2 becomes colour 1 of tiles 32-90.
loadFont:
        ld hl, VRAM_WRITE | FONT_VRAM
        call setVdpAddress
        ld hl, font
        ld de, fontEnd - font
loadFontRow:
        ld a, (hl)
        out (VDP_DATA), a
        xor a
        out (VDP_DATA), a
        out (VDP_DATA), a
        out (VDP_DATA), a
        inc hl
        dec de
        ld a, d
        or e
        jr nz, loadFontRow
        ret

; 24 rows of diamonds (tile 1 flipped by the parity of column and row), then the texts and the band.
drawBackground:
        ld hl, VRAM_WRITE | NAME_TABLE
        call setVdpAddress
        ld b, 0                     ; row
diamondRow:
        ld c, 0                     ; column
diamondCell:
        ld a, c
        and 1
        add a, a                    ; HFLIP for odd columns
        ld d, a
        ld a, b
        and 1
        add a, a
        add a, a                    ; VFLIP for odd rows
        or d
        ld d, a
        ld a, 1
        out (VDP_DATA), a
        ld a, d
        out (VDP_DATA), a
        inc c
        ld a, c
        cp 32
        jr nz, diamondCell
        inc b
        ld a, b
        cp 24
        jr nz, diamondRow

        ld hl, VRAM_WRITE | (NAME_TABLE + 2 * 64 + 2 * 9)
        ld de, titleText
        ld c, PRIORITY              ; the figure passes behind the letters
        call writeText
        ld hl, VRAM_WRITE | (NAME_TABLE + 21 * 64)
        ld de, helpText
        ld c, PRIORITY
        call writeText

        ld hl, VRAM_WRITE | (NAME_TABLE + 12 * 64)
        call stripeRow
        ld hl, VRAM_WRITE | (NAME_TABLE + 13 * 64)
        ld de, bandText
        ld c, PALETTE1
        call writeText
        ld hl, VRAM_WRITE | (NAME_TABLE + 14 * 64)
        ld de, arrowText
        ld c, PALETTE1
        call writeText
        ld hl, VRAM_WRITE | (NAME_TABLE + 15 * 64)
        call stripeRow
        ret

; HL = VRAM write address of the first cell, DE = zero-terminated text, C = entry high byte.
writeText:
        call setVdpAddress
writeTextChar:
        ld a, (de)
        or a
        ret z
        out (VDP_DATA), a
        ld a, c
        out (VDP_DATA), a
        inc de
        jr writeTextChar

; HL = VRAM write address of a row: 32 stripe tiles drawn with the second palette.
stripeRow:
        call setVdpAddress
        ld b, 32
stripeCell:
        ld a, 2
        out (VDP_DATA), a
        ld a, PALETTE1
        out (VDP_DATA), a
        djnz stripeCell
        ret

; The one sprite, followed by the end-of-list marker.
updateSprite:
        ld hl, VRAM_WRITE | SPRITE_TABLE
        call setVdpAddress
        ld a, (spriteY)
        out (VDP_DATA), a
        ld a, 0xD0
        out (VDP_DATA), a
        ld hl, VRAM_WRITE | (SPRITE_TABLE + 0x80)
        call setVdpAddress
        ld a, (spriteX)
        out (VDP_DATA), a
        xor a                       ; tiles 0 and 1 at the sprite pattern base
        out (VDP_DATA), a
        ret

; ---- Interrupts --------------------------------------------------------------------------------

; Reading the status acknowledges the chip and releases the line; bit 7 tells a frame from a line.
irq:
        push af
        in a, (VDP_CTRL)
        rlca
        jr c, frameInterrupt
        push hl
        ld hl, lineCount
        inc (hl)
        ld a, (hl)
        cp BAND_START
        jr nz, notBandStart
        ld a, (bandX)               ; the lines below the band start are scrolled
        jr setScroll
notBandStart:
        cp BAND_END
        jr nz, lineDone
        xor a                       ; and from the band's end on they are still again
setScroll:
        out (VDP_CTRL), a
        ld a, 0x88
        out (VDP_CTRL), a
lineDone:
        pop hl
        pop af
        ei
        reti

frameInterrupt:
        push bc
        push de
        push hl
        xor a
        ld (lineCount), a
        ld hl, frameCount
        inc (hl)
        ld a, (paused)
        or a
        jr nz, frameDone            ; paused: nothing moves, the pad is ignored

        ld hl, bandX
        inc (hl)

        in a, (PAD_PORT)            ; active low: 0 = pressed
        ld b, a
        cpl
        ld hl, prevPad
        and (hl)                    ; pressed now and released last frame
        ld (hl), b
        bit 4, a
        call nz, nextPalette        ; button 1, code in bank 2

        ld hl, spriteY
        bit 0, b
        jr nz, notUp
        ld a, (hl)
        or a
        jr z, notUp
        dec (hl)
notUp:
        bit 1, b
        jr nz, notDown
        ld a, (hl)
        cp SPRITE_MAX_Y
        jr nc, notDown
        inc (hl)
notDown:
        ld hl, spriteX              ; X wraps around the screen edges
        bit 2, b
        jr nz, notLeft
        dec (hl)
notLeft:
        bit 3, b
        jr nz, notRight
        inc (hl)
notRight:
        call updateSprite
frameDone:
        pop hl
        pop de
        pop bc
        pop af
        ei
        reti

; Each press of the pause button toggles the freeze; the VDP is left alone here because the NMI can
; arrive between the two bytes of a control-port write.
nmi:
        push af
        ld a, (paused)
        xor 1
        ld (paused), a
        pop af
        retn

; ---- Data in bank 0 ----------------------------------------------------------------------------

vdpRegisters:                       ; value, 0x80 | register
        db 0x06, 0x80               ; mode 4, interrupts off while setting up
        db 0x80, 0x81               ; display off
        db 0xFF, 0x82               ; name table at 0x3800
        db 0xFF, 0x83
        db 0xFF, 0x84
        db 0xFF, 0x85               ; sprite attribute table at 0x3F00
        db 0xFF, 0x86               ; sprite patterns at 0x2000
        db 0x00, 0x87
        db 0x00, 0x88               ; no horizontal scroll
        db 0x00, 0x89               ; no vertical scroll
        db LINE_RELOAD, 0x8A
vdpRegistersEnd:

palette:
        db 0x10, 0x3F, 0x15, 0x2A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
        db 0x04, 0x0F, 0x08, 0x0C, 0x03, 0x3F, 0x00, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0

titleText:
        db " QUARVO DEMO ", 0
helpText:
        db "ARROWS MOVE Z COLOUR SPACE PAUSE", 0
bandText:
        db "LINE INTERRUPTS LINE INTERRUPTS ", 0
arrowText:
        db "> > > > > > > > > > > > > > > > ", 0

; ---- Bank 1: graphics ------------------------------------------------------------------------

        ds 0x4000 - $, 0xFF
        include 'graphics.inc'

; ---- Bank 2: font and palette sets, paged into 0x8000 ----------------------------------------

        ds 0x8000 - $, 0xFF
font:
        include 'font.inc'
fontEnd:

; Button 1: the next of four palette sets for the backdrop, the text and the diamonds.
nextPalette:
        ld a, (paletteIndex)
        inc a
        and 3
        ld (paletteIndex), a
        add a, a
        add a, a
        ld e, a
        ld d, 0
        ld hl, paletteSets
        add hl, de
        xor a
        out (VDP_CTRL), a
        ld a, 0xC0
        out (VDP_CTRL), a
        ld b, 4
        ld c, VDP_DATA
        otir
        ret

paletteSets:
        db 0x10, 0x3F, 0x15, 0x2A
        db 0x01, 0x3F, 0x06, 0x0B
        db 0x14, 0x0F, 0x19, 0x2E
        db 0x00, 0x3F, 0x30, 0x34

        ds 0xC000 - $, 0xFF
