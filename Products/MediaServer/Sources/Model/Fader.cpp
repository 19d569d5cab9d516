#include "Model/Fader.h"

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

Fader::Lock::Lock(const Fader& fader)
    : fader_(fader)
{
    while (fader_.locked_.exchange(true, std::memory_order_acquire)) {
        Pause();
    }
}

Fader::Lock::~Lock()
{
    fader_.locked_.store(false, std::memory_order_release);
}

void Fader::Init(float duration, float minimum, float maximum, float value)
{
    const Lock lock(*this);
    duration_ = std::max(duration, 0.0f);
    maximum_ = maximum;
    minimum_ = std::min(minimum, maximum);
    value_ = std::clamp(value, minimum_, maximum_);
    target_ = value_;
    direction_ = kIdle;
}

void Fader::FadeTo(float value)
{
    const Lock lock(*this);
    target_ = value;
    if (value > value_) {
        direction_ = kRising;
    } else if (value < value_) {
        direction_ = kFalling;
    }
}

void Fader::Set(float value)
{
    const Lock lock(*this);
    target_ = value;
    value_ = std::clamp(value, minimum_, maximum_);
    direction_ = kIdle;
}

void Fader::SetDuration(float seconds)
{
    const Lock lock(*this);
    duration_ = std::max(seconds, 0.0f);
}

float Fader::Tick()
{
    return Tick(TimeService::Instance()->GetElapsedSeconds());
}

float Fader::Tick(double now)
{
    const Lock lock(*this);
    if (lastTick_ >= 0.0) {
        AdvanceLocked(static_cast<float>(now - lastTick_));
    }
    lastTick_ = now;
    return value_;
}

void Fader::Advance(float seconds)
{
    const Lock lock(*this);
    AdvanceLocked(seconds);
}

void Fader::AdvanceLocked(float seconds)
{
    if (direction_ == kIdle) {
        return;
    }
    const bool instant = duration_ <= 0.0f;
    const float step = instant ? 0.0f : (maximum_ - minimum_) / duration_ * seconds;
    if (direction_ == kRising) {
        value_ = instant ? maximum_ : value_ + step;
        value_ = std::min(std::min(value_, maximum_), target_);
        if (value_ >= maximum_ || value_ >= target_) {
            direction_ = kIdle;
        }
    } else {
        value_ = instant ? minimum_ : value_ - step;
        value_ = std::max(std::max(value_, minimum_), target_);
        if (value_ <= minimum_ || value_ <= target_) {
            direction_ = kIdle;
        }
    }
}

float Fader::GetValue() const
{
    const Lock lock(*this);
    return value_;
}

float Fader::GetTarget() const
{
    const Lock lock(*this);
    return target_;
}

float Fader::GetDuration() const
{
    const Lock lock(*this);
    return duration_;
}

Fader::Direction Fader::GetDirection() const
{
    const Lock lock(*this);
    return direction_;
}
