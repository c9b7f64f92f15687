// Instruction decoder tests: text conventions, lengths, effective addresses and page coverage.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "debug/Disassembler.h"

namespace quarvo {
namespace {

// A bus that offers nothing but the fetch read: decoding through anything else would not compile.
struct FetchOnlyBus {
    std::array<std::uint8_t, 0x10000> memory{};
    int fetches = 0;
    std::uint16_t lastFetch = 0;

    void readFetchBytes(std::uint16_t address, std::uint8_t bytes[4]) {
        ++fetches;
        lastFetch = address;
        for (int i = 0; i < 4; ++i) bytes[i] = memory[static_cast<std::uint16_t>(address + i)];
    }
    void place(std::uint16_t address, std::initializer_list<std::uint8_t> code) {
        for (std::uint8_t b : code) memory[address++] = b;
    }
};

UnassembledLine decodeAt(std::uint16_t address, std::initializer_list<std::uint8_t> code,
                         const DecoderRegisters& regs = {}) {
    FetchOnlyBus bus;
    bus.place(address, code);
    UnassembledLine line;
    unassemble(bus, address, regs, line);
    return line;
}

DecoderRegisters withIx(std::uint16_t ix) {
    DecoderRegisters r;
    r.ix = ix;
    return r;
}
DecoderRegisters withIy(std::uint16_t iy) {
    DecoderRegisters r;
    r.iy = iy;
    return r;
}
DecoderRegisters withSp(std::uint16_t sp) {
    DecoderRegisters r;
    r.sp = sp;
    return r;
}
DecoderRegisters withHl(std::uint16_t hl) {
    DecoderRegisters r;
    r.hl = hl;
    return r;
}
DecoderRegisters withPairs() {
    DecoderRegisters r;
    r.bc = 0x1111;
    r.de = 0x2222;
    r.hl = 0x3333;
    r.sp = 0x4444;
    r.ix = 0x5555;
    r.iy = 0x6666;
    return r;
}

struct TextCase {
    std::vector<std::uint8_t> code;
    DecoderRegisters regs;
    const char* mnemonic;
    const char* operand1;
    const char* operand2;
    int length;
    int accessSize;
    std::uint16_t effectiveAddress;  // checked only when accessSize != 0
};

// The conventions of the listing, one line per case.
const TextCase kTextCases[] = {
    {{0x00}, {}, "NOP", "", "", 1, 0, 0},
    {{0x3E, 0x0F}, {}, "LD", "A", "$0F", 2, 0, 0},
    {{0xC3, 0x34, 0x12}, {}, "JP", "", "$1234", 3, 0, 0},
    {{0xC2, 0x34, 0x12}, {}, "JP", "NZ", "$1234", 3, 0, 0},
    {{0xCD, 0x34, 0x12}, withPairs(), "CALL", "", "$1234", 3, 0, 0},
    {{0xDC, 0x00, 0x80}, {}, "CALL", "C", "$8000", 3, 0, 0},
    {{0x01, 0xCD, 0xAB}, {}, "LD", "BC", "$ABCD", 3, 0, 0},
    {{0x18, 0xFE}, {}, "JR", "", "$FE", 2, 0, 0},
    {{0x20, 0x05}, {}, "JR", "NZ", "$05", 2, 0, 0},
    {{0x38, 0x80}, {}, "JR", "C", "$80", 2, 0, 0},
    {{0x10, 0xFC}, {}, "DJNZ", "", "$FC", 2, 0, 0},
    {{0xD3, 0xBE}, {}, "OUT", "($BE)", "A", 2, 0, 0},
    {{0xDB, 0xBE}, {}, "IN", "A", "($BE)", 2, 0, 0},
    {{0x22, 0x00, 0xC0}, {}, "LD", "($C000)", "HL", 3, 2, 0xC000},
    {{0x2A, 0x34, 0x12}, {}, "LD", "HL", "($1234)", 3, 2, 0x1234},
    {{0x32, 0x10, 0xC0}, {}, "LD", "($C010)", "A", 3, 1, 0xC010},
    {{0x3A, 0x00, 0xC0}, {}, "LD", "A", "($C000)", 3, 1, 0xC000},
    {{0x02}, withPairs(), "LD", "(BC)", "A", 1, 1, 0x1111},
    {{0x0A}, withPairs(), "LD", "A", "(BC)", 1, 1, 0x1111},
    {{0x12}, withPairs(), "LD", "(DE)", "A", 1, 1, 0x2222},
    {{0x1A}, withPairs(), "LD", "A", "(DE)", 1, 1, 0x2222},
    {{0x7E}, withPairs(), "LD", "A", "(HL)", 1, 1, 0x3333},
    {{0x70}, withPairs(), "LD", "(HL)", "B", 1, 1, 0x3333},
    {{0x36, 0x42}, withPairs(), "LD", "(HL)", "$42", 2, 1, 0x3333},
    {{0x34}, withPairs(), "INC", "", "(HL)", 1, 1, 0x3333},
    {{0x3D}, withPairs(), "DEC", "", "A", 1, 0, 0},
    {{0x03}, withPairs(), "INC", "", "BC", 1, 0, 0},
    {{0x39}, {}, "ADD", "HL", "SP", 1, 0, 0},
    {{0x90}, {}, "SUB", "A", "B", 1, 0, 0},
    {{0x80}, {}, "ADD", "A", "B", 1, 0, 0},
    {{0xBE}, withPairs(), "CP", "A", "(HL)", 1, 1, 0x3333},
    {{0xEE, 0x55}, {}, "XOR", "A", "$55", 2, 0, 0},
    {{0x76}, {}, "HALT", "", "", 1, 0, 0},
    {{0x08}, {}, "EX", "AF", "AF'", 1, 0, 0},
    {{0xEB}, {}, "EX", "DE", "HL", 1, 0, 0},
    {{0xE3}, withSp(0xDFF0), "EX", "(SP)", "HL", 1, 2, 0xDFF0},
    {{0xE9}, withPairs(), "JP", "", "(HL)", 1, 0, 0},
    {{0xF9}, {}, "LD", "SP", "HL", 1, 0, 0},
    {{0xC9}, withSp(0xDFF0), "RET", "", "", 1, 2, 0xDFF0},
    {{0xC0}, withSp(0xDFF0), "RET", "", "NZ", 1, 2, 0xDFF0},
    {{0xF5}, withPairs(), "PUSH", "", "AF", 1, 0, 0},
    {{0xC5}, withPairs(), "PUSH", "", "BC", 1, 0, 0},
    {{0xE1}, withPairs(), "POP", "", "HL", 1, 0, 0},
    {{0xC7}, {}, "RST", "", "00", 1, 0, 0},
    {{0xEF}, {}, "RST", "", "28", 1, 0, 0},
    {{0xFF}, {}, "RST", "", "38", 1, 0, 0},
    {{0x07}, {}, "RLCA", "", "", 1, 0, 0},
    {{0x27}, {}, "DAA", "", "", 1, 0, 0},
    {{0xF3}, {}, "DI", "", "", 1, 0, 0},
    // CB page
    {{0xCB, 0x3F}, {}, "SRL", "", "A", 2, 0, 0},
    {{0xCB, 0x06}, withHl(0x4000), "RLC", "", "(HL)", 2, 1, 0x4000},
    {{0xCB, 0x7E}, withHl(0x4000), "BIT", "7", "(HL)", 2, 1, 0x4000},
    {{0xCB, 0xC1}, {}, "SET", "0", "C", 2, 0, 0},
    {{0xCB, 0x9A}, {}, "RES", "3", "D", 2, 0, 0},
    // ED page
    {{0xED, 0xDB}, {}, "RZXR", "", "", 2, 0, 0},
    {{0xED, 0xD3}, {}, "WZXR", "", "", 2, 0, 0},
    {{0xED, 0x78}, {}, "IN", "A", "(C)", 2, 0, 0},
    {{0xED, 0x41}, {}, "OUT", "(C)", "B", 2, 0, 0},
    {{0xED, 0x4B, 0x34, 0x12}, {}, "LD", "BC", "($1234)", 4, 2, 0x1234},
    {{0xED, 0x73, 0xF0, 0xDF}, {}, "LD", "($DFF0)", "SP", 4, 2, 0xDFF0},
    {{0xED, 0x52}, {}, "SBC", "HL", "DE", 2, 0, 0},
    {{0xED, 0x7A}, {}, "ADC", "HL", "SP", 2, 0, 0},
    {{0xED, 0x44}, {}, "NEG", "", "", 2, 0, 0},
    {{0xED, 0x45}, withSp(0xC100), "RETN", "", "", 2, 2, 0xC100},
    {{0xED, 0x4D}, withSp(0xC100), "RETI", "", "", 2, 2, 0xC100},
    {{0xED, 0x46}, {}, "IM", "", "0", 2, 0, 0},
    {{0xED, 0x56}, {}, "IM", "", "1", 2, 0, 0},
    {{0xED, 0x5E}, {}, "IM", "", "2", 2, 0, 0},
    {{0xED, 0x47}, {}, "LD", "I", "A", 2, 0, 0},
    {{0xED, 0x5F}, {}, "LD", "A", "R", 2, 0, 0},
    {{0xED, 0x67}, withHl(0x4000), "RRD", "", "", 2, 1, 0x4000},
    {{0xED, 0x6F}, withHl(0x4000), "RLD", "", "", 2, 1, 0x4000},
    {{0xED, 0xB0}, withPairs(), "LDIR", "", "", 2, 0, 0},
    {{0xED, 0xBB}, withPairs(), "OTDR", "", "", 2, 0, 0},
    // Index pages
    {{0xDD, 0x7E, 0xFB}, withIx(0x1000), "LD", "A", "(IX+$FB)", 3, 1, 0x0FFB},
    {{0xFD, 0x66, 0xFF}, withIy(0x0000), "LD", "H", "(IY+$FF)", 3, 1, 0xFFFF},
    {{0xDD, 0x74, 0x05}, withIx(0x1000), "LD", "(IX+$05)", "H", 3, 1, 0x1005},
    {{0xDD, 0x36, 0x05, 0x42}, withIx(0x1000), "LD", "(IX+$05)", "$42", 4, 1, 0x1005},
    {{0xFD, 0x34, 0x7F}, withIy(0xFFF0), "INC", "", "(IY+$7F)", 3, 1, 0x006F},
    {{0xDD, 0x96, 0x80}, withIx(0x0010), "SUB", "A", "(IX+$80)", 3, 1, 0xFF90},
    {{0xDD, 0x64}, {}, "LD", "IXH", "IXH", 2, 0, 0},
    {{0xFD, 0x6F}, {}, "LD", "IYL", "A", 2, 0, 0},
    {{0xDD, 0x45}, {}, "LD", "B", "IXL", 2, 0, 0},
    {{0xFD, 0x2C}, {}, "INC", "", "IYL", 2, 0, 0},
    {{0xDD, 0x26, 0x42}, {}, "LD", "IXH", "$42", 3, 0, 0},
    {{0xDD, 0x21, 0x34, 0x12}, {}, "LD", "IX", "$1234", 4, 0, 0},
    {{0xFD, 0x22, 0x00, 0xC0}, {}, "LD", "($C000)", "IY", 4, 2, 0xC000},
    {{0xDD, 0x2A, 0x00, 0xC0}, {}, "LD", "IX", "($C000)", 4, 2, 0xC000},
    {{0xDD, 0x29}, {}, "ADD", "IX", "IX", 2, 0, 0},
    {{0xFD, 0x09}, {}, "ADD", "IY", "BC", 2, 0, 0},
    {{0xDD, 0xE9}, withIx(0x1234), "JP", "", "(IX)", 2, 0, 0},
    {{0xFD, 0xE9}, withIy(0x1234), "JP", "", "(IY)", 2, 0, 0},
    {{0xFD, 0xE3}, withSp(0xDFF0), "EX", "(SP)", "IY", 2, 2, 0xDFF0},
    {{0xDD, 0xE5}, withSp(0xDFF0), "PUSH", "", "IX", 2, 0, 0},
    {{0xFD, 0xF9}, {}, "LD", "SP", "IY", 2, 0, 0},
    // Indexed bit pages
    {{0xDD, 0xCB, 0x05, 0x06}, withIx(0x1000), "RLC", "", "(IX+$05)", 4, 1, 0x1005},
    {{0xFD, 0xCB, 0x02, 0x7E}, withIy(0x2000), "BIT", "7", "(IY+$02)", 4, 1, 0x2002},
    {{0xDD, 0xCB, 0xFF, 0xC6}, withIx(0x1000), "SET", "0", "(IX+$FF)", 4, 1, 0x0FFF},
    {{0xFD, 0xCB, 0x10, 0xBE}, withIy(0x2000), "RES", "7", "(IY+$10)", 4, 1, 0x2010},
};

TEST(DisassemblerText, ConventionsForEachCase) {
    for (const TextCase& c : kTextCases) {
        FetchOnlyBus bus;
        const std::uint16_t at = 0x8000;
        for (std::size_t i = 0; i < c.code.size(); ++i) bus.memory[at + i] = c.code[i];
        UnassembledLine line;
        unassemble(bus, at, c.regs, line);
        SCOPED_TRACE(::testing::Message()
                     << "case " << c.mnemonic << " " << c.operand1 << "," << c.operand2
                     << " first bytes " << std::hex << int(c.code[0]) << " "
                     << (c.code.size() > 1 ? int(c.code[1]) : -1));
        EXPECT_STREQ(line.mnemonic, c.mnemonic);
        EXPECT_STREQ(line.operand1, c.operand1);
        EXPECT_STREQ(line.operand2, c.operand2);
        EXPECT_EQ(line.length, c.length);
        EXPECT_EQ(line.nextAddress, at + c.length);
        EXPECT_EQ(line.invalid, 0);
        EXPECT_EQ(line.accessSize, c.accessSize);
        if (c.accessSize != 0) {
            EXPECT_EQ(line.effectiveAddress, c.effectiveAddress);
        }
        EXPECT_EQ(bus.fetches, 1);
        EXPECT_EQ(bus.lastFetch, at);
    }
}

struct InvalidCase {
    std::vector<std::uint8_t> code;
    int length;
};

// Not decoded: the length consumed so far plus one.
const InvalidCase kInvalidCases[] = {
    {{0xCB, 0x37}, 2},
    {{0xCB, 0x30}, 2},
    {{0xED, 0x70}, 2},
    {{0xED, 0x71}, 2},
    {{0xED, 0x4C}, 2},
    {{0xED, 0x55}, 2},
    {{0xED, 0x4E}, 2},
    {{0xED, 0x7F}, 2},
    {{0xED, 0x00}, 2},
    {{0xED, 0xFF}, 2},
    {{0xED, 0xA4}, 2},
    {{0xDD, 0x84}, 2},
    {{0xDD, 0xBD}, 2},
    {{0xDD, 0x00}, 2},
    {{0xDD, 0x76}, 2},
    {{0xDD, 0xDD}, 2},
    {{0xDD, 0xED}, 2},
    {{0xFD, 0xFD}, 2},
    {{0xFD, 0xDD}, 2},
    {{0xFD, 0xC9}, 2},
    {{0xDD, 0xCB, 0x05, 0x07}, 4},
    {{0xFD, 0xCB, 0x05, 0x36}, 4},
    {{0xDD, 0xCB, 0x00, 0xC7}, 4},
};

TEST(DisassemblerText, UndecodedEncodingsAreQuestionMarksOfTheGivenLength) {
    for (const InvalidCase& c : kInvalidCases) {
        FetchOnlyBus bus;
        // Leftovers in the record from a previous line must not survive.
        UnassembledLine line;
        unassemble(bus, 0x0000, withPairs(), line);  // fills the texts with something first
        std::memcpy(line.operand1, "XYZ", 4);
        line.accessSize = 2;
        for (std::size_t i = 0; i < c.code.size(); ++i) bus.memory[0x4000 + i] = c.code[i];
        unassemble(bus, 0x4000, withPairs(), line);
        SCOPED_TRACE(::testing::Message() << std::hex << int(c.code[0]) << " " << int(c.code[1]));
        EXPECT_STREQ(line.mnemonic, "????");
        EXPECT_EQ(line.invalid, 1);
        EXPECT_EQ(line.length, c.length);
        EXPECT_EQ(line.nextAddress, 0x4000 + c.length);
        EXPECT_STREQ(line.operand1, "");
        EXPECT_STREQ(line.operand2, "");
        EXPECT_EQ(line.accessSize, 0);
    }
}

TEST(DisassemblerRecord, WrapsPastTheTopOfMemory) {
    FetchOnlyBus bus;
    bus.place(0xFFFF, {0xCD});
    bus.place(0x0000, {0x34, 0x12, 0x99});
    UnassembledLine line;
    unassemble(bus, 0xFFFF, {}, line);
    EXPECT_EQ(line.address, 0xFFFF);
    EXPECT_EQ(line.nextAddress, 0x0002);
    EXPECT_EQ(line.length, 3);
    EXPECT_STREQ(line.operand2, "$1234");
    // All four bytes are kept, whatever the length.
    const std::uint8_t expected[4] = {0xCD, 0x34, 0x12, 0x99};
    EXPECT_EQ(0, std::memcmp(line.bytes, expected, 4));
}

TEST(DisassemblerRecord, IndexedAddressWrapsBothWays) {
    struct Case {
        std::uint16_t ix;
        std::uint8_t d;
        std::uint16_t ea;
    };
    const Case cases[] = {{0xFFFF, 0x01, 0x0000}, {0x0000, 0x80, 0xFF80}, {0x7FF0, 0x7F, 0x806F}};
    for (const Case& c : cases) {
        const UnassembledLine line = decodeAt(0x100, {0xDD, 0x46, c.d}, withIx(c.ix));
        EXPECT_EQ(line.effectiveAddress, c.ea) << std::hex << c.ix << "+" << int(c.d);
        const UnassembledLine bitLine = decodeAt(0x100, {0xFD, 0xCB, c.d, 0x46}, withIy(c.ix));
        EXPECT_EQ(bitLine.effectiveAddress, c.ea) << std::hex << c.ix << "+" << int(c.d);
    }
}

// Which second bytes (or operation bytes, for the indexed bit pages) each page decodes, written as
// the ranges that the instruction set documents (plus the register-half loads and the two extension
// codes).
std::set<int> rangesOf(std::initializer_list<std::pair<int, int>> ranges) {
    std::set<int> codes;
    for (auto [from, to] : ranges)
        for (int c = from; c <= to; ++c) codes.insert(c);
    return codes;
}

const std::set<int> kEdDecoded = rangesOf({{0x40, 0x4B},
                                           {0x4D, 0x4D},
                                           {0x4F, 0x4F},
                                           {0x50, 0x53},
                                           {0x56, 0x5B},
                                           {0x5E, 0x5F},
                                           {0x60, 0x63},
                                           {0x67, 0x6B},
                                           {0x6F, 0x6F},
                                           {0x72, 0x73},
                                           {0x78, 0x7B},
                                           {0xA0, 0xA3},
                                           {0xA8, 0xAB},
                                           {0xB0, 0xB3},
                                           {0xB8, 0xBB},
                                           {0xD3, 0xD3},
                                           {0xDB, 0xDB}});
const std::set<int> kIndexDecoded =
    rangesOf({{0x09, 0x09}, {0x19, 0x19}, {0x21, 0x26}, {0x29, 0x2E}, {0x34, 0x36}, {0x39, 0x39},
              {0x44, 0x46}, {0x4C, 0x4E}, {0x54, 0x56}, {0x5C, 0x5E}, {0x60, 0x75}, {0x77, 0x77},
              {0x7C, 0x7E}, {0x86, 0x86}, {0x8E, 0x8E}, {0x96, 0x96}, {0x9E, 0x9E}, {0xA6, 0xA6},
              {0xAE, 0xAE}, {0xB6, 0xB6}, {0xBE, 0xBE}, {0xCB, 0xCB}, {0xE1, 0xE1}, {0xE3, 0xE3},
              {0xE5, 0xE5}, {0xE9, 0xE9}, {0xF9, 0xF9}});

bool indexedBitDecoded(int op) {
    if (op < 0x40)
        return op == 0x06 || op == 0x0E || op == 0x16 || op == 0x1E || op == 0x26 || op == 0x2E ||
               op == 0x3E;
    return (op & 7) == 6;
}

TEST(DisassemblerCoverage, EachPageDecodesExactlyItsListedCodes) {
    for (int prefix : {0xCB, 0xED, 0xDD, 0xFD}) {
        for (int op = 0; op < 256; ++op) {
            const UnassembledLine line =
                decodeAt(0x2000, {std::uint8_t(prefix), std::uint8_t(op), 0x00, 0x06});
            bool expected = true;
            if (prefix == 0xCB) expected = op < 0x30 || op > 0x37;
            if (prefix == 0xED) expected = kEdDecoded.count(op) != 0;
            if (prefix == 0xDD || prefix == 0xFD) expected = kIndexDecoded.count(op) != 0;
            EXPECT_EQ(line.invalid == 0, expected) << std::hex << prefix << " " << op;
        }
    }
    for (int prefix : {0xDD, 0xFD}) {
        for (int op = 0; op < 256; ++op) {
            const UnassembledLine line =
                decodeAt(0x2000, {std::uint8_t(prefix), 0xCB, 0x01, std::uint8_t(op)});
            EXPECT_EQ(line.invalid == 0, indexedBitDecoded(op))
                << std::hex << prefix << " CB 01 " << op;
            EXPECT_EQ(line.length, 4);
        }
    }
    // Every unprefixed code is decoded; the four page selectors are covered above.
    for (int op = 0; op < 256; ++op) {
        if (op == 0xCB || op == 0xED || op == 0xDD || op == 0xFD) continue;
        EXPECT_EQ(decodeAt(0x2000, {std::uint8_t(op), 0, 0, 0}).invalid, 0) << op;
    }
}

const std::set<std::string> kMnemonics = {
    "NOP",  "LD",   "INC",  "DEC", "RLCA", "RRCA", "RLA",  "RRA",  "EX",   "ADD", "ADC",  "SUB",
    "SBC",  "AND",  "XOR",  "OR",  "CP",   "DJNZ", "JR",   "JP",   "CALL", "RET", "RETI", "RETN",
    "RST",  "PUSH", "POP",  "DAA", "CPL",  "SCF",  "CCF",  "HALT", "DI",   "EI",  "EXX",  "IN",
    "OUT",  "NEG",  "IM",   "RLD", "RRD",  "LDI",  "LDIR", "LDD",  "LDDR", "CPI", "CPIR", "CPD",
    "CPDR", "INI",  "INIR", "IND", "INDR", "OUTI", "OTIR", "OUTD", "OTDR", "RLC", "RRC",  "RL",
    "RR",   "SLA",  "SRA",  "SRL", "BIT",  "RES",  "SET",  "RZXR", "WZXR", "????"};

// Whatever the bytes, the record is well formed: this walks every first and second byte with a few
// different tails, so no encoding can read or write outside the record or leave a text
// unterminated.
TEST(DisassemblerCoverage, EveryByteSequenceGivesAWellFormedRecord) {
    std::set<std::string> seen;
    const std::uint8_t tails[] = {0x00, 0x7F, 0x80, 0xFF};
    UnassembledLine line;
    for (int b0 = 0; b0 < 256; ++b0) {
        for (int b1 = 0; b1 < 256; ++b1) {
            int firstLength = -1;
            for (std::uint8_t b2 : tails) {
                for (std::uint8_t b3 : tails) {
                    const std::uint8_t bytes[4] = {std::uint8_t(b0), std::uint8_t(b1), b2, b3};
                    std::memset(static_cast<void*>(&line), 0xA5,
                                sizeof line);  // garbage in, nothing of it must survive
                    decodeInstruction(0xFFFE, bytes, withPairs(), line);
                    ASSERT_GE(line.length, 1);
                    ASSERT_LE(line.length, 4);
                    ASSERT_EQ(line.nextAddress, std::uint16_t(0xFFFE + line.length));
                    ASSERT_EQ(line.address, 0xFFFE);
                    ASSERT_EQ(0, std::memcmp(line.bytes, bytes, 4));
                    ASSERT_NE(std::memchr(line.mnemonic, 0, sizeof line.mnemonic), nullptr);
                    ASSERT_NE(std::memchr(line.operand1, 0, sizeof line.operand1), nullptr);
                    ASSERT_NE(std::memchr(line.operand2, 0, sizeof line.operand2), nullptr);
                    ASSERT_TRUE(kMnemonics.count(line.mnemonic)) << line.mnemonic;
                    ASSERT_EQ(line.invalid == 1, std::string(line.mnemonic) == "????");
                    ASSERT_TRUE(line.invalid == 0 || line.invalid == 1);
                    ASSERT_TRUE(line.accessSize >= 0 && line.accessSize <= 2);
                    if (line.invalid) {
                        ASSERT_EQ(line.accessSize, 0);
                        ASSERT_STREQ(line.operand1, "");
                        ASSERT_STREQ(line.operand2, "");
                    } else {
                        // A destination never stands alone.
                        ASSERT_TRUE(line.operand1[0] == 0 || line.operand2[0] != 0)
                            << line.mnemonic;
                    }
                    // The length depends on the opcode bytes only, never on operands.
                    if (firstLength < 0) firstLength = line.length;
                    const bool indexedBit = (b0 == 0xDD || b0 == 0xFD) && b1 == 0xCB;
                    if (!indexedBit) {
                        ASSERT_EQ(line.length, firstLength) << std::hex << b0 << " " << b1;
                    }
                    seen.insert(line.mnemonic);
                }
            }
        }
    }
    // ...and every mnemonic of the instruction set shows up somewhere.
    EXPECT_EQ(seen, kMnemonics);
}

}  // namespace
}  // namespace quarvo
