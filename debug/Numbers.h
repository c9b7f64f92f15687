// Numbers as the debugger's inputs write them: symbol files, go-to fields, conditions and the
// saved breakpoints.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace quarvo {

// The whole of `digits` as a number of type T in `base`; std::nullopt when anything else is
// there or the value does not fit T.
template <class T>
std::optional<T> wholeNumber(std::string_view digits, int base) {
    T value{};
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// Takes a hexadecimal marker off `text` ("$1F", "0x1F", "1Fh") and says 16; `plainBase` when
// there is none.
inline int takeRadix(std::string_view& text, int plainBase) {
    if (!text.empty() && text.front() == '$') {
        text.remove_prefix(1);
        return 16;
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        return 16;
    }
    if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
        text.remove_suffix(1);
        return 16;
    }
    return plainBase;
}

}  // namespace quarvo
