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
// queue is full, when it waits for the writer to catch up.
//
// The writer only reads slots: a producer learns that its slot is free from
// the count of written tickets, which it reads once a lap of the ring. So a
// producer's hot path loads nothing that the writer has just stored.
class LogQueue {
public:
    static constexpr size_t kTextCapacity = 216;

    struct alignas(64) Slot {
        std::atomic<uint64_t> published{0}; // ticket + 1 once filled
        int64_t time = 0;     // system clock of the call, nanoseconds
        uint64_t thread = 0;  // the calling thread, as the pattern prints it
        uint32_t length = 0;  // message bytes, in text or in longText
        std::unique_ptr<char[]> longText; // messages that do not fit text; null otherwise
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
        if (ticket >= KnownWritten() + slots_.size()) {
            WaitForSlot(ticket);
        }
        return &slots_[ticket & mask_];
    }

    void Publish(Slot& slot, uint64_t ticket) noexcept
    {
        slot.published.store(ticket + 1, std::memory_order_release);
        // The writer polls; it is woken early only when far behind.
        if ((ticket & 63) == 0 && ticket - KnownWritten() >= slots_.size() / 2 && FarBehind(ticket)) {
            wakeWriter_();
        }
    }

    // Writer side: the published slot of a ticket, or null while it is not.
    const Slot* Ready(uint64_t ticket) const noexcept
    {
        const Slot& slot = slots_[ticket & mask_];
        return slot.published.load(std::memory_order_acquire) == ticket + 1 ? &slot : nullptr;
    }

    // The writer is done with the slot's text.
    void Release(uint64_t ticket) noexcept
    {
        Slot& slot = slots_[ticket & mask_];
        if (slot.longText) {
            slot.longText.reset();
        }
    }

    // Every ticket below this one is written out and its slot free again;
    // wakes whoever waits for that.
    void MarkWritten(uint64_t ticket) noexcept;

    // Tickets handed out so far (all of them, once closed).
    uint64_t Claimed() const noexcept { return tail_.load() & ~kClosed; }

    // Later claims get no slot.
    void Close() noexcept
    {
        closing_.store(true);
        tail_.fetch_or(kClosed);
    }
    bool Closed() const noexcept { return closing_.load(); }

    // Blocks until every ticket below the given one is written out.
    void WaitUntilWritten(uint64_t ticket) noexcept;

private:
    static constexpr uint64_t kClosed = uint64_t{1} << 63;

    // The calling thread's last reading of written_ (never above it).
    uint64_t KnownWritten() const noexcept;
    bool FarBehind(uint64_t ticket) const noexcept;
    void WaitForSlot(uint64_t ticket) noexcept;

    std::vector<Slot> slots_;
    const size_t mask_;
    const uint64_t id_;
    alignas(64) std::atomic<uint64_t> tail_{0};
    alignas(64) std::atomic<uint64_t> written_{0};
    std::atomic<int> waiters_{0};
    std::atomic<bool> closing_{false};
    std::function<void()> wakeWriter_;
};

} // namespace Zel
