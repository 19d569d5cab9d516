#pragma once

#include <chrono>
#include <thread>

namespace ZelTest {

// Polls a condition until it holds or the deadline passes; whether it held.
// Between polls the thread yields, or sleeps for the pause when one is given
// (for conditions that are costly to ask, such as reading a file).
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10),
               std::chrono::milliseconds pause = std::chrono::milliseconds(0))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        if (pause.count() > 0) {
            std::this_thread::sleep_for(pause);
        } else {
            std::this_thread::yield();
        }
    }
    return true;
}

} // namespace ZelTest
