// C activations of a stopped machine: for a frame of the call stack, its C function and, only when
// it is certain, its frame pointer, so arguments and locals are read where that call keeps them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "debug/CSymbols.h"

namespace quarvo {

class Machine;
class SymbolTable;
struct BankView;
struct CallFrame;

struct CFrameScope {
    const CFunction* function = nullptr;        // the C function of the activation, if any
    std::optional<std::uint16_t> framePointer;  // IX of that activation, when known for sure
};

// `place`: the activation's PC (the top frame) or the call it made (frames below); `entered`:
// the call stack's frame that entered it, null for the outermost activation. `top`: whether the
// processor's own IX belongs to it.
CFrameScope cFrameScope(Machine& machine, const SymbolTable& symbols, const BankView& view,
                        std::uint16_t place, const CallFrame* entered, bool top);

// Where a local or argument is in that activation; std::nullopt and `why` set for people when
// that cannot be known ("kept in registers", "its frame is not known here").
std::optional<std::uint16_t> cLocalAddress(const CLocal& local, const CFrameScope& scope,
                                           std::string& why);

}  // namespace quarvo
