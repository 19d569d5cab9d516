#pragma once

#include <cstdint>

#include "System/T_Singleton.h"

// Seconds elapsed since the time service was built, which the application
// object does first thing, read from the installed SysTime.
class TimeService : public T_Singleton<TimeService> {
public:
    ~TimeService() override = default;

    // 0 while no SysTime is installed.
    double GetElapsedSeconds() const;

private:
    friend class T_Singleton<TimeService>;
    TimeService();

    // 0 when no SysTime was installed at construction.
    const int64_t startMilliseconds_;
};
