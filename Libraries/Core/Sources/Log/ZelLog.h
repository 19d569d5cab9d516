#pragma once

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include <boost/filesystem/path.hpp>

#include "Log/ZelWakeSignal.h"
#include "Pointers/ZelSingleton.h"

namespace Zel {

class LogQueue;

// A call site's "[file:line] ", made while compiling: a call copies it
// whole instead of measuring the name and writing the number each time.
struct LogSite {
    // Longest file name kept; a longer one is cut.
    static constexpr size_t kMaxFileName = 96;
    // Every prefix is stored in at least this many bytes, zeros after it, so
    // that a short one is copied in a few fixed-size moves.
    static constexpr size_t kShortPrefix = 48;

    const char* prefix;
    uint32_t length;
};

namespace LogSiteDetail {

template <size_t FileBytes>
struct Prefix {
    // '[' file ':' up to 20 digits "] ", at least kShortPrefix bytes.
    static constexpr size_t kCapacity = std::max<size_t>(LogSite::kShortPrefix, FileBytes + 24);
    char text[kCapacity] = {};
    uint32_t length = 0;
};

// Writes "[file:line] ", the name cut at kMaxFileName bytes, into out, which
// holds at least kMaxFileName + 24 bytes; returns the length. The macros'
// prefixes are made by it while compiling, the calls that name their file
// and line as they run.
constexpr size_t WritePrefix(const char* file, size_t line, char* out) noexcept
{
    size_t at = 0;
    out[at++] = '[';
    for (size_t i = 0; file[i] != '\0' && i < LogSite::kMaxFileName; ++i) {
        out[at++] = file[i];
    }
    out[at++] = ':';
    char digits[20] = {};
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + line % 10);
        line /= 10;
    } while (line != 0);
    while (count > 0) {
        out[at++] = digits[--count];
    }
    out[at++] = ']';
    out[at++] = ' ';
    return at;
}

template <size_t FileBytes>
consteval Prefix<FileBytes> Make(const char (&file)[FileBytes], size_t line)
{
    Prefix<FileBytes> made;
    made.length = static_cast<uint32_t>(WritePrefix(file, line, made.text));
    return made;
}

} // namespace LogSiteDetail

// The one log of a process: callers format into slots of their thread's
// bounded ring of the queue; one writer thread writes the lines in the order
// they entered to the log file (with date, time and the caller's thread) and
// to the standard error stream (the message alone), a batch at a time,
// flushing both after each batch. Previous logs are kept in
// "loghistory" beside the file.
//
// Whoever creates the log shuts it down; a log call after Shutdown does
// nothing, so loaded libraries that still hold the log may go on calling.
class Log {
public:
    // Lines one thread may have waiting; a call waits while its thread has more.
    static constexpr size_t kQueueSize = 4096;

    explicit Log(const boost::filesystem::path& logFile);
    // Shuts down when that has not been done.
    ~Log();

    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void LogInfo(const char* file, size_t line, const char* text) noexcept;
    void LogError(const char* file, size_t line, const char* text) noexcept;
    // The text is formatted by the caller, straight into a queue slot.
    void LogFormattedV(bool error, const char* file, size_t line, const char* format, va_list args) noexcept
        __attribute__((format(printf, 5, 0)));
    // Inline, so that a call site's entry goes straight to the enqueueing.
    __attribute__((format(printf, 4, 0))) void LogFormattedV(bool error, LogSite site, const char* format,
                                                             va_list args) noexcept
    {
        if (Passes(error ? kErrorLevel : kInfoLevel)) {
            EnqueueFormatted(site, format, args);
        }
    }

    // The same below the information level: dropped unless the threshold
    // was lowered, so traffic of every request stays out of the log by default.
    __attribute__((format(printf, 3, 0))) void LogDebugFormattedV(LogSite site, const char* format,
                                                                  va_list args) noexcept
    {
        if (Passes(kDebugLevel)) {
            EnqueueFormatted(site, format, args);
        }
    }

    // Threshold in the logging library's numbering: 0 trace, 1 debug, 2 info
    // (the threshold at construction), 3 warning, 4 error, 5 critical, 6 off.
    void SetLevel(int level) noexcept;
    // Whether info lines pass the threshold.
    bool LogsInfo() const noexcept { return Passes(kInfoLevel); }
    // Whether debug lines pass the threshold.
    bool LogsDebug() const noexcept { return Passes(kDebugLevel); }

    // Blocks until every line logged before the call is written to both outputs.
    void Flush() noexcept;
    // Writes every line logged so far, then ends the writer thread.
    void Shutdown() noexcept;

    // Number of history files kept in "loghistory".
    static constexpr int kHistoryCount = 9;

private:
    class Writer;

    // Levels of the lines, in the threshold's numbering.
    static constexpr int kDebugLevel = 1;
    static constexpr int kInfoLevel = 2;
    static constexpr int kErrorLevel = 4;

    bool Passes(int level) const noexcept { return level >= level_.load(std::memory_order_relaxed); }
    void LogText(int level, const char* file, size_t line, const char* text) noexcept;
    // prefix(out) writes "[file:line] " and returns its length.
    template <typename Prefix, typename Format>
    void Enqueue(Prefix&& prefix, Format&& format) noexcept;
    // A line of a call site's prefix and format.
    void EnqueueFormatted(LogSite site, const char* format, va_list args) noexcept
        __attribute__((format(printf, 3, 0)));
    void WakeWriter() noexcept;
    void WriterMain() noexcept;
    void logThreadId();

    std::atomic<int> level_{2};
    std::atomic<std::uintptr_t> workerThreadId_{0};
    WakeSignal wakeUp_;
    std::unique_ptr<LogQueue> queue_;
    std::unique_ptr<Writer> writer_;
    std::thread thread_;
    std::once_flag shutdown_;
};

// Formats and logs through the installed log; does nothing without one.
void LogFormatted(bool error, const char* file, size_t line, const char* format, ...) noexcept
    __attribute__((format(printf, 4, 5)));
// The same with the call site's prefix made while compiling (the macros).
void LogFormattedAt(bool error, LogSite site, const char* format, ...) noexcept
    __attribute__((format(printf, 3, 4)));
void LogDebugFormattedAt(LogSite site, const char* format, ...) noexcept
    __attribute__((format(printf, 2, 3)));
// Whether the installed log takes debug lines.
bool LogsDebug() noexcept;

} // namespace Zel

// The calling line's LogSite.
#define ZEL_LOG_SITE                                                                            \
    ([]() noexcept {                                                                            \
        static constexpr auto kPrefix = ::Zel::LogSiteDetail::Make(__FILE_NAME__, __LINE__);    \
        return ::Zel::LogSite{kPrefix.text, kPrefix.length};                                    \
    }())

#define ZEL_LOG_INFO(...) ::Zel::LogFormattedAt(false, ZEL_LOG_SITE, __VA_ARGS__)
#define ZEL_LOG_ERROR(...) ::Zel::LogFormattedAt(true, ZEL_LOG_SITE, __VA_ARGS__)
// The arguments are not evaluated while debug lines are dropped: a debug
// line may sit on a path every request takes.
#define ZEL_LOG_DEBUG(...)                                                    \
    do {                                                                      \
        if (::Zel::LogsDebug()) {                                             \
            ::Zel::LogDebugFormattedAt(ZEL_LOG_SITE, __VA_ARGS__);            \
        }                                                                     \
    } while (false)
