// The ZPR80's own rules applied to the Z80 vectors: invalid codes, HALT, R, F bits 3 and 5, BIT, LD A,R, block I/O.
#include "VectorRules.h"

#include <set>

namespace quarvo::vectors {
namespace {

constexpr std::uint8_t kS = 0x80, kZ = 0x40, kPV = 0x04, kN = 0x02, kC = 0x01,
                       kXY = 0x28;

// The page of a key and its last opcode byte.
struct Decoded {
    std::string page;  // "", "cb", "ed", "dd", "fd", "ddcb", "fdcb"
    unsigned op = 0;
};

Decoded decode(const std::string& key) {
    Decoded d;
    d.op = static_cast<unsigned>(std::stoul(key.substr(key.size() - 2), nullptr, 16));
    d.page = key.substr(0, key.size() - 2);
    return d;
}

bool isBit(const Decoded& d) {
    if (d.page == "cb") return d.op >= 0x40 && d.op <= 0x7F;
    if (d.page == "ddcb" || d.page == "fdcb") return d.op >= 0x40 && d.op <= 0x7F && (d.op & 7) == 6;
    return false;
}

bool isBlockIo(const Decoded& d) {
    static const std::set<unsigned> codes = {0xA2, 0xA3, 0xAA, 0xAB, 0xB2, 0xB3, 0xBA, 0xBB};
    return d.page == "ed" && codes.count(d.op) != 0;
}

enum class XyRule {
    Loaded,  // F is loaded whole (EX AF,AF', POP AF): the vector's bits stand
    Keep,    // the instruction keeps bits 3 and 5, or does not write F at all
    Clear,   // every other instruction that writes F clears them
};

// Instructions that compute flags and clear bits 3 and 5. Everything not listed here either keeps
// them (the list of keepers: RLCA RRCA RLA RRA, ADD HL/IX/IY,rr, CPL SCF CCF DAA, BIT, LD A,I,
// LD A,R, IN r,(C), RLD RRD and the block instructions) or does not write F.
XyRule xyRule(const Decoded& d) {
    const unsigned op = d.op;
    if (d.page.empty()) {
        if (op == 0x08 || op == 0xF1) return XyRule::Loaded;
        const bool incDec = op < 0x40 && ((op & 7) == 4 || (op & 7) == 5);
        const bool alu = (op >= 0x80 && op <= 0xBF) || (op >= 0xC0 && (op & 7) == 6);
        return (incDec || alu) ? XyRule::Clear : XyRule::Keep;
    }
    if (d.page == "cb") return op < 0x40 ? XyRule::Clear : XyRule::Keep;
    if (d.page == "ddcb" || d.page == "fdcb") return op < 0x40 ? XyRule::Clear : XyRule::Keep;
    if (d.page == "ed") {
        const bool adcSbc = (op & 0xC7) == 0x42;
        return (adcSbc || op == 0x44) ? XyRule::Clear : XyRule::Keep;
    }
    // DD and FD: INC/DEC of the halves and of (IX+d), and the arithmetic on (IX+d).
    const bool incDec = op == 0x24 || op == 0x25 || op == 0x2C || op == 0x2D || op == 0x34 || op == 0x35;
    const bool alu = op >= 0x80 && op <= 0xBF && (op & 7) == 6;
    return (incDec || alu) ? XyRule::Clear : XyRule::Keep;
}

std::uint8_t signZero(std::uint8_t v) { return static_cast<std::uint8_t>((v & kS) | (v == 0 ? kZ : 0)); }

}  // namespace

bool isInvalid(const Opcode& op) {
    static const std::set<std::string> invalidClasses = {
        "undoc-idxhalf-alu", "undoc-prefix-ignored", "undoc-sll",
        "undoc-xycb-copy",   "undoc-xycb-bit-alias", "undoc-ed",
    };
    // IM 0 and IM 2 are documented Z80 instructions, but the ZPR80 has no interrupt modes.
    return invalidClasses.count(op.cls) != 0 || op.key == "ed46" || op.key == "ed5e";
}

bool isHalt(const Opcode& op) { return op.key == "76"; }

Registers expectedAfter(const Opcode& op, const Registers& before, const Registers& vectorAfter,
                        unsigned tstates) {
    const Decoded d = decode(op.key);
    Registers e = vectorAfter;

    // HALT: PC stays on the HALT (the run loop re-executes it until an interrupt is accepted).
    if (isHalt(op)) e.pc = before.pc;

    // R grows by the T-states charged, all eight bits, instead of by the M1 cycles.
    e.r = static_cast<std::uint8_t>(before.r + tstates);
    // LD R,A: R takes A, then the completion adds the instruction's 9 T-states.
    if (d.page == "ed" && d.op == 0x4F) e.r = static_cast<std::uint8_t>(before.a + 9);
    // LD A,R returns R as it was before its own completion; S and Z follow that value.
    if (d.page == "ed" && d.op == 0x5F) {
        e.a = before.r;
        e.f = static_cast<std::uint8_t>((vectorAfter.f & ~(kS | kZ)) | signZero(before.r));
    }

    // RETI leaves both IFFs as they were (the Z80 copies IFF2 into IFF1 here, as RETN does).
    if (d.page == "ed" && d.op == 0x4D) {
        e.iff1 = before.iff1;
        e.iff2 = before.iff2;
    }

    // BIT: Z, H, N (and C) from the vector, S and P/V as they were.
    if (isBit(d)) e.f = static_cast<std::uint8_t>((vectorAfter.f & ~(kS | kPV)) | (before.f & (kS | kPV)));

    // Block input and output: N set; B = 0 gives Z and clears all but C; otherwise only Z clears.
    // This rule decides bits 3 and 5 as well.
    if (isBlockIo(d)) {
        e.f = vectorAfter.b == 0 ? static_cast<std::uint8_t>((before.f & kC) | kZ | kN)
                                 : static_cast<std::uint8_t>((before.f & ~kZ) | kN);
        return e;
    }

    switch (xyRule(d)) {
        case XyRule::Loaded: break;
        case XyRule::Keep: e.f = static_cast<std::uint8_t>((e.f & ~kXY) | (before.f & kXY)); break;
        case XyRule::Clear: e.f = static_cast<std::uint8_t>(e.f & ~kXY); break;
    }
    return e;
}

}  // namespace quarvo::vectors
