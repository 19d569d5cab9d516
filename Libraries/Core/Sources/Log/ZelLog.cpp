#include "Log/ZelLog.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <climits>
#include <new>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <spdlog/details/file_helper.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/details/os.h>
#include <spdlog/pattern_formatter.h>

#include "Log/ZelLogFormat.h"
#include "Log/ZelLogQueue.h"

namespace fs = boost::filesystem;

namespace Zel {
namespace {

constexpr const char* kPattern = "[%Y-%m-%d %H:%M:%S T:%t]%v";
constexpr const char kFormattingError[] = "Error formatting the log line";
// The writer polls while idle, a little less often the longer it stays idle;
// callers wake it only when their ring is half full.
constexpr auto kShortestPoll = std::chrono::milliseconds(1);
constexpr auto kLongestPoll = std::chrono::milliseconds(16);
// Rounds the writer retries at once while a caller fills its slot.
constexpr int kHeldRoundsBeforePoll = 64;

fs::path withNumber(const fs::path& historyFile, int n)
{
    fs::path numbered = historyFile;
    numbered += ".";
    numbered += std::to_string(n);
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

// Lines show the time to the second: the second is all that is read, and
// reading it costs less than even the coarse clock.
int64_t nowNanoseconds() noexcept { return int64_t{::time(nullptr)} * 1000000000; }

// The calling thread's id as the pattern prints it.
uint64_t callingThreadId() noexcept { return static_cast<uint64_t>(spdlog::details::os::thread_id()); }

// The bytes a line's "[file:line] " may take; a file name too long for it
// is cut.
constexpr size_t kPrefixCapacity = 128;
static_assert(LogSite::kMaxFileName + 32 <= kPrefixCapacity);

// The site's prefix into out, which holds kPrefixCapacity bytes.
size_t copyPrefix(LogSite site, char* out) noexcept
{
    if (site.length <= LogSite::kShortPrefix) {
        std::memcpy(out, site.prefix, LogSite::kShortPrefix);
    } else {
        std::memcpy(out, site.prefix, site.length);
    }
    return site.length;
}

} // namespace

// The writer thread's outputs: the log file (when it could be opened) and the
// standard error stream, each filled a batch at a time.
class Log::Writer {
public:
    explicit Writer(const fs::path& logFile) : formatter_(kPattern, spdlog::pattern_time_type::local, "\n")
    {
        try {
            file_.open(logFile.string(), false);
            hasFile_ = true;
        } catch (const std::exception& e) {
            // Without a file the program still logs to standard error.
            fileError_ = e.what();
        }
    }

    const std::string& FileError() const { return fileError_; }

    void Add(const LogQueue::Line& line)
    {
        const LogQueue::Slot& slot = *line.slot;
        const spdlog::string_view_t text(slot.Message(), slot.length);
        if (hasFile_) {
            message_.payload = text;
            message_.time = spdlog::log_clock::time_point(std::chrono::duration_cast<spdlog::log_clock::duration>(
                std::chrono::nanoseconds(slot.time)));
            message_.thread_id = static_cast<size_t>(line.thread);
            formatter_.format(message_, fileBatch_);
        }
        errorBatch_.append(text.data(), text.data() + text.size());
        errorBatch_.push_back('\n');
    }

    void Write() noexcept
    {
        if (hasFile_ && fileBatch_.size() > 0) {
            try {
                file_.write(fileBatch_);
                file_.flush();
            } catch (const std::exception& e) {
                if (!fileFailed_) {
                    fileFailed_ = true;
                    std::fprintf(stderr, "Log file not written: %s\n", e.what());
                }
            }
        }
        if (errorBatch_.size() > 0) {
            std::fwrite(errorBatch_.data(), 1, errorBatch_.size(), stderr);
            std::fflush(stderr);
        }
        fileBatch_.clear();
        errorBatch_.clear();
    }

private:
    spdlog::pattern_formatter formatter_;
    spdlog::details::log_msg message_;
    spdlog::details::file_helper file_;
    bool hasFile_ = false;
    bool fileFailed_ = false;
    std::string fileError_;
    spdlog::memory_buf_t fileBatch_;
    spdlog::memory_buf_t errorBatch_;
};

Log::Log(const fs::path& logFile)
    : queue_(std::make_unique<LogQueue>(kQueueSize, [this] { WakeWriter(); }, callingThreadId))
{
    rotateHistory(logFile);
    writer_ = std::make_unique<Writer>(logFile);
    thread_ = std::thread(&Log::WriterMain, this);
    if (!writer_->FileError().empty()) {
        LogError(__FILE_NAME__, __LINE__, ("Logging to standard error only: " + writer_->FileError()).c_str());
    }
    logThreadId();
}

Log::~Log() { Shutdown(); }

template <typename Prefix, typename Format>
void Log::Enqueue(Prefix&& prefix, Format&& format) noexcept
{
    LogQueue::Entry entry;
    if (!queue_->Claim(entry)) {
        return;
    }
    LogQueue::Slot* const slot = entry.slot;
    // Straight into the slot: a copy from a buffer just written in small
    // pieces would wait for each piece to reach it.
    char* const text = slot->text;
    static_assert(kPrefixCapacity < LogQueue::kTextCapacity);
    const size_t prefixSize = prefix(text);

    // format(out, capacity) writes the text and its terminating zero and
    // returns the text's length, negative when it cannot be formatted.
    int length = format(text + prefixSize, LogQueue::kTextCapacity - prefixSize);
    if (length < 0) {
        std::memcpy(text + prefixSize, kFormattingError, sizeof kFormattingError);
        length = static_cast<int>(sizeof kFormattingError - 1);
    } else if (prefixSize + static_cast<size_t>(length) >= LogQueue::kTextCapacity) {
        const size_t total = prefixSize + static_cast<size_t>(length);
        std::unique_ptr<char[]> longText(new (std::nothrow) char[total + 1]);
        if (longText) {
            std::memcpy(longText.get(), text, prefixSize);
            format(longText.get() + prefixSize, static_cast<size_t>(length) + 1);
            slot->SetLongText(std::move(longText));
        } else {
            length = static_cast<int>(LogQueue::kTextCapacity - 1 - prefixSize); // the part that fit
        }
    }
    slot->time = nowNanoseconds();
    slot->length = static_cast<uint32_t>(prefixSize + static_cast<size_t>(length));
    queue_->Enter(entry);
    queue_->Publish(entry);
}

void Log::LogText(int level, const char* file, size_t line, const char* text) noexcept
{
    if (!Passes(level)) {
        return;
    }
    const size_t length = std::strlen(text);
    Enqueue([&](char* out) { return LogSiteDetail::WritePrefix(file, line, out); }, [&](char* out, size_t capacity) {
        if (length < capacity) {
            std::memcpy(out, text, length + 1);
        } else if (capacity > 0) {
            std::memcpy(out, text, capacity - 1);
            out[capacity - 1] = '\0';
        }
        return static_cast<int>(std::min<size_t>(length, INT_MAX));
    });
}

void Log::LogInfo(const char* file, size_t line, const char* text) noexcept { LogText(kInfoLevel, file, line, text); }

void Log::LogError(const char* file, size_t line, const char* text) noexcept { LogText(kErrorLevel, file, line, text); }

void Log::LogFormattedV(bool error, const char* file, size_t line, const char* format, va_list args) noexcept
{
    if (!Passes(error ? kErrorLevel : kInfoLevel)) {
        return;
    }
    Enqueue([&](char* out) { return LogSiteDetail::WritePrefix(file, line, out); },
            [&](char* out, size_t capacity) { return FormatLogText(out, capacity, format, args); });
}

void Log::EnqueueFormatted(LogSite site, const char* format, va_list args) noexcept
{
    Enqueue([site](char* out) { return copyPrefix(site, out); },
            [&](char* out, size_t capacity) { return FormatLogText(out, capacity, format, args); });
}

void Log::SetLevel(int level) noexcept { level_.store(level); }

void Log::WakeWriter() noexcept { wakeUp_.Wake(); }

void Log::Flush() noexcept
{
    if (!thread_.joinable() || queue_->Closed()) {
        return;
    }
    queue_->WaitUntilWritten();
}

void Log::Shutdown() noexcept
{
    std::call_once(shutdown_, [this] {
        queue_->Close();
        WakeWriter();
        if (thread_.joinable()) {
            thread_.join();
        }
    });
}

void Log::WriterMain() noexcept
{
    workerThreadId_.exchange(reinterpret_cast<std::uintptr_t>(pthread_self()));
    auto poll = kShortestPoll;
    int heldRounds = 0;
    while (true) {
        const uint32_t epoch = wakeUp_.Epoch();
        LogQueue::Round round;
        const std::vector<LogQueue::Line>& lines = queue_->Read(kQueueSize, round);
        for (const LogQueue::Line& line : lines) {
            try {
                writer_->Add(line);
            } catch (const std::exception&) {
                // A line the formatter cannot take is dropped, never the writer.
            }
        }
        if (round.taken > 0) {
            writer_->Write();
        }
        queue_->Done();
        if (round.taken > 0) {
            poll = kShortestPoll;
            heldRounds = 0;
            continue;
        }
        if (round.closed && round.drained) {
            queue_->WriterEnded();
            return;
        }
        if ((round.held || round.closed) && ++heldRounds < kHeldRoundsBeforePoll) {
            // A caller is between its slot and its line: it is usually done
            // at once, unless it lost its processor.
            std::this_thread::yield();
            continue;
        }
        heldRounds = 0;
        if (round.held || round.closed) {
            wakeUp_.WaitFor(epoch, kShortestPoll);
            continue;
        }
        if (!wakeUp_.WaitFor(epoch, poll)) {
            poll = std::min<std::chrono::milliseconds>(poll * 2, kLongestPoll);
        }
    }
}

void Log::logThreadId()
{
    std::uintptr_t id = workerThreadId_.load();
    for (int reads = 0; id == 0 && reads < 10000; ++reads) {
        __builtin_ia32_pause();
        id = workerThreadId_.load();
    }
    if (id != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Async log thread started with thread id: %p", reinterpret_cast<void*>(id));
        LogInfo(__FILE_NAME__, __LINE__, text);
    }
}

void LogFormatted(bool error, const char* file, size_t line, const char* format, ...) noexcept
{
    // The instance is not copied: a copy would touch its shared count on every
    // call. Whoever created the log keeps it alive until after Shutdown.
    Log* log = Singleton<Log>::instance_.get();
    if (log == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    log->LogFormattedV(error, file, line, format, args);
    va_end(args);
}

bool LogsDebug() noexcept
{
    const Log* log = Singleton<Log>::instance_.get();
    return log != nullptr && log->LogsDebug();
}

void LogFormattedAt(bool error, LogSite site, const char* format, ...) noexcept
{
    Log* log = Singleton<Log>::instance_.get();
    if (log == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    log->LogFormattedV(error, site, format, args);
    va_end(args);
}

void LogDebugFormattedAt(LogSite site, const char* format, ...) noexcept
{
    Log* log = Singleton<Log>::instance_.get();
    if (log == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    log->LogDebugFormattedV(site, format, args);
    va_end(args);
}

} // namespace Zel
