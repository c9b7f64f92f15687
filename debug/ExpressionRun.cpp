// The evaluator of the condition language: runs a parsed program on a fixed stack, reading the
// machine's memory without a trace, with wrapping arithmetic so that no condition ever traps.
#include <algorithm>
#include <array>

#include "debug/Expression.h"
#include "machine/Machine.h"

namespace quarvo {

using Op = Expression::Op;
using Step = Expression::Step;

std::int64_t Expression::evaluate(Machine& machine, std::uint32_t hits) const {
    return run(machine, hits, program_.size());
}

std::uint16_t Expression::placeOf(Machine& machine) const {
    return static_cast<std::uint16_t>(cType_ ? run(machine, 0, placeSteps_) : 0);
}

bool Expression::readsMemory() const {
    return std::any_of(program_.begin(), program_.end(), [](const Step& step) {
        return step.op == Op::readByte || step.op == Op::readWord || step.op == Op::readC;
    });
}

std::int64_t Expression::run(Machine& machine, std::uint32_t hits, std::size_t steps) const {
    const Processor& cpu = machine.processor();
    const MemoryIoHub& hub = machine.hub();
    std::array<std::int64_t, kMaxStack> stack;
    std::size_t top = 0;  // the number of values on the stack
    // Wrapping arithmetic: a condition never traps, whatever its values.
    const auto wrap = [](std::uint64_t v) { return static_cast<std::int64_t>(v); };
    for (std::size_t i = 0; i < steps; ++i) {
        const Step& step = program_[i];
        if (step.op <= Op::hits) {
            std::int64_t value = 0;
            switch (step.op) {
                case Op::constant:
                case Op::label:
                    value = step.value;
                    break;
                case Op::reg8:
                    value = cpu.reg8(static_cast<Processor::Reg8>(step.operand));
                    break;
                case Op::pair:
                    value = cpu.pair(static_cast<Processor::Pair>(step.operand));
                    break;
                case Op::flag:
                    value = (cpu.reg8(Processor::kF) & step.operand) != 0;
                    break;
                default:
                    value = hits;
                    break;
            }
            stack[top++] = value;
            continue;
        }
        std::int64_t& a = stack[top - 1];
        switch (step.op) {
            case Op::readByte: {
                std::uint8_t byte = 0;
                hub.peekBlock(&byte, static_cast<std::uint16_t>(a), 1);
                a = byte;
                continue;
            }
            case Op::readWord: {
                std::uint8_t bytes[2] = {};
                hub.peekBlock(bytes, static_cast<std::uint16_t>(a), 2);
                a = bytes[0] | bytes[1] << 8;
                continue;
            }
            case Op::readC: {
                std::uint8_t bytes[4] = {};
                const std::size_t size = std::min<std::size_t>(step.operand, 4);
                hub.peekBlock(bytes, static_cast<std::uint16_t>(a),
                              static_cast<std::uint8_t>(size));
                std::uint64_t raw = 0;
                for (std::size_t b = 0; b < size; ++b) raw |= std::uint64_t(bytes[b]) << (8 * b);
                if (step.value && size > 0 && (raw >> (8 * size - 1)) & 1)
                    raw |= ~std::uint64_t(0) << (8 * size);
                a = static_cast<std::int64_t>(raw);
                continue;
            }
            case Op::negate:
                a = wrap(0 - static_cast<std::uint64_t>(a));
                continue;
            case Op::complement:
                a = ~a;
                continue;
            case Op::logicalNot:
                a = a == 0;
                continue;
            case Op::convert:
            case Op::convertBelow: {
                std::int64_t& v = step.op == Op::convert ? a : stack[top - 2];
                const unsigned bits = 8u * step.operand;
                std::uint64_t raw =
                    static_cast<std::uint64_t>(v) & ((std::uint64_t(1) << bits) - 1);
                if (step.value && (raw >> (bits - 1)) & 1) raw |= ~std::uint64_t(0) << bits;
                v = static_cast<std::int64_t>(raw);
                continue;
            }
            default:
                break;
        }
        const std::int64_t b = stack[--top];
        std::int64_t& l = stack[top - 1];
        const auto ul = static_cast<std::uint64_t>(l), ub = static_cast<std::uint64_t>(b);
        switch (step.op) {
            case Op::multiply:
                l = wrap(ul * ub);
                break;
            case Op::divide:
                // Division by zero gives 0; the one overflowing quotient wraps.
                l = b == 0 ? 0 : (b == -1 ? wrap(0 - ul) : l / b);
                break;
            case Op::modulo:
                l = (b == 0 || b == -1) ? 0 : l % b;
                break;
            case Op::add:
                l = wrap(ul + ub);
                break;
            case Op::subtract:
                l = wrap(ul - ub);
                break;
            case Op::shiftLeft:
                l = (b < 0 || b > 63) ? 0 : wrap(ul << b);
                break;
            case Op::shiftRight:
                l = (b < 0 || b > 63) ? (l < 0 ? -1 : 0) : l >> b;
                break;
            case Op::less:
                l = l < b;
                break;
            case Op::lessEqual:
                l = l <= b;
                break;
            case Op::greater:
                l = l > b;
                break;
            case Op::greaterEqual:
                l = l >= b;
                break;
            case Op::equal:
                l = l == b;
                break;
            case Op::notEqual:
                l = l != b;
                break;
            case Op::bitAnd:
                l = l & b;
                break;
            case Op::bitXor:
                l = l ^ b;
                break;
            case Op::bitOr:
                l = l | b;
                break;
            case Op::logicalAnd:
                l = l != 0 && b != 0;
                break;
            default:  // logicalOr
                l = l != 0 || b != 0;
                break;
        }
    }
    return top ? stack[top - 1] : 0;
}

}  // namespace quarvo
