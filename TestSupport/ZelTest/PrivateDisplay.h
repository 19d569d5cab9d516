#pragma once

// For tests that read windows back from the screen: an X server of the
// test's own, so that windows of other tests running at the same time can
// neither cover its windows nor take their keyboard focus.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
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
        // The number is ours to pick and the server's lock file refuses one
        // taken already, in any network namespace; a server left to pick
        // one itself takes no lock, and servers in namespaces of their own
        // then all take the first and share its socket file.
        const int first = kFirstDisplay + static_cast<int>(::getpid() % kDisplaySpread) * kTries;
        for (int i = 0; i < kTries && !running_; ++i) {
            Start(screen, first + i);
        }
    }

    ~PrivateDisplay() { Stop(); }

    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool IsRunning() const { return running_; }

private:
    static constexpr int kFirstDisplay = 1000;
    static constexpr int kDisplaySpread = 2000;
    static constexpr int kTries = 8;
    static constexpr int kStopWaits = 500;

    void Start(const std::string& screen, int display)
    {
        // No -displayfd: with it the server takes no lock file, and the
        // lock is what keeps two servers off one number. -noreset: a server
        // whose last client leaves would reset and refuse the next one.
        // Appended rather than added: GCC 12 takes a literal + string for an
        // overlapping copy when it inlines it at -O3.
        std::string name(1, ':');
        name += std::to_string(display);
        const std::vector<std::string> arguments = {"Xvfb",    name,
                                                    "-nolisten", "tcp", "-ac", "-screen", "0", screen,
                                                    "+extension", "GLX", "+extension", "RANDR", "-noreset"};
        std::vector<char*> argv = ArgumentVector(arguments);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        if (pid_ <= 0) {
            return;
        }
        // Ready once its socket takes a connection; it ends by itself when
        // the number is taken.
        std::string socketPath = "/tmp/.X11-unix/X";
        socketPath += std::to_string(display);
        for (int wait = 0; wait < 1000; ++wait) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            if (Accepts(socketPath)) {
                ::setenv("DISPLAY", name.c_str(), 1);
                running_ = true;
                return;
            }
            ::usleep(10000);
        }
        Stop();
    }

    static bool Accepts(const std::string& path)
    {
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (descriptor < 0) {
            return false;
        }
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        const bool connected = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        ::close(descriptor);
        return connected;
    }

    void Stop()
    {
        if (pid_ > 0) {
            // A server can hang in its own shutdown (its GL driver's threads):
            // it gets a few seconds, then it is killed.
            ::kill(pid_, SIGTERM);
            int status = 0;
            bool ended = false;
            for (int wait = 0; wait < kStopWaits && !ended; ++wait) {
                const pid_t done = ::waitpid(pid_, &status, WNOHANG);
                ended = done == pid_ || (done < 0 && errno != EINTR);
                if (!ended) {
                    ::usleep(10000);
                }
            }
            if (!ended) {
                ::kill(pid_, SIGKILL);
                while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
                }
            }
            pid_ = -1;
        }
        running_ = false;
    }

    pid_t pid_ = -1;
    bool running_ = false;
};

} // namespace ZelTest
