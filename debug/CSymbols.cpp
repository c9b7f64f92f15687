// The compiler's type chains, C values for people, and the table of C variables and functions.
#include "debug/CSymbols.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "debug/Numbers.h"

namespace quarvo {

namespace {

std::optional<std::uint32_t> number(std::string_view digits) {
    return wholeNumber<std::uint32_t>(digits, 10);
}

// The innermost part of a chain: "SC", "SI", "SL", "STname"... with the sign already split off.
std::optional<CType> specifier(std::string_view spec, bool isSigned) {
    CType type;
    type.isSigned = isSigned;
    const std::string sign = isSigned ? "" : "unsigned ";
    auto integer = [&](std::uint32_t size, const char* name) {
        type.kind = CType::Kind::integer;
        type.size = size;
        type.text = sign + name;
        return type;
    };
    if (spec == "SC") return integer(1, "char");
    if (spec == "SS") return integer(2, "short");
    if (spec == "SI") return integer(2, "int");
    if (spec == "SL") return integer(4, "long");
    if (spec == "SLL" || spec == "SQ") return integer(8, "long long");
    // SDCC writes C's bool with no specifier letters at all: "({1}:S)".
    if (spec.empty()) {
        type.isSigned = false;
        type.kind = CType::Kind::integer;
        type.size = 1;
        type.text = "_Bool";
        return type;
    }
    if (spec == "SB" || spec.rfind("SB", 0) == 0) return integer(1, "_Bool");
    if (spec == "SF") {
        type.kind = CType::Kind::floating;
        type.size = 4;
        type.text = "float";
        return type;
    }
    if (spec == "SV") {
        type.kind = CType::Kind::none;
        type.text = "void";
        return type;
    }
    if (spec.size() > 2 && spec.substr(0, 2) == "ST") {
        type.kind = CType::Kind::structure;
        type.structName = std::string(spec.substr(2));
        type.text = "struct " + type.structName;
        return type;
    }
    return std::nullopt;
}

// The compiler gives only the outermost size: an array's elements are as large as its share.
void fillElementSizes(CType& type) {
    if (type.kind != CType::Kind::array || !type.inner || type.count == 0) return;
    if (type.inner->size != 0 && type.inner->kind != CType::Kind::array) return;
    CType element = *type.inner;
    element.size = type.size / type.count;
    fillElementSizes(element);
    type.inner = std::make_shared<const CType>(std::move(element));
}

std::uint32_t readLittle(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size && i < 4; ++i) value |= std::uint32_t(bytes[i]) << (8 * i);
    return value;
}

}  // namespace

std::optional<CType> parseCdbType(std::string_view chain) {
    if (chain.size() < 5 || chain.front() != '(' || chain.back() != ')' || chain[1] != '{')
        return std::nullopt;
    chain = chain.substr(2, chain.size() - 3);
    const std::size_t close = chain.find('}');
    if (close == std::string_view::npos) return std::nullopt;
    const auto outerSize = number(chain.substr(0, close));
    if (!outerSize) return std::nullopt;
    chain.remove_prefix(close + 1);

    std::vector<std::string_view> parts;
    while (!chain.empty()) {
        const std::size_t comma = chain.find(',');
        parts.push_back(chain.substr(0, comma));
        chain.remove_prefix(comma == std::string_view::npos ? chain.size() : comma + 1);
    }
    if (parts.empty()) return std::nullopt;
    std::string_view last = parts.back();
    const std::size_t colon = last.rfind(':');
    if (colon == std::string_view::npos || colon + 2 != last.size()) return std::nullopt;
    if (last[colon + 1] != 'S' && last[colon + 1] != 'U') return std::nullopt;
    auto type = specifier(last.substr(0, colon), last[colon + 1] == 'S');
    if (!type) return std::nullopt;

    // The declarators wrap the specifier from the inside out.
    for (std::size_t i = parts.size() - 1; i-- > 0;) {
        const std::string_view part = parts[i];
        CType outer;
        auto inner = std::make_shared<const CType>(std::move(*type));
        if (part == "DF") {
            outer.kind = CType::Kind::function;
            outer.size = 2;
            outer.text = inner->text + " ()";
        } else if (part.size() == 2 && part[0] == 'D' &&
                   std::string_view("GCXDPIF").find(part[1]) != std::string_view::npos) {
            outer.kind = CType::Kind::pointer;
            outer.size = 2;
            outer.text = inner->text + (inner->kind == CType::Kind::pointer ? "*" : " *");
        } else if (part.size() > 3 && part.substr(0, 2) == "DA" && part.back() == 'd') {
            const auto count = number(part.substr(2, part.size() - 3));
            if (!count) return std::nullopt;
            outer.kind = CType::Kind::array;
            outer.count = *count;
            outer.size = *count * inner->size;
            outer.text = inner->text + " [" + std::to_string(*count) + "]";
        } else {
            return std::nullopt;
        }
        outer.inner = std::move(inner);
        type = std::move(outer);
    }
    type->size = *outerSize;
    fillElementSizes(*type);
    return type;
}

std::string formatCValue(const CType& type, const std::uint8_t* bytes, std::size_t size) {
    char text[48];
    switch (type.kind) {
        case CType::Kind::integer: {
            const std::size_t n = std::min<std::size_t>(std::min<std::size_t>(type.size, size), 4);
            if (n == 0) return "?";
            const std::uint32_t raw = readLittle(bytes, n);
            if (type.isSigned) {
                const unsigned shift = 32 - 8 * static_cast<unsigned>(n);
                const auto value = static_cast<std::int32_t>(raw << shift) >> shift;
                std::snprintf(text, sizeof text, "%d", value);
            } else {
                std::snprintf(text, sizeof text, "%u", raw);
            }
            std::string shown = text;
            // A char that holds a printable character shows it too.
            if (type.size == 1 && type.text.find("char") != std::string::npos && raw >= 0x20 &&
                raw < 0x7F) {
                shown += " '";
                shown += static_cast<char>(raw);
                shown += '\'';
            }
            return shown;
        }
        case CType::Kind::floating: {
            if (size < 4) return "?";
            const std::uint32_t raw = readLittle(bytes, 4);
            float value = 0;
            static_assert(sizeof value == 4);
            std::memcpy(&value, &raw, 4);
            std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
            return text;
        }
        case CType::Kind::pointer:
        case CType::Kind::function:
            if (size < 2) return "?";
            std::snprintf(text, sizeof text, "0x%04X", readLittle(bytes, 2));
            return text;
        case CType::Kind::array:
            return "[" + std::to_string(type.count) + "]";
        case CType::Kind::structure:
            return "{...}";
        case CType::Kind::none:
            break;
    }
    return "?";
}

void CSymbols::addVariable(CVariable variable) {
    // The same global is described by every module that declares it; one entry is enough.
    for (CVariable& known : variables_) {
        if (known.name == variable.name && known.module == variable.module) return;
    }
    fillStructSizes(variable.type);
    variables_.push_back(std::move(variable));
}

void CSymbols::addStruct(CStruct structure) {
    for (CStruct& known : structs_) {
        if (known.name == structure.name) return;
    }
    structs_.push_back(std::move(structure));
    // What points at this structure was read before its size was known.
    for (CVariable& v : variables_) fillStructSizes(v.type);
    for (CLocal& l : locals_) fillStructSizes(l.type);
    for (CStruct& s : structs_) {
        for (CMember& m : s.members) fillStructSizes(m.type);
    }
}

std::uint32_t CSymbols::structSize(std::string_view name) const {
    const CStruct* s = structure(name);
    if (!s) return 0;
    std::uint32_t size = 0;
    for (const CMember& m : s->members) size = std::max(size, m.offset + m.type.size);
    return size;
}

// A pointer's chain gives no size for the structure it points at; its definition does.
void CSymbols::fillStructSizes(CType& type) const {
    if (type.kind == CType::Kind::structure && type.size == 0)
        type.size = structSize(type.structName);
    if (!type.inner) return;
    if (type.inner->kind == CType::Kind::structure && type.inner->size != 0) return;
    if (type.inner->kind != CType::Kind::structure && !type.inner->inner) return;
    CType inner = *type.inner;
    fillStructSizes(inner);
    type.inner = std::make_shared<const CType>(std::move(inner));
}

void CSymbols::addFunctionStart(std::string_view name, std::uint32_t linkedAddress) {
    starts_.emplace_back(std::string(name), linkedAddress);
}

void CSymbols::addFunctionEnd(std::string_view name, std::uint32_t linkedAddress) {
    auto it = std::find_if(starts_.rbegin(), starts_.rend(),
                           [&](const auto& start) { return start.first == name; });
    if (it == starts_.rend() || it->second > linkedAddress) return;
    CFunction function;
    function.name = std::string(name);
    function.start = static_cast<std::uint16_t>(it->second & 0xFFFF);
    function.end = static_cast<std::uint16_t>(linkedAddress & 0xFFFF);
    function.bank = it->second > 0xFFFF ? static_cast<std::int16_t>((it->second >> 16) & 0xFF) : -1;
    functions_.push_back(std::move(function));
}

void CSymbols::addLocal(CLocal local) {
    for (const CLocal& known : locals_) {
        if (known.function == local.function && known.name == local.name &&
            known.level == local.level && known.block == local.block)
            return;
    }
    fillStructSizes(local.type);
    locals_.push_back(std::move(local));
}

void CSymbols::placeStatic(std::string_view function, std::string_view name,
                           std::uint32_t linkedAddress) {
    for (CLocal& l : locals_) {
        if (l.place == CLocal::Place::fixed && l.function == function && l.name == name) {
            l.address = linkedAddress;
            l.hasAddress = true;
        }
    }
}

std::vector<const CLocal*> CSymbols::localsOf(std::string_view function) const {
    std::vector<const CLocal*> found;
    for (const CLocal& l : locals_) {
        if (l.function == function) found.push_back(&l);
    }
    return found;
}

const CLocal* CSymbols::local(std::string_view function, std::string_view name) const {
    const CLocal* best = nullptr;
    for (const CLocal& l : locals_) {
        if (l.function != function || l.name != name) continue;
        if (!best || l.level > best->level) best = &l;
    }
    return best;
}

void CSymbols::clear() {
    locals_.clear();
    variables_.clear();
    structs_.clear();
    functions_.clear();
    starts_.clear();
}

const CVariable* CSymbols::variable(std::string_view name) const {
    const CVariable* staticOne = nullptr;
    for (const CVariable& v : variables_) {
        if (v.name != name) continue;
        if (v.module.empty()) return &v;
        if (!staticOne) staticOne = &v;
    }
    return staticOne;
}

const CStruct* CSymbols::structure(std::string_view name) const {
    for (const CStruct& s : structs_) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

}  // namespace quarvo
