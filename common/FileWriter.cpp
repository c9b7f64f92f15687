// The one file writer: temporary beside the target, write, fsync, rename, folder fsync.
#include "common/FileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/ReplaceTarget.h"

namespace files {

namespace {

constexpr std::size_t kUniqueLength = 6;  // the XXXXXX mkostemp fills

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// kubboedit's saves named their temporaries so before both programs shared this writer; what a
// killed one of those left is cleared up as well.
std::string earlierPrefix(const std::string& base) {
    return "." + base.substr(0, 200) + ".kubbo-save-";
}

bool isTemporaryOf(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + kUniqueLength || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// Removes temporaries of earlier writes of this target whose writer is gone: a writer holds a lock
// on its temporary until it has renamed it, and a killed writer's lock went with it.
void removeLeftovers(const std::string& folder, const std::string& base) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::string prefix = temporaryPrefix(base);
    const std::string earlier = earlierPrefix(base);
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isTemporaryOf(name, prefix) && !isTemporaryOf(name, earlier)) continue;
        const int fd =
            ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

mode_t creationMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The new file is in place either way; a folder that cannot be synced has nothing to report.
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string temporaryPrefix(const std::string& base) {
    // Keeps the name within the file system's limit of 255 bytes for any target name.
    return "." + base.substr(0, 200) + ".saving-";
}

ReplacingWriter::~ReplacingWriter() {
    abandon();
}

void ReplacingWriter::abandon() {
    if (fd_ < 0) return;
    ::unlink(temporary_.c_str());
    ::close(fd_);
    fd_ = -1;
}

std::string ReplacingWriter::fail(int error) {
    abandon();
    return std::strerror(error);
}

std::string ReplacingWriter::open(const std::string& path) {
    abandon();
    ReplaceTarget checked;
    if (std::string reason = checkReplaceTarget(path, checked); !reason.empty()) return reason;
    target_ = checked.path;
    folder_ = folderOf(target_);
    const std::string base = baseName(target_);
    removeLeftovers(folder_, base);

    for (int attempt = 0; attempt < 10 && fd_ < 0; ++attempt) {
        temporary_ = folder_ + "/" + temporaryPrefix(base) + std::string(kUniqueLength, 'X');
        fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
        if (fd_ < 0) return std::strerror(errno);
        // Another write's clean-up may have taken the file before it was locked; then make another.
        struct stat mine {};
        if (::flock(fd_, LOCK_EX) != 0 || ::fstat(fd_, &mine) != 0 || mine.st_nlink == 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    if (fd_ < 0) return std::strerror(EAGAIN);
    // A new file gets the usual permissions; an existing one keeps its own.
    const mode_t mode = checked.exists ? static_cast<mode_t>(checked.mode) : creationMode();
    if (::fchmod(fd_, mode) != 0) return fail(errno);
    return {};
}

std::string ReplacingWriter::write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) return std::strerror(EBADF);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        done += static_cast<std::size_t>(put);
    }
    return {};
}

std::string ReplacingWriter::commit() {
    if (fd_ < 0) return std::strerror(EBADF);
    if (::fsync(fd_) != 0) return fail(errno);
    // Renamed while still locked, so no other write takes it for a leftover.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(errno);
    syncFolder(folder_);
    ::close(fd_);  // every byte was synced before the rename; nothing is left to fail here
    fd_ = -1;
    return {};
}

std::string replaceFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    ReplacingWriter writer;
    std::string reason = writer.open(path);
    if (reason.empty()) reason = writer.write(bytes);
    if (reason.empty()) reason = writer.commit();
    return reason;
}

}  // namespace files
