// Reading C type names: specifier words in any order, then pointer stars, qualifiers ignored.
#include "debug/CTypeNames.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace quarvo {

namespace {

void skipSpace(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
}

std::string_view wordAt(std::string_view text, std::size_t from) {
    std::size_t end = from;
    while (end < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
        ++end;
    return text.substr(from, end - from);
}

}  // namespace

std::string cPointerText(const CType& pointee) {
    return pointee.text + (pointee.kind == CType::Kind::pointer ? "*" : " *");
}

bool cTypeNameAt(std::string_view text, std::size_t pos) {
    skipSpace(text, pos);
    static constexpr std::string_view kStarts[] = {"signed", "unsigned", "char",  "short",   "int",
                                                   "long",   "_Bool",    "bool",  "float",   "void",
                                                   "struct", "union",    "const", "volatile"};
    const std::string_view word = wordAt(text, pos);
    return std::find(std::begin(kStarts), std::end(kStarts), word) != std::end(kStarts);
}

bool readCTypeName(std::string_view text, std::size_t& pos, const CSymbols* symbols, CType& type,
                   std::string& error) {
    bool isSigned = true, sawSign = false;
    int longs = 0;
    std::string base;
    std::string tag;
    for (;;) {
        skipSpace(text, pos);
        const std::string_view word = wordAt(text, pos);
        if (word.empty()) break;
        if (word == "const" || word == "volatile") {
        } else if (word == "signed" || word == "unsigned") {
            isSigned = word == "signed";
            sawSign = true;
        } else if (word == "long") {
            ++longs;
        } else if (word == "short" || word == "int" || word == "char" || word == "_Bool" ||
                   word == "bool" || word == "float" || word == "void") {
            if (!base.empty() && !(base == "short" && word == "int")) break;
            if (base.empty()) base = std::string(word);
        } else if (word == "struct" || word == "union") {
            pos += word.size();
            skipSpace(text, pos);
            tag = std::string(wordAt(text, pos));
            if (tag.empty()) {
                error = "a structure's name is expected at " + std::to_string(pos + 1);
                return false;
            }
            if (!symbols || !symbols->structure(tag)) {
                error = "unknown structure '" + tag + "'";
                return false;
            }
            pos += tag.size();
            continue;
        } else {
            break;
        }
        pos += word.size();
    }
    if (!tag.empty()) {
        type.kind = CType::Kind::structure;
        type.structName = tag;
        type.size = symbols->structSize(tag);
        type.text = "struct " + tag;
    } else if (base == "void") {
        type.kind = CType::Kind::none;
        type.text = "void";
    } else if (base == "float") {
        type.kind = CType::Kind::floating;
        type.size = 4;
        type.text = "float";
    } else if (base == "_Bool" || base == "bool") {
        type.kind = CType::Kind::integer;
        type.size = 1;
        type.isSigned = false;
        type.text = "_Bool";
    } else {
        // SDCC's plain char is unsigned.
        type.kind = CType::Kind::integer;
        type.isSigned = base == "char" && !sawSign ? false : isSigned;
        type.size = base == "char" ? 1 : longs >= 2 ? 8 : longs == 1 ? 4 : 2;
        const char* name = base == "char"    ? "char"
                           : base == "short" ? "short"
                           : longs >= 2      ? "long long"
                           : longs == 1      ? "long"
                                             : "int";
        type.text = (type.isSigned ? std::string() : std::string("unsigned ")) + name;
    }
    for (;;) {
        skipSpace(text, pos);
        if (pos < text.size() && text[pos] == '*') {
            ++pos;
            CType pointer;
            pointer.kind = CType::Kind::pointer;
            pointer.size = 2;
            pointer.text = cPointerText(type);
            pointer.inner = std::make_shared<const CType>(std::move(type));
            type = std::move(pointer);
        } else if (wordAt(text, pos) == "const" || wordAt(text, pos) == "volatile") {
            pos += wordAt(text, pos).size();
        } else {
            return true;
        }
    }
}

}  // namespace quarvo
