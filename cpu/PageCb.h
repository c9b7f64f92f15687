// The CB opcode page: rotates and shifts, BIT, RES and SET on registers and (HL).
#pragma once

// Included at the end of cpu/Processor.h.

namespace quarvo {

// The read-modify-write of a rotate, shift, RES or SET on a memory byte, shared by (HL) and (IX+d):
// false when a check or the bus abandoned the instruction, with F untouched.
// The result is also handed back, for the hardware profile's register copies on (IX+d).
template <class Bus>
template <unsigned x, unsigned y, bool hw>
inline bool BasicProcessor<Bus>::modifyMemory(std::uint16_t address, std::uint8_t& result) {
    std::uint8_t v;
    if (!read8(address, v)) return false;
    std::uint8_t& f = registers_[kF];
    std::uint8_t newF = f;
    std::uint8_t r;
    if constexpr (x == 0 && y == 6) {
        r = alu::shiftLeftSetting(v, newF);
    } else if constexpr (x == 0) {
        r = alu::rotateShift(y, v, newF);
        if constexpr (hw) newF = alu::withXY(newF, r);
    } else {
        constexpr std::uint8_t bit = static_cast<std::uint8_t>(1u << y);
        r = static_cast<std::uint8_t>(x == 2 ? (v & ~bit) : (v | bit));
    }
    if (!write8(address, r)) return false;
    f = newF;
    result = r;
    return true;
}

template <class Bus>
template <std::uint8_t op, bool hw>
inline void BasicProcessor<Bus>::cbPage() {
    constexpr unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    [[maybe_unused]] constexpr bool memory = z == 6;
    [[maybe_unused]] constexpr std::uint32_t operand = memory ? kRegHL : regBitOfField(z);
    [[maybe_unused]] std::uint8_t& f = registers_[kF];

    [[maybe_unused]] std::uint8_t result;
    if constexpr (x == 0 && y == 6 && !hw) {
        // CB 30-37, the shift that fills with 1, is not part of the instruction set.
        invalidOpcode();
    } else if constexpr (x == 0) {  // RLC RRC RL RR SLA SRA SLL SRL
        constexpr std::uint32_t usesCarry = (y == 2 || y == 3) ? kRegF : 0;
        if (!enter<hw>(2, operand | usesCarry, (memory ? 0 : operand) | kRegF)) return;
        if constexpr (memory) {
            if (!modifyMemory<x, y, hw>(pair(kHL), result)) return;
            complete<hw>(2, 15);
        } else {
            std::uint8_t& r = registers_[kFieldOffset[z]];
            if constexpr (y == 6) {
                r = alu::shiftLeftSetting(r, f);
            } else {
                r = alu::rotateShift(y, r, f);
                if constexpr (hw) f = alu::withXY(f, r);
            }
            complete<hw>(2, 8);
        }
    } else if constexpr (x == 1) {  // BIT y
        if (!enter<hw>(2, operand, kRegF)) return;
        std::uint8_t v;
        if constexpr (memory) {
            if (!read8(pair(kHL), v)) return;
        } else {
            v = registers_[kFieldOffset[z]];
        }
        if constexpr (hw)
            f = alu::bitTestZ80(y, v, f, memory ? static_cast<std::uint8_t>(memptr_ >> 8) : v);
        else
            f = alu::bitTest(y, v, f);
        complete<hw>(2, memory ? 12 : 8);
    } else {  // RES y / SET y
        constexpr std::uint8_t bit = static_cast<std::uint8_t>(1u << y);
        auto apply = [](std::uint8_t v) {
            return static_cast<std::uint8_t>(x == 2 ? (v & ~bit) : (v | bit));
        };
        if (!enter<hw>(2, operand, memory ? 0 : operand)) return;
        if constexpr (memory) {
            if (!modifyMemory<x, y, hw>(pair(kHL), result)) return;
            complete<hw>(2, 15);
        } else {
            std::uint8_t& r = registers_[kFieldOffset[z]];
            r = apply(r);
            complete<hw>(2, 8);
        }
    }
}

template <class Bus>
template <bool hw>
void BasicProcessor<Bus>::dispatchCb() {
#define QUARVO_CB(n) cbPage<(n), hw>()
    switch (instructionBytes[1]) { QUARVO_CASES_256(QUARVO_CB) }
#undef QUARVO_CB
}

}  // namespace quarvo
