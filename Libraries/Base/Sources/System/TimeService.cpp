#include "System/TimeService.h"

#include "System/SysTime.h"

namespace {

int64_t ReadMilliseconds()
{
    SysTime* time = SysTime::Get();
    return time != nullptr ? time->GetMilliseconds() : 0;
}

} // namespace

TimeService::TimeService()
    : startMilliseconds_(ReadMilliseconds())
{
}

double TimeService::GetElapsedSeconds() const
{
    SysTime* time = SysTime::Get();
    if (time == nullptr) {
        return 0.0;
    }
    return static_cast<double>(time->GetMilliseconds() - startMilliseconds_) / 1000.0;
}
