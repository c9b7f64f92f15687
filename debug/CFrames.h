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

// Where an activation stands: the top one runs (the processor's own IX may be its frame
// pointer), a caller is at its call, an interrupted one at any of its instructions.
enum class ActivationAt : std::uint8_t { top, call, interrupted };

// `place`: the activation's PC, its call or the instruction an interrupt came at; `entered`: the
// call stack's frame that entered it, null for the outermost activation.
CFrameScope cFrameScope(Machine& machine, const SymbolTable& symbols, const BankView& view,
                        std::uint16_t place, const CallFrame* entered, ActivationAt at);

// The scope of the call stack's activation `index` (0 the top) on a stopped machine.
CFrameScope cFrameScopeOf(Machine& machine, const SymbolTable& symbols, std::size_t index);

// Where a local or argument is in that activation; std::nullopt and `why` set for people when
// that cannot be known ("kept in registers", "its frame is not known here").
std::optional<std::uint16_t> cLocalAddress(const CLocal& local, const CFrameScope& scope,
                                           std::string& why);

}  // namespace quarvo
