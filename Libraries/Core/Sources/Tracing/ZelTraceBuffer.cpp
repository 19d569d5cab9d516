#include "Tracing/ZelTraceBuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace Zel {
namespace {

constexpr uint32_t padded(size_t bytes) { return static_cast<uint32_t>((bytes + 7) & ~size_t{7}); }

// A new chunk's pages are faulted in at once, far cheaper than one fault per
// page as the thread first writes each; a kernel without the request leaves
// them to fault as before.
void prefault(void* memory, size_t bytes) noexcept
{
    constexpr uintptr_t kPage = 4096;
    const auto begin = (reinterpret_cast<uintptr_t>(memory) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<uintptr_t>(memory) + bytes) & ~(kPage - 1);
    if (end > begin) {
        (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    }
}

// Whether two texts of at least one word's bytes and at most two words'
// match: their first and last words, which overlap for a shorter text.
template <typename Word>
[[gnu::always_inline]] inline bool sameEnds(const unsigned char* a, const char* b, size_t length) noexcept
{
    Word a0, b0, a1, b1;
    std::memcpy(&a0, a, sizeof(Word));
    std::memcpy(&b0, b, sizeof(Word));
    std::memcpy(&a1, a + length - sizeof(Word), sizeof(Word));
    std::memcpy(&b1, b + length - sizeof(Word), sizeof(Word));
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Whether two texts of `length` bytes match. Short ones are compared inline:
// every event compares its texts with the ones stored before, mostly short
// names, where a call costs more than the compare.
[[gnu::always_inline]] inline bool sameBytes(const unsigned char* a, const char* b, size_t length) noexcept
{
    if (length > 16) {
        return std::memcmp(a, b, length) == 0;
    }
    if (length >= 8) {
        return sameEnds<uint64_t>(a, b, length);
    }
    if (length >= 4) {
        return sameEnds<uint32_t>(a, b, length);
    }
    for (size_t i = 0; i < length; ++i) {
        if (a[i] != static_cast<unsigned char>(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

TraceBuffer::TraceBuffer(int64_t tid) : tid_(tid), tail_(FreshChunk()), head_(tail_) {}

TraceBuffer::~TraceBuffer()
{
    for (Chunk* chunk = head_; chunk != nullptr;) {
        Chunk* next = chunk->next.load();
        delete chunk;
        chunk = next;
    }
    for (Chunk* list : {privateSpares_, spares_.load()}) {
        while (list != nullptr) {
            Chunk* next = list->next.load();
            delete list;
            list = next;
        }
    }
}

void TraceBuffer::Append(const TraceEvent& event)
{
    const TraceEvent::Fields& fields = event.fields;
    Header header{};
    header.category = fields.category;
    header.kind = fields.kind;
    header.flags = fields.processWide ? kProcessWide : 0;
    header.lengths[0] = fields.lengths[0];
    header.lengths[1] = fields.lengths[1];
    header.lengths[2] = fields.lengths[2];
    size_t textBytes = size_t{fields.lengths[0]} + fields.lengths[1] + fields.lengths[2];
    header.start = fields.start;
    if (fields.kind == TraceEvent::kInstantWithNumber) {
        std::memcpy(&header.endOrNumber, &fields.number, sizeof header.endOrNumber);
    } else {
        header.endOrNumber = fields.end;
    }

    // Sized for every text: an entry that starts a chunk stores them all.
    if (writeOffset_ + padded(sizeof(Header) + textBytes) > Chunk::kBytes) [[unlikely]] {
        StartChunk();
    }
    unsigned char* entry = tail_->data + writeOffset_;
    unsigned char* text = entry + sizeof header;
    // Called with each index in turn, so each call is compiled for its text.
    const auto store = [&](int i) __attribute__((always_inline)) {
        const uint16_t length = fields.lengths[i];
        if (length == 0) {
            return;
        }
        const unsigned char* last = lastWritten_[i];
        if (last != nullptr && lastWrittenLengths_[i] == length && sameBytes(last, event.texts[i], length)) {
            header.flags |= static_cast<uint8_t>(kRepeated << i);
            textBytes -= length;
            return;
        }
        std::memcpy(text, event.texts[i], length);
        lastWritten_[i] = text;
        lastWrittenLengths_[i] = length;
        text += length;
    };
    store(0);
    store(1);
    store(2);
    header.size = padded(sizeof(Header) + textBytes);
    std::memcpy(entry, &header, sizeof header);
    writeOffset_ += header.size;
    tail_->committed.store(writeOffset_, std::memory_order_release);
}

void TraceBuffer::StartChunk()
{
    Chunk* next = NewChunk();
    // The writer reads the old chunk to its last commit, then follows next.
    tail_->next.store(next, std::memory_order_release);
    tail_ = next;
    writeOffset_ = 0;
    for (const unsigned char*& text : lastWritten_) {
        text = nullptr;
    }
}

void TraceBuffer::End(int32_t unusedCount) noexcept
{
    unusedCount_ = unusedCount;
    ended_.store(true, std::memory_order_release);
}

TraceBuffer::Chunk* TraceBuffer::FreshChunk()
{
    auto* chunk = new Chunk;
    prefault(chunk->data, sizeof chunk->data);
    return chunk;
}

TraceBuffer::Chunk* TraceBuffer::NewChunk()
{
    if (privateSpares_ == nullptr) {
        privateSpares_ = spares_.exchange(nullptr, std::memory_order_acquire);
    }
    if (privateSpares_ == nullptr) {
        return FreshChunk();
    }
    Chunk* chunk = privateSpares_;
    privateSpares_ = chunk->next.load(std::memory_order_relaxed);
    chunk->next.store(nullptr, std::memory_order_relaxed);
    return chunk;
}

void TraceBuffer::Recycle(Chunk* chunk) noexcept
{
    chunk->committed.store(0, std::memory_order_relaxed);
    Chunk* top = spares_.load(std::memory_order_relaxed);
    do {
        chunk->next.store(top, std::memory_order_relaxed);
    } while (!spares_.compare_exchange_weak(top, chunk, std::memory_order_release, std::memory_order_relaxed));
}

TraceEvent TraceBuffer::Read(const unsigned char* entry) noexcept
{
    Header header;
    std::memcpy(&header, entry, sizeof header);
    TraceEvent event;
    TraceEvent::Fields& fields = event.fields;
    fields.kind = static_cast<TraceEvent::Kind>(header.kind);
    fields.processWide = (header.flags & kProcessWide) != 0;
    fields.category = header.category;
    fields.start = header.start;
    if (fields.kind == TraceEvent::kInstantWithNumber) {
        std::memcpy(&fields.number, &header.endOrNumber, sizeof fields.number);
    } else {
        fields.end = header.endOrNumber;
    }
    const char* text = reinterpret_cast<const char*>(entry + sizeof header);
    for (int i = 0; i < 3; ++i) {
        fields.lengths[i] = header.lengths[i];
        if ((header.flags & (kRepeated << i)) != 0) {
            event.texts[i] = lastRead_[i];
            continue;
        }
        event.texts[i] = text;
        if (header.lengths[i] > 0) {
            lastRead_[i] = text;
        }
        text += header.lengths[i];
    }
    return event;
}

} // namespace Zel
