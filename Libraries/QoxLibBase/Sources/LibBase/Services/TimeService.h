#pragma once

#include "Pointers/T_StaticSingleton.h"

// The process clock: seconds since the service was built, on the wall clock
// (it follows changes of the system time). Reach it with
// T_StaticSingleton<TimeService>::Instance().
class TimeService : public T_StaticSingleton<TimeService> {
public:
    TimeService();

    double GetElapsedTime() const;

private:
    double startTime_;
};
