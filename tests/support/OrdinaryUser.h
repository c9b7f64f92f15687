// Running part of a test as an ordinary user: the tests run as root here and in CI, and root may
// write any file, so permission refusals are tried in a child that has become nobody.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace kubbo::test {

inline constexpr uid_t kNobody = 65534;
inline constexpr int kCannotDropRoot = 99;  // a status no program under test returns

// Runs `body` in a forked child, as nobody when this process is root, and returns the child's exit
// status (its return value), kCannotDropRoot when root could not be left, -1 on a crash.
inline int runAsOrdinaryUser(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
                                 ::setuid(kNobody) != 0 || ::geteuid() == 0))
            ::_exit(kCannotDropRoot);
        const int status = body();
        std::fflush(nullptr);
        ::_exit(status);
    }
    int raw = 0;
    if (::waitpid(pid, &raw, 0) != pid) return -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Hands a file or folder to the user runAsOrdinaryUser becomes (a no-op unless root), so that it
// is that user's own, as a user's file is.
inline bool giveToOrdinaryUser(const std::string& path) {
    if (::geteuid() != 0) return true;
    return ::lchown(path.c_str(), kNobody, kNobody) == 0;
}

}  // namespace kubbo::test
