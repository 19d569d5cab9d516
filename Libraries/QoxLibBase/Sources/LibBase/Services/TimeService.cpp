/*
 * Reads the system clock and subtracts the reading taken at construction.
 */
#include "Services/TimeService.h"

#include <sys/time.h>

namespace {

double SecondsSinceEpoch()
{
    timeval now{};
    ::gettimeofday(&now, nullptr);
    // 3 s and 250000 µs give 3.25.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) * 1e-6;
}

} // namespace

TimeService::TimeService() : startTime_(SecondsSinceEpoch()) {}

double TimeService::GetElapsedTime() const
{
    return SecondsSinceEpoch() - startTime_;
}
