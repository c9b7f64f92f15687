// The unprefixed opcode page: one handler template per opcode, dispatched by a 256-way switch.
#pragma once

// Included at the end of cpu/Processor.h.

#include "cpu/Alu.h"
#include "cpu/DispatchCases.h"

namespace quarvo {

template <class Bus>
inline bool BasicProcessor<Bus>::condition(unsigned code) const {
    static constexpr std::uint8_t kFlag[4] = {alu::Z, alu::C, alu::PV, alu::S};
    const bool set = (registers_[kF] & kFlag[code >> 1]) != 0;
    return set == ((code & 1) != 0);
}

template <class Bus>
template <std::uint8_t op, bool hw>
inline void BasicProcessor<Bus>::basePage() {
    [[maybe_unused]] constexpr unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    [[maybe_unused]] const std::uint8_t* ib = instructionBytes.data();
    [[maybe_unused]] const std::uint16_t nn = static_cast<std::uint16_t>(ib[1] | (ib[2] << 8));
    [[maybe_unused]] const std::uint16_t here = pc();
    [[maybe_unused]] std::uint8_t& f = registers_[kF];
    [[maybe_unused]] std::uint8_t& a = registers_[kA];

    if constexpr (op == 0x00) {  // NOP
        if (!enter<hw>(1, 0, 0)) return;
        complete<hw>(1, 4);
    } else if constexpr (op == 0x08) {  // EX AF,AF'
        if (!enter<hw>(1, kRegAF | kRegAF2, kRegAF | kRegAF2)) return;
        if constexpr (hw) flagsWritten_ = false;  // F is exchanged, not computed: Q stays 0
        const std::uint16_t af = pair(kAF);
        setPair(kAF, pair(kAF2));
        setPair(kAF2, af);
        complete<hw>(1, 4);
    } else if constexpr (op == 0x10) {  // DJNZ e
        if (!enter<hw>(2, kRegB, kRegB)) return;
        const std::uint8_t b = static_cast<std::uint8_t>(registers_[kB] - 1);
        registers_[kB] = b;
        if (b != 0) {
            const std::uint16_t target = static_cast<std::uint16_t>(here + 2 + static_cast<std::int8_t>(ib[1]));
            if constexpr (hw) memptr_ = target;
            recordBranch(here, target);
            completeAt<hw>(target, 13);
        } else {
            complete<hw>(2, 8);
        }
    } else if constexpr (op == 0x18) {  // JR e
        if (!enter<hw>(2, 0, 0)) return;
        const std::uint16_t target = static_cast<std::uint16_t>(here + 2 + static_cast<std::int8_t>(ib[1]));
        if constexpr (hw) memptr_ = target;
        recordBranch(here, target);
        completeAt<hw>(target, 12);
    } else if constexpr (x == 0 && z == 0) {  // JR cc,e
        if (!enter<hw>(2, kRegF, 0)) return;
        if (condition(y - 4)) {
            const std::uint16_t target = static_cast<std::uint16_t>(here + 2 + static_cast<std::int8_t>(ib[1]));
            if constexpr (hw) memptr_ = target;
            recordBranch(here, target);
            completeAt<hw>(target, 12);
        } else {
            complete<hw>(2, 7);
        }
    } else if constexpr (x == 0 && z == 1 && q == 0) {  // LD rr,nn
        if (!enter<hw>(3, 0, kPairBitsOfField[p])) return;
        setPair(kPairOfField[p], nn);
        complete<hw>(3, 10);
    } else if constexpr (x == 0 && z == 1) {  // ADD HL,rr
        if (!enter<hw>(1, kRegHL | kPairBitsOfField[p], kRegHL | kRegF)) return;
        if constexpr (hw) memptr_ = static_cast<std::uint16_t>(pair(kHL) + 1);
        setPair(kHL, alu::add16(pair(kHL), pair(kPairOfField[p]), f));
        if constexpr (hw) f = alu::withXY(f, registers_[kH]);
        complete<hw>(1, 11);
    } else if constexpr (op == 0x02 || op == 0x12) {  // LD (BC),A / LD (DE),A
        if (!enter<hw>(1, kRegA, 0)) return;
        const std::uint16_t address = pair(op == 0x02 ? kBC : kDE);
        if (!write8(address, a)) return;
        if constexpr (hw) memptr_ = static_cast<std::uint16_t>((a << 8) | ((address + 1) & 0xFF));
        complete<hw>(1, 7);
    } else if constexpr (op == 0x0A || op == 0x1A) {  // LD A,(BC) / LD A,(DE)
        if (!enter<hw>(1, op == 0x0A ? kRegBC : kRegDE, kRegA)) return;
        const std::uint16_t address = pair(op == 0x0A ? kBC : kDE);
        std::uint8_t v;
        if (!read8(address, v)) return;
        a = v;
        if constexpr (hw) memptr_ = static_cast<std::uint16_t>(address + 1);
        complete<hw>(1, 7);
    } else if constexpr (op == 0x22) {  // LD (nn),HL
        if (!enter<hw>(3, kRegHL, 0)) return;
        if (!write16(nn, pair(kHL))) return;
        if constexpr (hw) memptr_ = static_cast<std::uint16_t>(nn + 1);
        complete<hw>(3, 16);
    } else if constexpr (op == 0x2A) {  // LD HL,(nn)
        if (!enter<hw>(3, 0, kRegHL)) return;
        std::uint16_t v;
        if (!read16(nn, v)) return;
        setPair(kHL, v);
        if constexpr (hw) memptr_ = static_cast<std::uint16_t>(nn + 1);
        complete<hw>(3, 16);
    } else if constexpr (op == 0x32) {  // LD (nn),A
        if (!enter<hw>(3, kRegA, 0)) return;
        if (!write8(nn, a)) return;
        if constexpr (hw) memptr_ = static_cast<std::uint16_t>((a << 8) | ((nn + 1) & 0xFF));
        complete<hw>(3, 13);
    } else if constexpr (op == 0x3A) {  // LD A,(nn)
        if (!enter<hw>(3, 0, kRegA)) return;
        std::uint8_t v;
        if (!read8(nn, v)) return;
        a = v;
        if constexpr (hw) memptr_ = static_cast<std::uint16_t>(nn + 1);
        complete<hw>(3, 13);
    } else if constexpr (x == 0 && z == 3) {  // INC rr / DEC rr
        if (!enter<hw>(1, kPairBitsOfField[p], kPairBitsOfField[p])) return;
        setPair(kPairOfField[p], static_cast<std::uint16_t>(pair(kPairOfField[p]) + (q == 0 ? 1 : -1)));
        complete<hw>(1, 6);
    } else if constexpr (op == 0x34 || op == 0x35) {  // INC (HL) / DEC (HL)
        if (!enter<hw>(1, kRegHL, kRegF)) return;
        const std::uint16_t address = pair(kHL);
        std::uint8_t v;
        if (!read8(address, v)) return;
        std::uint8_t newF = f;
        const std::uint8_t r = op == 0x34 ? alu::increment(v, newF) : alu::decrement(v, newF);
        if (!write8(address, r)) return;
        f = hw ? alu::withXY(newF, r) : newF;
        complete<hw>(1, 11);
    } else if constexpr (x == 0 && (z == 4 || z == 5)) {  // INC r / DEC r
        if (!enter<hw>(1, regBitOfField(y), regBitOfField(y) | kRegF)) return;
        std::uint8_t& r = registers_[kFieldOffset[y]];
        r = z == 4 ? alu::increment(r, f) : alu::decrement(r, f);
        if constexpr (hw) f = alu::withXY(f, r);
        complete<hw>(1, 4);
    } else if constexpr (op == 0x36) {  // LD (HL),n
        if (!enter<hw>(2, kRegHL, 0)) return;
        if (!write8(pair(kHL), ib[1])) return;
        complete<hw>(2, 10);
    } else if constexpr (x == 0 && z == 6) {  // LD r,n
        if (!enter<hw>(2, 0, regBitOfField(y))) return;
        registers_[kFieldOffset[y]] = ib[1];
        complete<hw>(2, 7);
    } else if constexpr (x == 0 && z == 7 && y < 4) {  // RLCA RRCA RLA RRA
        if (!enter<hw>(1, (y >= 2 ? kRegF : 0) | kRegA, kRegAF)) return;
        a = alu::rotateAccumulator(y, a, f);
        if constexpr (hw) f = alu::withXY(f, a);
        complete<hw>(1, 4);
    } else if constexpr (op == 0x27) {  // DAA
        if (!enter<hw>(1, kRegA, kRegAF)) return;
        a = alu::decimalAdjust(a, f);
        if constexpr (hw) f = alu::withXY(f, a);
        complete<hw>(1, 4);
    } else if constexpr (op == 0x2F) {  // CPL
        if (!enter<hw>(1, kRegA, kRegAF)) return;
        a = static_cast<std::uint8_t>(~a);
        f = static_cast<std::uint8_t>((f & (alu::S | alu::Z | alu::PV | alu::C | alu::XY)) | alu::H | alu::N);
        if constexpr (hw) f = alu::withXY(f, a);
        complete<hw>(1, 4);
    } else if constexpr (op == 0x37) {  // SCF
        if (!enter<hw>(1, kRegF, kRegF)) return;
        [[maybe_unused]] const std::uint8_t xy = alu::carryFlagXY(f, q_, a);
        f = static_cast<std::uint8_t>((f & (alu::S | alu::Z | alu::PV | alu::XY)) | alu::C);
        if constexpr (hw) f = alu::withXY(f, xy);
        complete<hw>(1, 4);
    } else if constexpr (op == 0x3F) {  // CCF
        if (!enter<hw>(1, kRegF, kRegF)) return;
        [[maybe_unused]] const std::uint8_t xy = alu::carryFlagXY(f, q_, a);
        f = static_cast<std::uint8_t>((f & (alu::S | alu::Z | alu::PV | alu::XY)) |
                                      ((f & alu::C) ? alu::H : alu::C));
        if constexpr (hw) f = alu::withXY(f, xy);
        complete<hw>(1, 4);
    } else if constexpr (op == 0x76 && hw) {  // HALT
        // The Z80 steps past its HALT and idles there (the run loop); the event follows the
        // completed instruction, so a resumed run stays halted instead of meeting it again.
        if (!enter<hw>(1, 0, 0)) return;
        dsr_.fetch_or(kDsrHalted, std::memory_order_relaxed);
        complete<hw>(1, 4);
        raiseEvent(kEventHalt, here);
    } else if constexpr (op == 0x76) {  // HALT
        if (!enter<hw>(1, 0, 0)) return;
        if (!(dsr_.load(std::memory_order_relaxed) & kDsrHalted))
            dsr_.fetch_or(kDsrHalted, std::memory_order_relaxed);
        // The event is an effect of the instruction: when it stops the processor the HALT is
        // abandoned like any other stopped instruction and charges nothing.
        if (raiseEvent(kEventHalt, here)) return;
        completeAt<hw>(here, 4);
    } else if constexpr (x == 1 && z == 6) {  // LD r,(HL)
        if (!enter<hw>(1, kRegHL, regBitOfField(y))) return;
        std::uint8_t v;
        if (!read8(pair(kHL), v)) return;
        registers_[kFieldOffset[y]] = v;
        complete<hw>(1, 7);
    } else if constexpr (x == 1 && y == 6) {  // LD (HL),r
        if (!enter<hw>(1, regBitOfField(z), 0)) return;
        if (!write8(pair(kHL), registers_[kFieldOffset[z]])) return;
        complete<hw>(1, 7);
    } else if constexpr (x == 1) {  // LD r,r'
        if (!enter<hw>(1, regBitOfField(z), regBitOfField(y))) return;
        registers_[kFieldOffset[y]] = registers_[kFieldOffset[z]];
        complete<hw>(1, 4);
    } else if constexpr (x == 2 || (x == 3 && z == 6)) {  // ALU A,r / ALU A,(HL) / ALU A,n
        constexpr bool immediate = x == 3, memory = x == 2 && z == 6;
        constexpr std::uint32_t usesCarry = (y == 1 || y == 3) ? kRegF : 0;
        constexpr std::uint32_t source = immediate ? 0 : memory ? kRegHL : regBitOfField(z);
        constexpr std::uint32_t writes = y == 7 ? kRegF : kRegAF;
        if (!enter<hw>(immediate ? 2 : 1, kRegA | source | usesCarry, writes)) return;
        std::uint8_t v;
        if constexpr (immediate) {
            v = ib[1];
        } else if constexpr (memory) {
            if (!read8(pair(kHL), v)) return;
        } else {
            v = registers_[kFieldOffset[z]];
        }
        a = alu::accumulate(y, a, v, f);
        if constexpr (hw) f = alu::withXY(f, y == 7 ? v : a);
        complete<hw>(immediate ? 2 : 1, (immediate || memory) ? 7 : 4);
    } else if constexpr (x == 3 && z == 0) {  // RET cc
        if (!enter<hw>(1, kRegF | kRegSP, kRegSP)) return;
        if (!condition(y)) {
            complete<hw>(1, 5);
            return;
        }
        const std::uint16_t sp = pair(kSP);
        std::uint16_t target;
        if (!read16(sp, target)) return;
        setPair(kSP, static_cast<std::uint16_t>(sp + 2));
        if constexpr (hw) memptr_ = target;
        callStack_.popTo(static_cast<std::uint16_t>(sp + 2));
        recordBranch(here, target);
        completeAt<hw>(target, 11);
    } else if constexpr (x == 3 && z == 1 && q == 0) {  // POP rr
        if (!enter<hw>(1, kRegSP, kStackPairBitsOfField[p] | kRegSP)) return;
        const std::uint16_t sp = pair(kSP);
        std::uint16_t v;
        if (!read16(sp, v)) return;
        if constexpr (hw) flagsWritten_ = false;  // POP AF loads F, it does not compute it
        setPair(kStackPairOfField[p], v);
        setPair(kSP, static_cast<std::uint16_t>(sp + 2));
        complete<hw>(1, 10);
    } else if constexpr (op == 0xC9) {  // RET
        if (!enter<hw>(1, kRegSP, kRegSP)) return;
        const std::uint16_t sp = pair(kSP);
        std::uint16_t target;
        if (!read16(sp, target)) return;
        setPair(kSP, static_cast<std::uint16_t>(sp + 2));
        if constexpr (hw) memptr_ = target;
        callStack_.popTo(static_cast<std::uint16_t>(sp + 2));
        recordBranch(here, target);
        completeAt<hw>(target, 10);
    } else if constexpr (op == 0xD9) {  // EXX
        constexpr std::uint32_t sets = kRegBC | kRegDE | kRegHL | kRegBC2 | kRegDE2 | kRegHL2;
        if (!enter<hw>(1, sets, sets)) return;
        for (Pair main : {kBC, kDE, kHL}) {
            const Pair alternate = static_cast<Pair>(main + 16);
            const std::uint16_t v = pair(main);
            setPair(main, pair(alternate));
            setPair(alternate, v);
        }
        complete<hw>(1, 4);
    } else if constexpr (op == 0xE9) {  // JP (HL)
        if (!enter<hw>(1, kRegHL, 0)) return;
        const std::uint16_t target = pair(kHL);
        recordBranch(here, target);
        completeAt<hw>(target, 4);
    } else if constexpr (op == 0xF9) {  // LD SP,HL
        if (!enter<hw>(1, kRegHL, kRegSP)) return;
        setPair(kSP, pair(kHL));
        complete<hw>(1, 6);
    } else if constexpr (x == 3 && z == 2) {  // JP cc,nn
        if (!enter<hw>(3, kRegF, 0)) return;
        if constexpr (hw) memptr_ = nn;
        if (condition(y)) {
            recordBranch(here, nn);
            completeAt<hw>(nn, 10);
        } else {
            complete<hw>(3, 10);
        }
    } else if constexpr (op == 0xC3) {  // JP nn
        if (!enter<hw>(3, 0, 0)) return;
        if constexpr (hw) memptr_ = nn;
        recordBranch(here, nn);
        completeAt<hw>(nn, 10);
    } else if constexpr (op == 0xCB) {
        dispatchCb<hw>();
    } else if constexpr (op == 0xD3) {  // OUT (n),A
        if (!enter<hw>(2, kRegA, 0)) return;
        if (!portOutCheck(ib[1]) || !busPortOutAt<hw, kIoAtImmediate>(ib[1], a)) return;
        if constexpr (hw) memptr_ = static_cast<std::uint16_t>((a << 8) | ((ib[1] + 1) & 0xFF));
        complete<hw>(2, 11);
    } else if constexpr (op == 0xDB) {  // IN A,(n): n alone is the port
        if (!enter<hw>(2, 0, kRegA)) return;
        // A read that delivers nothing (a fault, the video chip's data port in palette-write
        // mode) leaves A as it was.
        std::uint8_t v = a;
        if (!portInCheck(ib[1]) || !busPortInAt<hw, kIoAtImmediate>(ib[1], v)) return;
        if constexpr (hw) memptr_ = static_cast<std::uint16_t>(((a << 8) | ib[1]) + 1);
        a = v;
        complete<hw>(2, 11);
    } else if constexpr (op == 0xE3) {  // EX (SP),HL
        if (!enter<hw>(1, kRegSP | kRegHL, kRegHL)) return;
        const std::uint16_t sp = pair(kSP);
        std::uint16_t v;
        if (!read16(sp, v)) return;
        if (!write16(sp, pair(kHL))) return;
        setPair(kHL, v);
        if constexpr (hw) memptr_ = v;
        complete<hw>(1, 19);
    } else if constexpr (op == 0xEB) {  // EX DE,HL
        if (!enter<hw>(1, kRegDE | kRegHL, kRegDE | kRegHL)) return;
        const std::uint16_t de = pair(kDE);
        setPair(kDE, pair(kHL));
        setPair(kHL, de);
        complete<hw>(1, 4);
    } else if constexpr (op == 0xF3) {  // DI
        if (!enter<hw>(1, 0, 0)) return;
        modifyIsr(kIsrIff1 | kIsrIff2 | kIsrIntPending, 0);
        complete<hw>(1, 4);
    } else if constexpr (op == 0xFB) {  // EI
        if (!enter<hw>(1, 0, 0)) return;
        const bool line = (isr_.load(std::memory_order_relaxed) & kIsrLine) != 0;
        modifyIsr(0, kIsrIff1 | kIsrIff2 | kIsrEiDelay | (line ? kIsrIntPending : 0));
        complete<hw>(1, 4);
    } else if constexpr (x == 3 && (z == 4 || op == 0xCD)) {  // CALL cc,nn / CALL nn
        constexpr bool conditional = z == 4;
        if (!enter<hw>(3, (conditional ? kRegF : 0) | kRegSP, kRegSP)) return;
        if constexpr (hw) memptr_ = nn;
        if (conditional && !condition(y)) {
            complete<hw>(3, 10);
            return;
        }
        const std::uint16_t sp = static_cast<std::uint16_t>(pair(kSP) - 2);
        if (!write16(sp, static_cast<std::uint16_t>(here + 3))) return;
        setPair(kSP, sp);
        callStack_.push(CallFrame::Kind::call, here, nn, static_cast<std::uint16_t>(here + 3), sp);
        recordBranch(here, nn);
        completeAt<hw>(nn, 17);
    } else if constexpr (x == 3 && z == 5 && q == 0) {  // PUSH rr
        if (!enter<hw>(1, kStackPairBitsOfField[p] | kRegSP, kRegSP)) return;
        const std::uint16_t sp = static_cast<std::uint16_t>(pair(kSP) - 2);
        if (!write16(sp, pair(kStackPairOfField[p]))) return;
        setPair(kSP, sp);
        complete<hw>(1, 11);
    } else if constexpr (op == 0xDD) {
        dispatchIndex<false, hw>();
    } else if constexpr (op == 0xED) {
        dispatchEd<hw>();
    } else if constexpr (op == 0xFD) {
        dispatchIndex<true, hw>();
    } else {  // RST p: not a recorded branch
        static_assert(x == 3 && z == 7);
        if (!enter<hw>(1, kRegSP, kRegSP)) return;
        const std::uint16_t sp = static_cast<std::uint16_t>(pair(kSP) - 2);
        if (!write16(sp, static_cast<std::uint16_t>(here + 1))) return;
        setPair(kSP, sp);
        callStack_.push(CallFrame::Kind::rst, here, y * 8, static_cast<std::uint16_t>(here + 1),
                        sp);
        if constexpr (hw) memptr_ = y * 8;
        completeAt<hw>(y * 8, 11);
    }
}

template <class Bus>
template <bool hw>
void BasicProcessor<Bus>::dispatchBase() {
#define QUARVO_BASE(n) basePage<(n), hw>()
    switch (instructionBytes[0]) { QUARVO_CASES_256(QUARVO_BASE) }
#undef QUARVO_BASE
}

}  // namespace quarvo
