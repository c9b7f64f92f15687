// Breakpoints kept across sessions: one small text file per image in a folder of the settings,
// found by the image's path first, then by its contents (a copied or renamed image).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "debug/BreakpointBook.h"

namespace quarvo {

struct SavedBreakpoints {
    std::string imagePath;                // absolute
    std::uint64_t contents = 0;           // imageContentsHash of the image
    std::vector<UserBreakpoint> entries;  // ids and hit counts are not kept
};

// FNV-1a over the image's bytes: the key when the path does not find a file.
std::uint64_t imageContentsHash(std::span<const std::uint8_t> image);

// The file's text, and reading it back: std::nullopt for a file that is not one of ours; a line
// that is not understood is skipped.
std::string formatBreakpointFile(const SavedBreakpoints& saved);
std::optional<SavedBreakpoints> parseBreakpointFile(std::string_view text);

class BreakpointStore {
  public:
    // `folder` is created when the first file is written.
    explicit BreakpointStore(std::string folder) : folder_(std::move(folder)) {}

    const std::string& folder() const { return folder_; }
    // Writes the image's file (a new file then renamed over the old one, so a crash leaves one
    // or the other); the reason when it could not, empty when done.
    std::string save(const SavedBreakpoints& saved) const;
    // The saved breakpoints of the image at `imagePath`, else of one with the same contents (the
    // newest such file); std::nullopt when there are none.
    std::optional<SavedBreakpoints> load(const std::string& imagePath,
                                         std::uint64_t contents) const;
    // The file that holds the breakpoints of the image at `imagePath`.
    std::string fileFor(const std::string& imagePath) const;

  private:
    std::string folder_;
};

}  // namespace quarvo
