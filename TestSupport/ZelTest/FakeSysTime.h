#pragma once

#include <atomic>
#include <cstdint>

#include "System/SysTime.h"

namespace ZelTest {

// A millisecond counter the test sets.
class FakeSysTime final : public SysTime {
public:
    int64_t GetMilliseconds() override { return now.load(); }
    std::atomic<int64_t> now{0};
};

} // namespace ZelTest
