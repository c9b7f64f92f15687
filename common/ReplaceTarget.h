// The one rule both programs follow before they replace a file the user named.
#pragma once

#include <string>

namespace files {

// Where a write of a user-named file lands.
struct ReplaceTarget {
    std::string path;     // the file finally written: symbolic links followed, the last may dangle
    bool exists = false;  // a regular file is there now
    unsigned mode = 0;    // its permission bits when it exists
};

// Why a file of this type (st_mode) is not read or written: "not a regular file (a FIFO)".
std::string notRegularFile(unsigned mode);

// May the file the user named as `path` be replaced (or created)? Symbolic links are followed to
// the file they name, existing or new; what is written must be a regular file in an existing
// folder that the user may write, and an existing file must itself be writable by the user (the
// rename over it would otherwise ignore its read-only bit). Returns an empty string and fills
// `target`, or returns the reason in the system's words ("Permission denied", "not a regular file
// (a FIFO)").
std::string checkReplaceTarget(const std::string& path, ReplaceTarget& target);

}  // namespace files
