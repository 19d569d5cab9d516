/*
 * Ramps a bounded value toward a target, one timed step per update. Setters choose a direction
 * under the spin lock, Update turns clock readings into elapsed time, and StepLocked moves the
 * value and returns the direction to idle on arrival. The direction decides whether an update
 * takes the lock at all, so each path that ends a ramp has to store kIdle.
 */
#include "Model/IntensityFader.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "System/TimeService.h"

namespace {

inline void Pause() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

} // namespace

IntensityFader::Lock::Lock(const IntensityFader& fader)
    : fader_(fader)
{
    // Acquire here pairs with the release store in the destructor, so a new holder sees what the
    // previous one wrote to the plain fields.
    while (fader_.locked_.exchange(true, std::memory_order_acquire)) {
        Pause();
    }
}

IntensityFader::Lock::~Lock()
{
    fader_.locked_.store(false, std::memory_order_release);
}

IntensityFader::IntensityFader(float fadeTime, float lowerBound, float upperBound, float value)
    : fadeTime_(std::max(fadeTime, 0.0f))
    , upperBound_(upperBound)
    , lowerBound_(std::min(lowerBound, upperBound))
{
    // Set in the body because target_ and current_ are declared, and so initialised, before the
    // bounds they are clamped to.
    target_ = std::min(std::max(value, lowerBound_), upperBound_);
    current_.store(target_, std::memory_order_release);
}

void IntensityFader::SetTarget(float value)
{
    const Lock lock(*this);
    target_ = value;
    const float current = current_.load(std::memory_order_relaxed);
    // Setting the current value during a ramp keeps the direction; the next step is then cut off
    // at the target and goes idle.
    if (value > current) {
        direction_.store(kRising, std::memory_order_release);
    } else if (value < current) {
        direction_.store(kFalling, std::memory_order_release);
    }
}

float IntensityFader::SetValue(float value)
{
    const Lock lock(*this);
    target_ = value;
    const float current = std::min(std::max(value, lowerBound_), upperBound_);
    current_.store(current, std::memory_order_release);
    direction_.store(kIdle, std::memory_order_release);
    return current;
}

void IntensityFader::SetFadeTime(float seconds)
{
    const Lock lock(*this);
    fadeTime_ = std::max(seconds, 0.0f);
}

double IntensityFader::Update()
{
    return Update(TimeService::Instance()->GetElapsedSeconds());
}

double IntensityFader::Update(double now)
{
    const double previous = lastUpdate_;
    // Recorded even while idle; otherwise the first step after ten idle seconds would cover all
    // ten at once.
    lastUpdate_ = now;
    // A ramp that starts after this check is advanced from this update on.
    if (previous == -1.0 || direction_.load(std::memory_order_acquire) == kIdle) {
        return now;
    }
    const Lock lock(*this);
    StepLocked(static_cast<float>(now - previous));
    return now;
}

void IntensityFader::Step(float seconds)
{
    const Lock lock(*this);
    StepLocked(seconds);
}

void IntensityFader::StepLocked(float seconds)
{
    const Direction direction = direction_.load(std::memory_order_relaxed);
    if (direction == kIdle) {
        return;
    }
    // Without a fade time the step would be no number: it jumps instead.
    const bool jump = fadeTime_ == 0.0f;
    // With bounds 0 and 1, a fade time of 2 s and 0.5 s elapsed, the step is 0.25.
    const float step = jump ? 0.0f : (upperBound_ - lowerBound_) / fadeTime_ * seconds;
    float current = current_.load(std::memory_order_relaxed);
    bool stopped = false;
    if (direction == kRising) {
        current = jump ? upperBound_ : current + step;
        current = std::min(std::min(current, upperBound_), target_);
        // The target may lie outside the bounds: with target 1.5 and upper bound 1, the value
        // never equals the target, so reaching the bound must end the ramp too.
        stopped = current == upperBound_;
    } else {
        current = jump ? lowerBound_ : current - step;
        current = std::max(std::max(current, lowerBound_), target_);
        stopped = current == lowerBound_;
    }
    current_.store(current, std::memory_order_release);
    if (stopped || current == target_) {
        direction_.store(kIdle, std::memory_order_release);
    }
}

float IntensityFader::GetValue() const
{
    return current_.load(std::memory_order_acquire);
}

float IntensityFader::GetTarget() const
{
    const Lock lock(*this);
    return target_;
}

float IntensityFader::GetFadeTime() const
{
    const Lock lock(*this);
    return fadeTime_;
}

IntensityFader::Direction IntensityFader::GetDirection() const
{
    return direction_.load(std::memory_order_acquire);
}
