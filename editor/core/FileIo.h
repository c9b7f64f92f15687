// Whole-file reading and replacing writes that never destroy the previous file on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kubbo {

// Reads at most maxBytes bytes of the file (all of it by default). Only regular files are read: a
// FIFO or a device is refused at once instead of being waited on. On failure returns false, a
// one-line error text naming the file and the reason, and in errorNumber (when given) the system's
// error number, or 0 when the file is not a regular file.
bool readFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error,
                   std::size_t maxBytes = SIZE_MAX, int* errorNumber = nullptr);

// Writes the bytes to a new, uniquely named file beside path and renames it over path only when
// every byte is on disk, so a failure or a kill half-way leaves the old file as it was. The target
// follows files::checkReplaceTarget, the rule both programs share: through a symbolic link the file
// it names is written (created if it does not exist yet) and the link stays; a target that is not
// a regular file (FIFO, device, directory) or that the user may not write is refused and left
// alone. Temporary files left by earlier saves of the same
// target that were killed are removed first. On failure returns false and an error text.
bool replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);

// The name prefix of the temporary files replaceFile makes for a target named base; exposed so
// that tests can recognise them.
std::string temporaryPrefix(const std::string& base);

}  // namespace kubbo
