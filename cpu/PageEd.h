// The ED opcode page: port instructions, 16-bit arithmetic, interrupt returns, I and R, RRD/RLD, block instructions.
#pragma once

// Included at the end of cpu/Processor.h.

namespace quarvo {

// What INI, IND, OUTI, OUTD and their repeating forms share once the byte has moved: HL steps, B
// counts down, the flags follow B, and a repeating form that goes on stays on itself.
// The hardware profile gives F as the Z80 leaves it, from B, the byte and the port or address.
template <class Bus>
template <int step, bool repeat, bool hw, bool input>
inline void BasicProcessor<Bus>::finishBlockIo(std::uint16_t hl,
                                               [[maybe_unused]] std::uint8_t value) {
    setPair(kHL, static_cast<std::uint16_t>(hl + step));
    const std::uint8_t b = static_cast<std::uint8_t>(registers_[kB] - 1);
    registers_[kB] = b;
    std::uint8_t& f = registers_[kF];
    if constexpr (hw) {
        const std::uint16_t bc = pair(kBC);
        const unsigned sum =
            value + (input ? static_cast<std::uint8_t>(registers_[kC] + step) : registers_[kL]);
        f = alu::blockIoFlags(b, value, sum, repeat && b != 0,
                              static_cast<std::uint8_t>(pc() >> 8));
        // MEMPTR follows BC (before the count for input, after it for output), or points into the
        // instruction while a repeating form goes on.
        if (repeat && b != 0)
            memptr_ = static_cast<std::uint16_t>(pc() + 1);
        else
            memptr_ = static_cast<std::uint16_t>((input ? bc + 0x100 : bc) + step);
    } else if (b == 0) {
        f = static_cast<std::uint8_t>((f & alu::C) | alu::Z | alu::N);
    } else {
        f = static_cast<std::uint8_t>((f & ~alu::Z) | alu::N);
    }
    if (repeat && b != 0)
        completeAt<hw>(pc(), 21);
    else
        complete<hw>(2, 16);
}

// One iteration per execution: a repeating form that goes on leaves PC on itself and charges 21.
template <class Bus>
template <int step, bool repeat, bool hw>
inline void BasicProcessor<Bus>::blockTransfer() {
    constexpr std::uint32_t sets = kRegBC | kRegDE | kRegHL;
    if (!enter<hw>(2, sets | (repeat ? kRegF : 0), sets | kRegF)) return;
    const std::uint16_t hl = pair(kHL), de = pair(kDE);
    std::uint8_t v;
    if (!read8(hl, v)) return;
    if (!write8(de, v)) return;
    setPair(kHL, static_cast<std::uint16_t>(hl + step));
    setPair(kDE, static_cast<std::uint16_t>(de + step));
    const std::uint16_t bc = static_cast<std::uint16_t>(pair(kBC) - 1);
    setPair(kBC, bc);
    std::uint8_t& f = registers_[kF];
    f = static_cast<std::uint8_t>((f & (alu::S | alu::Z | alu::C | alu::XY)) | (bc != 0 ? alu::PV : 0));
    if constexpr (hw) {
        if (repeat && bc != 0) {
            f = alu::withXY(f, static_cast<std::uint8_t>(pc() >> 8));
            memptr_ = static_cast<std::uint16_t>(pc() + 1);
        } else {
            const std::uint8_t n = static_cast<std::uint8_t>(v + registers_[kA]);
            f = alu::withXY(f, static_cast<std::uint8_t>((n & 0x08) | ((n & 0x02) << 4)));
        }
    }
    if (repeat && bc != 0)
        completeAt<hw>(pc(), 21);
    else
        complete<hw>(2, 16);
}

template <class Bus>
template <int step, bool repeat, bool hw>
inline void BasicProcessor<Bus>::blockCompare() {
    if (!enter<hw>(2, kRegA | kRegBC | kRegHL | (repeat ? kRegF : 0), kRegBC | kRegHL | kRegF))
        return;
    const std::uint16_t hl = pair(kHL);
    std::uint8_t v;
    if (!read8(hl, v)) return;
    const std::uint8_t a = registers_[kA];
    const std::uint8_t r = static_cast<std::uint8_t>(a - v);
    setPair(kHL, static_cast<std::uint16_t>(hl + step));
    const std::uint16_t bc = static_cast<std::uint16_t>(pair(kBC) - 1);
    setPair(kBC, bc);
    std::uint8_t& f = registers_[kF];
    f = static_cast<std::uint8_t>((f & (alu::C | alu::XY)) | alu::sz(r) | ((a ^ v ^ r) & alu::H) |
                                  (bc != 0 ? alu::PV : 0) | alu::N);
    if constexpr (hw) {
        if (repeat && bc != 0 && r != 0) {
            f = alu::withXY(f, static_cast<std::uint8_t>(pc() >> 8));
            memptr_ = static_cast<std::uint16_t>(pc() + 1);
        } else {
            const std::uint8_t n = static_cast<std::uint8_t>(r - ((f & alu::H) ? 1 : 0));
            f = alu::withXY(f, static_cast<std::uint8_t>((n & 0x08) | ((n & 0x02) << 4)));
            memptr_ = static_cast<std::uint16_t>(memptr_ + step);
        }
    }
    if (repeat && bc != 0 && r != 0)
        completeAt<hw>(pc(), 21);
    else
        complete<hw>(2, 16);
}

template <class Bus>
template <int step, bool repeat, bool hw>
inline void BasicProcessor<Bus>::blockInput() {
    if (!enter<hw>(2, kRegBC | kRegHL | (repeat ? kRegF : 0), kRegB | kRegHL | kRegF)) return;
    const std::uint8_t port = registers_[kC];
    const std::uint16_t hl = pair(kHL);
    // Both checks run before either access: a port read has side effects (the video chip moves its
    // address), so a stop at the memory check must not have consumed the byte already.
    if (!portInCheck(port) || !writeCheck8(hl)) return;
    std::uint8_t v = 0;
    if (!busPortInAt<hw, kIoAtBlockIn>(port, v)) return;
    // A read that answers without delivering a byte (the video chip's data port in palette-write
    // mode) has nothing to store: (HL) stays as it was, the rest of the instruction goes on.
    if (portReadDelivered() && !busWrite8(hl, v)) return;
    finishBlockIo<step, repeat, hw, true>(hl, v);
}

template <class Bus>
template <int step, bool repeat, bool hw>
inline void BasicProcessor<Bus>::blockOutput() {
    if (!enter<hw>(2, kRegBC | kRegHL | (repeat ? kRegF : 0), kRegB | kRegHL | kRegF)) return;
    const std::uint16_t hl = pair(kHL);
    std::uint8_t v;
    if (!read8(hl, v)) return;
    if (!portOutCheck(registers_[kC]) || !busPortOutAt<hw, kIoAtBlockOut>(registers_[kC], v))
        return;
    finishBlockIo<step, repeat, hw, false>(hl, v);
}

template <class Bus>
template <std::uint8_t op, bool hw>
inline void BasicProcessor<Bus>::edPage() {
    [[maybe_unused]] constexpr unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1,
                                        q = y & 1;
    [[maybe_unused]] const std::uint8_t* ib = instructionBytes.data();
    [[maybe_unused]] const std::uint16_t nn = static_cast<std::uint16_t>(ib[2] | (ib[3] << 8));
    [[maybe_unused]] const std::uint16_t here = pc();
    [[maybe_unused]] std::uint8_t& f = registers_[kF];
    [[maybe_unused]] std::uint8_t& a = registers_[kA];

    if constexpr (x == 1 && z == 0 && (y != 6 || hw)) {  // IN r,(C): C alone is the port
        // ED 70, IN (C), sets the flags and keeps no byte (hardware profile).
        if (!enter<hw>(2, kRegC, regBitOfField(y) | kRegF)) return;
        // A read that delivers nothing leaves r as it was, and the flags then come from that value.
        std::uint8_t v = registers_[kFieldOffset[y]];
        if (!portInCheck(registers_[kC]) || !busPortInAt<hw, kIoAtC>(registers_[kC], v)) return;
        if constexpr (hw) memptr_ = static_cast<std::uint16_t>(pair(kBC) + 1);
        if constexpr (y != 6) registers_[kFieldOffset[y]] = v;
        f = static_cast<std::uint8_t>((f & (alu::C | alu::XY)) | alu::szp(v));
        if constexpr (hw) f = alu::withXY(f, v);
        complete<hw>(2, 12);
    } else if constexpr (x == 1 && z == 1 && (y != 6 || hw)) {  // OUT (C),r; ED 71 is OUT (C),0
        if (!enter<hw>(2, kRegC | regBitOfField(y), 0)) return;
        const std::uint8_t out = y == 6 ? 0 : registers_[kFieldOffset[y]];
        if (!portOutCheck(registers_[kC]) || !busPortOutAt<hw, kIoAtC>(registers_[kC], out)) return;
        if constexpr (hw) memptr_ = static_cast<std::uint16_t>(pair(kBC) + 1);
        complete<hw>(2, 12);
    } else if constexpr (x == 1 && z == 2) {  // SBC HL,rr / ADC HL,rr
        if (!enter<hw>(2, kRegHL | kPairBitsOfField[p] | kRegF, kRegHL | kRegF)) return;
        const std::uint16_t hl = pair(kHL), v = pair(kPairOfField[p]);
        setPair(kHL, q == 0 ? alu::subCarry16(hl, v, f) : alu::addCarry16(hl, v, f));
        if constexpr (hw) {
            f = alu::withXY(f, registers_[kH]);
            memptr_ = static_cast<std::uint16_t>(hl + 1);
        }
        complete<hw>(2, 15);
    } else if constexpr (x == 1 && z == 3 && q == 0) {  // LD (nn),rr
        if (!enter<hw>(4, kPairBitsOfField[p], 0)) return;
        if (!write16(nn, pair(kPairOfField[p]))) return;
        if constexpr (hw) memptr_ = static_cast<std::uint16_t>(nn + 1);
        complete<hw>(4, 20);
    } else if constexpr (x == 1 && z == 3) {  // LD rr,(nn)
        if (!enter<hw>(4, 0, kPairBitsOfField[p])) return;
        std::uint16_t v;
        if (!read16(nn, v)) return;
        setPair(kPairOfField[p], v);
        if constexpr (hw) memptr_ = static_cast<std::uint16_t>(nn + 1);
        complete<hw>(4, 20);
    } else if constexpr (op == 0x44 || (hw && x == 1 && z == 4)) {  // NEG and its mirrors
        if (!enter<hw>(2, kRegA, kRegAF)) return;
        a = alu::accumulate(2, 0, a, f);
        if constexpr (hw) f = alu::withXY(f, a);
        complete<hw>(2, 8);
    } else if constexpr (op == 0x45 || op == 0x4D || (hw && x == 1 && z == 5)) {  // RETN / RETI
        if (!enter<hw>(2, kRegSP, kRegSP)) return;
        const std::uint16_t sp = pair(kSP);
        std::uint16_t target;
        if (!read16(sp, target)) return;
        setPair(kSP, static_cast<std::uint16_t>(sp + 2));
        if constexpr (hw) memptr_ = target;
        // On the Z80 RETI copies IFF2 into IFF1 as RETN does; the standard profile's RETI leaves
        // both.
        if constexpr (op == 0x45 || hw) {
            if (isr_.load(std::memory_order_relaxed) & kIsrIff2)
                modifyIsr(0, kIsrIff1);
            else
                modifyIsr(kIsrIff1, 0);
        }
        callStack_.popTo(static_cast<std::uint16_t>(sp + 2));
        recordBranch(here, target);
        completeAt<hw>(target, 14);
    } else if constexpr (hw && x == 1 && z == 6) {  // IM 0, IM 1, IM 2 and their mirrors
        if (!enter<hw>(2, 0, 0)) return;
        static constexpr std::uint8_t kMode[4] = {0, 0, 1, 2};
        im_ = kMode[y & 3];
        complete<hw>(2, 8);
    } else if constexpr (op == 0x56) {  // IM 1: there is no mode state to change
        if (!enter<hw>(2, 0, 0)) return;
        complete<hw>(2, 8);
    } else if constexpr (op == 0x47) {  // LD I,A
        if (!enter<hw>(2, kRegA, kRegI)) return;
        registers_[kI] = a;
        complete<hw>(2, 9);
    } else if constexpr (op == 0x4F) {  // LD R,A: the completion adds its 9 T-states on top
        if (!enter<hw>(2, kRegA, 0)) return;
        // The hardware profile's completion adds its two fetches to the low seven bits: start
        // that much below A so R reads A afterwards.
        registers_[kR] = hw ? static_cast<std::uint8_t>((a & 0x80) | ((a - 2) & 0x7F)) : a;
        complete<hw>(2, 9);
    } else if constexpr (op == 0x57 || op == 0x5F) {  // LD A,I / LD A,R (R before this completion)
        if (!enter<hw>(2, op == 0x57 ? kRegI : 0, kRegAF)) return;
        a = registers_[op == 0x57 ? kI : kR];
        // The Z80 reads R after both fetches of this instruction have counted.
        if constexpr (hw && op == 0x5F)
            a = static_cast<std::uint8_t>((a & 0x80) | ((a + 2) & 0x7F));
        const bool iff2 = (isr_.load(std::memory_order_relaxed) & kIsrIff2) != 0;
        f = static_cast<std::uint8_t>((f & (alu::C | alu::XY)) | alu::sz(a) | (iff2 ? alu::PV : 0));
        if constexpr (hw) f = alu::withXY(f, a);
        complete<hw>(2, 9);
    } else if constexpr (op == 0x67 || op == 0x6F) {  // RRD / RLD
        if (!enter<hw>(2, kRegA | kRegHL, kRegAF)) return;
        const std::uint16_t hl = pair(kHL);
        std::uint8_t v;
        if (!read8(hl, v)) return;
        std::uint8_t memoryByte, newA;
        if constexpr (op == 0x67) {
            memoryByte = static_cast<std::uint8_t>((a << 4) | (v >> 4));
            newA = static_cast<std::uint8_t>((a & 0xF0) | (v & 0x0F));
        } else {
            memoryByte = static_cast<std::uint8_t>((v << 4) | (a & 0x0F));
            newA = static_cast<std::uint8_t>((a & 0xF0) | (v >> 4));
        }
        if (!write8(hl, memoryByte)) return;
        a = newA;
        f = static_cast<std::uint8_t>((f & (alu::C | alu::XY)) | alu::szp(a));
        if constexpr (hw) {
            f = alu::withXY(f, a);
            memptr_ = static_cast<std::uint16_t>(hl + 1);
        }
        complete<hw>(2, 18);
    } else if constexpr (x == 2 && y >= 4 && z <= 3) {  // LDI CPI INI OUTI and their relatives
        constexpr int step = (y & 1) ? -1 : 1;
        constexpr bool repeat = y >= 6;
        if constexpr (z == 0)
            blockTransfer<step, repeat, hw>();
        else if constexpr (z == 1)
            blockCompare<step, repeat, hw>();
        else if constexpr (z == 2)
            blockInput<step, repeat, hw>();
        else
            blockOutput<step, repeat, hw>();
    } else if constexpr (hw) {
        // On the Z80 every other ED code, the extension-register opcodes' bytes included, is an
        // eight-T-state no-operation.
        if (!enter<hw>(2, 0, 0)) return;
        complete<hw>(2, 8);
    } else {
        // Everything else, IM 0, IM 2, the mirrors, ED 70, ED 71 and the two extension-register
        // opcodes (which only the disassembler knows) included.
        invalidOpcode();
    }
}

template <class Bus>
template <bool hw>
void BasicProcessor<Bus>::dispatchEd() {
#define QUARVO_ED(n) edPage<(n), hw>()
    switch (instructionBytes[1]) { QUARVO_CASES_256(QUARVO_ED) }
#undef QUARVO_ED
}

}  // namespace quarvo
