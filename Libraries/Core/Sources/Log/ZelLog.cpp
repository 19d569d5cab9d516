#include "Log/ZelLog.h"

#include <pthread.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

namespace fs = boost::filesystem;

namespace Zel {
namespace {

constexpr size_t kQueueSize = 4096;
constexpr auto kFlushInterval = std::chrono::seconds(1);
constexpr const char* kPattern = "[%Y-%m-%d %H:%M:%S T:%t]%v";

// Standard error gets the bare message text, flushed per line.
class StderrMessageSink final : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        std::fwrite(msg.payload.data(), 1, msg.payload.size(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    void flush_() override { std::fflush(stderr); }
};

fs::path withNumber(const fs::path& historyFile, int n)
{
    fs::path numbered = historyFile;
    numbered += "." + std::to_string(n);
    return numbered;
}

void rotateHistory(const fs::path& logFile)
{
    boost::system::error_code ec;
    const fs::path historyDir = logFile.parent_path() / "loghistory";
    fs::create_directories(historyDir, ec);

    const fs::path historyFile = historyDir / logFile.filename();
    for (int n = Log::kHistoryCount - 1; n >= 0; --n) {
        fs::rename(withNumber(historyFile, n), withNumber(historyFile, n + 1), ec);
    }
    if (fs::is_regular_file(logFile, ec)) {
        fs::rename(logFile, withNumber(historyFile, 1), ec);
    }
}

void logText(bool error, const char* file, size_t line, const char* text)
{
    std::shared_ptr<Log> log = Singleton<Log>::instance_;
    if (!log) {
        return;
    }
    if (error) {
        log->LogError(file, line, text);
    } else {
        log->LogInfo(file, line, text);
    }
}

} // namespace

Log::Log(const fs::path& logFile)
    : workerThreadId_(std::make_shared<std::atomic<std::uintptr_t>>(0))
{
    rotateHistory(logFile);

    // The library-wide default; the logger below names its own values.
    spdlog::init_thread_pool(128, 1);
    spdlog::flush_every(kFlushInterval);

    std::vector<spdlog::sink_ptr> sinks;
    sinks.push_back(std::make_shared<StderrMessageSink>());
    std::string fileError;
    try {
        sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(logFile.string(), false));
    } catch (const std::exception& e) {
        // Without a file the program still logs to standard error.
        fileError = e.what();
    }

    auto workerId = workerThreadId_;
    threadPool_ = std::make_shared<spdlog::details::thread_pool>(kQueueSize, 1, [workerId] {
        workerId->exchange(reinterpret_cast<std::uintptr_t>(pthread_self()));
    });
    logger_ = std::make_shared<spdlog::async_logger>("", sinks.begin(), sinks.end(), threadPool_,
                                                     spdlog::async_overflow_policy::block);
    logger_->set_pattern(kPattern, spdlog::pattern_time_type::local);
    logger_->set_level(spdlog::level::trace);
    // Registering under the empty name makes this the process's logger; it
    // replaces the one of a previous log of this process.
    spdlog::set_default_logger(logger_);

    if (!fileError.empty()) {
        LogError(__FILE_NAME__, __LINE__, ("Logging to standard error only: " + fileError).c_str());
    }
    logThreadId();
}

Log::~Log()
{
    if (!logger_) {
        return;
    }
    logger_->flush();
    if (spdlog::default_logger_raw() == logger_.get()) {
        spdlog::set_default_logger(nullptr);
    }
    logger_.reset();
    // Joins the worker after it has written every queued line.
    threadPool_.reset();
}

void Log::LogInfo(const char* file, size_t line, const char* text) noexcept
{
    if (logger_) {
        logger_->info("[{0}:{1}] {2}", file, line, text);
    }
}

void Log::LogError(const char* file, size_t line, const char* text) noexcept
{
    if (logger_) {
        logger_->error("[{0}:{1}] {2}", file, line, text);
    }
}

void Log::SetLevel(int level) noexcept
{
    if (logger_) {
        logger_->set_level(static_cast<spdlog::level::level_enum>(level));
    }
}

void Log::logThreadId()
{
    std::uintptr_t id = workerThreadId_->load();
    for (int reads = 0; id == 0 && reads < 10000; ++reads) {
        __builtin_ia32_pause();
        id = workerThreadId_->load();
    }
    if (id != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Async log thread started with thread id: %p", reinterpret_cast<void*>(id));
        LogInfo(__FILE_NAME__, __LINE__, text);
    }
}

void LogFormatted(bool error, const char* file, size_t line, const char* format, ...) noexcept
{
    char buffer[128];
    va_list args;
    va_start(args, format);
    const int result = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);

    if (static_cast<unsigned>(result) <= 127) {
        logText(error, file, line, buffer);
        return;
    }
    if (result < 1) {
        logText(true, file, line, "Error formatting the log line");
        return;
    }
    std::vector<char> heap(static_cast<size_t>(result) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(heap.data(), heap.size(), format, args);
    va_end(args);
    logText(error, file, line, heap.data());
}

} // namespace Zel
