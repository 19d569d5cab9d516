/*
 * Times each frame between Begin and End and, once a window has lasted at least 1001 ms, publishes
 * the rate and the longest frame and starts a new window.
 */
#include "Graph/Base/FrameRateCounter.h"

#include <algorithm>

#include "System/SysTime.h"

namespace {

int64_t NowMilliseconds()
{
    SysTime* time = SysTime::Get();
    return time != nullptr ? time->GetMilliseconds() : 0;
}

} // namespace

void FrameRateCounter::Init()
{
    rate_ = 0.0F;
    frameCount_ = 0;
    busyTotal_ = 0;
    lastDuration_ = 0;
    maximum_ = -1;
    publishedMaximum_ = -1;
    windowStart_ = NowMilliseconds();
}

void FrameRateCounter::Begin()
{
    frameStart_ = NowMilliseconds();
    ++frameCount_;
}

void FrameRateCounter::End()
{
    const int64_t now = NowMilliseconds();
    const int64_t duration = now - frameStart_;
    lastDuration_ = duration;
    busyTotal_ += duration;
    maximum_ = std::max(maximum_, duration);
    if (static_cast<uint64_t>(now - windowStart_) >= 1001U) {
        // Idle time between frames does not count: 20 frames of 5 ms give 20 / 100 * 1000 = 200. A
        // sum of zero would divide by zero.
        rate_ = busyTotal_ > 0 ? static_cast<float>(frameCount_) / static_cast<float>(busyTotal_) * 1000.0F : 0.0F;
        publishedMaximum_ = maximum_;
        frameCount_ = 0;
        busyTotal_ = 0;
        maximum_ = -1;
        windowStart_ = now;
    }
}
