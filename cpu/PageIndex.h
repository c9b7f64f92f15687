// The DD and FD opcode pages (IX and IY) and the DDCB and FDCB pages on (IX+d) and (IY+d).
#pragma once

// Included at the end of cpu/Processor.h.

namespace quarvo {

namespace indexpage {

// The 30 undocumented index-half instructions each page executes (after raising event 0x02).
constexpr bool isIndexHalf(unsigned op) {
    switch (op) {
        case 0x24: case 0x25: case 0x2C: case 0x2D: case 0x26: case 0x2E:
        case 0x44: case 0x45: case 0x4C: case 0x4D: case 0x54: case 0x55: case 0x5C: case 0x5D:
        case 0x7C: case 0x7D:
        case 0x60: case 0x61: case 0x62: case 0x63: case 0x64: case 0x65: case 0x67:
        case 0x68: case 0x69: case 0x6A: case 0x6B: case 0x6C: case 0x6D: case 0x6F:
            return true;
        default:
            return false;
    }
}

}  // namespace indexpage

template <class Bus>
template <std::uint8_t op, bool iy>
inline void BasicProcessor<Bus>::indexPage() {
    [[maybe_unused]] constexpr unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1,
                                        q = y & 1;
    constexpr Pair index = iy ? kIY : kIX;
    constexpr std::uint32_t indexBit = iy ? kRegIY : kRegIX;
    // Where H and L would be, the index halves stand in.
    constexpr std::uint8_t high = iy ? kIYH : kIXH, low = iy ? kIYL : kIXL;
    [[maybe_unused]] const std::uint8_t* ib = instructionBytes.data();
    [[maybe_unused]] const std::uint16_t nn = static_cast<std::uint16_t>(ib[2] | (ib[3] << 8));
    [[maybe_unused]] const std::uint16_t here = pc();
    [[maybe_unused]] const std::uint16_t displaced =
        static_cast<std::uint16_t>(pair(index) + static_cast<std::int8_t>(ib[2]));
    [[maybe_unused]] std::uint8_t& f = registers_[kF];
    [[maybe_unused]] std::uint8_t& a = registers_[kA];

    if constexpr (indexpage::isIndexHalf(op)) {
        // Offsets of the named register with H and L replaced by the index halves.
        auto offsetOf = [](unsigned field) -> std::uint8_t {
            return field == 4 ? high : field == 5 ? low : kFieldOffset[field];
        };
        auto bitOf = [](unsigned field) -> std::uint32_t {
            return (field == 4 || field == 5) ? indexBit : regBitOfField(field);
        };
        if (raiseEvent(kEventUndocumented, here)) return;
        if constexpr (x == 0 && (z == 4 || z == 5)) {  // INC / DEC IXH, IXL
            if (!executeCheck(1) || !registerCheck(indexBit, indexBit | kRegF)) return;
            std::uint8_t& r = registers_[offsetOf(y)];
            r = z == 4 ? alu::increment(r, f) : alu::decrement(r, f);
            complete(2, 8);
        } else if constexpr (x == 0) {  // LD IXH,n / LD IXL,n
            if (!executeCheck(2) || !registerCheck(0, indexBit)) return;
            registers_[offsetOf(y)] = ib[2];
            complete(3, 11);
        } else {  // LD r,IXH ... LD IXL,A
            if (!executeCheck(1) || !registerCheck(bitOf(z), bitOf(y))) return;
            registers_[offsetOf(y)] = registers_[offsetOf(z)];
            complete(2, 8);
        }
    } else if constexpr (x == 0 && z == 1 && q == 1) {  // ADD IX,rr (rr = BC, DE, IX, SP)
        constexpr std::uint32_t source = p == 2 ? indexBit : kPairBitsOfField[p];
        if (!enter(2, indexBit | source, indexBit | kRegF)) return;
        const std::uint16_t v = pair(p == 2 ? index : kPairOfField[p]);
        setPair(index, alu::add16(pair(index), v, f));
        complete(2, 15);
    } else if constexpr (op == 0x21) {  // LD IX,nn
        if (!enter(4, 0, indexBit)) return;
        setPair(index, nn);
        complete(4, 14);
    } else if constexpr (op == 0x22) {  // LD (nn),IX
        if (!enter(4, indexBit, 0)) return;
        if (!write16(nn, pair(index))) return;
        complete(4, 20);
    } else if constexpr (op == 0x2A) {  // LD IX,(nn)
        if (!enter(4, 0, indexBit)) return;
        std::uint16_t v;
        if (!read16(nn, v)) return;
        setPair(index, v);
        complete(4, 20);
    } else if constexpr (op == 0x23 || op == 0x2B) {  // INC IX / DEC IX
        if (!enter(2, indexBit, indexBit)) return;
        setPair(index, static_cast<std::uint16_t>(pair(index) + (op == 0x23 ? 1 : -1)));
        complete(2, 10);
    } else if constexpr (op == 0x34 || op == 0x35) {  // INC (IX+d) / DEC (IX+d)
        if (!enter(3, indexBit, kRegF)) return;
        std::uint8_t v;
        if (!read8(displaced, v)) return;
        std::uint8_t newF = f;
        const std::uint8_t r = op == 0x34 ? alu::increment(v, newF) : alu::decrement(v, newF);
        if (!write8(displaced, r)) return;
        f = newF;
        complete(3, 23);
    } else if constexpr (op == 0x36) {  // LD (IX+d),n
        if (!enter(4, indexBit, 0)) return;
        if (!write8(displaced, ib[3])) return;
        complete(4, 19);
    } else if constexpr (x == 1 && z == 6 && y != 6) {  // LD r,(IX+d)
        if (!enter(3, indexBit, regBitOfField(y))) return;
        std::uint8_t v;
        if (!read8(displaced, v)) return;
        registers_[kFieldOffset[y]] = v;
        complete(3, 19);
    } else if constexpr (x == 1 && y == 6 && z != 6) {  // LD (IX+d),r
        if (!enter(3, indexBit | regBitOfField(z), 0)) return;
        if (!write8(displaced, registers_[kFieldOffset[z]])) return;
        complete(3, 19);
    } else if constexpr (x == 2 && z == 6) {  // ADD ADC SUB SBC AND XOR OR CP with (IX+d)
        constexpr std::uint32_t usesCarry = (y == 1 || y == 3) ? kRegF : 0;
        if (!enter(3, kRegA | indexBit | usesCarry, y == 7 ? kRegF : kRegAF)) return;
        std::uint8_t v;
        if (!read8(displaced, v)) return;
        a = alu::accumulate(y, a, v, f);
        complete(3, 19);
    } else if constexpr (op == 0xE1) {  // POP IX
        if (!enter(2, kRegSP, indexBit | kRegSP)) return;
        const std::uint16_t sp = pair(kSP);
        std::uint16_t v;
        if (!read16(sp, v)) return;
        setPair(index, v);
        setPair(kSP, static_cast<std::uint16_t>(sp + 2));
        complete(2, 14);
    } else if constexpr (op == 0xE5) {  // PUSH IX
        if (!enter(2, indexBit | kRegSP, kRegSP)) return;
        const std::uint16_t sp = static_cast<std::uint16_t>(pair(kSP) - 2);
        if (!write16(sp, pair(index))) return;
        setPair(kSP, sp);
        complete(2, 15);
    } else if constexpr (op == 0xE3) {  // EX (SP),IX
        if (!enter(2, kRegSP | indexBit, indexBit)) return;
        const std::uint16_t sp = pair(kSP);
        std::uint16_t v;
        if (!read16(sp, v)) return;
        if (!write16(sp, pair(index))) return;
        setPair(index, v);
        complete(2, 23);
    } else if constexpr (op == 0xE9) {  // JP (IX): recorded from the prefix's address
        if (!enter(2, indexBit, 0)) return;
        const std::uint16_t target = pair(index);
        recordBranch(here, target);
        completeAt(target, 8);
    } else if constexpr (op == 0xF9) {  // LD SP,IX
        if (!enter(2, indexBit, kRegSP)) return;
        setPair(kSP, pair(index));
        complete(2, 10);
    } else if constexpr (op == 0xCB) {
        dispatchIndexCb<iy>();
    } else {
        // Codes that do not use HL, the arithmetic on the index halves, and a prefix after a prefix.
        invalidOpcode();
    }
}

template <class Bus>
template <std::uint8_t op, bool iy>
inline void BasicProcessor<Bus>::indexCbPage() {
    constexpr unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if constexpr (z != 6 || op == 0x36) {
        // The forms that also copy the result into a register, the BIT aliases, and the 1-filling shift.
        invalidOpcode();
    } else {
        constexpr std::uint32_t indexBit = iy ? kRegIY : kRegIX;
        const std::uint16_t address =
            static_cast<std::uint16_t>(pair(iy ? kIY : kIX) + static_cast<std::int8_t>(instructionBytes[2]));
        [[maybe_unused]] std::uint8_t& f = registers_[kF];
        if constexpr (x == 0) {  // RLC RRC RL RR SLA SRA SRL (IX+d)
            constexpr std::uint32_t usesCarry = (y == 2 || y == 3) ? kRegF : 0;
            if (!enter(4, indexBit | usesCarry, kRegF)) return;
            if (!modifyMemory<x, y>(address)) return;
            complete(4, 23);
        } else if constexpr (x == 1) {  // BIT y,(IX+d)
            if (!enter(4, indexBit, kRegF)) return;
            std::uint8_t v;
            if (!read8(address, v)) return;
            f = alu::bitTest(y, v, f);
            complete(4, 20);
        } else {  // RES / SET y,(IX+d)
            if (!enter(4, indexBit, 0)) return;
            if (!modifyMemory<x, y>(address)) return;
            complete(4, 23);
        }
    }
}

template <class Bus>
template <bool iy>
void BasicProcessor<Bus>::dispatchIndex() {
#define QUARVO_INDEX(n) indexPage<(n), iy>()
    switch (instructionBytes[1]) { QUARVO_CASES_256(QUARVO_INDEX) }
#undef QUARVO_INDEX
}

template <class Bus>
template <bool iy>
void BasicProcessor<Bus>::dispatchIndexCb() {
#define QUARVO_INDEX_CB(n) indexCbPage<(n), iy>()
    switch (instructionBytes[3]) { QUARVO_CASES_256(QUARVO_INDEX_CB) }
#undef QUARVO_INDEX_CB
}

}  // namespace quarvo
