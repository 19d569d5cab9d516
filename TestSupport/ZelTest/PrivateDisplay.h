#pragma once

// For tests that read windows back from the screen: an X server of the
// test's own, so that windows of other tests running at the same time can
// neither cover its windows nor take their keyboard focus.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "ZelTest/ArgumentVector.h"

extern char** environ;

namespace ZelTest {

// Starts a virtual X server (Xvfb, local connections only, with GLX) with a
// screen of the given size and depth and points DISPLAY at it for the rest
// of the process; the server ends with the object. Without Xvfb, DISPLAY
// stays as it was and IsRunning is false.
class PrivateDisplay {
public:
    explicit PrivateDisplay(const std::string& screen = "1280x800x24")
    {
        int ready[2];
        if (::pipe(ready) != 0) {
            return;
        }
        constexpr int kReadyDescriptor = 3;
        const std::vector<std::string> arguments = {
            "Xvfb", "-displayfd", std::to_string(kReadyDescriptor), "-nolisten", "tcp", "-ac", "-screen", "0",
            screen, "+extension", "GLX", "+extension", "RANDR"};
        std::vector<char*> argv = ArgumentVector(arguments);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ready[1], kReadyDescriptor);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        std::string number;
        if (pid_ > 0) {
            // The server writes its display number and a newline once it accepts clients.
            pollfd wait = {ready[0], POLLIN, 0};
            char c = 0;
            while (::poll(&wait, 1, 10000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') {
                number += c;
            }
        }
        ::close(ready[0]);
        if (number.empty()) {
            Stop();
            return;
        }
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        running_ = true;
    }

    ~PrivateDisplay() { Stop(); }

    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool IsRunning() const { return running_; }

private:
    void Stop()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
        running_ = false;
    }

    pid_t pid_ = -1;
    bool running_ = false;
};

} // namespace ZelTest
