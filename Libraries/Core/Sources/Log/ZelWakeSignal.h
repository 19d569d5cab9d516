#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace Zel {

// Wakes one sleeping thread, or lets it sleep until a time-out: a futex
// word counting wake-ups. Wake makes a system call only while the thread
// sleeps. (The standard semaphore's timed wait of this toolchain does not
// wake promptly on release.)
class WakeSignal {
public:
    // Read before looking for work; WaitFor returns at once when a wake-up
    // came since.
    uint32_t Epoch() const noexcept { return wakeUps_.load(); }

    // Whether a wake-up came (else the time ran out).
    bool WaitFor(uint32_t epoch, std::chrono::milliseconds timeout) noexcept;

    void Wake() noexcept;

private:
    std::atomic<uint32_t> wakeUps_{0};
    std::atomic<bool> sleeping_{false};
};

} // namespace Zel
