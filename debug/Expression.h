// Breakpoint conditions and evaluated expressions: an expression over registers, flags, memory,
// labels, C objects (globals, a frame's locals, members, elements, pointers, &, casts, sizeof) and
// the hit count, parsed once into a small stack program so that evaluating it on the worker
// allocates nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debug/SymbolTable.h"

namespace quarvo {

class Machine;
struct CFrameScope;

class Expression {
  public:
    // std::nullopt and `error` set to a short reason for people ("unknown name 'foo'",
    // "')' expected at 7") when `text` is not an expression. Labels are resolved here (SDCC's
    // "_name" also as "name").
    // `frame`: the C activation whose arguments and locals the names may mean (they hide
    // registers and globals of the same name there); null outside C context, as in conditions.
    static std::optional<Expression> parse(std::string_view text, const SymbolTable* symbols,
                                           std::string& error, const CFrameScope* frame = nullptr);
    // The value on a machine that is not running (the worker at a stop, or the user-interface
    // thread while suspended). Memory reads leave no trace (no access record, no fault, no side
    // effect on the devices). `hits`: the breakpoint's hit count (0 outside breakpoints).
    std::int64_t evaluate(Machine& machine, std::uint32_t hits = 0) const;
    const std::string& text() const { return text_; }

    // An expression that names a C object as a whole ("player", "enemies[1].hp", "*target"): its
    // type, and where it is on that machine. A struct or array has no single value, so this is how
    // a client shows it.
    const CType* cType() const { return cType_ ? &*cType_ : nullptr; }
    std::uint16_t placeOf(Machine& machine) const;
    // Whether the value came out of memory (a read, a C value) rather than being an address.
    bool readsMemory() const;
    // The C type of the value, when C's rules gave it one ("unsigned int", "struct actor *");
    // empty for plain numbers (registers, memory reads, constants alone).
    const std::string& valueType() const { return valueType_; }

    // The deepest evaluation stack a program may need; deeper expressions are refused.
    static constexpr std::size_t kMaxStack = 48;

    // One step of the stack program (public for the parser's helpers only).
    enum class Op : std::uint8_t {
        constant,
        label,  // a constant that came from a label: "(label)" reads memory, "(5)" does not
        reg8,
        pair,
        flag,
        hits,
        readByte,
        readWord,
        readC,  // `operand` bytes at the address, sign-extended when `value` is 1
        negate,
        complement,
        logicalNot,
        convert,       // to `operand` bytes, sign-extended when `value` is 1 (C's conversions)
        convertBelow,  // the same on the value under the top
        multiply,
        divide,
        modulo,
        add,
        subtract,
        shiftLeft,
        shiftRight,
        less,
        lessEqual,
        greater,
        greaterEqual,
        equal,
        notEqual,
        bitAnd,
        bitXor,
        bitOr,
        logicalAnd,
        logicalOr,
    };
    struct Step {
        Op op;
        std::uint8_t operand = 0;  // register offset or flag mask
        std::int64_t value = 0;    // constants and labels
    };

  private:
    friend class ExpressionParser;

    std::int64_t run(Machine& machine, std::uint32_t hits, std::size_t steps) const;

    std::string text_;
    std::vector<Step> program_;
    std::optional<CType> cType_;
    std::string valueType_;
    std::size_t placeSteps_ = 0;  // the steps that compute the C object's address
};

}  // namespace quarvo
