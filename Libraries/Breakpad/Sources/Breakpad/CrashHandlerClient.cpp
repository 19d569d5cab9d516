/*
 * Runs the handler program as a child process and exchanges one request and one reply at a time
 * with it over a socket pair. RequestDump checks that the handler lives, spawns a new one if not,
 * and then sends the request and waits for the answer. mutex_ guards the socket and the pid
 * together; the methods ending in Locked expect the caller to hold it. stopLocked brings both back
 * to the state without a handler, from which spawnLocked can start again.
 */
#include "Breakpad/CrashHandlerClient.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "Breakpad/HandlerCommandLine.h"
#include "Log/ZelLog.h"

extern char** environ;

namespace Zel::Crash {

namespace {

constexpr int kReplyTimeoutMs = 10000;
constexpr int kExitTimeoutMs = 2000;
constexpr size_t kMaxReplyBytes = 4096;

// Ties the init and destroy calls together: destroy runs only after a successful init, and copying
// is barred because it would destroy the same actions twice. Check ok() before using get().
class SpawnFileActions {
public:
    SpawnFileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnFileActions()
    {
        if (ok_) {
            ::posix_spawn_file_actions_destroy(&actions_);
        }
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

class SpawnAttributes {
public:
    SpawnAttributes() { ok_ = ::posix_spawnattr_init(&attributes_) == 0; }
    ~SpawnAttributes()
    {
        if (ok_) {
            ::posix_spawnattr_destroy(&attributes_);
        }
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    bool ok() const { return ok_; }
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
    bool ok_ = false;
};

// Returns the events that occurred, 0 on timeout and a negative value on error. The deadline is
// fixed once, so signals do not lengthen the wait: with 2000 ms and a signal after 1500 ms, the
// next poll gets about 500 ms.
int pollOnce(int fd, short events, int timeoutMs)
{
    pollfd entry{fd, events, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Clamped at 0 because poll takes a negative timeout as waiting without end.
        const int result = ::poll(&entry, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        return result > 0 ? entry.revents : result;
    }
}

// Waits for the child to end, at most timeoutMs; true once it is reaped.
bool reap(pid_t pid, int timeoutMs)
{
    int status = 0;
    const pid_t first = ::waitpid(pid, &status, WNOHANG);
    // ECHILD means there is no such child left to collect, for instance because aliveLocked has
    // already done it.
    if (first == pid || (first < 0 && errno == ECHILD)) {
        return true;
    }
    if (timeoutMs <= 0) {
        return false;
    }
    // A pidfd becomes readable when the process ends, which gives a wait with a time limit that
    // waitpid lacks. Where the call fails, the wait is skipped and only the last check remains.
    const UniqueFd exitWatch(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (exitWatch.valid()) {
        pollOnce(exitWatch.get(), POLLIN, timeoutMs);
    }
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

} // namespace

CrashHandlerClient::CrashHandlerClient(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)), ownerPid_(::getpid())
{
}

CrashHandlerClient::~CrashHandlerClient() { Shutdown(); }

bool CrashHandlerClient::Start()
{
    std::lock_guard lock(mutex_);
    if (aliveLocked()) {
        return true;
    }
    // Clears what a dead handler left behind, its socket and its pid, before a new one takes their
    // place.
    stopLocked();
    return spawnLocked();
}

pid_t CrashHandlerClient::HandlerPid() const
{
    std::lock_guard lock(mutex_);
    return handlerPid_;
}

void CrashHandlerClient::Shutdown()
{
    std::lock_guard lock(mutex_);
    stopLocked();
}

bool CrashHandlerClient::spawnLocked()
{
    if (arguments_.empty() || arguments_.front().empty()) {
        ZEL_LOG_ERROR("Crash handler: no executable given");
        return false;
    }
    int pair[2];
    // SOCK_SEQPACKET keeps message borders, so one send matches one recv. Close-on-exec keeps the
    // original descriptors out of the handler; if it inherited our end, closing that end here
    // would no longer reach it as a hang-up.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        ZEL_LOG_ERROR("Crash handler: socketpair failed: %s", std::strerror(errno));
        return false;
    }
    UniqueFd ours(pair[0]);
    UniqueFd theirs(pair[1]);
    // dup2 onto the same number would keep close-on-exec set.
    if (theirs.get() == kHandlerClientFd) {
        // F_DUPFD_CLOEXEC picks the lowest free number from kHandlerClientFd + 1 upwards, so the
        // copy cannot land on the target number again.
        theirs.reset(::fcntl(theirs.get(), F_DUPFD_CLOEXEC, kHandlerClientFd + 1));
        if (!theirs.valid()) {
            return false;
        }
    }

    SpawnFileActions actions;
    SpawnAttributes attributes;
    if (!actions.ok() || !attributes.ok()
        || ::posix_spawn_file_actions_adddup2(actions.get(), theirs.get(), kHandlerClientFd) != 0) {
        return false;
    }
    // A spawned process inherits the calling thread's signal mask and keeps ignored signals
    // ignored. The handler therefore starts with nothing blocked and default actions.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(attributes.get(), &none);
    ::posix_spawnattr_setsigdefault(attributes.get(), &all);
    ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The strings must all be in place before argv takes pointers into them, since a later
    // push_back could move them.
    std::vector<std::string> arguments = arguments_;
    arguments.push_back(ClientFdArgument(kHandlerClientFd));
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn returns the error number itself and does not report it through errno.
    const int error = ::posix_spawn(&pid, arguments_.front().c_str(), actions.get(), attributes.get(), argv.data(),
                                    environ);
    if (error != 0) {
        ZEL_LOG_ERROR("Crash handler: cannot start %s: %s", arguments_.front().c_str(), std::strerror(error));
        return false;
    }
    // The members change only after a successful start. Our copy of the handler's end closes on
    // return, which the hang-up test in aliveLocked relies on.
    socket_ = std::move(ours);
    handlerPid_ = pid;
    return true;
}

bool CrashHandlerClient::aliveLocked()
{
    if (!socket_.valid() || handlerPid_ <= 0) {
        return false;
    }
    // The handler holds the only other end: a hang-up means it is gone.
    const int events = pollOnce(socket_.get(), POLLOUT, 0);
    if (events < 0 || (events & (POLLHUP | POLLERR)) != 0) {
        return false;
    }
    int status = 0;
    return ::waitpid(handlerPid_, &status, WNOHANG) != handlerPid_;
}

void CrashHandlerClient::stopLocked()
{
    // Closed before the wait, because the hang-up is what tells the handler to end.
    socket_.reset();
    // In a forked child the handler is not its own child process, so there is nothing to wait for.
    if (handlerPid_ > 0 && ::getpid() == ownerPid_) {
        reap(handlerPid_, kExitTimeoutMs);
    }
    handlerPid_ = -1;
}

// HandlerGone tells RequestDump that a new handler may help, Failed that it should give up. The
// caller holds mutex_ throughout, so other calls on this client can wait up to kReplyTimeoutMs.
CrashHandlerClient::Exchange CrashHandlerClient::exchangeLocked(const std::string& message, std::string& reply)
{
    for (;;) {
        // MSG_NOSIGNAL turns a vanished handler into EPIPE; otherwise SIGPIPE could end the whole
        // program.
        if (::send(socket_.get(), message.data(), message.size(), MSG_NOSIGNAL) >= 0) {
            break;
        }
        if (errno == EINTR) {
            continue;
        }
        return errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN ? Exchange::HandlerGone : Exchange::Failed;
    }
    const int events = pollOnce(socket_.get(), POLLIN, kReplyTimeoutMs);
    if (events <= 0) {
        // A late answer must not be taken for the next request's.
        ZEL_LOG_ERROR("Crash handler: no answer to a dump request");
        stopLocked();
        return Exchange::Failed;
    }
    std::string buffer(kMaxReplyBytes, '\0');
    for (;;) {
        const ssize_t received = ::recv(socket_.get(), buffer.data(), buffer.size(), 0);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        // Zero means that the handler closed its end instead of answering.
        if (received <= 0) {
            return Exchange::HandlerGone;
        }
        reply.assign(buffer.data(), static_cast<size_t>(received));
        return Exchange::Done;
    }
}

bool CrashHandlerClient::RequestDump(const DumpRequest& request, std::string* reportName)
{
    std::lock_guard lock(mutex_);
    // A forked child shares the socket with its parent: answers could cross.
    if (::getpid() != ownerPid_) {
        return false;
    }
    const std::string message = EncodeDumpRequest(request);
    // The handler's buffer has this same size, so a longer message would only be turned down
    // there.
    if (message.size() > kMaxDumpRequestBytes) {
        return false;
    }
    // One restart when the handler turns out to be dead.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!aliveLocked()) {
            stopLocked();
            if (!spawnLocked()) {
                return false;
            }
            ZEL_LOG_INFO("Crash handler restarted, pid %d", static_cast<int>(handlerPid_));
        }
        std::string reply;
        switch (exchangeLocked(message, reply)) {
        case Exchange::Done:
            // The reply "ok dump-1700000000-42-0.txt" yields the report name after its first three
            // characters.
            if (reply.starts_with("ok ")) {
                if (reportName != nullptr) {
                    *reportName = reply.substr(3);
                }
                return true;
            }
            ZEL_LOG_ERROR("Crash handler: %s", reply.c_str());
            return false;
        case Exchange::HandlerGone:
            stopLocked();
            // Goes on with the for loop: the second round finds no socket and spawns a handler. If
            // that one goes away too, the loop ends and the result is false.
            continue;
        case Exchange::Failed:
            return false;
        }
    }
    return false;
}

} // namespace Zel::Crash
