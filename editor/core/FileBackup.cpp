// keepBackup: reads the old file whole and writes it as the backup with the same safe replace.
#include "editor/core/FileBackup.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "editor/core/FileIo.h"

namespace kubbo {

std::string backupPath(const std::string& path) {
    return path + ".bak";
}

// True means the save may go on, including when there was nothing to keep; on false, error holds
// the full message.
bool keepBackup(const std::string& path, std::string& error) {
    const std::string backup = backupPath(path);
    auto fail = [&](const std::string& reason) {
        error =
            "Not saved: cannot keep the previous \"" + path + "\" as \"" + backup + "\": " + reason;
        return false;
    };
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // No file yet, as on a first save, so there is nothing to back up.
        if (errno == ENOENT) return true;
        return fail(std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) return true;
    std::vector<std::uint8_t> old;
    std::string reason;
    // The old file is read completely before the backup is touched, so a failed read leaves the
    // earlier backup as it was.
    if (!readFileBytes(path, old, reason)) return fail(reason);
    if (!replaceFile(backup, old, reason)) return fail(reason);
    return true;
}

}  // namespace kubbo
