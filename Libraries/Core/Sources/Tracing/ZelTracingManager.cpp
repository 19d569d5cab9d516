#include "Tracing/ZelTracingManager.h"

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>

#include <gsl/narrow>

#include "Log/ZelLog.h"
#include "Tracing/ZelTraceText.h"

namespace Zel {
namespace {

using Record = TracingManager::Record;

constexpr size_t kMaxText = sizeof(Record::text) - 1;

struct Text {
    const char* data;
    size_t length;
};

Text checked(const char* data, size_t length)
{
    (void)gsl::narrow<int>(length);
    return {data, length};
}

const char* categoryName(int category)
{
    switch (category) {
    case kTraceEngine:
        return "engine";
    case kTracePlayer:
        return "player";
    case kTraceGraph:
        return "graph";
    default:
        return "unknown";
    }
}

ssize_t threadTid()
{
    return static_cast<ssize_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

double micros(int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1000.0; }

const char* scope(bool processWide) { return processWide ? ",\"s\":\"p\"" : ""; }

// The texts of one record, JSON-escaped. When the record would not fit, the
// texts are shortened in the order given (first text first), each at a whole
// character, so every record stays a valid JSON object.
template <size_t Count>
class FittedTexts {
public:
    explicit FittedTexts(const std::array<Text, Count>& sources) : sources_(sources)
    {
        for (size_t i = 0; i < Count; ++i) {
            escape(i, kMaxText);
        }
    }

    const char* text(size_t i) const { return escaped_[i].data(); }
    int length(size_t i) const { return static_cast<int>(lengths_[i]); }

    // print(out, capacity) formats the record from text() and length().
    template <typename Print>
    void Format(Record& record, Print&& print)
    {
        int result = print(record.text, sizeof record.text);
        for (size_t i = 0; result > static_cast<int>(kMaxText) && i < Count;) {
            if (lengths_[i] == 0) {
                ++i;
                continue;
            }
            const size_t excess = static_cast<size_t>(result) - kMaxText;
            escape(i, lengths_[i] > excess ? lengths_[i] - excess : 0);
            std::memset(record.text, 0, sizeof record.text);
            result = print(record.text, sizeof record.text);
        }
    }

private:
    void escape(size_t i, size_t capacity)
    {
        lengths_[i] = TraceText::EscapeJson(sources_[i].data, sources_[i].length, escaped_[i].data(), capacity);
    }

    std::array<Text, Count> sources_;
    std::array<std::array<char, kMaxText>, Count> escaped_;
    std::array<size_t, Count> lengths_{};
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

TracingManager::TracingManager() : queue_(1) {}

TracingManager::TracingManager(const std::string& folder) : queue_(kPreallocatedRecords)
{
    running_.store(true);
    writer_ = std::thread(&TracingManager::WriterMain, this, folder);
}

TracingManager::~TracingManager()
{
    if (writer_.joinable()) {
        running_.store(false);
        wakeUp_.release();
        writer_.join();
    }
}

void TracingManager::SetRecording(bool on) noexcept { recording_.store(on ? 1 : 0); }

bool TracingManager::ToggleRecording() noexcept
{
    int32_t before = recording_.load();
    while (!recording_.compare_exchange_weak(before, before != 0 ? 0 : 1)) {
    }
    return before != 0;
}

int64_t TracingManager::Now() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool TracingManager::ShouldRecord() const noexcept { return running_.load() && recording_.load() != 0; }

void TracingManager::AddCompleteEvent(const char* name, size_t nameLength, int64_t start, int category)
{
    if (!ShouldRecord()) {
        return;
    }
    FittedTexts<1> t({checked(name, nameLength)});
    const double ts = micros(start - timeOrigin_);
    const double dur = micros(Now() - start);
    Record record{};
    t.Format(record, [&](char* out, size_t size) {
        return std::snprintf(out, size,
                             "{\"name\":\"%.*s\",\"cat\":\"%s\",\"ph\":\"X\",\"ts\":%.12f,\"dur\":%.12f,\"pid\":1,\"tid\":%zd},",
                             t.length(0), t.text(0), categoryName(category), ts, dur, threadTid());
    });
    Add(record);
}

void TracingManager::AddCompleteEvent(const char* name, size_t nameLength, const char* argName, size_t argNameLength,
                                      int64_t start, const char* argValue, size_t argValueLength, int category)
{
    if (!ShouldRecord()) {
        return;
    }
    // Shortened first: the value, then the name, then the argument's name.
    FittedTexts<3> t({checked(argValue, argValueLength), checked(name, nameLength), checked(argName, argNameLength)});
    const double ts = micros(start - timeOrigin_);
    const double dur = micros(Now() - start);
    Record record{};
    t.Format(record, [&](char* out, size_t size) {
        return std::snprintf(out, size,
                             "{\"name\":\"%.*s\",\"cat\":\"%s\",\"ph\":\"X\",\"ts\":%.12f,\"dur\":%.12f,\"pid\":1,\"tid\":%zd, "
                             "\"args\": {\"%.*s\":\"%.*s\"}},",
                             t.length(1), t.text(1), categoryName(category), ts, dur, threadTid(), t.length(2), t.text(2),
                             t.length(0), t.text(0));
    });
    Add(record);
}

void TracingManager::AddInstantEvent(const char* name, size_t nameLength, int category, bool processWide)
{
    if (!ShouldRecord()) {
        return;
    }
    FittedTexts<1> t({checked(name, nameLength)});
    const double ts = micros(Now() - timeOrigin_);
    Record record{};
    t.Format(record, [&](char* out, size_t size) {
        return std::snprintf(out, size,
                             "{\"name\":\"%.*s\",\"cat\":\"%s\",\"ph\":\"i\",\"ts\":%.12f,\"pid\":1,\"tid\":%zd%s},",
                             t.length(0), t.text(0), categoryName(category), ts, threadTid(), scope(processWide));
    });
    Add(record);
}

void TracingManager::AddInstantEvent(const char* name, size_t nameLength, const char* argName, size_t argNameLength,
                                     int category, const char* argValue, size_t argValueLength, bool processWide)
{
    if (!ShouldRecord()) {
        return;
    }
    FittedTexts<3> t({checked(argValue, argValueLength), checked(name, nameLength), checked(argName, argNameLength)});
    const double ts = micros(Now() - timeOrigin_);
    Record record{};
    t.Format(record, [&](char* out, size_t size) {
        return std::snprintf(out, size,
                             "{\"name\":\"%.*s\",\"cat\":\"%s\",\"ph\":\"i\",\"ts\":%.12f,\"pid\":1,\"tid\":%zd%s, "
                             "\"args\": {\"%.*s\":\"%.*s\"}},",
                             t.length(1), t.text(1), categoryName(category), ts, threadTid(), scope(processWide),
                             t.length(2), t.text(2), t.length(0), t.text(0));
    });
    Add(record);
}

void TracingManager::AddInstantEvent(const char* name, size_t nameLength, const char* argName, size_t argNameLength,
                                     int category, double argValue, bool processWide)
{
    if (!ShouldRecord()) {
        return;
    }
    FittedTexts<2> t({checked(name, nameLength), checked(argName, argNameLength)});
    const double ts = micros(Now() - timeOrigin_);
    Record record{};
    t.Format(record, [&](char* out, size_t size) {
        // JSON has no words for NaN and infinities.
        if (!std::isfinite(argValue)) {
            return std::snprintf(out, size,
                                 "{\"name\":\"%.*s\",\"cat\":\"%s\",\"ph\":\"i\",\"ts\":%.12f,\"pid\":1,\"tid\":%zd%s, "
                                 "\"args\": {\"%.*s\":null}},",
                                 t.length(0), t.text(0), categoryName(category), ts, threadTid(), scope(processWide),
                                 t.length(1), t.text(1));
        }
        return std::snprintf(out, size,
                             "{\"name\":\"%.*s\",\"cat\":\"%s\",\"ph\":\"i\",\"ts\":%.12f,\"pid\":1,\"tid\":%zd%s, "
                             "\"args\": {\"%.*s\":%f}},",
                             t.length(0), t.text(0), categoryName(category), ts, threadTid(), scope(processWide),
                             t.length(1), t.text(1), argValue);
    });
    Add(record);
}

void TracingManager::SetThreadName(const char* name, size_t nameLength)
{
    if (!running_.load()) {
        return;
    }
    FittedTexts<1> t({checked(name, nameLength)});
    Record record{};
    t.Format(record, [&](char* out, size_t size) {
        return std::snprintf(out, size,
                             "{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":1,\"tid\":%zd,\"args\":{\"name\":\"%.*s\"}},",
                             threadTid(), t.length(0), t.text(0));
    });
    Add(record);
}

void TracingManager::Add(const Record& record)
{
    if (!queue_.push(record)) {
        return;
    }
    if (pending_.fetch_add(1) == kWakeThreshold) {
        wakeUp_.release();
    }
}

// No check of running_ on entry: a manager destroyed before this thread first
// runs must still write its last file.
void TracingManager::WriterMain(std::string folder)
{
    try {
        for (int profile = 0;; ++profile) {
            wakeUp_.acquire();
            const bool keep = running_.load();
            char fileName[32];
            std::snprintf(fileName, sizeof fileName, "trace.%05d.json", profile);
            ZEL_LOG_INFO("new profile: %d", profile);
            const size_t taken = WriteProfile(folder + "/" + fileName);
            pending_.fetch_sub(static_cast<int32_t>(taken));
            if (!keep) {
                return;
            }
        }
    } catch (const std::exception& e) {
        ZEL_LOG_ERROR("Trace writer stopped: %s", e.what());
    }
}

size_t TracingManager::WriteProfile(const std::string& path)
{
    Record record;
    size_t taken = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "w"));
    if (!file) {
        // Drop what is pending so the queue does not grow without end.
        ZEL_LOG_ERROR("Could not open trace file %s: %s", path.c_str(), std::strerror(errno));
        while (queue_.pop(record)) {
            ++taken;
        }
        return taken;
    }
    std::fputs("{\"traceEvents\": [", file.get());
    while (queue_.pop(record)) {
        std::fwrite(record.text, 1, strnlen(record.text, sizeof record.text), file.get());
        ++taken;
    }
    if (taken > 0) {
        std::fseek(file.get(), -1, SEEK_CUR); // the next write replaces the last ","
    }
    std::fputs("]}", file.get());
    return taken;
}

} // namespace Zel
