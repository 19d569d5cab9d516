#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

namespace Zel {

// Trace categories, shown as "engine", "player", "graph" and "Source".
enum TraceCategory : int { kTraceEngine = 0, kTracePlayer = 1, kTraceGraph = 2, kTraceSource = 3 };

class TraceBuffer;
struct TraceEvent;

// Records timing events in the trace-event JSON format and writes them to
// "trace.%05d.json" files in a folder. Each producing thread appends its
// events, unformatted, to a buffer of its own; one writer thread, at a
// lower priority than the threads it serves, formats them into a new file
// whenever many events are pending over all threads, and once more at
// shutdown. A manager made without a folder has no writer and records
// nothing.
class TracingManager {
public:
    // One event's JSON text followed by "," and zero bytes.
    struct Record {
        char text[256];
    };

    // Pending count (before the increment) at which the writer is woken.
    static constexpr int32_t kWakeThreshold = 0x38000;

    TracingManager();
    // Starts the writer thread; throws std::system_error when it cannot.
    explicit TracingManager(const std::string& folder);
    // Shuts down when that has not been done.
    ~TracingManager();

    // Writes the last file with every pending event and joins the writer;
    // later events are not recorded. Called by whoever created the manager.
    void Shutdown();

    TracingManager(const TracingManager&) = delete;
    TracingManager& operator=(const TracingManager&) = delete;

    void SetRecording(bool on) noexcept;
    // Returns whether recording was on before.
    bool ToggleRecording() noexcept;

    // Steady clock in nanoseconds.
    static int64_t Now() noexcept;
    // Whether events added now are kept: a writer runs and recording is on.
    bool IsRecording() const noexcept { return ShouldRecord(); }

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
    struct Registration;

    bool ShouldRecord() const noexcept;
    void Add(TraceEvent& event);
    TraceBuffer& BufferOfThisThread();
    // The first event of this thread for this manager, or one after the
    // thread traced into another.
    TraceBuffer& FindBufferOfThisThread();
    void CountPending(TraceBuffer& buffer) noexcept;
    void WriterMain(std::string folder);
    // Takes every buffered event into one file; returns the number taken.
    size_t WriteProfile(const std::string& path);
    // Calls write(record) for every event buffered so far, until a pass over
    // all threads finds none; frees the buffers of ended threads.
    template <typename Write>
    size_t TakeEvents(Write&& write);
    // Moves the buffers of threads that started tracing into buffers_.
    void AdoptRegistrations();

    std::atomic<int32_t> recording_{0};
    std::atomic<bool> running_{false};
    // Apart from the flags that every event reads.
    alignas(64) std::atomic<int32_t> pending_{0};
    alignas(64) std::counting_semaphore<> wakeUp_{0};
    int64_t timeOrigin_ = 0;
    std::thread writer_;
    const uint64_t id_;
    // Buffers of threads that started tracing, pushed by them, taken by the writer.
    std::atomic<Registration*> registrations_{nullptr};
    std::vector<std::shared_ptr<TraceBuffer>> buffers_; // the writer's, in order of registration
    std::once_flag shutdown_;
};

} // namespace Zel
