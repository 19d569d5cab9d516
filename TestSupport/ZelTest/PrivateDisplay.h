#pragma once

// For tests that read windows back from the screen: an X server of the
// test's own, so that windows of other tests running at the same time can
// neither cover its windows nor take their keyboard focus.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ZelTest/ArgumentVector.h"

extern char** environ;

namespace ZelTest {

// Starts a virtual X server (Xvfb, local connections only, with GLX) with a
// screen of the given size and depth and points DISPLAY at it while it runs;
// the server ends with the object, which points DISPLAY back at the display
// named before, or with the thread that made it when the process dies first
// (a crash, a kill). Without Xvfb, DISPLAY stays as it was and IsRunning is
// false.
class PrivateDisplay {
public:
    explicit PrivateDisplay(const std::string& screen = "1280x800x24")
    {
        if (const char* before = std::getenv("DISPLAY"); before != nullptr) {
            before_ = before;
            hadBefore_ = true;
        }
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
        // Found before the fork: the child of a threaded process may only
        // make calls that take no lock.
        const std::string program = FindProgram(arguments.front());
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (program.empty() || devNull < 0) {
            if (devNull >= 0) {
                ::close(devNull);
            }
            return;
        }
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) {
                ::_exit(127);
            }
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
            ::execve(program.c_str(), argv.data(), environ);
            ::_exit(127);
        }
        ::close(devNull);
        if (pid_ < 0) {
            pid_ = -1;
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
            // The socket may be another process's server on the same number,
            // whose lock ours is about to lose to: ready only once the lock
            // names our server.
            if (Accepts(socketPath) && LockHolder(display) == pid_) {
                ::setenv("DISPLAY", name.c_str(), 1);
                name_ = name;
                running_ = true;
                return;
            }
            ::usleep(10000);
        }
        Stop();
    }

    // The process that holds the lock of the display number, or -1.
    static pid_t LockHolder(int display)
    {
        std::ifstream lock("/tmp/.X" + std::to_string(display) + "-lock");
        long holder = -1;
        return lock >> holder ? static_cast<pid_t>(holder) : -1;
    }

    static std::string FindProgram(const std::string& name)
    {
        const char* path = std::getenv("PATH");
        std::string folders = path != nullptr ? path : "/usr/bin:/bin";
        size_t start = 0;
        while (start <= folders.size()) {
            const size_t end = std::min(folders.find(':', start), folders.size());
            std::string candidate = folders.substr(start, end - start);
            candidate += '/';
            candidate += name;
            if (end > start && ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
            start = end + 1;
        }
        return {};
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
        // A later test of the process must not find DISPLAY naming a server
        // that has gone. Left alone when someone pointed it elsewhere since.
        const char* now = std::getenv("DISPLAY");
        if (running_ && now != nullptr && name_ == now) {
            if (hadBefore_) {
                ::setenv("DISPLAY", before_.c_str(), 1);
            } else {
                ::unsetenv("DISPLAY");
            }
        }
        running_ = false;
    }

    pid_t pid_ = -1;
    bool running_ = false;
    std::string name_;
    std::string before_;
    bool hadBefore_ = false;
};

// The X server of the toolkit run in the test process itself, made at the
// first call and kept until the process ends; whether it runs. The toolkit
// opens its display once in a process and keeps it to the end, so every
// test that shows windows in the process must share this one server: a
// server of a test's own would end under the toolkit's connection, and a
// second one would get DISPLAY while the windows stay on the first. Its
// screen is the largest such tests need.
inline bool StartProcessDisplay()
{
    static const PrivateDisplay display("1920x1080x24");
    return display.IsRunning();
}

} // namespace ZelTest
