#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "ZelTest/ArgumentVector.h"

extern char** environ;

namespace ZelTest {

// The video-mapping editor's stand-in program (Products/Mirovane/Common/
// TestPrograms/StandInEditor.cpp, where its commands are listed), driven one
// command line at a time. Its standard error stays the test's. A stand-in
// still running at destruction is told to quit, then killed.
class StandInEditor {
public:
#ifdef ZEL_STAND_IN_EDITOR
    StandInEditor()
        : StandInEditor(ZEL_STAND_IN_EDITOR)
    {
    }
#endif
    explicit StandInEditor(const std::string& program)
    {
        // One socket for both directions: a write to a stand-in that died
        // fails instead of raising SIGPIPE.
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        const std::vector<std::string> arguments{program};
        std::vector<char*> argv = ArgumentVector(arguments);
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        socket_ = ends[0];
    }

    ~StandInEditor()
    {
        // The end of its input makes it leave and end.
        ::shutdown(socket_, SHUT_WR);
        if (pid_ > 0 && !ended_) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            int status = 0;
            while (::waitpid(pid_, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
                ::usleep(2000);
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                Kill();
            }
        }
        ::close(socket_);
    }

    StandInEditor(const StandInEditor&) = delete;
    StandInEditor& operator=(const StandInEditor&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // The answer line without its line end; empty when none came in time.
    std::string Send(const std::string& command, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        const std::string line = command + "\n";
        if (ended_ || ::send(socket_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
            return {};
        }
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const std::size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string answer = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return answer;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{socket_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                return {};
            }
            char chunk[4096];
            const ssize_t got = ::read(socket_, chunk, sizeof chunk);
            if (got <= 0) {
                return {};
            }
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // SIGKILL, and the process reaped: it no longer exists once this returns.
    void Kill()
    {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            ended_ = true;
        }
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int socket_ = -1;
    std::string buffer_;
};

} // namespace ZelTest
