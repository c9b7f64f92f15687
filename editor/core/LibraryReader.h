// Reading a level library: the byte source with its 127-byte blocks and the record parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "editor/core/LevelStore.h"

namespace kubbo {

inline constexpr int kLibraryBlock = 127;
inline constexpr int kEndOfLibrary = 999999;

// Serves the file's bytes as the 127-byte blocks they were read in: a short final block is filled
// with zero bytes, and those are read like any other bytes.
class LibraryReader {
  public:
    explicit LibraryReader(std::span<const std::uint8_t> file);

    // The next byte (0 ... 255), or 999999 when no byte is left.
    int NextLibByte();
    // How many bytes have been taken so far (zero fill included).
    std::size_t consumed() const { return next_; }
    std::size_t fileLength() const { return file_.size(); }

  private:
    std::span<const std::uint8_t> file_;
    std::size_t paddedLength_;
    std::size_t next_ = 0;
};

// Parses the records of a library into levels 1, 2, ... of the store, which the caller has wiped.
// Returns the number of levels added (at most 100). Applies the final step of a load: the level
// made only of the zero fill of a short final block is cleared; a file whose length is an exact
// multiple of 127 has no such fill and keeps its last level.
int parseLibrary(std::span<const std::uint8_t> file, LevelStore& store);

}  // namespace kubbo
