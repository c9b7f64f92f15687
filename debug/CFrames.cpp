// Frame pointers of C activations. SDCC's functions with a frame start with "push ix; ld ix,#0;
// add ix,sp": IX then sits two bytes below the return address their call pushed, arguments above
// it and locals below, and stays so until the epilogue's "pop ix".
#include "debug/CFrames.h"

#include <array>

#include "debug/CallStack.h"
#include "debug/RunControl.h"
#include "debug/SymbolTable.h"
#include "machine/Machine.h"

namespace quarvo {

namespace {

constexpr std::array<std::uint8_t, 8> kPrologue = {0xDD, 0xE5, 0xDD, 0x21, 0x00, 0x00, 0xDD, 0x39};

}  // namespace

CFrameScope cFrameScope(Machine& machine, const SymbolTable& symbols, const BankView& view,
                        std::uint16_t place, const CallFrame* entered, ActivationAt at) {
    CFrameScope scope;
    for (const CFunction& f : symbols.cSymbols().functions()) {
        if (place >= f.start && place <= f.end && SymbolTable::visible(f.bank, f.start, view)) {
            scope.function = &f;
            break;
        }
    }
    // Without the call that entered this very function (a jump into it, the outermost code) its
    // frame has no known place.
    if (!scope.function || !entered || entered->entry != scope.function->start) return scope;
    std::array<std::uint8_t, kPrologue.size()> code{};
    machine.hub().peekBlock(code.data(), scope.function->start,
                            static_cast<std::uint8_t>(code.size()));
    if (code != kPrologue || place < scope.function->start + kPrologue.size()) return scope;
    const auto framePointer = static_cast<std::uint16_t>(entered->stackPointer - 2);
    // The top activation may be in its epilogue, IX already the caller's again; so may one an
    // interrupt came into, just past its "pop ix".
    if (at == ActivationAt::top && machine.processor().pair(Processor::kIX) != framePointer)
        return scope;
    if (at == ActivationAt::interrupted) {
        std::uint8_t before[2] = {};
        machine.hub().peekBlock(before, static_cast<std::uint16_t>(place - 2), 2);
        if (before[0] == 0xDD && before[1] == 0xE1) return scope;
    }
    scope.framePointer = framePointer;
    return scope;
}

CFrameScope cFrameScopeOf(Machine& machine, const SymbolTable& symbols, std::size_t index) {
    const std::vector<CallFrame> frames = callStackOf(machine);
    if (index > frames.size()) return {};
    const BankView view = bankViewOf(machine);
    if (index == 0) {
        return cFrameScope(machine, symbols, view, machine.processor().pair(Processor::kPC),
                           frames.empty() ? nullptr : &frames[0], ActivationAt::top);
    }
    const CallFrame& above = frames[index - 1];
    const bool interrupted =
        above.kind == CallFrame::Kind::interrupt || above.kind == CallFrame::Kind::nmi;
    return cFrameScope(machine, symbols, view, above.callSite,
                       index < frames.size() ? &frames[index] : nullptr,
                       interrupted ? ActivationAt::interrupted : ActivationAt::call);
}

std::optional<std::uint16_t> cLocalAddress(const CLocal& local, const CFrameScope& scope,
                                           std::string& why) {
    switch (local.place) {
        case CLocal::Place::fixed:
            if (local.hasAddress) return static_cast<std::uint16_t>(local.address);
            why = "its address is not known";
            return std::nullopt;
        case CLocal::Place::registers:
            // The compiler records no ranges where the registers hold it: a register's value
            // could be anything else at this place.
            why = local.registers.empty()
                      ? "the compiler kept it in registers"
                      : "the compiler kept it in registers (" + local.registers + ")";
            return std::nullopt;
        case CLocal::Place::stack:
            if (scope.framePointer)
                return static_cast<std::uint16_t>(*scope.framePointer + local.offset);
            why = "its frame is not known here";
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace quarvo
