#include "Log/ZelLogQueue.h"

#include <utility>

namespace Zel {
namespace {

std::atomic<uint64_t> g_nextQueueId{1};

// Per thread, the queue it last logged into and how far it knew that queue
// to be written; ids, not addresses, so a new queue is never taken for an old one.
struct KnownProgress {
    uint64_t queue = 0;
    uint64_t written = 0;
};

thread_local KnownProgress t_known;

} // namespace

LogQueue::LogQueue(size_t capacity, std::function<void()> wakeWriter)
    : slots_(capacity), mask_(capacity - 1), id_(g_nextQueueId.fetch_add(1)), wakeWriter_(std::move(wakeWriter))
{
}

uint64_t LogQueue::KnownWritten() const noexcept
{
    if (t_known.queue != id_) {
        t_known.queue = id_;
        t_known.written = written_.load(std::memory_order_acquire);
    }
    return t_known.written;
}

bool LogQueue::FarBehind(uint64_t ticket) const noexcept
{
    t_known.written = written_.load(std::memory_order_acquire);
    return ticket - t_known.written >= slots_.size() / 2;
}

void LogQueue::MarkWritten(uint64_t ticket) noexcept
{
    written_.store(ticket);
    if (waiters_.load() > 0) {
        written_.notify_all();
    }
}

void LogQueue::WaitForSlot(uint64_t ticket) noexcept
{
    const auto free = [&] {
        t_known.written = written_.load(std::memory_order_acquire);
        return ticket < t_known.written + slots_.size();
    };
    // The writer frees slots a batch at a time: a short spin often suffices.
    for (int i = 0; i < 64; ++i) {
        if (free()) {
            return;
        }
        __builtin_ia32_pause();
    }
    while (true) {
        waiters_.fetch_add(1);
        const uint64_t written = written_.load();
        if (free()) {
            waiters_.fetch_sub(1);
            return;
        }
        wakeWriter_();
        written_.wait(written);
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
