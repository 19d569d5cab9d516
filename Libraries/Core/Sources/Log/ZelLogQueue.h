#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Zel {

// The log's bounded queue: preallocated slots that producers on any thread
// fill in place and one writer thread empties in ticket order. A producer
// takes a ticket with one atomic add and publishes its slot with one store;
// it shares no lock with the writer and makes no system call unless the
// queue is full, when it waits for the writer to free its slot.
class LogQueue {
public:
    static constexpr size_t kTextCapacity = 216;

    struct alignas(64) Slot {
        std::atomic<uint64_t> sequence{0};
        int64_t time = 0;     // system clock of the call, nanoseconds
        uint64_t thread = 0;  // the calling thread, as the pattern prints it
        uint32_t length = 0;  // message bytes, in text or in longText
        std::unique_ptr<char[]> longText; // messages that do not fit text
        char text[kTextCapacity];

        const char* Message() const { return longText ? longText.get() : text; }
    };

    // capacity: a power of two. wakeWriter gets the writer going; a producer
    // runs it when the queue is full or half full, a waiter before waiting.
    LogQueue(size_t capacity, std::function<void()> wakeWriter);

    LogQueue(const LogQueue&) = delete;
    LogQueue& operator=(const LogQueue&) = delete;

    // Producer side. Claim returns the caller's slot, waiting while the queue
    // is full, or null once the queue is closed; Publish hands it over.
    Slot* Claim(uint64_t& ticket) noexcept
    {
        ticket = tail_.fetch_add(1, std::memory_order_relaxed);
        if ((ticket & kClosed) != 0) {
            return nullptr;
        }
        Slot& slot = slots_[ticket & mask_];
        if (slot.sequence.load(std::memory_order_acquire) != ticket) {
            WaitForSlot(slot, ticket);
        }
        return &slot;
    }

    void Publish(Slot& slot, uint64_t ticket) noexcept
    {
        slot.sequence.store(ticket + 1, std::memory_order_release);
        // The writer polls; it is woken early only when far behind.
        if ((ticket & 63) == 0 && ticket - written_.load(std::memory_order_relaxed) >= slots_.size() / 2) {
            wakeWriter_();
        }
    }

    // Writer side: the published slot of a ticket, or null while it is not.
    Slot* Ready(uint64_t ticket) noexcept
    {
        Slot& slot = slots_[ticket & mask_];
        return slot.sequence.load(std::memory_order_acquire) == ticket + 1 ? &slot : nullptr;
    }

    // The slot of the ticket is empty again, for the ticket one lap later.
    void Free(Slot& slot, uint64_t ticket) noexcept
    {
        slot.longText.reset();
        slot.sequence.store(ticket + slots_.size(), std::memory_order_release);
    }

    // Every ticket below this one is written out; wakes whoever waits on it.
    void MarkWritten(uint64_t ticket) noexcept;

    // Tickets handed out so far (all of them, once closed).
    uint64_t Claimed() const noexcept { return tail_.load() & ~kClosed; }
    uint64_t Written() const noexcept { return written_.load(); }

    // Later claims get no slot. Returns the number of tickets handed out.
    uint64_t Close() noexcept { return tail_.fetch_or(kClosed) & ~kClosed; }
    bool Closed() const noexcept { return (tail_.load() & kClosed) != 0; }

    // Blocks until every ticket below the given one is written out.
    void WaitUntilWritten(uint64_t ticket) noexcept;

private:
    static constexpr uint64_t kClosed = uint64_t{1} << 63;

    void WaitForSlot(Slot& slot, uint64_t ticket) noexcept;

    std::vector<Slot> slots_;
    size_t mask_;
    alignas(64) std::atomic<uint64_t> tail_{0};
    alignas(64) std::atomic<uint64_t> written_{0};
    std::atomic<int> waiters_{0};
    std::function<void()> wakeWriter_;
};

} // namespace Zel
