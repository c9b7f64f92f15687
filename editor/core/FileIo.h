// Whole-file reading and replacing writes that never destroy the previous file on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kubbo {

// Reads at most maxBytes bytes of the file (all of it by default). On failure returns false and a
// one-line error text naming the file and the system's reason.
bool readFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error,
                   std::size_t maxBytes = SIZE_MAX);

// Writes the bytes to a new file beside path and renames it over path only when every byte is on
// disk, so a failure half-way leaves the old file as it was. On failure returns false and an error
// text.
bool replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace kubbo
