#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace ZelTest {

// Runs work in a child process without the superuser's rights (as "nobody"
// when the tests run as root), so that file permissions apply. The result is
// work's exit code (0..125), or none when the child could not drop its rights
// or did not end normally. work must not log or touch other threads' locks:
// only this thread exists in the child.
template <typename Work>
std::optional<int> RunUnprivileged(Work work)
{
    constexpr int kCannotDrop = 126;
    constexpr uid_t kNobody = 65534;
    const pid_t pid = ::fork();
    if (pid < 0) {
        return std::nullopt;
    }
    if (pid == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(kCannotDrop);
        }
        ::_exit(work());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == kCannotDrop) {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

} // namespace ZelTest
