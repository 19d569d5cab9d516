#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ZelTest/ArgumentVector.h"

extern char** environ;

namespace ZelTest {

// A program started with an argument vector (no shell) that runs while the
// test watches it: its standard output and error go to one file, its
// environment is this process's with some variables replaced or removed.
// A child still running at destruction is killed.
class ChildProcess {
public:
    // Variables mapped to std::nullopt are removed from the child's environment.
    using Environment = std::map<std::string, std::optional<std::string>>;

    ChildProcess(const std::vector<std::string>& arguments, const Environment& changes, const std::string& outputFile)
    {
        const std::vector<std::string> environment = MergedEnvironment(changes);
        std::vector<char*> envp = ArgumentVector(environment);
        std::vector<char*> argv = ArgumentVector(arguments);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    ~ChildProcess()
    {
        if (IsRunning()) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    bool IsRunning() const { return pid_ > 0 && !status_; }

    bool Signal(int signal) const { return IsRunning() && ::kill(pid_, signal) == 0; }

    // The raw wait status once the child has ended within the timeout.
    std::optional<int> Wait(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (IsRunning()) {
            int status = 0;
            const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
            if (ended == pid_) {
                status_ = status;
                break;
            }
            if (ended < 0 && errno != EINTR) {
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status_;
    }

    // The exit code when the child exited within the timeout; -1 otherwise
    // (still running, or ended by a signal).
    int WaitForExitCode(std::chrono::milliseconds timeout)
    {
        const std::optional<int> status = Wait(timeout);
        return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }

private:
    static std::vector<std::string> MergedEnvironment(const Environment& changes)
    {
        std::vector<std::string> merged;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const char* equals = std::strchr(*entry, '=');
            const std::string name = equals != nullptr ? std::string(*entry, static_cast<size_t>(equals - *entry)) : std::string(*entry);
            if (changes.find(name) == changes.end()) {
                merged.emplace_back(*entry);
            }
        }
        for (const auto& [name, value] : changes) {
            if (value) {
                merged.push_back(name + "=" + *value);
            }
        }
        return merged;
    }

    pid_t pid_ = -1;
    std::optional<int> status_;
};

} // namespace ZelTest
