#include "SystemAdapters/Linux/LinuxProcessLauncher.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

// Owns a spawn attribute object.
class SpawnAttributes {
public:
    explicit SpawnAttributes(bool newSession)
    {
        ok_ = ::posix_spawnattr_init(&attributes_) == 0;
        if (!ok_) {
            return;
        }
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (newSession) {
            flags |= POSIX_SPAWN_SETSID;
        }
        ok_ = ::posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
              ::posix_spawnattr_setsigdefault(&attributes_, &all) == 0 &&
              ::posix_spawnattr_setflags(&attributes_, flags) == 0;
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    bool ok() const { return ok_; }
    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
    bool ok_ = false;
};

int WaitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::optional<pid_t> LinuxProcessLauncher::Spawn(const std::vector<std::string>& arguments, bool newSession,
                                                 const posix_spawn_file_actions_t* actions)
{
    if (arguments.empty() || arguments.front().empty()) {
        return std::nullopt;
    }
    SpawnAttributes attributes(newSession);
    if (!attributes.ok()) {
        return std::nullopt;
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], actions, attributes.get(), argv.data(), environ) != 0) {
        return std::nullopt;
    }
    return pid;
}

bool LinuxProcessLauncher::Launch(const std::vector<std::string>& arguments)
{
    const std::optional<pid_t> pid = Spawn(arguments, true);
    if (!pid) {
        return false;
    }
    try {
        std::thread([child = *pid] { WaitFor(child); }).detach();
    } catch (const std::system_error&) {
        // Without a reaper the child still runs; it stays a zombie once it ends.
    }
    return true;
}

bool LinuxProcessLauncher::StartDetached(const std::vector<std::string>& arguments)
{
    return Spawn(arguments, true).has_value();
}

int LinuxProcessLauncher::Run(const std::vector<std::string>& arguments)
{
    const std::optional<pid_t> pid = Spawn(arguments, false);
    return pid ? WaitFor(*pid) : -1;
}

std::string LinuxProcessLauncher::MakeAbsolute(const std::string& path)
{
    if (path.empty() || path.front() == '/') {
        return path;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        return "./" + path;
    }
    return absolute.string();
}
