// The one rule both programs follow before they replace a file the user named.
#include "common/ReplaceTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace files {

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::string notRegularFile(unsigned mode) {
    const char* kind = "a special file";
    if (S_ISDIR(mode))
        kind = "a directory";
    else if (S_ISFIFO(mode))
        kind = "a FIFO";
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        kind = "a device";
    else if (S_ISSOCK(mode))
        kind = "a socket";
    return std::string("not a regular file (") + kind + ")";
}

std::string checkReplaceTarget(const std::string& path, ReplaceTarget& target) {
    target = {};
    if (path.empty()) return std::strerror(ENOENT);
    // Links are followed by hand so that a dangling one still names the file to create.
    std::string name = path;
    struct stat info {};
    bool found = false;
    for (int hops = 0;; ++hops) {
        if (::lstat(name.c_str(), &info) != 0) {
            if (errno != ENOENT) return std::strerror(errno);
            break;
        }
        if (!S_ISLNK(info.st_mode)) {
            found = true;
            break;
        }
        if (hops == 40) return std::strerror(ELOOP);  // as the system gives up on a link cycle
        std::string link(PATH_MAX, '\0');
        const ssize_t got = ::readlink(name.c_str(), link.data(), link.size());
        if (got < 0) return std::strerror(errno);
        link.resize(static_cast<std::size_t>(got));
        name = (link.empty() || link[0] == '/') ? link : folderOf(name) + "/" + link;
    }
    if (found && !S_ISREG(info.st_mode)) return notRegularFile(info.st_mode);

    // The new file is made beside the target and renamed over it: that needs the folder.
    const std::string folder = folderOf(name);
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0) return std::strerror(errno);
    if (!S_ISDIR(folderInfo.st_mode)) return std::strerror(ENOTDIR);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return std::strerror(errno);
    // A rename never looks at the replaced file's own permission; the user's read-only bit must.
    if (found && ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0)
        return std::strerror(errno);

    target.path = name;
    target.exists = found;
    target.mode = found ? static_cast<unsigned>(info.st_mode & 07777) : 0u;
    return {};
}

}  // namespace files
