// The one file writer of both programs: a new file beside the target, synced, renamed over it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace files {

// Every save goes through this writer. The target is the file files::checkReplaceTarget finds for
// the path (links followed; only a regular file the user may write is replaced, or a new one made
// in a folder the user may write). The bytes go to a new, uniquely named temporary beside it,
// which is synced and then renamed over the target, and the folder is synced: a failure or a kill
// half-way leaves the old file whole. A new file gets 0666 less the umask, a replaced one keeps
// its permission bits. Temporaries of earlier writes of the same target whose writer is gone (it
// holds a lock on its temporary until the rename) are removed before a new one is made.
// Every call returns an empty string on success, else the reason in the system's words.
class ReplacingWriter {
  public:
    ReplacingWriter() = default;
    ReplacingWriter(const ReplacingWriter&) = delete;
    ReplacingWriter& operator=(const ReplacingWriter&) = delete;
    // An open temporary that was not committed is removed.
    ~ReplacingWriter();

    std::string open(const std::string& path);
    // May be called any number of times between open and commit, for a file written as it is made.
    std::string write(std::span<const std::uint8_t> bytes);
    // Syncs the temporary and renames it over the target. After a failure the temporary is gone
    // and the target is as it was.
    std::string commit();

  private:
    std::string fail(int error);
    void abandon();

    int fd_ = -1;
    std::string temporary_;
    std::string target_;
    std::string folder_;
};

// The whole file at once: open, write, commit.
std::string replaceFile(const std::string& path, std::span<const std::uint8_t> bytes);

// The name prefix of the temporaries made for a target named base (the file name, no folder); a
// temporary is this prefix and six letters or digits. Exposed so that tests can recognise them.
std::string temporaryPrefix(const std::string& base);

}  // namespace files
