// File reading, and kubboedit's face of the shared file writer.
#include "editor/core/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/FileWriter.h"
#include "common/ReplaceTarget.h"

namespace kubbo {

namespace {

std::string failure(const char* what, const std::string& path, const std::string& reason) {
    return std::string(what) + " \"" + path + "\": " + reason;
}

std::string failure(const char* what, const std::string& path, int err) {
    return failure(what, path, std::strerror(err));
}

}  // namespace

std::string temporaryPrefix(const std::string& base) {
    return files::temporaryPrefix(base);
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
    const std::string reason = files::replaceFile(path, bytes);
    if (reason.empty()) return true;
    error = failure("Cannot write", path, reason);
    return false;
}

}  // namespace kubbo
