;; Start-up code of the C test cartridge: vectors, the frame interrupt's entry, RAM cleared with
;; one LDIR, the value tests' setup, then main. The labels are global so the debugger's tests can
;; find them.
	.module crt0
	.globl _main
	.globl _frame_interrupt
	.globl _nmi_count
	.globl _values_setup

	.area _HEADER (ABS)
	.org 0x0000
	di
	im 1
	ld sp, #0xdff0
	jp init

	.org 0x0038
irq_entry::
	push af
	push bc
	push de
	push hl
	push iy
	call _frame_interrupt
	pop iy
	pop hl
	pop de
	pop bc
	pop af
	ei
	reti

	.org 0x0066
nmi_entry::
	push hl
	ld hl, #_nmi_count
	inc (hl)
	pop hl
	retn

init::
	ld hl, #0xc000
	ld de, #0xc001
	ld bc, #0x1fef
	ld (hl), #0
clear_ram::
	ldir
	call _values_setup
	call _main
halt_forever::
	halt
	jr halt_forever

	;; The order the linker lays out the areas in.
	.area _HOME
	.area _CODE
	.area _INITIALIZER
	.area _GSINIT
	.area _GSFINAL
	.area _DATA
	.area _INITIALIZED
	.area _BSEG
	.area _BSS
	.area _HEAP
