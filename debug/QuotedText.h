// Text from outside (a client's name, a typed expression) as messages quote it: cut to a length a
// message can carry, so a megabyte of input does not come back as a megabyte of error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarvo {

constexpr std::size_t kMaxQuotedCharacters = 100;

// `text` whole when it has at most `limit` characters (UTF-8 sequences count as one, and are never
// split), else its first `limit` characters and "…".
inline std::string quotedText(std::string_view text, std::size_t limit = kMaxQuotedCharacters) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A byte that does not continue a sequence starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters++ == limit) return std::string(text.substr(0, i)) + "\u2026";
    }
    return std::string(text);
}

}  // namespace quarvo
