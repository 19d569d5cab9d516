#pragma once

#include <cstdint>

// Frames per second of busy time, published once per window of at least
// 1001 ms. Reads the installed SysTime in milliseconds.
class FrameRateCounter {
public:
    void Init();
    void Begin();
    void End();
    float GetRate() const noexcept { return rate_; }
    int64_t GetLastDuration() const noexcept { return lastDuration_; }
    int64_t GetPublishedMaximum() const noexcept { return publishedMaximum_; }

private:
    float rate_ = 0.0F;
    int32_t frameCount_ = 0;
    int64_t busyTotal_ = 0;
    int64_t maximum_ = -1;
    int64_t frameStart_ = 0;
    int64_t windowStart_ = 0;
    int64_t lastDuration_ = 0;
    int64_t publishedMaximum_ = -1;
};
