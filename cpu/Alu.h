// Flag tables and the arithmetic, logic, rotate and shift helpers every opcode page shares.
#pragma once

#include <array>
#include <cstdint>

namespace quarvo::alu {

inline constexpr std::uint8_t S = 0x80, Z = 0x40, H = 0x10, PV = 0x04, N = 0x02, C = 0x01,
                              XY = 0x28;

struct FlagTables {
    std::array<std::uint8_t, 256> sz{};   // S and Z of a value
    std::array<std::uint8_t, 256> szp{};  // S, Z and even parity of a value
};

constexpr FlagTables makeFlagTables() {
    FlagTables t;
    for (unsigned v = 0; v < 256; ++v) {
        t.sz[v] = static_cast<std::uint8_t>((v & 0x80) | (v == 0 ? Z : 0));
        unsigned ones = 0;
        for (unsigned b = v; b != 0; b >>= 1) ones += b & 1;
        t.szp[v] = static_cast<std::uint8_t>(t.sz[v] | ((ones & 1) == 0 ? PV : 0));
    }
    return t;
}

// Computed once, at compile time, from their rule.
inline constexpr FlagTables kTables = makeFlagTables();

inline std::uint8_t sz(std::uint8_t v) { return kTables.sz[v]; }
inline std::uint8_t szp(std::uint8_t v) { return kTables.szp[v]; }

// The eight accumulator operations in opcode order: ADD ADC SUB SBC AND XOR OR CP. Returns the new A
// (CP returns A unchanged) and sets f. Bits 3 and 5 of F are cleared, as by every such instruction.
inline std::uint8_t accumulate(unsigned operation, std::uint8_t a, std::uint8_t v, std::uint8_t& f) {
    const unsigned carry = f & C;
    switch (operation) {
        case 0:
        case 1: {
            const unsigned r = a + v + (operation == 1 ? carry : 0);
            const std::uint8_t r8 = static_cast<std::uint8_t>(r);
            f = static_cast<std::uint8_t>(sz(r8) | ((a ^ v ^ r) & H) |
                                          (((a ^ ~v) & (a ^ r) & 0x80) ? PV : 0) | (r >> 8));
            return r8;
        }
        case 2:
        case 3:
        case 7: {
            const unsigned r = a - v - (operation == 3 ? carry : 0);
            const std::uint8_t r8 = static_cast<std::uint8_t>(r);
            f = static_cast<std::uint8_t>(sz(r8) | ((a ^ v ^ r) & H) |
                                          (((a ^ v) & (a ^ r) & 0x80) ? PV : 0) | N | ((r >> 8) & C));
            return operation == 7 ? a : r8;
        }
        case 4: {
            const std::uint8_t r = a & v;
            f = static_cast<std::uint8_t>(szp(r) | H);
            return r;
        }
        case 5: {
            const std::uint8_t r = a ^ v;
            f = szp(r);
            return r;
        }
        default: {
            const std::uint8_t r = a | v;
            f = szp(r);
            return r;
        }
    }
}

inline std::uint8_t increment(std::uint8_t v, std::uint8_t& f) {
    const std::uint8_t r = static_cast<std::uint8_t>(v + 1);
    f = static_cast<std::uint8_t>((f & C) | sz(r) | ((r & 0x0F) == 0 ? H : 0) | (r == 0x80 ? PV : 0));
    return r;
}

inline std::uint8_t decrement(std::uint8_t v, std::uint8_t& f) {
    const std::uint8_t r = static_cast<std::uint8_t>(v - 1);
    f = static_cast<std::uint8_t>((f & C) | sz(r) | N | ((r & 0x0F) == 0x0F ? H : 0) |
                                  (r == 0x7F ? PV : 0));
    return r;
}

// The CB rotates and shifts in opcode order: RLC RRC RL RR SLA SRA (6 unused) SRL.
inline std::uint8_t rotateShift(unsigned operation, std::uint8_t v, std::uint8_t& f) {
    std::uint8_t r;
    std::uint8_t carry;
    switch (operation) {
        case 0: r = static_cast<std::uint8_t>((v << 1) | (v >> 7)); carry = v >> 7; break;
        case 1: r = static_cast<std::uint8_t>((v >> 1) | (v << 7)); carry = v & 1; break;
        case 2: r = static_cast<std::uint8_t>((v << 1) | (f & C)); carry = v >> 7; break;
        case 3: r = static_cast<std::uint8_t>((v >> 1) | ((f & C) << 7)); carry = v & 1; break;
        case 4: r = static_cast<std::uint8_t>(v << 1); carry = v >> 7; break;
        case 5: r = static_cast<std::uint8_t>((v >> 1) | (v & 0x80)); carry = v & 1; break;
        default: r = static_cast<std::uint8_t>(v >> 1); carry = v & 1; break;
    }
    f = static_cast<std::uint8_t>(szp(r) | carry);
    return r;
}

// The accumulator rotates RLCA RRCA RLA RRA: only H, N and C change.
inline std::uint8_t rotateAccumulator(unsigned operation, std::uint8_t a, std::uint8_t& f) {
    std::uint8_t scratch = f;
    const std::uint8_t r = rotateShift(operation, a, scratch);
    f = static_cast<std::uint8_t>((f & (S | Z | PV | XY)) | (scratch & C));
    return r;
}

// BIT b: Z from the bit, H set, N clear; S, P/V, C and bits 3 and 5 as they were.
inline std::uint8_t bitTest(unsigned bit, std::uint8_t v, std::uint8_t f) {
    return static_cast<std::uint8_t>((f & (S | PV | C | XY)) | H | ((v >> bit) & 1 ? 0 : Z));
}

// ADD HL/IX/IY,rr: H from bit 11, C from bit 15; S, Z, P/V and bits 3 and 5 as they were.
inline std::uint16_t add16(std::uint16_t a, std::uint16_t v, std::uint8_t& f) {
    const unsigned r = a + v;
    f = static_cast<std::uint8_t>((f & (S | Z | PV | XY)) | (((a ^ v ^ r) >> 8) & H) | (r >> 16));
    return static_cast<std::uint16_t>(r);
}

// ADC HL,rr and SBC HL,rr: documented flags from all 16 bits, bits 3 and 5 cleared.
inline std::uint16_t addCarry16(std::uint16_t a, std::uint16_t v, std::uint8_t& f) {
    const unsigned r = a + v + (f & C);
    const std::uint16_t r16 = static_cast<std::uint16_t>(r);
    f = static_cast<std::uint8_t>(((r16 >> 8) & S) | (r16 == 0 ? Z : 0) | (((a ^ v ^ r) >> 8) & H) |
                                  (((a ^ ~v) & (a ^ r) & 0x8000) ? PV : 0) | (r >> 16));
    return r16;
}

inline std::uint16_t subCarry16(std::uint16_t a, std::uint16_t v, std::uint8_t& f) {
    const unsigned r = a - v - (f & C);
    const std::uint16_t r16 = static_cast<std::uint16_t>(r);
    f = static_cast<std::uint8_t>(((r16 >> 8) & S) | (r16 == 0 ? Z : 0) | (((a ^ v ^ r) >> 8) & H) |
                                  (((a ^ v) & (a ^ r) & 0x8000) ? PV : 0) | N | ((r >> 16) & C));
    return r16;
}

// DAA after an addition (N clear) or a subtraction (N set); bits 3 and 5 as they were.
inline std::uint8_t decimalAdjust(std::uint8_t a, std::uint8_t& f) {
    unsigned correction = 0;
    std::uint8_t carry = f & C;
    if ((f & H) || (a & 0x0F) > 9) correction |= 0x06;
    if (carry || a > 0x99) {
        correction |= 0x60;
        carry = C;
    }
    const bool subtract = (f & N) != 0;
    const std::uint8_t r = static_cast<std::uint8_t>(subtract ? a - correction : a + correction);
    const bool half = subtract ? ((f & H) && (a & 0x0F) < 6) : (a & 0x0F) > 9;
    f = static_cast<std::uint8_t>((f & (N | XY)) | szp(r) | (half ? H : 0) | carry);
    return r;
}

// --- The Z80's own rules for what the standard profile leaves out (hardware profile only)
// -----------

// Bits 3 and 5 of F copied from `source`, the rest of f kept.
inline std::uint8_t withXY(std::uint8_t f, std::uint8_t source) {
    return static_cast<std::uint8_t>((f & ~XY) | (source & XY));
}

// SLL: shift left, bit 0 filled with 1.
inline std::uint8_t shiftLeftSetting(std::uint8_t v, std::uint8_t& f) {
    const std::uint8_t r = static_cast<std::uint8_t>((v << 1) | 1);
    f = static_cast<std::uint8_t>(szp(r) | (v >> 7) | (r & XY));
    return r;
}

// BIT b on the Z80: Z and P/V from the bit, S only for bit 7, H set, N clear, C kept; bits 3 and 5
// come from `xySource` (the register, or MEMPTR's high byte for a memory operand).
inline std::uint8_t bitTestZ80(unsigned bit, std::uint8_t v, std::uint8_t f,
                               std::uint8_t xySource) {
    const bool set = ((v >> bit) & 1) != 0;
    return static_cast<std::uint8_t>((f & C) | H | (set ? (bit == 7 ? S : 0) : (Z | PV)) |
                                     (xySource & XY));
}

// SCF and CCF: bits 3 and 5 from A OR-ed with those of F unless the previous instruction wrote F
// (then Q equals F and only A's bits show).
inline std::uint8_t carryFlagXY(std::uint8_t f, std::uint8_t q, std::uint8_t a) {
    return static_cast<std::uint8_t>(((q ^ f) | a) & XY);
}

// INI, IND, OUTI, OUTD and their repeating forms, after B has been decremented to b. `sum` is the
// byte moved plus C+1 (INI), C-1 (IND) or the new L (OUTI, OUTD); `pcHigh` is the high byte of the
// instruction's address, which a repeating form that goes on shows in bits 3 and 5, and which also
// bends H and P/V on such an iteration.
inline std::uint8_t blockIoFlags(std::uint8_t b, std::uint8_t value, unsigned sum, bool repeats,
                                 std::uint8_t pcHigh) {
    const bool carry = sum > 0xFF;
    std::uint8_t f = static_cast<std::uint8_t>(sz(b) | (b & XY) | ((value & 0x80) ? N : 0) |
                                               (carry ? (H | C) : 0));
    std::uint8_t parity = szp(static_cast<std::uint8_t>((sum & 7) ^ b)) & PV;
    if (repeats) {
        f = withXY(f, pcHigh);
        if (carry) {
            if (value & 0x80) {
                parity ^= szp(static_cast<std::uint8_t>((b - 1) & 7)) & PV;
                parity ^= PV;
                f = static_cast<std::uint8_t>((f & ~H) | ((b & 0x0F) == 0x00 ? H : 0));
            } else {
                parity ^= szp(static_cast<std::uint8_t>((b + 1) & 7)) & PV;
                parity ^= PV;
                f = static_cast<std::uint8_t>((f & ~H) | ((b & 0x0F) == 0x0F ? H : 0));
            }
        } else {
            parity ^= szp(static_cast<std::uint8_t>(b & 7)) & PV;
            parity ^= PV;
        }
    }
    return static_cast<std::uint8_t>(f | parity);
}

}  // namespace quarvo::alu
