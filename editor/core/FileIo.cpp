// File reading and the write-beside-then-rename replace.
#include "editor/core/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kubbo {

namespace {

std::string failure(const char* what, const std::string& path, int err) {
    return std::string(what) + " \"" + path + "\": " + std::strerror(err);
}

}  // namespace

bool readFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error,
                   std::size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = failure("Cannot open", path, errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        error = failure("Cannot read", path, EISDIR);
        return false;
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
            error = failure("Cannot read", path, err);
            return false;
        }
        if (got == 0) break;
        data.insert(data.end(), chunk, chunk + got);
    }
    ::close(fd);
    bytes = std::move(data);
    return true;
}

bool replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
    // Through a symbolic link the file it points at is replaced, and the link stays.
    std::string target = path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    static std::atomic<unsigned> serial{0};
    const std::string temp =
        target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
    // A new file gets the usual permissions (0666 less the umask); an existing one keeps its own.
    mode_t mode = 0666;
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode)) {
        error = failure("Cannot create", path, EISDIR);
        return false;
    }
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        error = failure("Cannot create", path, errno);
        return false;
    }
    auto abandon = [&](const char* what, int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        error = failure(what, path, err);
        return false;
    };
    if (existed && ::fchmod(fd, old.st_mode & 07777) != 0) return abandon("Cannot create", errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return abandon("Cannot write", errno);
        }
        done += static_cast<std::size_t>(put);
    }
    if (::fsync(fd) != 0) return abandon("Cannot write", errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        error = failure("Cannot write", path, err);
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        error = failure("Cannot write", path, err);
        return false;
    }
    return true;
}

}  // namespace kubbo
