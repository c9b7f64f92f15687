#!/usr/bin/env python3
"""Writes the machine seeds. machine_run: a 4-byte header (options, three pad bytes) and a program
at address 0: a game's start-up (video chip, video memory, palette, interrupts, pads), loops over
the arithmetic, calls and the stack, interrupts in both modes with port traffic, up to the target's
4096 bytes. machine_image: a header of flags, size, an access script, then the programs as the
image pattern. headless_image: image files built from the programs, with and without a 512-byte
header. Run from this folder after changing a program."""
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

    def rel(self, opcode, name):
        # A relative jump (JR, DJNZ) to a label, resolved in done().
        self.bytes[self.pc] = opcode
        self.fixups.append((self.pc + 1, "~" + name))
        self.pc += 2

    def done(self):
        for at, name in self.fixups:
            if name.startswith("~"):
                offset = self.labels[name[1:]] - (at + 1)
                assert -128 <= offset <= 127, name
                self.bytes[at] = offset & 0xFF
                continue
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
    p.org(0x80)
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
    p.org(0x80)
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


def arithmetic_program():
    # Every ALU form, the rotates and shifts, BIT/SET/RES, decimal adjust and 16-bit arithmetic,
    # in a DJNZ loop whose results go to RAM and to the video chip.
    p = Program(0x180)
    p.emit(0xF3, 0x31, 0xF0, 0xDF, 0xC3, "start")  # DI / LD SP / JP start
    handlers(p)
    p.org(0x80)
    p.label("start")
    p.emit(0x01, 0x34, 0x12, 0x11, 0x78, 0x56)  # LD BC,0x1234 / LD DE,0x5678
    p.label("loop")
    p.emit(0x21, 0x00, 0xC1)                    # LD HL,0xC100
    p.emit(0x78, 0x81, 0x8A, 0x93, 0x9C, 0xA5, 0xA8, 0xB1, 0xBA)  # A op r, every op
    p.emit(0xC6, 0x37, 0xCE, 0x11, 0xD6, 0x05, 0xDE, 0x03)        # ADD/ADC/SUB/SBC A,n
    p.emit(0xE6, 0xF0, 0xEE, 0x5A, 0xF6, 0x01, 0xFE, 0x80)        # AND/XOR/OR/CP n
    p.emit(0x27, 0x2F, 0xED, 0x44, 0x37, 0x3F)  # DAA / CPL / NEG / SCF / CCF
    p.emit(0x07, 0x0F, 0x17, 0x1F)              # RLCA / RRCA / RLA / RRA
    p.emit(0x77, 0x34, 0x35, 0x86, 0x96, 0xBE)  # (HL) forms
    p.emit(0xCB, 0x07, 0xCB, 0x08, 0xCB, 0x11, 0xCB, 0x1A)  # RLC A / RRC B / RL C / RR D
    p.emit(0xCB, 0x23, 0xCB, 0x2F, 0xCB, 0x3A)  # SLA E / SRA A / SRL D
    p.emit(0xCB, 0x06, 0xCB, 0x5E, 0xCB, 0xFE, 0xCB, 0x87, 0xCB, 0x7F)  # (HL), BIT, SET, RES
    p.emit(0xED, 0x6F, 0xED, 0x67)              # RLD / RRD
    p.emit(0x0C, 0x15, 0x1C, 0x13, 0x1B)        # INC C / DEC D / INC E / INC DE / DEC DE
    p.emit(0xC5, 0x21, 0x34, 0x12, 0x19, 0xED, 0x4A, 0xED, 0x52, 0x39, 0x23)  # 16-bit ALU
    p.emit(0x22, 0x00, 0xC2, 0xED, 0x5B, 0x00, 0xC2, 0xED, 0x53, 0x02, 0xC2)  # (nn) pairs
    p.emit(0xC1, 0xD3, 0xBE)                    # POP BC / OUT (0xBE),A
    p.rel(0x10, "loop")                         # DJNZ loop
    p.emit(0x04, 0xC3, "loop")                  # INC B / JP loop
    return p.done()


def calls_program():
    # Calls and returns (plain, conditional, RST), the stack, the exchanges, IX and IY with
    # displacements and their CB forms, block moves and searches, JP (HL).
    p = Program(0x200)
    p.emit(0xF3, 0x31, 0xF0, 0xDF, 0xC3, "start")
    p.org(0x08)
    p.emit(0x3C, 0xC9)                          # RST 08: INC A / RET
    p.org(0x10)
    p.emit(0x87, 0xC9)                          # RST 10: ADD A,A / RET
    handlers(p)
    p.org(0x80)
    p.label("start")
    p.emit(0xDD, 0x21, 0x00, 0xC0, 0xFD, 0x21, 0x80, 0xC0)  # LD IX,0xC000 / LD IY,0xC080
    p.emit(0x06, 40)                            # LD B,40
    p.label("loop")
    p.emit(0xC5, 0x78, 0xCD, "triple", 0xCF, 0xD7)  # PUSH BC / LD A,B / CALL / RST 08 / RST 10
    p.emit(0xDD, 0x77, 0x05, 0xDD, 0x4E, 0x05, 0xFD, 0x86, 0x02, 0xDD, 0x34, 0x01)
    p.emit(0xFD, 0x36, 0xFD, 0x42)              # LD (IY-3),0x42
    p.emit(0xDD, 0xCB, 0x01, 0x06, 0xFD, 0xCB, 0x02, 0xC6, 0xDD, 0xCB, 0x01, 0x46)
    p.emit(0xDD, 0x09, 0xDD, 0x23, 0xDD, 0x2B, 0xFD, 0xE5, 0xFD, 0xE1)  # ADD IX / INC / DEC / IY
    p.emit(0x08, 0xD9, 0x21, 0x10, 0xC0, 0xEB, 0xE3, 0xE3, 0xD9, 0x08)  # EX AF / EXX / EX ...
    p.emit(0xFE, 0x20, 0xD4, "either", 0xDC, "either")  # CP 0x20 / CALL NC / CALL C
    p.rel(0x28, "z")                            # JR Z
    p.label("z")
    p.rel(0x20, "nz")                           # JR NZ
    p.label("nz")
    p.emit(0xEA, "pe", 0x00)                    # JP PE / NOP
    p.label("pe")
    p.emit(0xE2, "po", 0x00)                    # JP PO / NOP
    p.label("po")
    p.emit(0x21, 0x00, 0xC0, 0x11, 0x00, 0xC2, 0x01, 0x40, 0x00, 0xED, 0xB0)  # LDIR
    p.emit(0x21, 0x3F, 0xC2, 0x11, 0xBF, 0xC2, 0x01, 0x20, 0x00, 0xED, 0xB8)  # LDDR
    p.emit(0x21, 0x00, 0xC0, 0x01, 0x40, 0x00, 0x3E, 0x42, 0xED, 0xB1)        # CPIR
    p.emit(0xED, 0xA0, 0xED, 0xA9, 0xED, 0xA8)  # LDI / CPD / LDD
    p.emit(0xC1)                                # POP BC
    p.rel(0x10, "loop")                         # DJNZ loop
    p.emit(0x21, "again", 0xE9)                 # LD HL,again / JP (HL)
    p.label("again")
    p.emit(0xC3, "start")
    p.label("triple")
    p.emit(0x57, 0x87, 0x82, 0xC9)              # LD D,A / ADD A,A / ADD A,D / RET
    p.label("either")
    p.emit(0xD0, 0xD8, 0xC9)                    # RET NC / RET C / RET
    return p.done()


def interrupt_program(size, mode2):
    # Line and frame interrupts (with mode2, switching between modes 1 and 2, vector table at
    # 0x0200: the standard profile takes mode 1 only), HALT, every kind of port traffic (pads,
    # counters, sound, I/O control, block I/O), mapper writes; `size` bytes, the rest tile data
    # that the start copies to video memory.
    p = Program(size)
    p.emit(0xF3, 0x31, 0xF0, 0xDF, 0xC3, "start")
    handlers(p)
    p.org(0x80)
    p.label("start")
    video_setup(p, "registers")
    p.emit(0xAF, 0xD3, 0xBF, 0x3E, 0x40, 0xD3, 0xBF)  # VRAM write from 0x0000
    p.emit(0x21, "tiles", 0x0E, 0xBE, 0x11, (size - 0x400) & 0xFF, (size - 0x400) >> 8)
    p.label("copy")
    p.emit(0xED, 0xA3, 0x1B, 0x7A, 0xB3)        # OUTI / DEC DE / LD A,D / OR E
    p.emit(0xC2, "copy")                        # JP NZ,copy
    palette(p, "colours")
    p.emit(0x3E, 0x10, 0xD3, 0xBF, 0x3E, 0x80, 0xD3, 0xBF)  # line interrupts on
    p.emit(0x3E, 0x03, 0xD3, 0xBF, 0x3E, 0x8A, 0xD3, 0xBF)  # every fourth line
    p.emit(0x3E, 0xE0, 0xD3, 0xBF, 0x3E, 0x81, 0xD3, 0xBF)  # display and frame interrupt on
    p.emit(0x3E, 0x02, 0xED, 0x47, 0xED, 0x5E if mode2 else 0x56, 0xFB)  # LD I,2 / IM / EI
    p.label("main")
    p.emit(0xDB, 0xDC, 0xDB, 0xDD, 0x0E, 0xBF, 0xED, 0x40)  # IN A,(0xDC) / (0xDD) / IN B,(C)
    p.emit(0x0E, 0x7E, 0xED, 0x50, 0x0E, 0x7F, 0xED, 0x58)  # V and H counters
    p.emit(0xD3, 0x7F, 0x3E, 0x9F, 0xD3, 0x7F)  # the sound chip
    p.emit(0x3E, 0xF5, 0xD3, 0x3F)              # I/O control
    p.emit(0x0E, 0xBE, 0xED, 0x51)              # OUT (C),D
    p.emit(0x21, 0x00, 0xC1, 0x06, 0x08, 0xED, 0xA2, 0xED, 0xAB, 0xED, 0xB2)  # INI/OUTD/INIR
    p.emit(0x3A, 0x03, 0xC0, 0x3C, 0x32, 0x03, 0xC0)  # count the rounds at 0xC003
    p.emit(0x32, 0xFE, 0xFF, 0x3A, 0x00, 0x40)  # page it into frame 1 and read there
    p.emit(0xE6, 0x07)                          # AND 7
    p.rel(0x20, "halt")
    p.emit(0xED, 0x56, 0x3A, 0x03, 0xC0, 0xE6, 0x08)  # IM 1; every other time back to IM 2
    p.rel(0x28, "halt")
    p.emit(0xED, 0x5E if mode2 else 0x56)
    p.label("halt")
    p.emit(0x76, 0xC3, "main")                  # HALT / JP main
    p.org(0x200)
    p.emit(*([0x03] * 0x102))                   # vectors: every one leads to 0x0303
    p.org(0x303)
    p.emit(0xF5, 0xDB, 0xBF, 0xDB, 0x7E, 0x32, 0x02, 0xC0)  # status and line into RAM
    p.emit(0xF1, 0xFB, 0xED, 0x4D)              # POP AF / EI / RETI
    p.org(0x340)
    p.label("registers")
    for reg, value in [(0, 0x36), (1, 0xA0), (2, 0xFF), (3, 0xFF), (4, 0xFF), (5, 0xFF),
                       (6, 0xFB), (7, 0x00), (8, 0x00), (9, 0x00), (10, 0x20)]:
        p.emit(value, 0x80 | reg)
    p.label("colours")
    p.emit(*[(i * 11) & 0x3F for i in range(32)])
    p.org(0x400)
    p.label("tiles")
    p.emit(*[(i * 37 + (i >> 5)) & 0xFF for i in range(size - 0x400)])
    return p.done()


def write(name, options, pads, program):
    data = bytes([options]) + bytes(pads) + program
    (HERE / "machine_run" / name).write_bytes(data)
    print(name, len(data), "bytes")


# options: banks - 1 in bits 0-1, bit 2 arms the debug events, bits 3 and 4 add frames.
write("screen_three_frames", 0x18, [0x00, 0x01, 0x10], screen_program())
write("screen_armed", 0x1C, [0x00, 0x40, 0x00], screen_program())
write("sprites_two_banks", 0x09, [0x01, 0x00, 0x00], sprite_program())
write("arithmetic", 0x18, [0x00, 0x00, 0x00], arithmetic_program())
write("arithmetic_hardware", 0x38, [0x00, 0x00, 0x00], arithmetic_program())
write("calls_two_banks", 0x19, [0x00, 0x00, 0x00], calls_program())
write("interrupts_paused", 0x18, [0x00, 0x40, 0x03], interrupt_program(0x480, False))
# As long as the target takes: a 4-byte header and 4092 bytes of program and tiles.
write("interrupts_hardware_longest", 0x3A, [0x10, 0x00, 0x40], interrupt_program(4092, True))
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
# Near the target's 70000 bytes: four whole banks of distinct programs as the pattern.
long_pattern = b"".join([interrupt_program(0x4000, True), calls_program().ljust(0x4000, b"\0"),
                         arithmetic_program().ljust(0x4000, b"\0"),
                         sprite_program().ljust(0x4000, b"\0")])
image_seed("four_banks_long_pattern", 0x03, 4, ACCESSES, long_pattern)
image_file("one_bank_with_header.sms", 1, True, screen)
image_file("two_banks.sms", 2, False, screen)
image_file("three_banks_with_header.sms", 3, True, sprite_program())
image_file("four_banks_with_header.sms", 4, True, interrupt_program(0x480, True))
(HERE / "headless_image" / "header_alone.sms").write_bytes(bytes(512))
