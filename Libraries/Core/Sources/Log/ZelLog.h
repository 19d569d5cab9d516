#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <boost/filesystem/path.hpp>

#include "Pointers/ZelSingleton.h"

namespace spdlog {
class logger;
namespace details {
class thread_pool;
}
} // namespace spdlog

namespace Zel {

// The one log of a process: an asynchronous writer to the log file and to the
// standard error stream. Previous logs are kept in "loghistory" beside the file.
class Log {
public:
    explicit Log(const boost::filesystem::path& logFile);
    ~Log();

    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void LogInfo(const char* file, size_t line, const char* text) noexcept;
    void LogError(const char* file, size_t line, const char* text) noexcept;

    // Threshold in the logging library's numbering: 0 trace ... 4 error, 5 critical, 6 off.
    void SetLevel(int level) noexcept;

    // Number of history files kept in "loghistory".
    static constexpr int kHistoryCount = 9;

private:
    void logThreadId();

    std::shared_ptr<spdlog::details::thread_pool> threadPool_;
    std::shared_ptr<spdlog::logger> logger_;
    std::shared_ptr<std::atomic<std::uintptr_t>> workerThreadId_;
};

// Formats and logs through the installed log. Texts shorter than 128 bytes are
// formatted on the stack; longer ones into an exact-size heap buffer.
void LogFormatted(bool error, const char* file, size_t line, const char* format, ...) noexcept
    __attribute__((format(printf, 4, 5)));

} // namespace Zel

#define ZEL_LOG_INFO(...) ::Zel::LogFormatted(false, __FILE_NAME__, __LINE__, __VA_ARGS__)
#define ZEL_LOG_ERROR(...) ::Zel::LogFormatted(true, __FILE_NAME__, __LINE__, __VA_ARGS__)
