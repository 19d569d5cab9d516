/*
 * Runs one child process and talks to it through two pipes, one to its input and one from its
 * output and error streams. Start makes the pipes and the child, Send and Read move text, and Stop
 * closes the pipes and then presses ever harder until the child is gone. A wrapper holds one child
 * at a time: even after the child has ended by itself, Stop must run before Start works again.
 * Reap is the single place that collects the exit status.
 */
#include "Services/VisualSources/QuartzComposerPlayer/TaskWrapper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <thread>

#include "SystemAdapters/Linux/LinuxProcessLauncher.h"

namespace {

// Owns posix_spawn's file actions.
class FileActions {
public:
    FileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    bool Dup(int from, int to)
    {
        // Once a step has failed, later ones are skipped and ok() stays false, so the caller may
        // check once at the end.
        ok_ = ok_ && ::posix_spawn_file_actions_adddup2(&actions_, from, to) == 0;
        return ok_;
    }
    bool ok() const noexcept { return ok_; }
    const posix_spawn_file_actions_t* get() const noexcept { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

void CloseBoth(int pipe[2]) noexcept
{
    for (int i = 0; i < 2; ++i) {
        if (pipe[i] >= 0) {
            ::close(pipe[i]);
            pipe[i] = -1;
        }
    }
}

// Writes with SIGPIPE held back for this thread and any it raised taken
// away, so a helper that is gone never ends this process.
ssize_t WriteQuietly(int descriptor, const char* data, size_t size) noexcept
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = ::write(descriptor, data, size);
    const int error = errno;
    if (written < 0 && error == EPIPE) {
        const timespec none = {0, 0};
        // The blocked signal would be delivered as soon as the old mask returns, so it is taken
        // out of the pending set first; the zero timeout keeps this from waiting.
        while (::sigtimedwait(&pipeSignal, nullptr, &none) == SIGPIPE) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // The calls in between may change errno, and Send decides by it how to go on.
    errno = error;
    return written;
}

constexpr int kSendWaitMilliseconds = 500;
constexpr auto kExitGrace = std::chrono::milliseconds(200);
constexpr auto kTerminateGrace = std::chrono::seconds(2);

} // namespace

TaskWrapper::~TaskWrapper()
{
    Stop();
}

bool TaskWrapper::Start(const std::vector<std::string>& arguments)
{
    if (pid_ > 0 || arguments.empty() || arguments.front().empty()) {
        return false;
    }
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    // Close-on-exec keeps these ends out of unrelated children. The copies that dup2 places on the
    // standard streams do not carry the flag, so the helper keeps those.
    if (::pipe2(toChild, O_CLOEXEC) != 0) {
        return false;
    }
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        CloseBoth(toChild);
        return false;
    }
    FileActions actions;
    actions.Dup(toChild[0], STDIN_FILENO);
    actions.Dup(fromChild[1], STDOUT_FILENO);
    actions.Dup(fromChild[1], STDERR_FILENO);
    // The path is absolute, so no search of PATH takes place.
    const std::optional<pid_t> pid =
        actions.ok() ? LinuxProcessLauncher::Spawn(arguments, false, actions.get()) : std::nullopt;
    // The child's ends are closed here on success and failure alike. If this process kept the
    // output's write end, Read would never see the end of the output.
    const bool started = pid.has_value();
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (!started) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return false;
    }
    pid_ = *pid;
    // Both kept ends become non-blocking: Read drains until nothing is left, and Send bounds its
    // waiting with poll.
    input_ = toChild[1];
    output_ = fromChild[0];
    ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
    ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) | O_NONBLOCK);
    ended_ = false;
    return true;
}

bool TaskWrapper::Reap(bool block)
{
    if (pid_ <= 0 || ended_) {
        return true;
    }
    int status = 0;
    pid_t result = 0;
    do {
        result = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    // A result of 0 means the child still runs. ECHILD means there is no such child left to wait
    // for, which counts as ended too.
    if (result == pid_ || (result < 0 && errno == ECHILD)) {
        ended_ = true;
    }
    return ended_;
}

bool TaskWrapper::IsRunning()
{
    return pid_ > 0 && !Reap(false);
}

void TaskWrapper::Stop()
{
    if (pid_ <= 0) {
        return;
    }
    // Closing the pipes comes first, so a helper reading its input sees the end and can leave by
    // itself. It gets 200 ms for that, then up to two seconds after SIGTERM, and SIGKILL last.
    CloseInput();
    CloseOutput();
    const auto exitBy = std::chrono::steady_clock::now() + kExitGrace;
    while (!Reap(false) && std::chrono::steady_clock::now() < exitBy) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!ended_) {
        ::kill(pid_, SIGTERM);
        const auto killBy = std::chrono::steady_clock::now() + kTerminateGrace;
        while (!Reap(false) && std::chrono::steady_clock::now() < killBy) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (!ended_) {
        ::kill(pid_, SIGKILL);
        // Blocking is acceptable here because SIGKILL cannot be caught or ignored.
        Reap(true);
    }
    // Forgotten only once reaped: until then the system does not reuse the number, so the signals
    // above reach the right process.
    pid_ = -1;
}

void TaskWrapper::CloseInput()
{
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
}

void TaskWrapper::CloseOutput()
{
    if (output_ >= 0) {
        ::close(output_);
        output_ = -1;
    }
}

bool TaskWrapper::Send(std::string_view text)
{
    if (input_ < 0 || !IsRunning()) {
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = WriteQuietly(input_, text.data() + done, text.size() - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno == EAGAIN) {
            // A helper that stops reading must not hold the caller for ever.
            pollfd ready = {input_, POLLOUT, 0};
            if (::poll(&ready, 1, kSendWaitMilliseconds) > 0 && (ready.revents & POLLOUT) != 0) {
                continue;
            }
        }
        // Part of the command may already be written, and continuing with another would garble the
        // stream. With the input closed, later calls fail at once.
        CloseInput();
        return false;
    }
    return true;
}

bool TaskWrapper::Read(std::string& text)
{
    if (output_ < 0) {
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(output_, buffer, sizeof(buffer));
        if (count > 0) {
            text.append(buffer, static_cast<size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        // Zero bytes mean the writing side is closed. Text read before that has already been
        // appended, so the caller should use it even when the result is false.
        CloseOutput();
        return false;
    }
}

bool TaskWrapper::WaitForOutput(std::chrono::microseconds time)
{
    if (output_ < 0) {
        // Reports ready so that the caller goes on to Read, which then returns false, instead of
        // sleeping on a closed pipe.
        return true;
    }
    pollfd ready = {output_, POLLIN, 0};
    // Negative times count as zero, which only polls. 1500000 microseconds become 1 second and
    // 500000000 nanoseconds.
    const auto micros = time.count() > 0 ? time.count() : 0;
    const timespec limit = {static_cast<time_t>(micros / 1000000), static_cast<long>((micros % 1000000) * 1000)};
    // A hang-up counts as well as data, so the end of the helper's output also wakes the caller; a
    // timeout or an interrupting signal gives false.
    return ::ppoll(&ready, 1, &limit, nullptr) > 0;
}
