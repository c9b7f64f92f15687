// Register numbering of the register checks: bit n of RRBR, RWBR and of an instruction's read and write sets.
#pragma once

#include <cstdint>

namespace quarvo {

inline constexpr std::uint32_t kRegB = 1u << 0, kRegC = 1u << 1, kRegD = 1u << 2, kRegE = 1u << 3,
                               kRegH = 1u << 4, kRegL = 1u << 5, kRegF = 1u << 6, kRegA = 1u << 7,
                               kRegI = 1u << 8, kRegSP = 1u << 9, kRegIX = 1u << 10,
                               kRegIY = 1u << 11, kRegBC2 = 1u << 12, kRegDE2 = 1u << 13,
                               kRegHL2 = 1u << 14, kRegAF2 = 1u << 15;
inline constexpr std::uint32_t kRegBC = kRegB | kRegC, kRegDE = kRegD | kRegE,
                               kRegHL = kRegH | kRegL, kRegAF = kRegA | kRegF;

// The bit of the 8-bit register an opcode's 3-bit field names (0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A);
// field 6, (HL), names no register.
constexpr std::uint32_t regBitOfField(unsigned field) { return field == 6 ? 0 : 1u << field; }

}  // namespace quarvo
