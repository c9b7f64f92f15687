// C type names as a debugger user writes them in casts and sizeof ("unsigned char",
// "struct actor *", "const char **"), read into the types the compiler's records give.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "debug/CSymbols.h"

namespace quarvo {

// Whether a type name starts at `pos` (spaces skipped): a keyword only a type begins with.
bool cTypeNameAt(std::string_view text, std::size_t pos);

// Reads the type name at `pos` and moves `pos` past it. A structure must be one the program
// defines (`symbols`); false and `error` for people otherwise. SDCC's sizes: char 1, short and
// int 2, long 4, long long 8, pointers 2; plain char is unsigned.
bool readCTypeName(std::string_view text, std::size_t& pos, const CSymbols* symbols, CType& type,
                   std::string& error);

// How a pointer to `pointee` is written: "struct actor *", "char **".
std::string cPointerText(const CType& pointee);

}  // namespace quarvo
