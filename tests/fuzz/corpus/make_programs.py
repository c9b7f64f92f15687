#!/usr/bin/env python3
"""Writes the machine seeds. machine_run: a 4-byte header (options, three pad bytes) and a small
program at address 0 that sets up the video chip, fills video memory and the palette, takes
interrupts and reads the pads, as a game's start-up does. machine_image: a header of flags, size,
an access script, then the programs as the image pattern. headless_image: image files built from
the programs, with and without a 512-byte header. Run from this folder after changing a program."""
import pathlib
import struct

HERE = pathlib.Path(__file__).parent


class Program:
    def __init__(self, size):
        self.bytes = bytearray(size)
        self.pc = 0
        self.labels = {}
        self.fixups = []

    def org(self, address):
        self.pc = address

    def label(self, name):
        self.labels[name] = self.pc

    def emit(self, *values):
        for v in values:
            if isinstance(v, str):  # a 16-bit label address
                self.fixups.append((self.pc, v))
                self.pc += 2
            else:
                self.bytes[self.pc] = v & 0xFF
                self.pc += 1

    def done(self):
        for at, name in self.fixups:
            address = self.labels[name]
            self.bytes[at] = address & 0xFF
            self.bytes[at + 1] = address >> 8
        return bytes(self.bytes)


def video_setup(p, table):
    p.emit(0xF3)                           # DI
    p.emit(0x31, 0xF0, 0xDF)               # LD SP,0xDFF0
    p.emit(0x21, table)                    # LD HL,table
    p.emit(0x06, 22, 0x0E, 0xBF)           # LD B,22 / LD C,0xBF
    p.emit(0xED, 0xB3)                     # OTIR: eleven register writes


def vram_fill(p):
    # Part of the name table, so the program reaches its main loop inside the first frame.
    p.emit(0xAF, 0xD3, 0xBF, 0x3E, 0x78, 0xD3, 0xBF)  # VRAM write from 0x3800
    p.emit(0x01, 0x00, 0x03)               # LD BC,0x0300
    p.label("fill")
    p.emit(0x79, 0xAA, 0xD3, 0xBE)         # LD A,C / XOR D / OUT (0xBE),A
    p.emit(0x0B, 0x78, 0xB1)               # DEC BC / LD A,B / OR C
    p.emit(0xC2, "fill")                   # JP NZ,fill


def palette(p, colours):
    p.emit(0xAF, 0xD3, 0xBF, 0x3E, 0xC0, 0xD3, 0xBF)  # CRAM write from entry 0
    p.emit(0x21, colours, 0x06, 32, 0x0E, 0xBE, 0xED, 0xB3)  # OTIR 32 entries


def handlers(p):
    p.org(0x38)
    p.emit(0xF5, 0xDB, 0xBF, 0x32, 0x00, 0xC0, 0xF1, 0xFB, 0xED, 0x4D)  # read status, EI, RETI
    p.org(0x66)
    p.emit(0xF5, 0x3A, 0x01, 0xC0, 0x3C, 0x32, 0x01, 0xC0, 0xF1, 0xED, 0x45)  # count, RETN


def tables(p):
    p.org(0x100)
    p.label("registers")
    for reg, value in [(0, 0x36), (1, 0xA0), (2, 0xFF), (3, 0xFF), (4, 0xFF), (5, 0xFF),
                       (6, 0xFB), (7, 0x00), (8, 0x00), (9, 0x00), (10, 0x20)]:
        p.emit(value, 0x80 | reg)
    p.label("colours")
    p.emit(*[(i * 5) & 0x3F for i in range(32)])


def screen_program():
    p = Program(0x180)
    p.org(0x0)
    video_setup(p, "registers")
    p.emit(0xC3, "start")
    handlers(p)
    p.org(0x70)
    p.label("start")
    vram_fill(p)
    palette(p, "colours")
    p.emit(0x3E, 0xE0, 0xD3, 0xBF, 0x3E, 0x81, 0xD3, 0xBF)  # display and frame interrupt on
    p.emit(0xFB)                           # EI
    p.label("main")
    p.emit(0xDB, 0xDC, 0x2F, 0xE6, 0x3F)   # IN A,(0xDC) / CPL / AND 0x3F
    p.emit(0xD3, 0xBE, 0xDB, 0x7E, 0x76)   # OUT (0xBE),A / IN A,(0x7E) / HALT
    p.emit(0xC3, "main")
    tables(p)
    return p.done()


def sprite_program():
    p = Program(0x180)
    p.org(0x0)
    video_setup(p, "registers")
    p.emit(0xC3, "start")
    handlers(p)
    p.org(0x70)
    p.label("start")
    # Sprite attribute table at 0x3F00: Y bytes, then X and tile pairs, copied with LDIR from RAM.
    p.emit(0x21, 0x00, 0xC1, 0x06, 64)     # LD HL,0xC100 / LD B,64
    p.label("ys")
    p.emit(0x78, 0x87, 0x77, 0x23, 0x10, 0xFB)  # LD A,B / ADD A,A / LD (HL),A / INC HL / DJNZ
    p.emit(0xAF, 0xD3, 0xBF, 0x3E, 0x7F, 0xD3, 0xBF)  # VRAM write at 0x3F00
    p.emit(0x21, 0x00, 0xC1, 0x06, 64, 0x0E, 0xBE, 0xED, 0xB3)  # OTIR the Y bytes
    p.emit(0xDD, 0x21, 0x00, 0xC1)         # LD IX,0xC100
    p.emit(0xDD, 0x7E, 0x05, 0xDD, 0x77, 0x06, 0xDD, 0xCB, 0x07, 0x06)  # (IX+d) loads, RLC
    p.emit(0x3E, 0x02, 0x32, 0xFF, 0xFF)   # mapper: bank 2 into frame 2
    p.emit(0x3A, 0x00, 0x80)               # LD A,(0x8000)
    palette(p, "colours")
    p.emit(0xFB)
    p.label("main")
    p.emit(0xDB, 0xDC, 0xCB, 0x47, 0xCC, "turn")  # IN A,(0xDC) / BIT 0,A / CALL Z,turn
    p.emit(0x76, 0xC3, "main")
    p.label("turn")
    p.emit(0xED, 0x5F, 0xD3, 0xBF, 0x3E, 0x88, 0xD3, 0xBF, 0xC9)  # LD A,R into register 8
    tables(p)
    return p.done()


def write(name, options, pads, program):
    data = bytes([options]) + bytes(pads) + program
    (HERE / "machine_run" / name).write_bytes(data)
    print(name, len(data), "bytes")


# options: banks - 1 in bits 0-1, bit 2 arms the debug events, bits 3 and 4 add frames.
write("screen_three_frames", 0x18, [0x00, 0x01, 0x10], screen_program())
write("screen_armed", 0x1C, [0x00, 0x40, 0x00], screen_program())
write("sprites_two_banks", 0x09, [0x01, 0x00, 0x00], sprite_program())
demo = pathlib.Path(__file__).parents[3] / "build" / "release" / "demo" / "quarvo-demo.sms"
if demo.exists():
    write("demo_start", 0x18, [0x00, 0x08, 0x10], demo.read_bytes()[:0x300])


def script(operations):
    out = bytearray()
    for op, a, b in operations:
        out += bytes([op]) + struct.pack("<HH", a, b)
    return bytes(out)


# Accesses of the machine_image target: (operation, a, b); see its access() for the meanings.
ACCESSES = [(5, 0xBF, 0), (6, 0xBF, 0x00), (6, 0xBF, 0x40), (6, 0xBE, 0x12), (0, 0x0000, 0),
            (1, 0xC000, 0x55), (3, 0xFFFE, 0x1234), (1, 0xFFFF, 2), (0, 0x8000, 0),
            (8, 0x10, (0x0004 << 1) | 1), (0, 0xC000, 0), (10, 0, 0), (11, 0xBFF0, 64),
            (14, 0x30, (0x10 << 1) | 1), (14, 0x31, (0x40 << 1) | 1), (6, 0xBF, 0x10),
            (6, 0xBF, 0x00), (5, 0xBE, 0), (7, 0x11, (0xA0 << 1) | 1), (5, 0xDD, 0),
            (12, 0x30, 1), (5, 0xDC, 0), (15, 0, 0)]


def image_seed(name, flags, size_word, operations, pattern):
    # flags: bit 0 a header, bit 1 whole banks (size_word mod 5 of them), else size_word bytes.
    data = bytes([flags]) + struct.pack("<H", size_word) + bytes([len(operations)])
    data += script(operations) + pattern
    (HERE / "machine_image" / name).write_bytes(data)
    print(name, len(data), "bytes")


def image_file(name, banks, header, pattern):
    body = bytes(pattern[i % len(pattern)] for i in range(banks * 16384))
    data = (bytes(512) if header else b"") + body
    (HERE / "headless_image" / name).write_bytes(data)
    print(name, len(data), "bytes")


screen = screen_program()
image_seed("two_banks_with_header", 0x03, 2, ACCESSES, screen)
image_seed("three_banks", 0x02, 3, ACCESSES[:12], screen)
image_seed("odd_size_with_header", 0x01, 20000, ACCESSES[12:], screen[:64])
image_file("one_bank_with_header.sms", 1, True, screen)
image_file("two_banks.sms", 2, False, screen)
image_file("three_banks_with_header.sms", 3, True, sprite_program())
(HERE / "headless_image" / "header_alone.sms").write_bytes(bytes(512))
