// Instruction decoder: the unprefixed, CB, ED, index and indexed-bit pages, texts and effective
// addresses.
#include "debug/Disassembler.h"

#include <cstddef>
#include <string_view>

namespace quarvo {
namespace {

// Turns up to four instruction bytes into one listing line: mnemonic, operand texts, length, next
// address and, where one is recorded, the size and address of a memory access. A Decoder is built
// over the caller's bytes, registers and line; its constructor resets the line, and run() then
// picks a page by the first byte. The pages cut an opcode into bit fields that index the name
// tables, and write through emit() and access(). Order matters within a page: emit() rewrites the
// texts, so operands made from instruction bytes are put in after it. A page that does not know an
// encoding ends in notDecoded().
constexpr const char* kRegister8[8] = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};
// Indexed by p, bits 4 and 5 of the opcode: 0x31 has p = 3 and loads SP.
constexpr const char* kPair[4] = {"BC", "DE", "HL", "SP"};
// PUSH and POP use code 3 for AF where kPair has SP, so 0xF5 (p = 3) prints PUSH AF.
constexpr const char* kStackPair[4] = {"BC", "DE", "HL", "AF"};
// Conditional JR reaches just the first four: its y runs from 4 to 7 and is lowered by 4, so 0x28
// (y = 5) gives Z.
constexpr const char* kCondition[8] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
constexpr const char* kAlu[8] = {"ADD", "ADC", "SUB", "SBC", "AND", "XOR", "OR", "CP"};
// Code 6 of the shift group (the variant that fills with 1) is not decoded.
constexpr const char* kShift[8] = {"RLC", "RRC", "RL", "RR", "SLA", "SRA", nullptr, "SRL"};
constexpr const char* kAccumulatorOp[8] = {"RLCA", "RRCA", "RLA", "RRA",
                                           "DAA",  "CPL",  "SCF", "CCF"};
// The row is y - 4 and the column is z. ED B0 has y = 6 and z = 0, so row 2, column 0 gives LDIR.
constexpr const char* kBlock[4][4] = {
    {"LDI", "CPI", "INI", "OUTI"},
    {"LDD", "CPD", "IND", "OUTD"},
    {"LDIR", "CPIR", "INIR", "OTIR"},
    {"LDDR", "CPDR", "INDR", "OTDR"},
};
constexpr char kHex[] = "0123456789ABCDEF";

// A bounded text builder over one of the record's fixed fields; it truncates instead of
// overflowing.
class Text {
  public:
    // The array is taken by reference so that its size comes from the type. One place is kept for
    // the terminator: a char[9] holds 8 characters. Building a Text empties the field, so a second
    // Text over the same field starts from nothing instead of appending.
    template <std::size_t N>
    explicit Text(char (&field)[N]) : out_(field), capacity_(N - 1) {
        out_[0] = '\0';
    }
    Text& put(std::string_view s) {
        for (char c : s) putChar(c);
        return *this;
    }
    Text& hexByte(std::uint8_t v) {
        putChar(kHex[v >> 4]);
        return putChar(kHex[v & 0x0F]);
    }
    Text& hexDigit(unsigned v) { return putChar(kHex[v & 0x0F]); }

  private:
    // The terminator is written again after each stored character, so the field is a valid string
    // at every step. Once size_ reaches capacity_, further characters are dropped without notice.
    Text& putChar(char c) {
        if (size_ < capacity_) {
            out_[size_++] = c;
            out_[size_] = '\0';
        }
        return *this;
    }
    char* out_;
    std::size_t capacity_;
    std::size_t size_ = 0;
};

// Serves for one instruction. It borrows the caller's bytes, registers and line instead of copying
// them, so they must outlive it; decodeInstruction() uses it as a temporary within a single
// statement.
class Decoder {
  public:
    // Resets a line that may be in use for the second time: emit() without a first operand leaves
    // operand1 alone, and many instructions never call access(), so old values would show through.
    // b must point at four readable bytes, because four are copied whatever the length turns out
    // to be.
    Decoder(std::uint16_t address, const std::uint8_t* b, const DecoderRegisters& r,
            UnassembledLine& line)
        : b_(b), r_(r), line_(line) {
        line_.address = address;
        line_.accessSize = 0;
        line_.invalid = 0;
        line_.effectiveAddress = 0;
        for (int i = 0; i < 4; ++i) line_.bytes[i] = b[i];
        clearTexts();
        // A provisional length. The address has to be stored by now, because nextAddress is
        // computed from it.
        setLength(1);
    }

    // The four prefix bytes are taken out here, so mainPage() never sees them. Its switches depend
    // on that where they leave a prefix slot out or let it fall into a default.
    void run() {
        switch (b_[0]) {
            case 0xCB:
                cbPage();
                break;
            case 0xED:
                edPage();
                break;
            case 0xDD:
                indexPage("IX", r_.ix);
                break;
            case 0xFD:
                indexPage("IY", r_.iy);
                break;
            default:
                mainPage();
                break;
        }
    }

  private:
    // --- record helpers ---
    void clearTexts() {
        line_.mnemonic[0] = '\0';
        line_.operand1[0] = '\0';
        line_.operand2[0] = '\0';
    }
    // Writes length and nextAddress together so that they cannot disagree. The cast wraps at the
    // top of memory: address 0xFFFE with length 3 gives 0x0001.
    void setLength(int length) {
        line_.length = length;
        line_.nextAddress = static_cast<std::uint16_t>(line_.address + length);
    }
    // Clears whatever a page has written so far and leaves a line that can still be stepped over,
    // since length and nextAddress stay valid. Callers pass the number of bytes up to and
    // including the rejected opcode: 2 after one prefix, 4 on the indexed-bit pages.
    void notDecoded(int length) {
        line_.invalid = 1;
        line_.accessSize = 0;
        line_.effectiveAddress = 0;
        clearTexts();
        Text(line_.mnemonic).put("????");
        setLength(length);
    }
    // For instructions with one operand or none. A lone operand belongs in operand2, and operand1
    // keeps the empty text set by the constructor.
    void emit(int length, const char* mnemonic, const char* operand2 = "") {
        setLength(length);
        Text(line_.mnemonic).put(mnemonic);
        Text(line_.operand2).put(operand2);
    }
    // For a destination and a source. An empty string marks a side that the caller fills next with
    // byteText(), wordText(), addressText(), indexedText() or a Text of its own; filled before
    // this call, it would be erased.
    void emit(int length, const char* mnemonic, const char* operand1, const char* operand2) {
        emit(length, mnemonic, operand2);
        Text(line_.operand1).put(operand1);
    }
    void access(int size, std::uint16_t address) {
        line_.accessSize = size;
        line_.effectiveAddress = address;
    }
    // Byte operand "$NN" and word operand "$HHLL" (high byte first, as a reader expects).
    static void byteText(Text t, std::uint8_t v) { t.put("$").hexByte(v); }
    static void wordText(Text t, std::uint8_t low, std::uint8_t high) {
        t.put("$").hexByte(high).hexByte(low);
    }
    // Seven characters, as in "($1234)", so the text fits the eight that operand1 can hold.
    static void addressText(Text t, std::uint8_t low, std::uint8_t high) {
        t.put("($").hexByte(high).hexByte(low).put(")");
    }
    // Low byte first, as the instruction stores it: 34 12 gives 0x1234. The byte after at is read
    // too, so at must not exceed 2.
    std::uint16_t word(int at) const {
        return static_cast<std::uint16_t>(b_[at] | (b_[at + 1] << 8));
    }
    // The operand (HL) of an 8-bit register code reads memory at HL.
    void noteRegister8(int code) {
        // Other codes leave the access fields as they are, so callers can pass a register code
        // without testing it first.
        if (code == 6) access(1, r_.hl);
    }

    // --- unprefixed page ---
    void mainPage() {
        const std::uint8_t op = b_[0];
        // The opcode is cut into bits as xx yyy zzz, and y again as pp q. 0x09 gives x = 0, y = 1,
        // z = 1, p = 0 and q = 1, which leads to ADD HL,BC.
        const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
        switch (x) {
            case 0:
                mainPageLow(y, z, p, q);
                break;
            case 1:
                // 0x76 has y = 6 and z = 6, the place where the tables would print LD (HL),(HL),
                // so it must be tested before they are used.
                if (op == 0x76) {
                    emit(1, "HALT");
                } else {
                    emit(1, "LD", kRegister8[y], kRegister8[z]);
                    // At most one of the two codes is 6, because 6 with 6 was taken as HALT above.
                    // The second call therefore cannot overwrite an access noted by the first.
                    noteRegister8(y);
                    noteRegister8(z);
                }
                break;
            case 2:
                emit(1, kAlu[y], "A", kRegister8[z]);
                noteRegister8(z);
                break;
            default:
                mainPageHigh(y, z, p, q);
                break;
        }
    }

    void mainPageLow(int y, int z, int p, int q) {
        switch (z) {
            case 0:
                if (y == 0) {
                    emit(1, "NOP");
                } else if (y == 1) {
                    emit(1, "EX", "AF", "AF'");
                } else {
                    // Relative branches show the displacement as stored, not the target.
                    emit(2, y == 2 ? "DJNZ" : "JR", y >= 4 ? kCondition[y - 4] : "", "");
                    // The byte is a signed distance from the next instruction: 18 FE prints as JR
                    // $FE and jumps to itself.
                    byteText(Text(line_.operand2), b_[1]);
                }
                break;
            case 1:
                if (q == 0) {
                    emit(3, "LD", kPair[p], "");
                    wordText(Text(line_.operand2), b_[1], b_[2]);
                } else {
                    emit(1, "ADD", "HL", kPair[p]);
                }
                break;
            case 2:
                mainPageIndirectLoad(y);
                break;
            case 3:
                emit(1, q == 0 ? "INC" : "DEC", kPair[p]);
                break;
            case 4:
            case 5:
                emit(1, z == 4 ? "INC" : "DEC", kRegister8[y]);
                // INC (HL) and DEC (HL) both read and write the byte, but one access of size 1
                // stands for the two.
                noteRegister8(y);
                break;
            case 6:
                // 0x36 has y = 6, so LD (HL),n needs no case of its own: the register table
                // supplies "(HL)" and noteRegister8() records the byte at HL.
                emit(2, "LD", kRegister8[y], "");
                byteText(Text(line_.operand2), b_[1]);
                noteRegister8(y);
                break;
            default:
                emit(1, kAccumulatorOp[y]);
                break;
        }
    }

    // An even y stores and an odd y loads. Below 4 the address is in BC or DE and the instruction
    // is one byte long; from 4 on the address follows the opcode, which makes it three.
    void mainPageIndirectLoad(int y) {
        switch (y) {
            case 0:
                emit(1, "LD", "(BC)", "A");
                access(1, r_.bc);
                break;
            case 1:
                emit(1, "LD", "A", "(BC)");
                access(1, r_.bc);
                break;
            case 2:
                emit(1, "LD", "(DE)", "A");
                access(1, r_.de);
                break;
            case 3:
                emit(1, "LD", "A", "(DE)");
                access(1, r_.de);
                break;
            case 4:
                emit(3, "LD", "", "HL");
                addressText(Text(line_.operand1), b_[1], b_[2]);
                // HL is two bytes wide, so the access has size 2. The forms with A below use the
                // same kind of address with size 1.
                access(2, word(1));
                break;
            case 5:
                emit(3, "LD", "HL", "");
                addressText(Text(line_.operand2), b_[1], b_[2]);
                access(2, word(1));
                break;
            case 6:
                emit(3, "LD", "", "A");
                addressText(Text(line_.operand1), b_[1], b_[2]);
                access(1, word(1));
                break;
            default:
                emit(3, "LD", "A", "");
                addressText(Text(line_.operand2), b_[1], b_[2]);
                access(1, word(1));
                break;
        }
    }

    void mainPageHigh(int y, int z, int p, int q) {
        switch (z) {
            case 0:
                // The size and address are given whether or not the condition holds.
                emit(1, "RET", kCondition[y]);
                access(2, r_.sp);
                break;
            case 1:
                // With z = 1, q = 0 is POP, and the q = 1 codes 0xC9, 0xD9, 0xE9 and 0xF9 are told
                // apart by p, from 0 to 3.
                if (q == 0) {
                    emit(1, "POP", kStackPair[p]);
                } else if (p == 0) {
                    emit(1, "RET");
                    access(2, r_.sp);
                } else if (p == 1) {
                    emit(1, "EXX");
                } else if (p == 2) {
                    // Despite the parentheses this jumps to the value in HL and reads no memory
                    // operand, so no access is recorded.
                    emit(1, "JP", "(HL)");
                } else {
                    emit(1, "LD", "SP", "HL");
                }
                break;
            case 2:
                emit(3, "JP", kCondition[y], "");
                wordText(Text(line_.operand2), b_[1], b_[2]);
                break;
            case 3:
                mainPageMisc(y);
                break;
            case 4:
                emit(3, "CALL", kCondition[y], "");
                wordText(Text(line_.operand2), b_[1], b_[2]);
                break;
            case 5:
                if (q == 0) {
                    emit(1, "PUSH", kStackPair[p]);
                } else {
                    // p == 0 is the only case left here: the other three are prefixes, dispatched
                    // earlier.
                    emit(3, "CALL", "");
                    wordText(Text(line_.operand2), b_[1], b_[2]);
                }
                break;
            case 6:
                emit(2, kAlu[y], "A", "");
                byteText(Text(line_.operand2), b_[1]);
                break;
            default: {
                emit(1, "RST");
                // The restart address is y times 8, shown in hex without a "$": 0xFF has y = 7,
                // and 56 prints as 38.
                Text(line_.operand2).hexByte(static_cast<std::uint8_t>(y * 8));
                break;
            }
        }
    }

    void mainPageMisc(int y) {
        switch (y) {
            case 0:
                emit(3, "JP");
                wordText(Text(line_.operand2), b_[1], b_[2]);
                break;
            case 2:
                emit(2, "OUT", "", "A");
                // The byte is a port number, not a memory address, so these parentheses bring no
                // call to access().
                Text(line_.operand1).put("($").hexByte(b_[1]).put(")");
                break;
            case 3:
                emit(2, "IN", "A", "");
                Text(line_.operand2).put("($").hexByte(b_[1]).put(")");
                break;
            case 4:
                emit(1, "EX", "(SP)", "HL");
                access(2, r_.sp);
                break;
            case 5:
                emit(1, "EX", "DE", "HL");
                break;
            case 6:
                emit(1, "DI");
                break;
            default:
                emit(1, "EI");
                break;  // y == 1 is the CB prefix, dispatched earlier
        }
    }

    // --- CB page ---
    void cbPage() {
        // CB 7E gives x = 1, y = 7 and z = 6: BIT 7,(HL), with the byte at HL recorded as the
        // access.
        const std::uint8_t op = b_[1];
        const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
        // This has to come before bitGroup(), which would hand the null name to a Text. The test
        // applies to x = 0 alone, because in the other groups y is a bit number and 6 is valid.
        if (x == 0 && kShift[y] == nullptr) return notDecoded(2);
        bitGroup(2, x, y, kRegister8[z]);
        noteRegister8(z);
    }

    // Shifts, BIT, RES and SET share one layout; the bit number is a single hex digit.
    void bitGroup(int length, int x, int y, const char* target) {
        // Entry 0 is never printed, since x = 0 takes its name from kShift.
        static constexpr const char* kBitOp[4] = {nullptr, "BIT", "RES", "SET"};
        if (x == 0) {
            emit(length, kShift[y], target);
        } else {
            emit(length, kBitOp[x], "", target);
            Text(line_.operand1).hexDigit(static_cast<unsigned>(y));
        }
    }

    // --- ED page ---
    void edPage() {
        const std::uint8_t op = b_[1];
        const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
        // Both this opcode and 0xD3 have x = 3, so they must be matched before the test for x != 1
        // turns them away.
        if (op == 0xDB) return emit(2, "RZXR");
        if (op == 0xD3) return emit(2, "WZXR");
        // The limits on y and z keep the lookup inside the four rows and four columns of kBlock.
        if (x == 2 && z <= 3 && y >= 4) return emit(2, kBlock[y - 4][z]);
        if (x != 1) return notDecoded(2);
        switch (z) {
            case 0:
                // Register code 6 would print "(HL)" from the table, which is not an operand of
                // the port instructions.
                if (y == 6) return notDecoded(2);
                return emit(2, "IN", kRegister8[y], "(C)");
            case 1:
                if (y == 6) return notDecoded(2);
                return emit(2, "OUT", "(C)", kRegister8[y]);
            case 2:
                // q picks the operation and p the pair: ED 52 has q = 0 and p = 1, so it prints
                // SBC HL,DE.
                return emit(2, q == 0 ? "SBC" : "ADC", "HL", kPair[p]);
            case 3:
                if (q == 0) {
                    // The address follows two opcode bytes, hence b_[2], b_[3] and length 4. ED 63
                    // (p = 2) is thus a longer form of the unprefixed LD (nn),HL.
                    emit(4, "LD", "", kPair[p]);
                    addressText(Text(line_.operand1), b_[2], b_[3]);
                } else {
                    emit(4, "LD", kPair[p], "");
                    addressText(Text(line_.operand2), b_[2], b_[3]);
                }
                return access(2, word(2));
            case 4:
                if (y != 0) return notDecoded(2);  // the mirrors of NEG
                return emit(2, "NEG");
            case 5:
                if (y > 1) return notDecoded(2);  // the mirrors of RETN
                emit(2, y == 0 ? "RETN" : "RETI");
                return access(2, r_.sp);
            case 6:
                // The mode is not y itself: y = 0, 2 and 3 stand for modes 0, 1 and 2, so ED 5E (y
                // = 3) prints IM 2.
                if (y == 0) return emit(2, "IM", "0");
                if (y == 2) return emit(2, "IM", "1");
                if (y == 3) return emit(2, "IM", "2");
                return notDecoded(2);
            default:
                switch (y) {
                    case 0:
                        return emit(2, "LD", "I", "A");
                    case 1:
                        return emit(2, "LD", "R", "A");
                    case 2:
                        return emit(2, "LD", "A", "I");
                    case 3:
                        return emit(2, "LD", "A", "R");
                    case 4:
                        // RRD and RLD work on the byte at HL although their text names no operand,
                        // so the access is noted by hand.
                        emit(2, "RRD");
                        return access(1, r_.hl);
                    case 5:
                        emit(2, "RLD");
                        return access(1, r_.hl);
                    default:
                        return notDecoded(2);
                }
        }
    }

    // --- DD and FD pages ---
    void indexedText(Text t, const char* index) const {
        // The displacement is printed as stored, after a fixed plus sign: FE shows as (IX+$FE)
        // although it means minus 2. The text has 8 characters, exactly what operand1 and the
        // buffer in indexedBitPage() can hold.
        t.put("(").put(index).put("+$").hexByte(b_[2]).put(")");
    }
    void noteIndexed(std::uint16_t base) {
        // Here the displacement counts as signed: base 0x8000 with FE gives 0x7FFE. The outer cast
        // wraps, so base 0xFFFF with 02 gives 0x0001.
        access(1, static_cast<std::uint16_t>(base + static_cast<std::int8_t>(b_[2])));
    }

    // One routine serves both prefixes: index is the register name to print and base its value, so
    // the two must belong together. Register loads are tried first, then arithmetic, then the
    // single opcodes of the switch. An opcode that the prefix would not change is not decoded.
    void indexPage(const char* index, std::uint16_t base) {
        const std::uint8_t op = b_[1];
        const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1;
        // The halves of the index register take the places of H and L.
        const bool isX = index[1] == 'X';
        const char* halves[2] = {isX ? "IXH" : "IYH", isX ? "IXL" : "IYL"};
        // Codes 4 and 5 become entries 0 and 1 of halves, and the rest keep their plain names. DD
        // 7C has y = 7 and z = 4, which prints LD A,IXH.
        auto half8 = [&](int code) {
            return code == 4 || code == 5 ? halves[code - 4] : kRegister8[code];
        };

        // 0x76 would have a memory operand on both sides. Left out here, it reaches the default of
        // the switch below and is not decoded.
        if (x == 1 && op != 0x76) {
            if (y == 6 || z == 6) {
                // With a memory operand the other side keeps its plain name: LD (IX+d),H is H.
                emit(3, "LD", y == 6 ? "" : kRegister8[y], z == 6 ? "" : kRegister8[z]);
                if (y == 6) {
                    indexedText(Text(line_.operand1), index);
                } else {
                    indexedText(Text(line_.operand2), index);
                }
                return noteIndexed(base);
            }
            if (y == 4 || y == 5 || z == 4 || z == 5) return emit(2, "LD", half8(y), half8(z));
            // Neither side involves the index register here, as in DD 41, which would be LD B,C
            // without its prefix.
            return notDecoded(2);
        }
        if (x == 2) {
            if (z != 6) return notDecoded(2);  // arithmetic on the halves is not decoded
            emit(3, kAlu[y], "A", "");
            indexedText(Text(line_.operand2), index);
            return noteIndexed(base);
        }
        switch (op) {
            case 0x09:
            case 0x19:
            case 0x29:
            case 0x39:
                // The pair code that means HL without a prefix means the index register here: DD
                // 29 has p = 2 and prints ADD IX,IX.
                return emit(2, "ADD", index, p == 2 ? index : kPair[p]);
            case 0x21:
                emit(4, "LD", index, "");
                return wordText(Text(line_.operand2), b_[2], b_[3]);
            case 0x22:
                emit(4, "LD", "", index);
                addressText(Text(line_.operand1), b_[2], b_[3]);
                return access(2, word(2));
            case 0x2A:
                emit(4, "LD", index, "");
                addressText(Text(line_.operand2), b_[2], b_[3]);
                return access(2, word(2));
            case 0x23:
                return emit(2, "INC", index);
            case 0x2B:
                return emit(2, "DEC", index);
            case 0x24:
            case 0x2C:
                return emit(2, "INC", half8(y));
            case 0x25:
            case 0x2D:
                return emit(2, "DEC", half8(y));
            case 0x26:
            case 0x2E:
                emit(3, "LD", half8(y), "");
                return byteText(Text(line_.operand2), b_[2]);
            case 0x34:
            case 0x35:
                emit(3, op == 0x34 ? "INC" : "DEC", "");
                indexedText(Text(line_.operand2), index);
                return noteIndexed(base);
            case 0x36:
                // The displacement comes before the immediate value: DD 36 05 3C is LD
                // (IX+$05),$3C, so the value is in b_[3].
                emit(4, "LD", "", "");
                indexedText(Text(line_.operand1), index);
                byteText(Text(line_.operand2), b_[3]);
                return noteIndexed(base);
            case 0xCB:
                return indexedBitPage(index, base);
            case 0xE1:
                return emit(2, "POP", index);
            case 0xE5:
                return emit(2, "PUSH", index);
            case 0xE3:
                emit(2, "EX", "(SP)", index);
                return access(2, r_.sp);
            case 0xE9:
                return emit(2, "JP", isX ? "(IX)" : "(IY)");
            case 0xF9:
                return emit(2, "LD", "SP", index);
            default:
                return notDecoded(2);  // among them a second prefix
        }
    }

    // --- DD CB d op and FD CB d op: only the documented forms on the memory operand ---
    void indexedBitPage(const char* index, std::uint16_t base) {
        // The opcode comes last here, after the displacement: DD CB 05 46 has 05 in b_[2] and 46
        // in b_[3], which prints BIT 0,(IX+$05).
        const std::uint8_t op = b_[3];
        const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
        if (z != 6 || (x == 0 && kShift[y] == nullptr)) return notDecoded(4);
        // bitGroup() wants the finished target text, so it is built in a local buffer of 8
        // characters and a terminator. emit() copies it into the line before the buffer goes away.
        char target[9];
        indexedText(Text(target), index);
        bitGroup(4, x, y, target);
        noteIndexed(base);
    }

    const std::uint8_t* b_;
    const DecoderRegisters& r_;
    UnassembledLine& line_;
};

}  // namespace

void decodeInstruction(std::uint16_t address, const std::uint8_t bytes[4],
                       const DecoderRegisters& registers, UnassembledLine& line) {
    Decoder(address, bytes, registers, line).run();
}

}  // namespace quarvo
