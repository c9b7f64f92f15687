// The instruction frame: debug checks, bus accesses that stop on a fault, completion and the branch
// record.
#pragma once

// Included at the end of cpu/Processor.h. Every helper here returns true when the instruction may
// go on and false when it has to be abandoned because the processor stopped.

// The checks and accesses run for every instruction; keeping them out of line costs a call each.
#define QUARVO_HOT [[gnu::always_inline]] inline

namespace quarvo {

// Fires a check under the one-shot rule; true when that stopped the processor.
template <class Bus>
[[gnu::noinline]] bool BasicProcessor<Bus>::checkFires(std::uint8_t code, std::uint16_t data) {
    if (checkFired_.load(std::memory_order_relaxed)) return false;
    checkFired_.store(true, std::memory_order_relaxed);
    return raiseEvent(code, data);
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::executeCheck(unsigned length) {
    const std::uint32_t mask = executeCheckMask.load(std::memory_order_relaxed);
    if (mask == 0) [[likely]]
        return true;
    static constexpr std::uint32_t kLengthMask[5] = {0, 0x01, 0x0101, 0x010101, 0x01010101};
    const std::uint16_t address = pc();
    std::uint32_t attributes = 0;
    for (unsigned k = 0; k < length; ++k)
        attributes |= static_cast<std::uint32_t>(memoryAttribute(address + k)) << (8 * k);
    if ((attributes & mask & kLengthMask[length]) == 0) return true;
    return !checkFires(kEventExecute, address);
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::registerCheck(std::uint32_t readSet, std::uint32_t writeSet) {
    const std::uint32_t sets = (writeSet << 16) | readSet;
    if ((registerSelection_.load(std::memory_order_relaxed) & sets) == 0) [[likely]]
        return true;
    if (readSet != 0)
        return !checkFires(
            kEventRegisterRead,
            static_cast<std::uint16_t>(rrbr_.load(std::memory_order_relaxed) & readSet));
    return !checkFires(kEventRegisterWrite, static_cast<std::uint16_t>(
                                                rwbr_.load(std::memory_order_relaxed) & writeSet));
}

// Steps 1 and 2 of the frame for an instruction of the given length and register sets. On the
// hardware profile the write set also tells the completion whether F was written (the Z80's Q).
template <class Bus>
template <bool hw>
QUARVO_HOT bool BasicProcessor<Bus>::enter(unsigned length, std::uint32_t readSet,
                                           std::uint32_t writeSet) {
    if constexpr (hw) flagsWritten_ = (writeSet & kRegF) != 0;
    if (!executeCheck(length)) return false;
    if ((readSet | writeSet) == 0) return true;
    return registerCheck(readSet, writeSet);
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::readCheck8(std::uint16_t address) {
    const std::uint32_t mask = readCheckMask8.load(std::memory_order_relaxed);
    if (mask == 0 || (memoryAttribute(address) & mask) == 0) [[likely]]
        return true;
    return !checkFires(kEventMemory, address);
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::writeCheck8(std::uint16_t address) {
    const std::uint32_t mask = writeCheckMask8.load(std::memory_order_relaxed);
    if (mask == 0 || (memoryAttribute(address) & mask) == 0) [[likely]]
        return true;
    return !checkFires(kEventMemory, address);
}

template <class Bus>
QUARVO_HOT std::uint32_t BasicProcessor<Bus>::wordAttributes(std::uint16_t address) const {
    // address + 1 may be 0x10000, the wrap copy of address 0.
    return memoryAttribute(address) |
           (static_cast<std::uint32_t>(memoryAttribute(address + 1u)) << 8);
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::readCheck16(std::uint16_t address) {
    const std::uint32_t mask = readCheckMask16.load(std::memory_order_relaxed);
    if (mask == 0 || (wordAttributes(address) & mask) == 0) [[likely]]
        return true;
    return !checkFires(kEventMemory, address);
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::writeCheck16(std::uint16_t address) {
    const std::uint32_t mask = writeCheckMask16.load(std::memory_order_relaxed);
    if (mask == 0 || (wordAttributes(address) & mask) == 0) [[likely]]
        return true;
    return !checkFires(kEventMemory, address);
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::portInCheck(std::uint8_t port) {
    const std::uint32_t mask = portInCheckMask.load(std::memory_order_relaxed);
    if (mask == 0 || (portAttribute(port) & mask) == 0) [[likely]]
        return true;
    return !checkFires(kEventPort, port);
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::portOutCheck(std::uint8_t port) {
    const std::uint32_t mask = portOutCheckMask.load(std::memory_order_relaxed);
    if (mask == 0 || (portAttribute(port) & mask) == 0) [[likely]]
        return true;
    return !checkFires(kEventPort, port);
}

// Bus accesses without their check; a result other than "done" is a bus fault.
template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::busRead8(std::uint16_t address, std::uint8_t& value) {
    if (hub->readByte(address, value) == kBusAnswered) [[likely]]
        return true;
    busFault();
    return false;
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::busWrite8(std::uint16_t address, std::uint8_t value) {
    if (hub->writeByte(address, value) == kBusNone) [[likely]]
        return true;
    busFault();
    return false;
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::busRead16(std::uint16_t address, std::uint16_t& value) {
    if (hub->readWord(address, value) == kBusAnswered) [[likely]]
        return true;
    busFault();
    return false;
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::busWrite16(std::uint16_t address, std::uint16_t value) {
    if (hub->writeWord(address, value) == kBusNone) [[likely]]
        return true;
    busFault();
    return false;
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::busPortIn(std::uint8_t port, std::uint8_t& value) {
    if (hub->readPort(port, value) == kBusAnswered) [[likely]]
        return true;
    busFault();
    return false;
}

// Whether the last port read that answered also delivered its byte; a bus that cannot tell the two
// apart always delivers.
template <class Bus>
inline bool BasicProcessor<Bus>::portReadDelivered() const {
    if constexpr (requires(const Bus& bus) { bus.lastPortReadDelivered(); }) {
        return hub->lastPortReadDelivered();
    } else {
        return true;
    }
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::busPortOut(std::uint8_t port, std::uint8_t value) {
    if (hub->writePort(port, value) == kBusNone) [[likely]]
        return true;
    busFault();
    return false;
}

template <class Bus>
template <bool hw, unsigned at>
QUARVO_HOT bool BasicProcessor<Bus>::busPortInAt(std::uint8_t port, std::uint8_t& value) {
    if constexpr (!hw) return busPortIn(port, value);
    cycleCounter += static_cast<std::int32_t>(at);
    const bool ok = busPortIn(port, value);
    cycleCounter -= static_cast<std::int32_t>(at);
    return ok;
}

template <class Bus>
template <bool hw, unsigned at>
QUARVO_HOT bool BasicProcessor<Bus>::busPortOutAt(std::uint8_t port, std::uint8_t value) {
    if constexpr (!hw) return busPortOut(port, value);
    cycleCounter += static_cast<std::int32_t>(at);
    const bool ok = busPortOut(port, value);
    cycleCounter -= static_cast<std::int32_t>(at);
    return ok;
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::read8(std::uint16_t address, std::uint8_t& value) {
    return readCheck8(address) && busRead8(address, value);
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::write8(std::uint16_t address, std::uint8_t value) {
    return writeCheck8(address) && busWrite8(address, value);
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::read16(std::uint16_t address, std::uint16_t& value) {
    return readCheck16(address) && busRead16(address, value);
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::write16(std::uint16_t address, std::uint16_t value) {
    return writeCheck16(address) && busWrite16(address, value);
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::portIn(std::uint8_t port, std::uint8_t& value) {
    return portInCheck(port) && busPortIn(port, value);
}

template <class Bus>
QUARVO_HOT bool BasicProcessor<Bus>::portOut(std::uint8_t port, std::uint8_t value) {
    return portOutCheck(port) && busPortOut(port, value);
}

// Step 4 of the frame. On the hardware profile R counts opcode fetches in its low seven bits, as
// the Z80's refresh counter does (two for a prefixed instruction), and Q takes F when the
// instruction wrote it.
template <class Bus>
template <bool hw>
QUARVO_HOT void BasicProcessor<Bus>::completeAt(std::uint16_t newPc, unsigned tstates) {
    if constexpr (hw) {
        // Opcode fetches by first byte: a prefixed instruction refreshes twice.
        static constexpr auto kFetches = [] {
            std::array<std::uint8_t, 256> fetches{};
            fetches.fill(1);
            for (unsigned prefix : {0xCBu, 0xDDu, 0xEDu, 0xFDu}) fetches[prefix] = 2;
            return fetches;
        }();
        refreshStep(kFetches[instructionBytes[0]]);
        q_ = static_cast<std::uint8_t>(registers_[kF] & -static_cast<unsigned>(flagsWritten_));
    } else {
        registers_[kR] = static_cast<std::uint8_t>(registers_[kR] + tstates);
    }
    setPair(kPC, newPc);
    checkFired_.store(false, std::memory_order_relaxed);
    cycleCounter += static_cast<std::int32_t>(tstates);
}

template <class Bus>
template <bool hw>
QUARVO_HOT void BasicProcessor<Bus>::complete(unsigned length, unsigned tstates) {
    completeAt<hw>(static_cast<std::uint16_t>(pc() + length), tstates);
}

template <class Bus>
QUARVO_HOT void BasicProcessor<Bus>::refreshStep(unsigned fetches) {
    const std::uint8_t r = registers_[kR];
    registers_[kR] = static_cast<std::uint8_t>((r & 0x80) | ((r + fetches) & 0x7F));
}

template <class Bus>
QUARVO_HOT void BasicProcessor<Bus>::recordBranch(std::uint16_t from, std::uint16_t to) {
    lbsr_ = from;
    lbdr_ = to;
}

// An invalid code runs no step of the frame. When event 0x01 does not stop the processor (the user
// disarmed it, or armed it without bit 7), the code still costs the 4 T-states of one opcode fetch
// and leaves PC on itself: the run call then reaches its budget, interrupts are still accepted
// between attempts and a suspend request still stops it, instead of looping forever without time
// passing.
template <class Bus>
inline void BasicProcessor<Bus>::invalidOpcode() {
    if (raiseEvent(kEventInvalid, pc())) return;
    cycleCounter += kInvalidOpcodeTstates;
    registers_[kR] = static_cast<std::uint8_t>(registers_[kR] + kInvalidOpcodeTstates);
}

}  // namespace quarvo
