// The rule for replacing a user-named file, alone and through every writer that follows it: links,
// file types, missing folders, and an ordinary user's read-only file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ScreenPng.h"
#include "WavFile.h"
#include "common/ReplaceTarget.h"
#include "editor/core/FileIo.h"
#include "machine/MachineState.h"
#include "tests/support/OrdinaryUser.h"

namespace {

namespace fs = std::filesystem;
using kubbo::test::giveToOrdinaryUser;
using kubbo::test::runAsOrdinaryUser;

// A private folder for one test, named from the running test and the process id so that parallel
// runs don't share files. It owns everything below its path and removes it on destruction, so
// paths taken from it must not outlive it.
class ScratchFolder {
  public:
    ScratchFolder() {
        // GoogleTest returns null here when no test is running, so a ScratchFolder can only be
        // made inside a test body.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() /
                ("replace-target-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // Clears what an earlier run that died under the same process id may have left, since a
        // stale file or link would change the cases.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        // A folder without owner write or search permission can't be emptied, so each one gets
        // full owner rights before the removal. The iterator visits a folder before descending
        // into it, so the new rights already count for its contents. symlink_status keeps a link
        // to a folder from being taken for one.
        for (const auto& entry : fs::recursive_directory_iterator(path_, ec))
            if (fs::is_directory(entry.symlink_status(ec)))
                fs::permissions(entry.path(), fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    // An empty name gives the folder itself with a trailing slash, which the read-only test uses
    // to hand the whole folder over.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A file that is missing or can't be opened also gives an empty string, so a comparison with
// non-empty text checks that it exists as well.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(ReplaceTarget, FollowsLinksAndRefusesWhatIsNoRegularFile) {
    ScratchFolder dir;
    put(dir / "file", "old");
    fs::create_directory(dir / "sub");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("file", dir / "to-file");
    // A relative link is resolved from the folder that holds it, so sub/up leads to file in the
    // scratch folder and not to one beside it.
    fs::create_symlink("../file", dir / "sub/up");
    // The target is missing but its folder exists, so the name is accepted as a new file;
    // into-missing below has no folder to write in and is refused with ENOENT.
    fs::create_symlink("sub/new", dir / "dangling");
    fs::create_symlink("dangling", dir / "chain");
    fs::create_symlink(dir / "fifo", dir / "to-fifo");
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    fs::create_symlink("missing/x", dir / "into-missing");

    struct Case {
        std::string name;
        std::string reason;    // empty: accepted
        std::string resolved;  // the file written, relative to the folder
        bool exists;
    };
    const std::string noEntry = std::strerror(ENOENT);
    const Case cases[] = {
        {"file", "", "file", true},
        {"new", "", "new", false},
        {"to-file", "", "file", true},
        {"sub/up", "", "file", true},
        {"dangling", "", "sub/new", false},
        {"chain", "", "sub/new", false},
        {"folder", "not a regular file (a directory)", "", false},
        {"fifo", "not a regular file (a FIFO)", "", false},
        {"to-fifo", "not a regular file (a FIFO)", "", false},
        {"loop-a", std::strerror(ELOOP), "", false},
        {"into-missing", noEntry, "", false},
        {"missing/x", noEntry, "", false},
        {"file/x", std::strerror(ENOTDIR), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files::ReplaceTarget target;
        EXPECT_EQ(files::checkReplaceTarget(dir / c.name, target), c.reason);
        // A refused name leaves nothing to compare, so path and exists are checked for accepted
        // names only.
        if (!c.reason.empty()) continue;
        // The returned path may be spelled with a link's own steps, such as sub/../file, and may
        // name a file not yet there. weakly_canonical brings both sides to one form and accepts a
        // missing last part.
        EXPECT_EQ(fs::weakly_canonical(target.path), fs::weakly_canonical(dir / c.resolved));
        EXPECT_EQ(target.exists, c.exists);
    }
    files::ReplaceTarget target;
    EXPECT_EQ(files::checkReplaceTarget("", target), noEntry) << "an empty name names nothing";
}

// Each writer that replaces a user-named file; the empty string when it wrote.
struct Writer {
    // Shown in failure messages and also used by the last test as part of file names, so it must
    // not contain a slash.
    const char* name;
    std::function<std::string(const std::string&)> write;
};

std::vector<Writer> writers() {
    quarvo::RgbPicture picture;
    picture.width = 2;
    picture.height = 1;
    picture.rgb.assign(6, 0x80);
    return {
        {"the rule",
         [](const std::string& path) {
             files::ReplaceTarget target;
             return files::checkReplaceTarget(path, target);
         }},
        {"kubboedit's save",
         [](const std::string& path) {
             const std::vector<std::uint8_t> bytes{'n', 'e', 'w'};
             std::string error;
             return kubbo::replaceFile(path, bytes, error) ? std::string() : error;
         }},
        {"the PNG writer",
         [picture](const std::string& path) { return quarvo::writePng(path, picture); }},
        {"the state writer",
         [](const std::string& path) {
             const std::vector<std::uint8_t> bytes{'q', 's', 't'};
             return quarvo::writeFileReplacing(path, bytes);
         }},
        {"the WAV writer",
         [](const std::string& path) {
             const std::vector<std::int16_t> samples{1, 2, 3};
             return quarvo::writeWavFile(path, samples, 44100);
         }},
    };
}

// Root passes over permission bits, so the files are made first, handed to an ordinary user, and
// the writers then run as that user. The assertions on the files follow once that run is over.
TEST(ReplaceTarget, AnOrdinaryUsersReadOnlyFileIsRefusedByEveryWriter) {
    ScratchFolder dir;
    // The user's own folder and files: read-only ones, one through a link, one in a folder the
    // user made read-only, and a writable one that each writer must still replace.
    fs::permissions(dir.path(), fs::perms::owner_all);
    put(dir / "own.ro", "kept");
    fs::permissions(dir / "own.ro",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_symlink("own.ro", dir / "link.ro");
    fs::create_directory(dir / "locked");
    put(dir / "locked/inside", "kept");
    put(dir / "open.rw", "old");
    for (const char* name : {"", "own.ro", "link.ro", "locked", "locked/inside", "open.rw"})
        ASSERT_TRUE(giveToOrdinaryUser(dir / name)) << name << ": " << std::strerror(errno);
    // Locked only after the file inside it has been written and handed over. That file's own mode
    // is not restricted; it is the folder's missing write permission that must cause the refusal.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);

    struct Case {
        const char* name;
        bool refused;
    };
    const Case cases[] = {{"own.ro", true},
                          {"link.ro", true},
                          {"locked/inside", true},
                          {"locked/new", true},
                          {"open.rw", false}};
    const std::string report = dir / "report";
    // The body makes no assertions of its own: it returns a status and leaves the details in the
    // report file, which is quoted if the status is not 0.
    const int status = runAsOrdinaryUser([&] {
        std::ofstream out(report);
        int wrong = 0;
        for (const Writer& writer : writers()) {
            for (const Case& c : cases) {
                const std::string said = writer.write(dir / c.name);
                const bool refusedRightly = said.find(std::strerror(EACCES)) != std::string::npos;
                // A refusal must carry the EACCES text, so an empty answer or another error on
                // own.ro counts as wrong. For open.rw any message at all is wrong, whatever it
                // says.
                if (c.refused != refusedRightly || (!c.refused && !said.empty())) {
                    out << writer.name << " on " << c.name << ": \"" << said << "\"\n";
                    ++wrong;
                }
            }
        }
        return wrong == 0 ? 0 : 1;
    });
    // Without a real change of user the refusals can't be observed, so the test is skipped and not
    // failed.
    if (status == kubbo::test::kCannotDropRoot)
        GTEST_SKIP() << "running as root without a way to become an ordinary user";
    EXPECT_EQ(status, 0) << contents(report);

    EXPECT_EQ(contents(dir / "own.ro"), "kept");
    EXPECT_EQ(contents(dir / "locked/inside"), "kept");
    EXPECT_TRUE(fs::is_symlink(dir / "link.ro"));
    EXPECT_FALSE(fs::exists(dir / "locked/new"));
    EXPECT_NE(contents(dir / "open.rw"), "old") << "the writable file was replaced";
    // Nothing is left beside the files: no temporary of a refused or finished write.
    std::set<std::string> names;
    // Lists the top level only, so locked/inside doesn't appear. A set is used because the order
    // of directory entries is unspecified.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"own.ro", "link.ro", "locked", "open.rw", "report"}));
}

TEST(ReplaceTarget, EveryWriterFollowsALinkToANewFileAndKeepsTheLink) {
    ScratchFolder dir;
    fs::create_directory(dir / "sub");
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        // Link and target are named after the writer, so every round starts with a target that
        // doesn't exist yet.
        const std::string link = dir / (std::string("link-") + writer.name);
        const std::string target = dir / (std::string("sub/") + writer.name);
        fs::create_symlink(target, link);
        ASSERT_EQ(writer.write(link), "");
        EXPECT_TRUE(fs::is_symlink(link));
        // The rule alone creates no file, so only the real writers are checked for one.
        // symlink_status makes sure the target is itself a regular file and not another link.
        if (std::string(writer.name) != "the rule") {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
            EXPECT_FALSE(contents(target).empty());
        }
    }
}

}  // namespace
