#include "Tracing/ZelTracingManager.h"

#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <algorithm>

#include <gsl/narrow>

#include "Log/ZelLog.h"
#include "Tracing/ZelTraceBuffer.h"
#include "Tracing/ZelTraceClock.h"
#include "Tracing/ZelTraceText.h"

namespace Zel {
namespace {

using Record = TracingManager::Record;

constexpr size_t kMaxText = sizeof(Record::text) - 1;

struct Text {
    const char* data;
    size_t length;
};

const char* categoryName(int category)
{
    switch (category) {
    case kTraceEngine:
        return "engine";
    case kTracePlayer:
        return "player";
    case kTraceGraph:
        return "graph";
    case kTraceSource:
        return "Source";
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

std::atomic<uint64_t> g_nextManagerId{1};

// A thread takes pending-count credit this many events at a time, and one at
// a time just below the wake threshold, so the writer is still woken by the
// event that passes it; the count is shared by all threads and so touched
// once every so many events.
constexpr int32_t kCreditBlock = 64;

// The writer's nice value: a tenth of a recording thread's share of a core
// that both want.
constexpr int kWriterNice = 10;

// The buffer of the manager this thread traced into last. Plain values: a
// thread reads them without the check of a first use that an object with a
// destructor costs on every event.
thread_local uint64_t t_lastManager = 0;
thread_local TraceBuffer* t_last = nullptr;

// The calling thread's buffers, one per manager it traced into.
struct ThreadBuffers {
    struct Entry {
        uint64_t manager;
        std::shared_ptr<TraceBuffer> buffer;
    };

    ~ThreadBuffers()
    {
        t_lastManager = 0;
        t_last = nullptr;
        for (Entry& entry : entries) {
            entry.buffer->End(entry.buffer->credit);
        }
    }

    std::vector<Entry> entries;
};

thread_local ThreadBuffers t_buffers;

Text textOf(const TraceEvent& event, int i) { return {event.texts[i], event.fields.lengths[i]}; }

enum : int { kName = 0, kArgName = 1, kArgValue = 2 };

// The event's JSON text, as the record holds it.
void formatEvent(const TraceEvent& e, ssize_t tid, Record& record, int64_t timeOrigin)
{
    std::memset(record.text, 0, sizeof record.text);
    const TraceEvent::Fields& f = e.fields;
    const char* cat = categoryName(f.category);
    switch (f.kind) {
    case TraceEvent::kComplete: {
        FittedTexts<1> t({textOf(e, kName)});
        const double ts = micros(f.start - timeOrigin);
        const double dur = micros(f.end - f.start);
        t.Format(record, [&](char* out, size_t size) {
            return std::snprintf(out, size,
                                 "{\"name\":\"%.*s\",\"cat\":\"%s\",\"ph\":\"X\",\"ts\":%.12f,\"dur\":%.12f,\"pid\":1,\"tid\":%zd},",
                                 t.length(0), t.text(0), cat, ts, dur, tid);
        });
        return;
    }
    case TraceEvent::kCompleteWithText: {
        // Shortened first: the value, then the name, then the argument's name.
        FittedTexts<3> t({textOf(e, kArgValue), textOf(e, kName), textOf(e, kArgName)});
        const double ts = micros(f.start - timeOrigin);
        const double dur = micros(f.end - f.start);
        t.Format(record, [&](char* out, size_t size) {
            return std::snprintf(out, size,
                                 "{\"name\":\"%.*s\",\"cat\":\"%s\",\"ph\":\"X\",\"ts\":%.12f,\"dur\":%.12f,\"pid\":1,\"tid\":%zd, "
                                 "\"args\": {\"%.*s\":\"%.*s\"}},",
                                 t.length(1), t.text(1), cat, ts, dur, tid, t.length(2), t.text(2), t.length(0),
                                 t.text(0));
        });
        return;
    }
    case TraceEvent::kInstant: {
        FittedTexts<1> t({textOf(e, kName)});
        const double ts = micros(f.start - timeOrigin);
        t.Format(record, [&](char* out, size_t size) {
            return std::snprintf(out, size,
                                 "{\"name\":\"%.*s\",\"cat\":\"%s\",\"ph\":\"i\",\"ts\":%.12f,\"pid\":1,\"tid\":%zd%s},",
                                 t.length(0), t.text(0), cat, ts, tid, scope(f.processWide));
        });
        return;
    }
    case TraceEvent::kInstantWithText: {
        FittedTexts<3> t({textOf(e, kArgValue), textOf(e, kName), textOf(e, kArgName)});
        const double ts = micros(f.start - timeOrigin);
        t.Format(record, [&](char* out, size_t size) {
            return std::snprintf(out, size,
                                 "{\"name\":\"%.*s\",\"cat\":\"%s\",\"ph\":\"i\",\"ts\":%.12f,\"pid\":1,\"tid\":%zd%s, "
                                 "\"args\": {\"%.*s\":\"%.*s\"}},",
                                 t.length(1), t.text(1), cat, ts, tid, scope(f.processWide), t.length(2), t.text(2),
                                 t.length(0), t.text(0));
        });
        return;
    }
    case TraceEvent::kInstantWithNumber: {
        FittedTexts<2> t({textOf(e, kName), textOf(e, kArgName)});
        const double ts = micros(f.start - timeOrigin);
        const double value = f.number;
        t.Format(record, [&](char* out, size_t size) {
            // JSON has no words for NaN and infinities.
            if (!std::isfinite(value)) {
                return std::snprintf(out, size,
                                     "{\"name\":\"%.*s\",\"cat\":\"%s\",\"ph\":\"i\",\"ts\":%.12f,\"pid\":1,\"tid\":%zd%s, "
                                     "\"args\": {\"%.*s\":null}},",
                                     t.length(0), t.text(0), cat, ts, tid, scope(f.processWide), t.length(1),
                                     t.text(1));
            }
            return std::snprintf(out, size,
                                 "{\"name\":\"%.*s\",\"cat\":\"%s\",\"ph\":\"i\",\"ts\":%.12f,\"pid\":1,\"tid\":%zd%s, "
                                 "\"args\": {\"%.*s\":%f}},",
                                 t.length(0), t.text(0), cat, ts, tid, scope(f.processWide), t.length(1), t.text(1),
                                 value);
        });
        return;
    }
    case TraceEvent::kThreadName: {
        FittedTexts<1> t({textOf(e, kName)});
        t.Format(record, [&](char* out, size_t size) {
            return std::snprintf(out, size,
                                 "{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":1,\"tid\":%zd,\"args\":{\"name\":\"%.*s\"}},",
                                 tid, t.length(0), t.text(0));
        });
        return;
    }
    }
}

// Keeps the text for the writer: its length checked, at most what can show.
void keep(TraceEvent& event, int i, const char* text, size_t length)
{
    (void)gsl::narrow<int>(length);
    event.texts[i] = text;
    event.fields.lengths[i] = static_cast<uint16_t>(std::min(length, TraceEvent::kMaxTextKept));
}

TraceEvent eventOf(TraceEvent::Kind kind, const char* name, size_t nameLength, int category, bool processWide)
{
    TraceEvent event;
    event.fields.kind = kind;
    event.fields.category = category;
    event.fields.processWide = processWide;
    keep(event, kName, name, nameLength);
    return event;
}

// Lengths checked in the order of the record's texts: value, name, argument name.
TraceEvent eventOf(TraceEvent::Kind kind, const char* name, size_t nameLength, const char* argName,
                   size_t argNameLength, const char* argValue, size_t argValueLength, int category, bool processWide)
{
    (void)gsl::narrow<int>(argValueLength);
    TraceEvent event = eventOf(kind, name, nameLength, category, processWide);
    keep(event, kArgName, argName, argNameLength);
    keep(event, kArgValue, argValue, argValueLength);
    return event;
}

} // namespace

struct TracingManager::Registration {
    std::shared_ptr<TraceBuffer> buffer;
    Registration* next;
};

TracingManager::TracingManager() : id_(g_nextManagerId.fetch_add(1)) {}

TracingManager::TracingManager(const std::string& folder) : id_(g_nextManagerId.fetch_add(1))
{
    // The clock is set up now, not at the first event.
    (void)TraceClock::Now();
    running_.store(true);
    writer_ = std::thread(&TracingManager::WriterMain, this, folder);
}

TracingManager::~TracingManager() { Shutdown(); }

void TracingManager::Shutdown()
{
    std::call_once(shutdown_, [this] {
        if (writer_.joinable()) {
            running_.store(false);
            wakeUp_.release();
            writer_.join();
        }
        // Threads still tracing keep their buffers; nothing more is taken from them.
        AdoptRegistrations();
        for (const std::shared_ptr<TraceBuffer>& buffer : buffers_) {
            buffer->Orphan();
        }
        buffers_.clear();
    });
}

void TracingManager::SetRecording(bool on) noexcept { recording_.store(on ? 1 : 0); }

bool TracingManager::ToggleRecording() noexcept
{
    int32_t before = recording_.load();
    while (!recording_.compare_exchange_weak(before, before != 0 ? 0 : 1)) {
    }
    return before != 0;
}

int64_t TracingManager::Now() noexcept { return TraceClock::Now(); }

bool TracingManager::ShouldRecord() const noexcept
{
    return running_.load(std::memory_order_relaxed) && recording_.load(std::memory_order_relaxed) != 0;
}

void TracingManager::AddCompleteEvent(const char* name, size_t nameLength, int64_t start, int category)
{
    if (ShouldRecord()) {
        TraceEvent event = eventOf(TraceEvent::kComplete, name, nameLength, category, false);
        event.fields.start = start;
        event.fields.end = Now();
        Add(event);
    }
}

void TracingManager::AddCompleteEvent(const char* name, size_t nameLength, const char* argName, size_t argNameLength,
                                      int64_t start, const char* argValue, size_t argValueLength, int category)
{
    if (ShouldRecord()) {
        TraceEvent event = eventOf(TraceEvent::kCompleteWithText, name, nameLength, argName, argNameLength, argValue,
                                   argValueLength, category, false);
        event.fields.start = start;
        event.fields.end = Now();
        Add(event);
    }
}

void TracingManager::AddInstantEvent(const char* name, size_t nameLength, int category, bool processWide)
{
    if (ShouldRecord()) {
        TraceEvent event = eventOf(TraceEvent::kInstant, name, nameLength, category, processWide);
        event.fields.start = Now();
        Add(event);
    }
}

void TracingManager::AddInstantEvent(const char* name, size_t nameLength, const char* argName, size_t argNameLength,
                                     int category, const char* argValue, size_t argValueLength, bool processWide)
{
    if (ShouldRecord()) {
        TraceEvent event = eventOf(TraceEvent::kInstantWithText, name, nameLength, argName, argNameLength, argValue,
                                   argValueLength, category, processWide);
        event.fields.start = Now();
        Add(event);
    }
}

void TracingManager::AddInstantEvent(const char* name, size_t nameLength, const char* argName, size_t argNameLength,
                                     int category, double argValue, bool processWide)
{
    if (ShouldRecord()) {
        TraceEvent event = eventOf(TraceEvent::kInstantWithNumber, name, nameLength, category, processWide);
        keep(event, kArgName, argName, argNameLength);
        event.fields.number = argValue;
        event.fields.start = Now();
        Add(event);
    }
}

void TracingManager::SetThreadName(const char* name, size_t nameLength)
{
    if (running_.load()) {
        TraceEvent event = eventOf(TraceEvent::kThreadName, name, nameLength, 0, false);
        Add(event);
    }
}

void TracingManager::Add(TraceEvent& event)
{
    TraceBuffer& buffer = BufferOfThisThread();
    buffer.Append(event);
    CountPending(buffer);
}

TraceBuffer& TracingManager::BufferOfThisThread()
{
    if (t_lastManager == id_) [[likely]] {
        return *t_last;
    }
    return FindBufferOfThisThread();
}

[[gnu::noinline]] TraceBuffer& TracingManager::FindBufferOfThisThread()
{
    ThreadBuffers& mine = t_buffers;
    auto known = std::find_if(mine.entries.begin(), mine.entries.end(),
                              [this](const ThreadBuffers::Entry& entry) { return entry.manager == id_; });
    if (known == mine.entries.end()) {
        std::erase_if(mine.entries, [](const ThreadBuffers::Entry& entry) { return entry.buffer->Orphaned(); });
        auto buffer = std::make_shared<TraceBuffer>(threadTid());
        auto* registration = new Registration{buffer, registrations_.load(std::memory_order_relaxed)};
        while (!registrations_.compare_exchange_weak(registration->next, registration, std::memory_order_release,
                                                     std::memory_order_relaxed)) {
        }
        mine.entries.push_back({id_, std::move(buffer)});
        known = mine.entries.end() - 1;
    }
    t_lastManager = id_;
    t_last = known->buffer.get();
    return *t_last;
}

void TracingManager::CountPending(TraceBuffer& buffer) noexcept
{
    if (buffer.credit > 0) {
        --buffer.credit;
        return;
    }
    // A block never spans the threshold, so the one increment from exactly
    // the threshold still happens, event by event.
    int32_t before = pending_.load(std::memory_order_relaxed);
    while (before + kCreditBlock <= kWakeThreshold || before > kWakeThreshold) {
        if (pending_.compare_exchange_weak(before, before + kCreditBlock, std::memory_order_relaxed)) {
            buffer.credit = kCreditBlock - 1;
            return;
        }
    }
    if (pending_.fetch_add(1) == kWakeThreshold) {
        wakeUp_.release();
    }
}

void TracingManager::AdoptRegistrations()
{
    Registration* list = registrations_.exchange(nullptr, std::memory_order_acquire);
    std::vector<std::shared_ptr<TraceBuffer>> fresh; // newest first
    while (list != nullptr) {
        fresh.push_back(std::move(list->buffer));
        delete std::exchange(list, list->next);
    }
    buffers_.insert(buffers_.end(), std::make_move_iterator(fresh.rbegin()), std::make_move_iterator(fresh.rend()));
}

template <typename Write>
size_t TracingManager::TakeEvents(Write&& write)
{
    Record record;
    size_t total = 0;
    while (true) {
        AdoptRegistrations();
        size_t pass = 0;
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            TraceBuffer& buffer = **it;
            // Read before taking: an ended thread's events are all visible then.
            const bool ended = buffer.Ended();
            pass += buffer.TakeAll([&](const TraceEvent& event) {
                formatEvent(event, static_cast<ssize_t>(buffer.Tid()), record, timeOrigin_);
                write(record);
            });
            if (ended) {
                pending_.fetch_sub(buffer.UnusedCount());
                it = buffers_.erase(it);
            } else {
                ++it;
            }
        }
        total += pass;
        if (pass == 0) {
            return total;
        }
    }
}

// No check of running_ on entry: a manager shut down before this thread first
// runs must still write its last file.
void TracingManager::WriterMain(std::string folder)
{
    // Formatting is background work: on a busy core the recording threads
    // (the frame loop among them) come first, and the events wait in their
    // buffers. Failing that, the writer runs at the usual priority.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWriterNice);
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
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "w"));
    if (!file) {
        // Drop what is pending so the buffers do not grow without end.
        ZEL_LOG_ERROR("Could not open trace file %s: %s", path.c_str(), std::strerror(errno));
        return TakeEvents([](const Record&) {});
    }
    std::fputs("{\"traceEvents\": [", file.get());
    const size_t taken = TakeEvents([&](const Record& record) {
        std::fwrite(record.text, 1, strnlen(record.text, sizeof record.text), file.get());
    });
    if (taken > 0) {
        std::fseek(file.get(), -1, SEEK_CUR); // the next write replaces the last ","
    }
    std::fputs("]}", file.get());
    return taken;
}

} // namespace Zel
