/*
 * Moves a value linearly towards a target inside a range, at the speed that crosses the whole
 * range in the set duration. FadeTo picks target and direction, Tick or Advance takes the steps,
 * and reaching the target or a bound makes the fader idle. A spin lock guards changes, while value
 * and direction are atomics that can be read without it.
 */
#include "Model/Fader.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "System/TimeService.h"

namespace {

// Tells an x86 processor that this is a spin loop; elsewhere it does nothing.
inline void Pause() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

} // namespace

// Not recursive: a thread that takes it twice spins forever, so code already holding it must call
// AdvanceLocked and not Advance.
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
    // Keeps minimum_ at or below maximum_, which std::clamp requires.
    minimum_ = std::min(minimum, maximum);
    target_ = std::clamp(value, minimum_, maximum_);
    value_.store(target_, std::memory_order_release);
    direction_.store(kIdle, std::memory_order_release);
}

// The target is not clamped; the steps stop at the bounds. If it equals the current value, a
// running fade ends there on its next step.
void Fader::FadeTo(float value)
{
    const Lock lock(*this);
    target_ = value;
    const float current = value_.load(std::memory_order_relaxed);
    if (value > current) {
        direction_.store(kRising, std::memory_order_release);
    } else if (value < current) {
        direction_.store(kFalling, std::memory_order_release);
    }
}

void Fader::Set(float value)
{
    const Lock lock(*this);
    target_ = value;
    value_.store(std::clamp(value, minimum_, maximum_), std::memory_order_release);
    direction_.store(kIdle, std::memory_order_release);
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
    const double previous = lastTick_;
    // Stored even when idle, so a new fade does not jump by the idle time. It is accessed outside
    // the lock, so ticking belongs to one thread.
    lastTick_ = now;
    // A fade that starts after this check is advanced from this tick on.
    if (previous < 0.0 || direction_.load(std::memory_order_acquire) == kIdle) {
        return value_.load(std::memory_order_acquire);
    }
    const Lock lock(*this);
    AdvanceLocked(static_cast<float>(now - previous));
    return value_.load(std::memory_order_relaxed);
}

void Fader::Advance(float seconds)
{
    const Lock lock(*this);
    AdvanceLocked(seconds);
}

// The caller must hold the lock.
void Fader::AdvanceLocked(float seconds)
{
    const Direction direction = direction_.load(std::memory_order_relaxed);
    if (direction == kIdle) {
        return;
    }
    const bool instant = duration_ <= 0.0f;
    // For a range of 0 to 1 and a duration of 2, half a second moves 0.25, so a fade over half the
    // range takes 1 second. A zero duration skips the division and jumps.
    const float step = instant ? 0.0f : (maximum_ - minimum_) / duration_ * seconds;
    float value = value_.load(std::memory_order_relaxed);
    bool done = false;
    if (direction == kRising) {
        value = instant ? maximum_ : value + step;
        value = std::min(std::min(value, maximum_), target_);
        done = value >= maximum_ || value >= target_;
    } else {
        value = instant ? minimum_ : value - step;
        value = std::max(std::max(value, minimum_), target_);
        done = value <= minimum_ || value <= target_;
    }
    // Stored before the direction, so a reader that sees the fader idle also sees the final value.
    value_.store(value, std::memory_order_release);
    if (done) {
        direction_.store(kIdle, std::memory_order_release);
    }
}

float Fader::GetValue() const
{
    return value_.load(std::memory_order_acquire);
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
    return direction_.load(std::memory_order_acquire);
}
