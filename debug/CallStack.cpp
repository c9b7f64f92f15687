// Reading the processor's shadow call stack as the debugger shows it.
#include "debug/CallStack.h"

#include "machine/Machine.h"

namespace quarvo {

std::size_t copyCallStack(Machine& machine, CallFrame* frames, std::size_t capacity) {
    Processor& processor = machine.processor();
    const ShadowCallStack& shadow = processor.callStack();
    const std::uint16_t sp = processor.pair(Processor::kSP);
    std::size_t count = 0;
    for (std::size_t i = 0; i < shadow.depth() && count < capacity; ++i) {
        const CallFrame& frame = shadow.frame(i);
        // Left since without a return: SP moved above it (a popped return address, a reset SP).
        if (static_cast<std::int16_t>(sp - frame.stackPointer) > 0) continue;
        // Its return address was taken off and something else put in its place: the routine
        // left by a jump, or the program rebuilt its stack; inner frames may still stand.
        std::uint8_t word[2] = {};
        machine.hub().peekBlock(word, frame.stackPointer, 2);
        if (static_cast<std::uint16_t>(word[0] | word[1] << 8) != frame.returnAddress) continue;
        frames[count++] = frame;
    }
    return count;
}

std::vector<CallFrame> callStackOf(Machine& machine) {
    std::vector<CallFrame> frames(ShadowCallStack::kDepth);
    frames.resize(copyCallStack(machine, frames.data(), frames.size()));
    return frames;
}

}  // namespace quarvo
