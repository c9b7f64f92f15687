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

// Replaces the file through files::replaceFile, the writer both programs share (see
// common/FileWriter.h: temporary beside the target, synced, renamed over it; links followed and
// only a regular file the user may write replaced, as files::checkReplaceTarget says; temporaries
// of killed earlier saves removed). On failure returns false and `Cannot write "path": reason`.
bool replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);

// The name prefix of the writer's temporaries for a target named base; exposed so that tests can
// recognise them.
std::string temporaryPrefix(const std::string& base);

}  // namespace kubbo
