#include "Tracing/ZelTraceBuffer.h"

#include <algorithm>

namespace Zel {
namespace {

constexpr uint32_t padded(size_t bytes) { return static_cast<uint32_t>((bytes + 7) & ~size_t{7}); }

} // namespace

TraceBuffer::TraceBuffer(int64_t tid) : tid_(tid), tail_(new Chunk), head_(tail_) {}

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
    Header header{};
    header.fields = event.fields;
    size_t textBytes = 0;
    for (const uint16_t length : event.fields.lengths) {
        textBytes += length;
    }
    header.size = padded(sizeof(Header) + textBytes);

    if (writeOffset_ + header.size > Chunk::kBytes) {
        Chunk* next = NewChunk();
        // The writer reads the old chunk to its last commit, then follows next.
        tail_->next.store(next, std::memory_order_release);
        tail_ = next;
        writeOffset_ = 0;
    }
    unsigned char* entry = tail_->data + writeOffset_;
    std::memcpy(entry, &header, sizeof header);
    unsigned char* text = entry + sizeof header;
    for (int i = 0; i < 3; ++i) {
        if (event.fields.lengths[i] > 0) {
            std::memcpy(text, event.texts[i], event.fields.lengths[i]);
            text += event.fields.lengths[i];
        }
    }
    writeOffset_ += header.size;
    tail_->committed.store(writeOffset_, std::memory_order_release);
}

void TraceBuffer::End(int32_t unusedCount) noexcept
{
    unusedCount_ = unusedCount;
    ended_.store(true, std::memory_order_release);
}

TraceBuffer::Chunk* TraceBuffer::NewChunk()
{
    if (privateSpares_ == nullptr) {
        privateSpares_ = spares_.exchange(nullptr, std::memory_order_acquire);
    }
    if (privateSpares_ == nullptr) {
        return new Chunk;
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

TraceEvent TraceBuffer::Read(const unsigned char* entry)
{
    Header header;
    std::memcpy(&header, entry, sizeof header);
    TraceEvent event;
    event.fields = header.fields;
    const char* text = reinterpret_cast<const char*>(entry + sizeof header);
    for (int i = 0; i < 3; ++i) {
        event.texts[i] = text;
        text += header.fields.lengths[i];
    }
    return event;
}

} // namespace Zel
