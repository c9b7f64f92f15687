// Reading and replacing files: special files, symbolic links, permissions, killed saves and the
// temporary files they leave.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "EditorTestSupport.h"
#include "editor/core/FileIo.h"

namespace kubbo::test {
namespace {

namespace fs = std::filesystem;

// Reserved for the helper below: a function passed to it must not return 99, or its result is
// taken for a failed switch of user.
constexpr int kCannotDropRoot = 99;

// Runs fn in a child process as an ordinary user (nobody, when the tests run as root, since root
// may write anything) and returns its exit status.
int asOrdinaryUser(const std::function<int()>& fn) {
    // The groups go first and the user last, because after setuid the process may no longer change
    // its groups. The child leaves through _exit, so it neither flushes output buffers copied from
    // the parent nor runs the test program's exit handlers. A test expectation that fails inside
    // fn would not reach the parent, so fn has to report through its return value.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(kCannotDropRoot);
        ::_exit(fn());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which no exit status can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Lists by name the temporary files that belong to one target. The prefix comes from the same
// function as in the editor core, so the tests do not repeat the naming rule. A name shorter than
// the prefix compares as different.
std::vector<std::string> temporaries(const fs::path& dir, const std::string& base) {
    std::vector<std::string> found;
    const std::string prefix = temporaryPrefix(base);
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0) found.push_back(name);
    }
    return found;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A hang on a FIFO must fail the test, not stall the run.
class Watchdog {
  public:
    // If the time runs out, SIGALRM ends the whole test program. A process has just one alarm, so
    // two of these must not overlap.
    Watchdog() { ::alarm(20); }
    ~Watchdog() { ::alarm(0); }
};

// Opening a FIFO in the plain way blocks until the other end is opened, which never happens here.
// A file's type therefore has to be found out without such an open.
TEST(FileSafety, SpecialFilesAreNeitherReadNorReplaced) {
    ScratchDir dir;
    const std::string fifo = dir.path("pipe.lib");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string device = dir.path("null.sms");
    // Creating a device node needs privileges, so this part is left out where mknod fails.
    const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
    const std::string folder = dir.path("folder.lib");
    fs::create_directory(folder);

    Watchdog watchdog;
    std::vector<std::string> targets{fifo, folder};
    if (haveDevice) targets.push_back(device);
    for (const std::string& path : targets) {
        SCOPED_TRACE(path);
        std::vector<std::uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(readFileBytes(path, bytes, error));
        EXPECT_TRUE(contains(error, "not a regular file")) << error;

        error.clear();
        EXPECT_FALSE(replaceFile(path, Bytes{1, 2, 3}, error));
        EXPECT_TRUE(contains(error, path) && contains(error, "not a regular file")) << error;
        // The refusal has to leave nothing behind, not even a temporary file beside the target.
        EXPECT_TRUE(temporaries(dir.dir(), fs::path(path).filename().string()).empty());
    }
    // Had a target been replaced by renaming a new file over it, it would now be a regular file.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(folder));
    if (haveDevice) {
        EXPECT_TRUE(fs::is_character_file(device));
    }

    // Through the model: a FIFO as library, as game image and as cartridge output.
    auto m = makeModel();
    // The die shows that a failed load leaves the levels in memory as they were.
    putDie(*m, 1, 'D', 1, 0, 0);
    const FileResult load = m->BtnLoadClick(fifo);
    EXPECT_FALSE(load.ok);
    EXPECT_EQ(m->store().dice(1).Count, 1);
    EXPECT_EQ(m->BtnSaveSmsClick(dir.path("out.sms"), fifo), SmsResult::Failed);
    EXPECT_EQ(m->errorText(), msg::kNoOriginal);
    EXPECT_TRUE(contains(m->smsFailureReason(), "not a regular file")) << m->smsFailureReason();
    // With a good original in place, the next failure can only come from the output path.
    writeBytes(dir.path("kubbo.ori"), syntheticOriginal());
    EXPECT_EQ(m->BtnSaveSmsClick(fifo, dir.path("kubbo.ori")), SmsResult::Failed);
    EXPECT_TRUE(contains(m->smsFailureReason(), "not a regular file")) << m->smsFailureReason();
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// The bytes must go to the file at the end of the links, while each link keeps its stored text.
// Replacing the link itself would cut it off from that file.
TEST(FileSafety, SymbolicLinksAreWrittenThroughAndStay) {
    ScratchDir dir;
    fs::create_directory(dir.dir() / "sub");
    struct Case {
        const char* link;
        const char* pointsTo;  // as stored in the link
        const char* file;      // what must receive the bytes
    };
    // The order matters: chain.lib goes through the dangling.lib link that the case two lines
    // above it creates. By then sub/new.lib exists as well.
    const Case cases[] = {
        {"existing.lib", "sub/real.lib", "sub/real.lib"},
        {"dangling.lib", "sub/new.lib", "sub/new.lib"},
        {"absolute.lib", "", "sub/abs.lib"},  // an absolute link, filled in below
        {"chain.lib", "dangling.lib", "sub/new.lib"},
    };
    writeBytes(dir.path("sub/real.lib"), {9, 9});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const std::string pointsTo = *c.pointsTo ? c.pointsTo : dir.path(c.file);
        // The check looks at the link itself and does not follow it, so a dangling link counts as
        // present too.
        if (!fs::is_symlink(dir.path(c.link))) fs::create_symlink(pointsTo, dir.path(c.link));
        std::string error;
        ASSERT_TRUE(replaceFile(dir.path(c.link), Bytes{4, 5, 6}, error)) << error;
        EXPECT_TRUE(fs::is_symlink(dir.path(c.link)));
        EXPECT_EQ(fs::read_symlink(dir.path(c.link)).string(), pointsTo);
        EXPECT_EQ(readBytes(dir.path(c.file)), (Bytes{4, 5, 6}));
        // Temporary files are looked for in the folder of the real file, not in that of the link.
        EXPECT_TRUE(temporaries(dir.dir() / "sub", fs::path(c.file).filename().string()).empty());
    }
}

// A rename asks only for write access to the folder, so replaceFile has to respect the file's own
// permission in another way.
TEST(FileSafety, ATargetTheUserMayNotWriteIsKept) {
    ScratchDir dir;
    // The folder lets anyone rename over the file; only the file's own permission says no.
    fs::permissions(dir.dir(), fs::perms::all);
    const std::string target = dir.path("locked.lib");
    writeBytes(target, {7, 7, 7});
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string expected = std::strerror(EACCES);
    const int status = asOrdinaryUser([&] {
        std::string error;
        // The exit status tells the outcomes apart: 1 if the file was replaced against its
        // permission, 2 if the message lacks the path or the reason, 0 if all is well.
        if (replaceFile(target, Bytes{1}, error)) return 1;
        return contains(error, target) && contains(error, expected) ? 0 : 2;
    });
    if (status == kCannotDropRoot) GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readBytes(target), (Bytes{7, 7, 7}));
    EXPECT_TRUE(temporaries(dir.dir(), "locked.lib").empty());

    // A file the user may write is replaced, and keeps its permission bits.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_all);
    // The mode 0607 lets both the owner and others write, so it fits whether the child is nobody
    // or the user who runs the tests.
    EXPECT_EQ(asOrdinaryUser([&] {
                  std::string error;
                  return replaceFile(target, Bytes{1}, error) ? 0 : 1;
              }),
              0);
    EXPECT_EQ(readBytes(target), (Bytes{1}));
    // The content is new but the mode must be the old one, not the one a freshly created file
    // would get.
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_all);
}

// Each save also removes abandoned temporary files of its own target. The lock decides which ones
// are abandoned, not their age or name.
TEST(FileSafety, LeftoversOfKilledSavesGoButALiveSavesFileStays) {
    ScratchDir dir;
    const std::string target = dir.path("game.lib");
    writeBytes(target, {1});
    const std::string prefix = temporaryPrefix("game.lib");
    const std::string dead = dir.path(prefix + "aB3dE9");
    const std::string live = dir.path(prefix + "zz0000");
    const std::string otherTarget = dir.path(temporaryPrefix("other.lib") + "aB3dE9");
    // All three hold the same byte, so only the name and the lock can make a difference.
    for (const std::string& p : {dead, live, otherTarget}) writeBytes(p, {0xEE});
    // A save still running holds a lock on its temporary file.
    const int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // An flock lock belongs to the open file, not to the process. A second open inside replaceFile
    // therefore meets it even though both happen in this test.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    std::string error;
    ASSERT_TRUE(replaceFile(target, Bytes{2, 2}, error)) << error;
    EXPECT_EQ(readBytes(target), (Bytes{2, 2}));
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(otherTarget));  // belongs to another file
    ::close(held);
    // Closing the descriptor released the lock, so the same file now counts as abandoned and the
    // next save removes it.
    ASSERT_TRUE(replaceFile(target, Bytes{3}, error)) << error;
    EXPECT_FALSE(fs::exists(live));
}

TEST(FileSafety, ASaveKilledPartWayLeavesAWholeFileAndTheNextSaveClearsUp) {
    ScratchDir dir;
    const std::string target = dir.path("big.lib");
    // Eight megabytes make a save last long enough for a kill to land in the middle of it.
    const Bytes a(8u << 20, 0xAA), b(8u << 20, 0xBB);
    writeBytes(target, a);
    bool leftover = false;
    // The loop ends with the first leftover, so each attempt starts without a temporary file. The
    // wait below depends on that, since it takes any such file as a sign of the running child.
    for (int attempt = 0; attempt < 40 && !leftover; ++attempt) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child never leaves this loop by itself. It starts with b because the target
            // already holds a, then alternates, so a mix of both contents would show.
            for (int k = 0;; ++k) {
                std::string ignored;
                replaceFile(target, k % 2 ? a : b, ignored);
            }
        }
        // Kill the writer while it is busy with a temporary file, a little later each time.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (temporaries(dir.dir(), "big.lib").empty() &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        // The delay grows from 0 to 11.7 milliseconds over the 40 attempts, so the kills fall on
        // different stages of a save.
        std::this_thread::sleep_for(std::chrono::microseconds(300 * attempt));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const Bytes now = readBytes(target);
        // The child has been waited for, so nobody writes any more. Whatever the moment of the
        // kill, the target must be one content or the other as a whole.
        ASSERT_TRUE(now == a || now == b) << "a mix of " << now.size() << " bytes";
        // A kill that lands between two saves leaves no temporary file; then the next attempt
        // tries again.
        leftover = !temporaries(dir.dir(), "big.lib").empty();
    }
    ASSERT_TRUE(leftover) << "no kill landed while a temporary file existed";
    std::string error;
    // The killed process lost its lock when it ended, so this save can clear its file away.
    ASSERT_TRUE(replaceFile(target, Bytes{5}, error)) << error;
    EXPECT_EQ(readBytes(target), (Bytes{5}));
    EXPECT_TRUE(temporaries(dir.dir(), "big.lib").empty());
}

}  // namespace
}  // namespace kubbo::test
