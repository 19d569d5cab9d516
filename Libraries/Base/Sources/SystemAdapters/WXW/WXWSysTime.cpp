#include "SystemAdapters/WXW/WXWSysTime.h"

#include <wx/time.h>

#include <atomic>
#include <limits>

namespace {

constexpr int64_t kUnset = std::numeric_limits<int64_t>::min();

int64_t WallClockMilliseconds()
{
    return wxGetUTCTimeMillis().GetValue();
}

// Constant-initialised, so a reading made by another file's static
// initialisation before ours still finds it and sets it first.
std::atomic<int64_t> g_epoch{kUnset};

int64_t Epoch()
{
    int64_t epoch = g_epoch.load();
    if (epoch == kUnset) {
        const int64_t now = WallClockMilliseconds();
        epoch = g_epoch.compare_exchange_strong(epoch, now) ? now : epoch;
    }
    return epoch;
}

// Taken while the program is loaded, before main.
[[maybe_unused]] const int64_t g_loadTime = Epoch();

} // namespace

int64_t WXWSysTime::GetMilliseconds()
{
    const int64_t epoch = Epoch();
    return WallClockMilliseconds() - epoch;
}
