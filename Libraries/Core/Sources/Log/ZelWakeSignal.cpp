/*
 * Sleeps on a futex until the wake-up counter moves or the time runs out. The sleeper sets
 * sleeping_ before it compares the counter, and the waker raises the counter before it reads
 * sleeping_, so at least one of them sees the other.
 */
#include "Log/ZelWakeSignal.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace Zel {

bool WakeSignal::WaitFor(uint32_t epoch, std::chrono::milliseconds timeout) noexcept
{
    sleeping_.store(true);
    if (wakeUps_.load() != epoch) {
        sleeping_.store(false);
        return true;
    }
    timespec relative{};
    relative.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    // 1500 ms becomes 1 s and 500000000 ns.
    relative.tv_nsec = static_cast<long>(timeout.count() % 1000) * 1000000;
    // Returns at once when the word is no longer epoch.
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&wakeUps_), FUTEX_WAIT_PRIVATE, epoch, &relative, nullptr, 0);
    sleeping_.store(false);
    return wakeUps_.load() != epoch;
}

void WakeSignal::Wake() noexcept
{
    wakeUps_.fetch_add(1);
    if (sleeping_.load()) {
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&wakeUps_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
}

} // namespace Zel
