#include "Log/ZelLogQueue.h"

#include <thread>
#include <utility>

namespace Zel {

LogQueue::LogQueue(size_t capacity, std::function<void()> wakeWriter)
    : slots_(capacity), mask_(capacity - 1), wakeWriter_(std::move(wakeWriter))
{
    for (size_t i = 0; i < capacity; ++i) {
        slots_[i].sequence.store(i, std::memory_order_relaxed);
    }
}

void LogQueue::MarkWritten(uint64_t ticket) noexcept
{
    written_.store(ticket);
    if (waiters_.load() > 0) {
        written_.notify_all();
    }
}

void LogQueue::WaitForSlot(Slot& slot, uint64_t ticket) noexcept
{
    // The writer frees slots a batch at a time: a short spin often suffices.
    for (int i = 0; i < 64; ++i) {
        if (slot.sequence.load(std::memory_order_acquire) == ticket) {
            return;
        }
        __builtin_ia32_pause();
    }
    while (slot.sequence.load(std::memory_order_acquire) != ticket) {
        waiters_.fetch_add(1);
        const uint64_t written = written_.load();
        if (slot.sequence.load(std::memory_order_acquire) != ticket) {
            wakeWriter_();
            written_.wait(written);
        }
        waiters_.fetch_sub(1);
    }
}

void LogQueue::WaitUntilWritten(uint64_t ticket) noexcept
{
    while (true) {
        waiters_.fetch_add(1);
        const uint64_t written = written_.load();
        if (written >= ticket) {
            waiters_.fetch_sub(1);
            return;
        }
        wakeWriter_();
        written_.wait(written);
        waiters_.fetch_sub(1);
    }
}

} // namespace Zel
