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

// Codes the page implements for the index register; on the hardware profile the prefix in front of
// any other code (one that does not use HL) is spent and the code runs as unprefixed.
constexpr bool usesIndex(unsigned op) {
    const unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if (isIndexHalf(op)) return true;
    if ((x == 0 && z == 1 && (y & 1)) || op == 0x21) return true;  // ADD IX,rr; LD IX,nn
    if (op == 0x22 || op == 0x2A || op == 0x23 || op == 0x2B) return true;
    if (op == 0x34 || op == 0x35 || op == 0x36) return true;
    if (x == 1 && op != 0x76 && (y == 4 || y == 5 || y == 6 || z == 4 || z == 5 || z == 6))
        return true;
    if (x == 2 && (z == 4 || z == 5 || z == 6)) return true;  // arithmetic on halves, (IX+d)
    return op == 0xE1 || op == 0xE5 || op == 0xE3 || op == 0xE9 || op == 0xF9 || op == 0xCB;
}

}  // namespace indexpage

// Hardware profile: a DD or FD in front of a code that does not use HL costs 4 T-states and a
// refresh and leaves the code to run as unprefixed from the next byte. A stop inside the code
// leaves PC on the prefix, so the whole instruction runs again on resume.
template <class Bus>
template <std::uint8_t op, bool hw>
inline void BasicProcessor<Bus>::prefixIgnored() {
    const std::uint16_t prefixAt = pc();
    const std::int32_t before = cycleCounter;
    const std::array<std::uint8_t, 4> bytes = instructionBytes;
    instructionBytes = {bytes[1], bytes[2], bytes[3], 0xFF};
    if (hub != nullptr) {
        std::uint8_t fetched[4];
        hub->readFetchBytes(static_cast<std::uint16_t>(prefixAt + 4), fetched);
        instructionBytes[3] = fetched[0];
    }
    setPair(kPC, static_cast<std::uint16_t>(prefixAt + 1));
    basePage<op, hw>();
    instructionBytes = bytes;
    if (cycleCounter == before) {
        setPair(kPC, prefixAt);  // abandoned
        return;
    }
    cycleCounter += 4;
    refreshStep(1);
}

template <class Bus>
template <std::uint8_t op, bool iy, bool hw>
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
        // The hardware profile runs them as the Z80 does, without the undocumented-code event.
        if constexpr (!hw) {
            if (raiseEvent(kEventUndocumented, here)) return;
        }
        if constexpr (x == 0 && (z == 4 || z == 5)) {  // INC / DEC IXH, IXL
            if constexpr (hw) flagsWritten_ = true;
            if (!executeCheck(1) || !registerCheck(indexBit, indexBit | kRegF)) return;
            std::uint8_t& r = registers_[offsetOf(y)];
            r = z == 4 ? alu::increment(r, f) : alu::decrement(r, f);
            if constexpr (hw) f = alu::withXY(f, r);
            complete<hw>(2, 8);
        } else if constexpr (x == 0) {  // LD IXH,n / LD IXL,n
            if constexpr (hw) flagsWritten_ = false;
            if (!executeCheck(2) || !registerCheck(0, indexBit)) return;
            registers_[offsetOf(y)] = ib[2];
            complete<hw>(3, 11);
        } else {  // LD r,IXH ... LD IXL,A
            if constexpr (hw) flagsWritten_ = false;
            if (!executeCheck(1) || !registerCheck(bitOf(z), bitOf(y))) return;
            registers_[offsetOf(y)] = registers_[offsetOf(z)];
            complete<hw>(2, 8);
        }
    } else if constexpr (hw && x == 2 && (z == 4 || z == 5)) {  // ADD A,IXH ... CP IXL
        constexpr std::uint32_t usesCarry = (y == 1 || y == 3) ? kRegF : 0;
        if (!enter<hw>(2, kRegA | indexBit | usesCarry, y == 7 ? kRegF : kRegAF)) return;
        const std::uint8_t v = registers_[z == 4 ? high : low];
        a = alu::accumulate(y, a, v, f);
        f = alu::withXY(f, y == 7 ? v : a);
        complete<hw>(2, 8);
    } else if constexpr (hw && !indexpage::usesIndex(op) && op != 0xDD && op != 0xED &&
                         op != 0xFD) {
        prefixIgnored<op, hw>();
    } else if constexpr (hw && (op == 0xDD || op == 0xED || op == 0xFD)) {
        // A prefix followed by another prefix: the first is spent like a 4-T-state no-operation.
        if (!executeCheck(1)) return;
        refreshStep(1);
        q_ = 0;
        setPair(kPC, static_cast<std::uint16_t>(here + 1));
        checkFired_.store(false, std::memory_order_relaxed);
        cycleCounter += 4;
    } else if constexpr (x == 0 && z == 1 && q == 1) {  // ADD IX,rr (rr = BC, DE, IX, SP)
        constexpr std::uint32_t source = p == 2 ? indexBit : kPairBitsOfField[p];
        if (!enter<hw>(2, indexBit | source, indexBit | kRegF)) return;
        const std::uint16_t v = pair(p == 2 ? index : kPairOfField[p]);
        if constexpr (hw) memptr_ = static_cast<std::uint16_t>(pair(index) + 1);
        setPair(index, alu::add16(pair(index), v, f));
        if constexpr (hw) f = alu::withXY(f, registers_[high]);
        complete<hw>(2, 15);
    } else if constexpr (op == 0x21) {  // LD IX,nn
        if (!enter<hw>(4, 0, indexBit)) return;
        setPair(index, nn);
        complete<hw>(4, 14);
    } else if constexpr (op == 0x22) {  // LD (nn),IX
        if (!enter<hw>(4, indexBit, 0)) return;
        if (!write16(nn, pair(index))) return;
        if constexpr (hw) memptr_ = static_cast<std::uint16_t>(nn + 1);
        complete<hw>(4, 20);
    } else if constexpr (op == 0x2A) {  // LD IX,(nn)
        if (!enter<hw>(4, 0, indexBit)) return;
        std::uint16_t v;
        if (!read16(nn, v)) return;
        setPair(index, v);
        if constexpr (hw) memptr_ = static_cast<std::uint16_t>(nn + 1);
        complete<hw>(4, 20);
    } else if constexpr (op == 0x23 || op == 0x2B) {  // INC IX / DEC IX
        if (!enter<hw>(2, indexBit, indexBit)) return;
        setPair(index, static_cast<std::uint16_t>(pair(index) + (op == 0x23 ? 1 : -1)));
        complete<hw>(2, 10);
    } else if constexpr (op == 0x34 || op == 0x35) {  // INC (IX+d) / DEC (IX+d)
        if (!enter<hw>(3, indexBit, kRegF)) return;
        std::uint8_t v;
        if (!read8(displaced, v)) return;
        std::uint8_t newF = f;
        const std::uint8_t r = op == 0x34 ? alu::increment(v, newF) : alu::decrement(v, newF);
        if (!write8(displaced, r)) return;
        f = hw ? alu::withXY(newF, r) : newF;
        if constexpr (hw) memptr_ = displaced;
        complete<hw>(3, 23);
    } else if constexpr (op == 0x36) {  // LD (IX+d),n
        if (!enter<hw>(4, indexBit, 0)) return;
        if (!write8(displaced, ib[3])) return;
        if constexpr (hw) memptr_ = displaced;
        complete<hw>(4, 19);
    } else if constexpr (x == 1 && z == 6 && y != 6) {  // LD r,(IX+d)
        if (!enter<hw>(3, indexBit, regBitOfField(y))) return;
        std::uint8_t v;
        if (!read8(displaced, v)) return;
        registers_[kFieldOffset[y]] = v;
        if constexpr (hw) memptr_ = displaced;
        complete<hw>(3, 19);
    } else if constexpr (x == 1 && y == 6 && z != 6) {  // LD (IX+d),r
        if (!enter<hw>(3, indexBit | regBitOfField(z), 0)) return;
        if (!write8(displaced, registers_[kFieldOffset[z]])) return;
        if constexpr (hw) memptr_ = displaced;
        complete<hw>(3, 19);
    } else if constexpr (x == 2 && z == 6) {  // ADD ADC SUB SBC AND XOR OR CP with (IX+d)
        constexpr std::uint32_t usesCarry = (y == 1 || y == 3) ? kRegF : 0;
        if (!enter<hw>(3, kRegA | indexBit | usesCarry, y == 7 ? kRegF : kRegAF)) return;
        std::uint8_t v;
        if (!read8(displaced, v)) return;
        a = alu::accumulate(y, a, v, f);
        if constexpr (hw) {
            f = alu::withXY(f, y == 7 ? v : a);
            memptr_ = displaced;
        }
        complete<hw>(3, 19);
    } else if constexpr (op == 0xE1) {  // POP IX
        if (!enter<hw>(2, kRegSP, indexBit | kRegSP)) return;
        const std::uint16_t sp = pair(kSP);
        std::uint16_t v;
        if (!read16(sp, v)) return;
        setPair(index, v);
        setPair(kSP, static_cast<std::uint16_t>(sp + 2));
        complete<hw>(2, 14);
    } else if constexpr (op == 0xE5) {  // PUSH IX
        if (!enter<hw>(2, indexBit | kRegSP, kRegSP)) return;
        const std::uint16_t sp = static_cast<std::uint16_t>(pair(kSP) - 2);
        if (!write16(sp, pair(index))) return;
        setPair(kSP, sp);
        complete<hw>(2, 15);
    } else if constexpr (op == 0xE3) {  // EX (SP),IX
        if (!enter<hw>(2, kRegSP | indexBit, indexBit)) return;
        const std::uint16_t sp = pair(kSP);
        std::uint16_t v;
        if (!read16(sp, v)) return;
        if (!write16(sp, pair(index))) return;
        setPair(index, v);
        if constexpr (hw) memptr_ = v;
        complete<hw>(2, 23);
    } else if constexpr (op == 0xE9) {  // JP (IX): recorded from the prefix's address
        if (!enter<hw>(2, indexBit, 0)) return;
        const std::uint16_t target = pair(index);
        recordBranch(here, target);
        completeAt<hw>(target, 8);
    } else if constexpr (op == 0xF9) {  // LD SP,IX
        if (!enter<hw>(2, indexBit, kRegSP)) return;
        setPair(kSP, pair(index));
        complete<hw>(2, 10);
    } else if constexpr (op == 0xCB) {
        dispatchIndexCb<iy, hw>();
    } else {
        // Codes that do not use HL, the arithmetic on the index halves, and a prefix after a prefix.
        invalidOpcode();
    }
}

template <class Bus>
template <std::uint8_t op, bool iy, bool hw>
inline void BasicProcessor<Bus>::indexCbPage() {
    constexpr unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if constexpr (hw) {
        // The Z80 runs every operation byte: SLL at 30-37, BIT for any register field, and the
        // rotates, shifts, RES and SET also copy their result into the register the field names.
        constexpr std::uint32_t indexBit = iy ? kRegIY : kRegIX;
        const std::uint16_t address = static_cast<std::uint16_t>(
            pair(iy ? kIY : kIX) + static_cast<std::int8_t>(instructionBytes[2]));
        std::uint8_t& f = registers_[kF];
        if constexpr (x == 1) {
            if (!enter<hw>(4, indexBit, kRegF)) return;
            std::uint8_t v;
            if (!read8(address, v)) return;
            memptr_ = address;
            f = alu::bitTestZ80(y, v, f, static_cast<std::uint8_t>(address >> 8));
            complete<hw>(4, 20);
        } else {
            constexpr std::uint32_t usesCarry = (x == 0 && (y == 2 || y == 3)) ? kRegF : 0;
            constexpr std::uint32_t copy = z == 6 ? 0 : regBitOfField(z);
            if (!enter<hw>(4, indexBit | usesCarry, (x == 0 ? kRegF : 0) | copy)) return;
            std::uint8_t result;
            if (!modifyMemory<x, y, hw>(address, result)) return;
            if constexpr (z != 6) registers_[kFieldOffset[z]] = result;
            memptr_ = address;
            complete<hw>(4, 23);
        }
    } else if constexpr (z != 6 || op == 0x36) {
        // The forms that also copy the result into a register, the BIT aliases, and the 1-filling shift.
        invalidOpcode();
    } else {
        constexpr std::uint32_t indexBit = iy ? kRegIY : kRegIX;
        const std::uint16_t address =
            static_cast<std::uint16_t>(pair(iy ? kIY : kIX) + static_cast<std::int8_t>(instructionBytes[2]));
        [[maybe_unused]] std::uint8_t& f = registers_[kF];
        if constexpr (x == 0) {  // RLC RRC RL RR SLA SRA SRL (IX+d)
            constexpr std::uint32_t usesCarry = (y == 2 || y == 3) ? kRegF : 0;
            if (!enter<hw>(4, indexBit | usesCarry, kRegF)) return;
            std::uint8_t result;
            if (!modifyMemory<x, y, hw>(address, result)) return;
            complete<hw>(4, 23);
        } else if constexpr (x == 1) {  // BIT y,(IX+d)
            if (!enter<hw>(4, indexBit, kRegF)) return;
            std::uint8_t v;
            if (!read8(address, v)) return;
            f = alu::bitTest(y, v, f);
            complete<hw>(4, 20);
        } else {  // RES / SET y,(IX+d)
            if (!enter<hw>(4, indexBit, 0)) return;
            std::uint8_t result;
            if (!modifyMemory<x, y, hw>(address, result)) return;
            complete<hw>(4, 23);
        }
    }
}

template <class Bus>
template <bool iy, bool hw>
void BasicProcessor<Bus>::dispatchIndex() {
#define QUARVO_INDEX(n) indexPage<(n), iy, hw>()
    switch (instructionBytes[1]) { QUARVO_CASES_256(QUARVO_INDEX) }
#undef QUARVO_INDEX
}

template <class Bus>
template <bool iy, bool hw>
void BasicProcessor<Bus>::dispatchIndexCb() {
#define QUARVO_INDEX_CB(n) indexCbPage<(n), iy, hw>()
    switch (instructionBytes[3]) { QUARVO_CASES_256(QUARVO_INDEX_CB) }
#undef QUARVO_INDEX_CB
}

}  // namespace quarvo
