#pragma once

#include <cstdint>

#include "Pointers/T_Installable.h"

// The program's millisecond counter. Safe to call from any thread.
class SysTime : public T_Installable<SysTime> {
public:
    ~SysTime() override = default;

    virtual int64_t GetMilliseconds() = 0;
};
