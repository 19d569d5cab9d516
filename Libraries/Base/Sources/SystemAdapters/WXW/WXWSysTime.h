#pragma once

#include "System/SysTime.h"

// Milliseconds of the toolkit's wall clock since the program was loaded. It
// follows the wall clock, so setting the computer's clock moves it too.
class WXWSysTime final : public SysTime {
public:
    int64_t GetMilliseconds() override;
};
