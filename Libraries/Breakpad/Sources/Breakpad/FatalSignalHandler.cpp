#include "Breakpad/FatalSignalHandler.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <typeinfo>

#include "Breakpad/NamedException.h"

namespace Zel::Crash {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr size_t kSignalCount = std::size(kSignals);
constexpr size_t kTrailerCapacity = 32 * 1024;
constexpr size_t kMaxFrames = 128;
constexpr size_t kAltStackSize = 64 * 1024;
constexpr size_t kExceptionCapacity = 1024;
constexpr char kTruncated[] = "...(truncated)\n";

// Trivially destructible, so a crash during static destruction still finds it.
struct HandlerState {
    char folder[PATH_MAX];
    // The report being written; a fault while it is written removes it.
    char temp[PATH_MAX];
    char trailer[kTrailerCapacity];
    size_t trailerLength;
    // The uncaught exception's line, when one ends the process.
    char exception[kExceptionCapacity];
    size_t exceptionLength;
    std::terminate_handler previousTerminate;
    struct sigaction previous[kSignalCount];
    bool installed;
};

HandlerState g_state;
// Thread id of the one thread that writes the report.
std::atomic<pid_t> g_writer{0};
// Lets the report be written when the crash was a stack overflow.
alignas(16) char g_altStack[kAltStackSize];

// Fixed-capacity text built without allocating.
class SafeText {
public:
    SafeText(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) { buffer_[0] = '\0'; }

    bool Append(const char* text)
    {
        const size_t n = ::strlen(text);
        if (length_ + n + 1 > capacity_) {
            return false;
        }
        ::memcpy(buffer_ + length_, text, n + 1);
        length_ += n;
        return true;
    }
    bool AppendNumber(unsigned long value)
    {
        char digits[24];
        size_t i = sizeof(digits);
        digits[--i] = '\0';
        do {
            digits[--i] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        return Append(digits + i);
    }
    const char* c_str() const { return buffer_; }
    size_t size() const { return length_; }

private:
    char* buffer_;
    size_t capacity_;
    size_t length_ = 0;
};

void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

// Builds "<folder>/<prefix><seconds>-<pid><suffix>".
bool reportPath(SafeText& path, const char* prefix, unsigned long seconds, unsigned long pid)
{
    return path.Append(g_state.folder) && path.Append("/") && path.Append(prefix) && path.AppendNumber(seconds)
        && path.Append("-") && path.AppendNumber(pid);
}

void writeCrashReport(int signal)
{
    const int savedErrno = errno;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto seconds = static_cast<unsigned long>(now.tv_sec);
    const auto pid = static_cast<unsigned long>(::getpid());

    char tempBuffer[PATH_MAX];
    SafeText temp(tempBuffer, sizeof(tempBuffer));
    if (!reportPath(temp, ".crash-", seconds, pid) || !temp.Append(".tmp")) {
        return;
    }
    ::unlink(temp.c_str());
    ::memcpy(g_state.temp, temp.c_str(), temp.size() + 1);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        g_state.temp[0] = '\0';
        errno = savedErrno;
        return;
    }

    char line[128];
    SafeText head(line, sizeof(line));
    head.Append("reason: signal ");
    head.AppendNumber(static_cast<unsigned long>(signal));
    head.Append(" (");
    head.Append(FatalSignalHandler::SignalName(signal));
    head.Append(")\npid: ");
    head.AppendNumber(pid);
    head.Append("\nbacktrace:\n");
    writeAll(fd, head.c_str(), head.size());

    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, static_cast<int>(kMaxFrames));
    if (count > 0) {
        ::backtrace_symbols_fd(frames, count, fd);
    }
    writeAll(fd, g_state.exception, g_state.exceptionLength);
    writeAll(fd, g_state.trailer, g_state.trailerLength);
    ::fsync(fd);
    ::close(fd);

    // link() never replaces an earlier report that happens to share the name.
    for (unsigned long n = 0; n < 100; ++n) {
        char finalBuffer[PATH_MAX];
        SafeText target(finalBuffer, sizeof(finalBuffer));
        if (!reportPath(target, "crash-", seconds, pid) || !target.Append("-") || !target.AppendNumber(n)
            || !target.Append(".txt")) {
            break;
        }
        if (::link(temp.c_str(), target.c_str()) == 0 || errno != EEXIST) {
            break;
        }
    }
    ::unlink(temp.c_str());
    g_state.temp[0] = '\0';
    errno = savedErrno;
}

void resetToDefault(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

void onFatalSignal(int signal, siginfo_t*, void*)
{
    const auto self = static_cast<pid_t>(::syscall(SYS_gettid));
    pid_t expected = 0;
    if (g_writer.compare_exchange_strong(expected, self)) {
        writeCrashReport(signal);
    } else if (expected == self) {
        // A fault while the report was written (the unwinder of a process
        // that is ending, say): a report cut short is no report.
        if (g_state.temp[0] != '\0') {
            ::unlink(g_state.temp);
        }
    } else {
        // Another thread is writing the report and will end the process.
        for (;;) {
            timespec pause{1, 0};
            ::nanosleep(&pause, nullptr);
        }
    }
    // Blocked until this handler returns; then it ends the process. A fault
    // that is re-executed on return meets the default action as well.
    resetToDefault(signal);
    ::raise(signal);
}

// Outside any signal: names the exception, keeps the line for the report,
// then lets the previous handler end the process.
[[noreturn]] void onTerminate()
{
    const std::string line = FatalSignalHandler::DescribeCurrentException();
    if (!line.empty()) {
        std::fprintf(stderr, "Terminating on an uncaught exception: %s\n", line.c_str());
        std::fflush(stderr);
        const size_t length = std::min(line.size() + 1, kExceptionCapacity - 1);
        ::memcpy(g_state.exception, line.data(), length - 1);
        g_state.exception[length - 1] = '\n';
        g_state.exceptionLength = length;
    }
    if (g_state.previousTerminate != nullptr && g_state.previousTerminate != &onTerminate) {
        g_state.previousTerminate();
    }
    std::abort();
}

void installAltStackForThisThread()
{
    // One buffer: two threads sharing it would overwrite each other's frames.
    static std::atomic<bool> taken{false};
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) {
        return; // someone already gave this thread one
    }
    if (taken.exchange(true)) {
        return;
    }
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof(g_altStack);
    ::sigaltstack(&stack, nullptr);
}

// Reports that a process ended in before they were whole ("." + "crash-"
// + seconds + "-" + pid + ".tmp"); those of live processes are being written.
void removeUnfinishedReports(const std::string& folder)
{
    std::error_code error;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(".crash-") || !name.ends_with(".tmp")) {
            continue;
        }
        const size_t dash = name.rfind('-');
        const std::string pidText = name.substr(dash + 1, name.size() - 4 - dash - 1);
        pid_t pid = 0;
        const auto [end, failed] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
        const bool dead = failed != std::errc() || end != pidText.data() + pidText.size() || pid <= 0 ||
            (::kill(pid, 0) != 0 && errno == ESRCH);
        if (dead || pid == ::getpid()) {
            std::filesystem::remove(entry.path(), error);
        }
    }
}

} // namespace

bool FatalSignalHandler::Install(const std::string& databaseFolder, std::string_view trailer)
{
    // Leaves room for the report's own name.
    if (databaseFolder.empty() || databaseFolder.size() + 64 >= sizeof(g_state.folder)
        || databaseFolder.find('\0') != std::string::npos) {
        return false;
    }
    Uninstall();

    // The first backtrace() loads the unwinder, which a signal handler must not do.
    void* warmUp[4];
    ::backtrace(warmUp, 4);

    removeUnfinishedReports(databaseFolder);
    ::memcpy(g_state.folder, databaseFolder.c_str(), databaseFolder.size() + 1);
    g_state.temp[0] = '\0';
    if (trailer.size() < kTrailerCapacity) {
        ::memcpy(g_state.trailer, trailer.data(), trailer.size());
        g_state.trailerLength = trailer.size();
    } else {
        const size_t keep = kTrailerCapacity - sizeof(kTruncated);
        ::memcpy(g_state.trailer, trailer.data(), keep);
        ::memcpy(g_state.trailer + keep, kTruncated, sizeof(kTruncated) - 1);
        g_state.trailerLength = keep + sizeof(kTruncated) - 1;
    }

    g_state.exceptionLength = 0;
    g_state.previousTerminate = std::set_terminate(&onTerminate);
    installAltStackForThisThread();
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i) {
        ::sigaction(kSignals[i], &action, &g_state.previous[i]);
    }
    g_state.installed = true;
    return true;
}

void FatalSignalHandler::Uninstall()
{
    if (!g_state.installed) {
        return;
    }
    for (size_t i = 0; i < kSignalCount; ++i) {
        ::sigaction(kSignals[i], &g_state.previous[i], nullptr);
    }
    std::set_terminate(g_state.previousTerminate);
    g_state.installed = false;
}

bool FatalSignalHandler::IsInstalled() { return g_state.installed; }

std::string FatalSignalHandler::DescribeCurrentException()
{
    const std::exception_ptr current = std::current_exception();
    if (!current) {
        return {};
    }
    const auto quoted = [](const char* name, const char* reason) {
        return "exception: '" + std::string(name) + "', reason: '" + std::string(reason) + "'";
    };
    try {
        std::rethrow_exception(current);
    } catch (const NamedException& named) {
        return quoted(named.GetName(), named.what());
    } catch (const std::exception& error) {
        int status = 0;
        const std::unique_ptr<char, decltype(&std::free)> type(
            abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status), &std::free);
        return quoted(status == 0 && type ? type.get() : typeid(error).name(), error.what());
    } catch (...) {
        return "exception: unknown";
    }
}

const char* FatalSignalHandler::SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    default: return "signal";
    }
}

} // namespace Zel::Crash
