// File reading and the write-beside-then-rename replace.
#include "editor/core/FileIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/ReplaceTarget.h"

namespace kubbo {

namespace {

std::string failure(const char* what, const std::string& path, const std::string& reason) {
    return std::string(what) + " \"" + path + "\": " + reason;
}

std::string failure(const char* what, const std::string& path, int err) {
    return failure(what, path, std::strerror(err));
}

std::string dirName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes temporaries of earlier saves of this target whose writer is gone: a writer holds a lock
// on its temporary until it has renamed it, and a killed writer's lock went with it.
void removeLeftovers(const std::string& dir, const std::string& prefix) {
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return;
    const int dirFd = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const int fd =
            ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(folder);
}

mode_t creationMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void syncFolder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The new file is in place either way; a folder that cannot be synced has nothing to report.
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string temporaryPrefix(const std::string& base) {
    // Keep the name within the file system's limit of 255 bytes for any target name.
    return "." + base.substr(0, 200) + ".kubbo-save-";
}

bool readFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error,
                   std::size_t maxBytes, int* errorNumber) {
    auto fail = [&](const std::string& text, int err) {
        error = text;
        if (errorNumber) *errorNumber = err;
        return false;
    };
    // Not blocking on open: a FIFO without a writer would otherwise hang here.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return fail(failure("Cannot open", path, err), err);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(failure("Cannot read", path, err), err);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(failure("Cannot read", path, files::notRegularFile(info.st_mode)), 0);
    }
    std::vector<std::uint8_t> data;
    std::uint8_t chunk[65536];
    while (data.size() < maxBytes) {
        const std::size_t want = std::min(sizeof chunk, maxBytes - data.size());
        const ssize_t got = ::read(fd, chunk, want);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return fail(failure("Cannot read", path, err), err);
        }
        if (got == 0) break;
        data.insert(data.end(), chunk, chunk + got);
    }
    ::close(fd);
    bytes = std::move(data);
    return true;
}

bool replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
    files::ReplaceTarget checked;
    if (const std::string reason = files::checkReplaceTarget(path, checked); !reason.empty()) {
        error = failure("Cannot write", path, reason);
        return false;
    }
    const std::string& target = checked.path;
    const bool existed = checked.exists;

    const std::string dir = dirName(target);
    const std::string prefix = temporaryPrefix(baseName(target));
    removeLeftovers(dir, prefix);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
        temp = dir + "/" + prefix + "XXXXXX";
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) {
            error = failure("Cannot write", path, errno);
            return false;
        }
        // Another save's clean-up may have taken the file before it was locked; then make another.
        struct stat mine {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &mine) != 0 || mine.st_nlink == 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        error = failure("Cannot write", path, EAGAIN);
        return false;
    }
    auto abandon = [&](int failed) {
        ::unlink(temp.c_str());
        ::close(fd);
        error = failure("Cannot write", path, failed);
        return false;
    };
    // A new file gets the usual permissions (0666 less the umask); an existing one keeps its own.
    const mode_t mode = existed ? static_cast<mode_t>(checked.mode) : creationMode();
    if (::fchmod(fd, mode) != 0) return abandon(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return abandon(errno);
        }
        done += static_cast<std::size_t>(put);
    }
    if (::fsync(fd) != 0) return abandon(errno);
    // Renamed while still locked, so no other save takes it for a leftover.
    if (::rename(temp.c_str(), target.c_str()) != 0) return abandon(errno);
    syncFolder(dir);
    ::close(fd);  // every byte was synced before the rename; nothing is left to fail here
    return true;
}

}  // namespace kubbo
