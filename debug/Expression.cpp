// The condition language: a precedence-climbing parser that emits a postfix program, and the
// evaluator that runs it on a fixed stack. A C global is a place (its address and its type) until
// an operator needs its value; then the program reads it with its type's size and sign.
#include "debug/Expression.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>
#include <utility>

#include "debug/Numbers.h"
#include "debug/QuotedText.h"
#include "machine/Machine.h"

namespace quarvo {

namespace {

using Op = Expression::Op;
using Step = Expression::Step;
using Cpu = Processor;

// Nesting deeper than this is refused before the parser's own recursion could become a danger.
constexpr int kMaxNesting = 40;

struct NamedRegister {
    std::string_view name;
    Op op;
    std::uint8_t operand;
};

// Registers first (case-insensitive), so a label named like a register is reached only as "_a".
constexpr NamedRegister kRegisters[] = {
    {"a", Op::reg8, Cpu::kA},       {"b", Op::reg8, Cpu::kB},      {"c", Op::reg8, Cpu::kC},
    {"d", Op::reg8, Cpu::kD},       {"e", Op::reg8, Cpu::kE},      {"h", Op::reg8, Cpu::kH},
    {"l", Op::reg8, Cpu::kL},       {"f", Op::reg8, Cpu::kF},      {"i", Op::reg8, Cpu::kI},
    {"r", Op::reg8, Cpu::kR},       {"ixh", Op::reg8, Cpu::kIXH},  {"ixl", Op::reg8, Cpu::kIXL},
    {"iyh", Op::reg8, Cpu::kIYH},   {"iyl", Op::reg8, Cpu::kIYL},  {"af", Op::pair, Cpu::kAF},
    {"bc", Op::pair, Cpu::kBC},     {"de", Op::pair, Cpu::kDE},    {"hl", Op::pair, Cpu::kHL},
    {"ix", Op::pair, Cpu::kIX},     {"iy", Op::pair, Cpu::kIY},    {"sp", Op::pair, Cpu::kSP},
    {"pc", Op::pair, Cpu::kPC},     {"af'", Op::pair, Cpu::kAF2},  {"bc'", Op::pair, Cpu::kBC2},
    {"de'", Op::pair, Cpu::kDE2},   {"hl'", Op::pair, Cpu::kHL2},  {"zf", Op::flag, Cpu::kFlagZ},
    {"cf", Op::flag, Cpu::kFlagC},  {"sf", Op::flag, Cpu::kFlagS}, {"pf", Op::flag, Cpu::kFlagPV},
    {"vf", Op::flag, Cpu::kFlagPV}, {"hf", Op::flag, Cpu::kFlagH}, {"nf", Op::flag, Cpu::kFlagN},
    {"hits", Op::hits, 0},
};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool nameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@';
}
bool nameChar(char c) {
    return nameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$';
}

struct Binary {
    std::string_view token;
    Op op;
    int precedence;  // higher binds tighter
};

// C's precedence; two-character tokens before their one-character prefixes.
constexpr Binary kBinaries[] = {
    {"||", Op::logicalOr, 1}, {"&&", Op::logicalAnd, 2},   {"==", Op::equal, 6},
    {"!=", Op::notEqual, 6},  {"<<", Op::shiftLeft, 8},    {">>", Op::shiftRight, 8},
    {"<=", Op::lessEqual, 7}, {">=", Op::greaterEqual, 7}, {"|", Op::bitOr, 3},
    {"^", Op::bitXor, 4},     {"&", Op::bitAnd, 5},        {"<", Op::less, 7},
    {">", Op::greater, 7},    {"+", Op::add, 9},           {"-", Op::subtract, 9},
    {"*", Op::multiply, 10},  {"/", Op::divide, 10},       {"%", Op::modulo, 10},
};

std::string at(std::size_t position) {
    return " at " + std::to_string(position + 1);
}

}  // namespace

class ExpressionParser {
  public:
    ExpressionParser(std::string_view text, const SymbolTable* symbols)
        : text_(text), symbols_(symbols) {}

    bool parse(std::vector<Step>& program, std::optional<CType>& cType, std::size_t& placeSteps,
               std::string& error) {
        if (!parseAll()) {
            error = error_;
            return false;
        }
        // A whole C object: the client may show it with its type; its value is read at the end.
        if (place_) {
            placeSteps = program_.size();
            cType = *place_;
            if (scalar(*place_)) loadPlace();
            place_.reset();
        }
        program = std::move(program_);
        return true;
    }

  private:
    bool parseAll() {
        skipSpace();
        if (pos_ == text_.size()) return fail("an expression is expected");
        if (!expression(0)) return false;
        skipSpace();
        if (pos_ != text_.size()) {
            if (text_[pos_] == '=') return fail("'==' expected" + at(pos_));
            return fail("unexpected '" + std::string(1, text_[pos_]) + "'" + at(pos_));
        }
        if (maxDepth_ > Expression::kMaxStack) return fail("the expression is too long");
        return true;
    }

    bool fail(std::string reason) {
        if (error_.empty()) error_ = std::move(reason);
        return false;
    }

    void skipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    bool lookingAt(std::string_view token) const { return text_.substr(pos_).starts_with(token); }

    void emit(Step step) {
        switch (step.op) {
            case Op::constant:
            case Op::label:
            case Op::reg8:
            case Op::pair:
            case Op::flag:
            case Op::hits:
                ++depth_;
                break;
            case Op::readByte:
            case Op::readWord:
            case Op::readC:
            case Op::negate:
            case Op::complement:
            case Op::logicalNot:
                break;
            default:
                --depth_;
                break;
        }
        maxDepth_ = std::max(maxDepth_, depth_);
        program_.push_back(step);
    }

    const Binary* binaryHere() {
        skipSpace();
        for (const Binary& b : kBinaries) {
            if (!lookingAt(b.token)) continue;
            // "&&" is not "&" followed by "&", nor "||" two "|"; the table lists them first.
            return &b;
        }
        return nullptr;
    }

    bool expression(int minPrecedence) {
        if (!unary()) return false;
        for (;;) {
            const Binary* b = binaryHere();
            if (!b || b->precedence < minPrecedence) return true;
            if (!value()) return false;
            pos_ += b->token.size();
            if (!enter()) return false;
            const bool ok = expression(b->precedence + 1) && value();
            --nesting_;
            if (!ok) return false;
            emit({b->op});
        }
    }

    // ---- C places --------------------------------------------------------------------------

    static bool scalar(const CType& type) {
        return (type.kind == CType::Kind::integer || type.kind == CType::Kind::pointer) &&
               type.size >= 1 && type.size <= 4;
    }

    void loadPlace() {
        emit({Op::readC, static_cast<std::uint8_t>(place_->size),
              place_->kind == CType::Kind::integer && place_->isSigned ? 1 : 0});
    }

    // An operator needs a number: a C place becomes its value here. Inside a memory read's
    // brackets it stays its address, as a label would: "word[timer+4]" is the word four bytes
    // past timer, as conditions written before C names had values always meant.
    bool value() {
        if (!place_) return true;
        if (addressReads_ > 0) {
            place_.reset();
            return true;
        }
        if (!scalar(*place_)) {
            const std::string what = place_->kind == CType::Kind::structure ? "a structure"
                                     : place_->kind == CType::Kind::array   ? "an array"
                                                                            : place_->text;
            return fail("'" + placeText_ + "' is " + what + ", not a number");
        }
        loadPlace();
        place_.reset();
        return true;
    }

    // A C global by name, a place in memory with its type. Variables without an address in
    // memory (I/O ports, registers) stay labels.
    bool cVariable(std::string_view word) {
        if (!symbols_) return false;
        const CVariable* variable = symbols_->cSymbols().variable(word);
        if (!variable || variable->space == 'I' || variable->space == 'R') return false;
        const Label* label = symbols_->find(variable->name);
        if (!label) return false;
        emit({Op::constant, 0, label->address});
        place_ = variable->type;
        placeText_ = std::string(word);
        return true;
    }

    // ".member", "->member" and "[index]" after a C place.
    bool postfix() {
        while (place_) {
            skipSpace();
            const std::size_t here = pos_;
            if (lookingAt("->")) {
                pos_ += 2;
                if (!dereference()) return false;
                if (!member(here)) return false;
            } else if (lookingAt(".")) {
                ++pos_;
                if (!member(here)) return false;
            } else if (lookingAt("[")) {
                if (!index(here)) return false;
            } else {
                return true;
            }
        }
        return true;
    }

    bool member(std::size_t where) {
        skipSpace();
        std::size_t end = pos_;
        while (end < text_.size() && nameChar(text_[end]) && text_[end] != '.') ++end;
        const std::string_view name = text_.substr(pos_, end - pos_);
        if (name.empty()) return fail("a member name is expected" + at(pos_));
        const CStruct* s = place_->kind == CType::Kind::structure
                               ? symbols_->cSymbols().structure(place_->structName)
                               : nullptr;
        if (!s) return fail("'" + placeText_ + "' is not a structure" + at(where));
        for (const CMember& m : s->members) {
            if (m.name != name) continue;
            if (m.offset != 0) {
                emit({Op::constant, 0, m.offset});
                emit({Op::add});
            }
            place_ = m.type;
            placeText_ += "." + std::string(name);
            pos_ = end;
            return true;
        }
        return fail("'" + placeText_ + "' has no member '" + std::string(name) + "'");
    }

    bool index(std::size_t where) {
        if (place_->kind == CType::Kind::pointer && place_->inner) {
            if (!dereference()) return false;
            // p[i] is *(p + i): the element's address is the pointer plus i elements.
        } else if (place_->kind != CType::Kind::array || !place_->inner) {
            return fail("'" + placeText_ + "' is not an array" + at(where));
        }
        const CType element = place_->kind == CType::Kind::array ? *place_->inner : *place_;
        const std::string base = placeText_;
        place_.reset();
        ++pos_;
        if (!enter()) return false;
        // The index is a number, also inside a memory read's brackets.
        const int outerReads = std::exchange(addressReads_, 0);
        const bool ok = expression(0) && value();
        addressReads_ = outerReads;
        --nesting_;
        if (!ok) return false;
        skipSpace();
        if (pos_ == text_.size() || text_[pos_] != ']') return fail("']' expected" + at(pos_));
        ++pos_;
        if (element.size != 1) {
            emit({Op::constant, 0, element.size});
            emit({Op::multiply});
        }
        emit({Op::add});
        place_ = element;
        placeText_ = base + "[...]";
        return true;
    }

    // "*p" and "p->": the pointer's value is the place of what it points at.
    bool dereference() {
        if (place_->kind != CType::Kind::pointer || !place_->inner ||
            place_->inner->kind == CType::Kind::function ||
            place_->inner->kind == CType::Kind::none)
            return fail("'" + placeText_ + "' is not a pointer to data");
        const CType target = *place_->inner;
        loadPlace();
        place_ = target;
        placeText_ = "*" + placeText_;
        return true;
    }

    bool enter() {
        if (++nesting_ > kMaxNesting) return fail("the expression is nested too deeply");
        return true;
    }

    bool unary() {
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == '*') {
            const std::size_t star = pos_++;
            if (!enter()) return false;
            const bool ok = unary();
            --nesting_;
            if (!ok) return false;
            // Only a C pointer can be followed; anything else reads as a stray operator.
            if (!place_) return fail("a value is expected" + at(star));
            return dereference() && postfix();
        }
        if (pos_ < text_.size()) {
            const char c = text_[pos_];
            Op op = Op::constant;
            if (c == '-') op = Op::negate;
            if (c == '~') op = Op::complement;
            if (c == '!' && !lookingAt("!=")) op = Op::logicalNot;
            if (c == '+') op = Op::add;  // unary plus: nothing to emit
            if (op != Op::constant) {
                ++pos_;
                if (!enter()) return false;
                const bool ok = unary() && value();
                --nesting_;
                if (!ok) return false;
                if (op != Op::add) emit({op});
                return true;
            }
        }
        return primary();
    }

    bool primary() {
        skipSpace();
        if (pos_ == text_.size()) return fail("a value is expected" + at(pos_));
        const char c = text_[pos_];
        if (c == '(') return parenthesised();
        if (c == '[') return bracketed(pos_ + 1);
        if (c == '$' || std::isdigit(static_cast<unsigned char>(c))) return number();
        if (nameStart(c)) return name();
        return fail("a value is expected" + at(pos_));
    }

    // "(HL)", "(IX+5)" and "(label)" read the byte there, as Z80 instructions write them; any
    // other parentheses only group.
    bool parenthesised() {
        ++pos_;
        const std::size_t start = program_.size();
        if (!enter()) return false;
        const bool ok = expression(0);
        --nesting_;
        if (!ok) return false;
        skipSpace();
        if (pos_ == text_.size() || text_[pos_] != ')') return fail("')' expected" + at(pos_));
        ++pos_;
        // A C object in parentheses is still that object: "(*p).x".
        if (place_) return postfix();
        const std::size_t length = program_.size() - start;
        const Step& first = program_[start];
        const bool alone = length == 1 && (first.op == Op::pair || first.op == Op::label);
        const bool indexed = length == 3 && first.op == Op::pair &&
                             (first.operand == Cpu::kIX || first.operand == Cpu::kIY) &&
                             program_[start + 1].op == Op::constant &&
                             (program_.back().op == Op::add || program_.back().op == Op::subtract);
        if (alone || indexed) emit({Op::readByte});
        return true;
    }

    // "[expr]" a byte, "[expr].w" a word (".b" a byte again); `from` is just past the '['.
    bool bracketed(std::size_t from, bool word = false) {
        pos_ = from;
        if (!enter()) return false;
        ++addressReads_;
        const bool ok = expression(0) && value();
        --addressReads_;
        --nesting_;
        if (!ok) return false;
        skipSpace();
        if (pos_ == text_.size() || text_[pos_] != ']') return fail("']' expected" + at(pos_));
        ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            const std::size_t suffix = pos_;
            std::size_t end = pos_ + 1;
            while (end < text_.size() && nameChar(text_[end])) ++end;
            const std::string_view size = text_.substr(pos_ + 1, end - pos_ - 1);
            if (sameIgnoringCase(size, "w")) {
                word = true;
            } else if (!sameIgnoringCase(size, "b")) {
                return fail("'.w' or '.b' expected" + at(suffix));
            }
            pos_ = end;
        }
        emit({word ? Op::readWord : Op::readByte});
        return true;
    }

    bool number() {
        const std::size_t start = pos_;
        std::size_t end = pos_ + (text_[pos_] == '$' ? 1 : 0);
        while (end < text_.size() && std::isalnum(static_cast<unsigned char>(text_[end]))) ++end;
        std::string_view token = text_.substr(start, end - start);
        pos_ = end;
        std::string_view digits = token;
        int base = takeRadix(digits, 10);
        if (base == 10 && digits.size() > 2 && digits[0] == '0' &&
            (digits[1] == 'b' || digits[1] == 'B')) {
            digits.remove_prefix(2);
            base = 2;
        }
        std::uint64_t value = 0;
        const auto [rest, code] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        if (digits.empty() || code == std::errc::invalid_argument ||
            rest != digits.data() + digits.size()) {
            return fail("'" + quotedText(token) + "' is not a number" + at(start));
        }
        if (code == std::errc::result_out_of_range ||
            value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return fail("'" + quotedText(token) + "' is too large" + at(start));
        }
        emit({Op::constant, 0, static_cast<std::int64_t>(value)});
        return true;
    }

    bool name() {
        const std::size_t start = pos_;
        std::size_t end = pos_;
        while (end < text_.size() && nameChar(text_[end])) ++end;
        // AF', BC', DE' and HL': the quote belongs to the name.
        if (end < text_.size() && text_[end] == '\'') ++end;
        const std::string_view word = text_.substr(start, end - start);
        pos_ = end;
        for (const NamedRegister& r : kRegisters) {
            if (sameIgnoringCase(word, r.name)) {
                emit({r.op, r.operand});
                return true;
            }
        }
        if (word.back() == '\'') return fail("unknown register '" + quotedText(word) + "'");
        // A C global stands for its value; "player.x" is its member unless a label is spelled so.
        if (cVariable(word)) return postfix();
        if (const std::size_t dot = word.find('.'); dot != std::string_view::npos && dot > 0 &&
                                                    !(symbols_ && symbols_->find(word)) &&
                                                    cVariable(word.substr(0, dot))) {
            pos_ = start + dot;
            return postfix();
        }
        skipSpace();
        if ((sameIgnoringCase(word, "word") || sameIgnoringCase(word, "byte")) &&
            pos_ < text_.size() && text_[pos_] == '[') {
            return bracketed(pos_ + 1, sameIgnoringCase(word, "word"));
        }
        if (const Label* label = symbols_ ? symbols_->find(word) : nullptr) {
            emit({Op::label, 0, label->address});
            return true;
        }
        return fail("unknown name '" + quotedText(word) + "'");
    }

    std::string_view text_;
    const SymbolTable* symbols_;
    std::size_t pos_ = 0;
    int nesting_ = 0;
    std::size_t depth_ = 0;
    std::size_t maxDepth_ = 0;
    std::vector<Step> program_;
    std::string error_;
    std::optional<CType> place_;  // the C object whose address is on top, not read yet
    int addressReads_ = 0;        // inside "[...]": C objects are their addresses
    std::string placeText_;       // how the user wrote it, for messages
};

std::optional<Expression> Expression::parse(std::string_view text, const SymbolTable* symbols,
                                            std::string& error) {
    error.clear();
    Expression expression;
    ExpressionParser parser(text, symbols);
    if (!parser.parse(expression.program_, expression.cType_, expression.placeSteps_, error))
        return std::nullopt;
    expression.text_ = std::string(text);
    return expression;
}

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
