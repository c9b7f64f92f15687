// Readers of symbol and line files into one SymbolTable: the project assembler's label file,
// WLA-DX .sym, SDCC .noi, .map and .cdb. Lines a reader does not understand are skipped and
// counted.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debug/SymbolTable.h"

namespace quarvo {

enum class SymbolFormat { labelFile, wlaSym, noi, map, cdb };

struct ReadCounts {
    std::size_t added = 0;          // labels and lines taken into the table
    std::size_t notUnderstood = 0;  // lines skipped because they made no sense
};

// The format a file's extension names (".lbl", ".sym", ".noi", ".map", ".cdb"), if any.
std::optional<SymbolFormat> symbolFormatFor(std::string_view path);

ReadCounts readSymbols(std::string_view text, SymbolFormat format, SymbolTable& table);

struct SymbolLoad {
    bool ok = false;
    std::string path;
    ReadCounts counts;
    // For people: why the file could not be read ("Unable to read foo.sym.", "foo.sym is a
    // folder.", "foo.sym is not a regular file.", "foo.sym: the file is over 64 MB."), or, with ok,
    // "Nothing understood in foo.sym." when it gave no symbol and no line, or "12 lines of foo.sym
    // were not understood"; empty when all went well.
    std::string message;
};

// Reads one file in the format its extension names.
SymbolLoad loadSymbolFile(const std::string& path, SymbolTable& table);

// Every file beside the image with the image's base name and a symbol extension, best sources
// first (the .cdb names C functions; the others add what it lacks).
std::vector<SymbolLoad> loadSymbolsBeside(const std::string& imagePath, SymbolTable& table);

}  // namespace quarvo
