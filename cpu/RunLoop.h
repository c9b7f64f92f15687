// The run loop: fetch, execute, interrupt acceptance, trace event and stop handling.
#pragma once

// Included at the end of cpu/Processor.h.

#include <limits>

namespace quarvo {

template <class Bus>
std::int32_t BasicProcessor<Bus>::run(std::int32_t budget) {
    if (dsr_.load(std::memory_order_acquire) & kDsrStopped) return 0;
    // A processor that was never attached has nothing to run on (its self-test failed with code 1).
    if (hub == nullptr) return 0;
    cycleCounter = 1;
    dsur_.fetch_or(0x0001, std::memory_order_relaxed);
    // The longest instruction charges 23 T-states; keeping the budget below the top of the range
    // means the counter can never overflow whatever the caller asks for.
    constexpr std::int32_t kMaxBudget = std::numeric_limits<std::int32_t>::max() - 64;
    if (budget > kMaxBudget) budget = kMaxBudget;

    while (cycleCounter <= budget) {
        hub->readFetchBytes(pc(), instructionBytes.data());
        if (stopFlag.load(std::memory_order_relaxed)) break;
        executeInstruction();
        if (isr_.load(std::memory_order_relaxed) & (kIsrNmiPending | kIsrIntPending | kIsrEiDelay)) {
            if (!acceptInterrupt()) return cycleCounter;
        }
        if (eventControl[kEventTrace].load(std::memory_order_relaxed) != 0) raiseEvent(kEventTrace, pc());
        if (stopFlag.load(std::memory_order_relaxed)) break;
    }
    return cycleCounter;
}

// Called when ISR shows an NMI pending, a maskable interrupt pending or the EI delay. Returns false
// when the stack write of an accepted interrupt was stopped by a check or failed on the bus.
template <class Bus>
bool BasicProcessor<Bus>::acceptInterrupt() {
    const std::uint16_t isr = isr_.load(std::memory_order_relaxed);
    if (isr & kIsrEiDelay) {
        modifyIsr(kIsrEiDelay, 0);
        return true;
    }
    std::uint16_t vector;
    std::uint8_t event;
    if (isr & kIsrNmiPending) {
        modifyIsr(kIsrNmiRequested | kIsrNmiPending | kIsrIff1 | kIsrIntPending, 0);
        vector = 0x0066;
        event = kEventNmi;
    } else {
        // There are no interrupt modes: every maskable interrupt behaves as in mode 1.
        modifyIsr(kIsrIff2 | kIsrIff1 | kIsrIntPending, 0);
        vector = 0x0038;
        event = kEventInterrupt;
    }
    if (dsr_.load(std::memory_order_relaxed) & kDsrHalted) {
        dsr_.fetch_and(static_cast<std::uint16_t>(~kDsrHalted), std::memory_order_relaxed);
        setPair(kPC, static_cast<std::uint16_t>(pc() + 1));
    }
    const std::uint16_t sp = static_cast<std::uint16_t>(pair(kSP) - 2);
    const bool pushed = writeCheck16(sp) && busWrite16(sp, pc());
    // The one-shot bit belongs to the instruction at PC. Acceptance either moves PC to the vector or,
    // stopped here, is never retried; a bit left set would let the next instruction skip its checks.
    checkFired_.store(false, std::memory_order_relaxed);
    if (!pushed) return false;
    setPair(kSP, sp);
    setPair(kPC, vector);
    raiseEvent(event, vector);
    return true;
}

template <class Bus>
void BasicProcessor<Bus>::executeInstruction() {
    dispatchBase();
}

}  // namespace quarvo
