#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Zel {

// One event as its thread leaves it: times, numbers and texts, unformatted.
// The writer thread turns it into the event's JSON text.
struct TraceEvent {
    enum Kind : uint8_t { kComplete, kCompleteWithText, kInstant, kInstantWithText, kInstantWithNumber, kThreadName };

    // Texts beyond this cannot show in a record of 255 bytes; keeping one
    // byte more than the record lets the writer cut exactly as on the whole text.
    static constexpr size_t kMaxTextKept = 256;

    // What is stored as it is; the texts are stored after it.
    struct Fields {
        Kind kind = kComplete;
        bool processWide = false;
        uint16_t lengths[3] = {0, 0, 0}; // of the texts
        int32_t category = 0;
        int64_t start = 0; // or the instant
        int64_t end = 0;
        double number = 0.0;
    };

    Fields fields;
    const char* texts[3] = {nullptr, nullptr, nullptr}; // name, argument name, argument value
};

// The events of one thread for one manager, in the order they were added:
// a chain of chunks that the thread appends to and the writer thread reads
// from, with one release store per event and no lock. The writer hands read
// chunks back for reuse, so a thread that keeps tracing stops allocating.
class TraceBuffer {
public:
    explicit TraceBuffer(int64_t tid);
    ~TraceBuffer();

    TraceBuffer(const TraceBuffer&) = delete;
    TraceBuffer& operator=(const TraceBuffer&) = delete;

    // The tid of the thread's events.
    int64_t Tid() const { return tid_; }

    // Producer side (the owning thread only).
    void Append(const TraceEvent& event);
    // The thread has ended: nothing more is appended. unusedCount: what the
    // thread counted as pending in advance and never added.
    void End(int32_t unusedCount) noexcept;
    // Pending-count credit the thread took in advance and has not used.
    int32_t credit = 0;

    // Writer side. Calls take(const TraceEvent&) for every event added so
    // far and not yet taken; returns their number.
    template <typename Take>
    size_t TakeAll(Take&& take);
    bool Ended() const noexcept { return ended_.load(std::memory_order_acquire); }
    // The manager is gone; the thread drops the buffer when it next registers one.
    void Orphan() noexcept { orphaned_.store(true, std::memory_order_release); }
    bool Orphaned() const noexcept { return orphaned_.load(std::memory_order_acquire); }
    int32_t UnusedCount() const noexcept { return unusedCount_; }

private:
    struct Chunk;

    // Entry layout in a chunk: this header, then the texts, padded to 8
    // bytes. Packed tighter than the fields: a thread that traces densely
    // fills fresh pages, and each costs the kernel a fault. A text equal to
    // the same text of the thread's previous entry that holds one in this
    // chunk is not stored again (a loop traces the same names each time):
    // its bit in flags says so, and the reader takes that earlier copy.
    struct Header {
        uint32_t size;
        int32_t category;
        uint8_t kind;
        uint8_t flags; // kProcessWide, kRepeated << text
        uint16_t lengths[3];
        int64_t start;
        int64_t endOrNumber; // the number's bits for an instant with a number
    };
    static_assert(sizeof(Header) == 32);
    static constexpr uint8_t kProcessWide = 1;
    static constexpr uint8_t kRepeated = 2;

    // Moves the producer on to a new chunk.
    [[gnu::noinline]] void StartChunk();
    // A spare when there is one, else a fresh one.
    Chunk* NewChunk();
    static Chunk* FreshChunk();
    void Recycle(Chunk* chunk) noexcept;
    TraceEvent Read(const unsigned char* entry) noexcept;

    const int64_t tid_;
    // Owned by the producer.
    Chunk* tail_;
    uint32_t writeOffset_ = 0;
    Chunk* privateSpares_ = nullptr;
    // Where each text was last stored in tail_; null: not yet in this chunk.
    const unsigned char* lastWritten_[3] = {nullptr, nullptr, nullptr};
    uint16_t lastWrittenLengths_[3] = {0, 0, 0};
    // Owned by the writer.
    Chunk* head_;
    uint32_t readOffset_ = 0;
    // Each text's last stored copy in head_, for the entries that repeat it.
    const char* lastRead_[3] = {nullptr, nullptr, nullptr};
    // Read chunks on their way back to the producer.
    std::atomic<Chunk*> spares_{nullptr};
    std::atomic<bool> ended_{false};
    std::atomic<bool> orphaned_{false};
    int32_t unusedCount_ = 0;
};

struct TraceBuffer::Chunk {
    static constexpr uint32_t kBytes = 64 * 1024 - 128;

    std::atomic<uint32_t> committed{0};
    std::atomic<Chunk*> next{nullptr};
    alignas(64) unsigned char data[kBytes];
};

template <typename Take>
size_t TraceBuffer::TakeAll(Take&& take)
{
    size_t taken = 0;
    while (true) {
        const uint32_t committed = head_->committed.load(std::memory_order_acquire);
        while (readOffset_ < committed) {
            const unsigned char* entry = head_->data + readOffset_;
            take(Read(entry));
            uint32_t size;
            std::memcpy(&size, entry, sizeof size);
            readOffset_ += size;
            ++taken;
        }
        Chunk* next = head_->next.load(std::memory_order_acquire);
        if (next == nullptr) {
            return taken;
        }
        // The producer moved on; what it committed here before is final.
        if (head_->committed.load(std::memory_order_acquire) != readOffset_) {
            continue;
        }
        Chunk* read = head_;
        head_ = next;
        readOffset_ = 0;
        for (const char*& text : lastRead_) {
            text = nullptr;
        }
        Recycle(read);
    }
}

} // namespace Zel
