#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <semaphore>
#include <string>
#include <thread>

#include <boost/lockfree/queue.hpp>

namespace Zel {

// Trace categories, shown as "engine", "player" and "graph".
enum TraceCategory : int { kTraceEngine = 0, kTracePlayer = 1, kTraceGraph = 2 };

// Records timing events in the trace-event JSON format and writes them to
// "trace.%05d.json" files in a folder. Producers on any thread add fixed-size
// records to a lock-free queue; one writer thread drains the queue into a new
// file whenever many events are pending, and once more on destruction.
// A manager made without a folder has no writer and records nothing.
class TracingManager {
public:
    // One event's JSON text followed by "," and zero bytes.
    struct Record {
        char text[256];
    };

    static constexpr size_t kPreallocatedRecords = 0x40000 + 1;
    // Pending count (before the increment) at which the writer is woken.
    static constexpr int32_t kWakeThreshold = 0x38000;

    TracingManager();
    // Starts the writer thread; throws std::system_error when it cannot.
    explicit TracingManager(const std::string& folder);
    // Writes the last file with every pending event and joins the writer.
    ~TracingManager();

    TracingManager(const TracingManager&) = delete;
    TracingManager& operator=(const TracingManager&) = delete;

    void SetRecording(bool on) noexcept;
    // Returns whether recording was on before.
    bool ToggleRecording() noexcept;

    // Steady clock in nanoseconds.
    static int64_t Now() noexcept;

    // Texts are (pointer, length); lengths beyond int throw gsl::narrowing_error.
    void AddCompleteEvent(const char* name, size_t nameLength, int64_t start, int category);
    void AddCompleteEvent(const char* name, size_t nameLength, const char* argName, size_t argNameLength,
                          int64_t start, const char* argValue, size_t argValueLength, int category);
    void AddInstantEvent(const char* name, size_t nameLength, int category, bool processWide);
    void AddInstantEvent(const char* name, size_t nameLength, const char* argName, size_t argNameLength,
                         int category, const char* argValue, size_t argValueLength, bool processWide);
    void AddInstantEvent(const char* name, size_t nameLength, const char* argName, size_t argNameLength,
                         int category, double argValue, bool processWide);
    // Recorded whenever a writer exists, whether recording is on or not.
    void SetThreadName(const char* name, size_t nameLength);

private:
    bool ShouldRecord() const noexcept;
    void Add(const Record& record);
    void WriterMain(std::string folder);
    // Drains the queue into one file; returns the number of records taken.
    size_t WriteProfile(const std::string& path);

    std::atomic<int32_t> recording_{0};
    std::atomic<int32_t> pending_{0};
    std::atomic<bool> running_{false};
    std::counting_semaphore<> wakeUp_{0};
    int64_t timeOrigin_ = 0;
    std::thread writer_;
    boost::lockfree::queue<Record> queue_;
};

} // namespace Zel
