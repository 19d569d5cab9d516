#pragma once

#include <atomic>
#include <cstdint>

// A value that ramps toward a target at a constant rate: a full sweep from
// the lower to the upper bound takes the fade time. The user-interface thread
// and the control inputs set the target and the fade time, the engine thread
// updates it every frame; a one-byte spin lock guards the record, so the
// engine never waits on a mutex. The value and the direction are also atomic
// words, so an update of an idle fader (the common case, thousands per
// frame) takes no lock at all.
class IntensityFader {
public:
    enum Direction : int32_t { kIdle = 0, kFalling = 1, kRising = 2 };

    // A fade time below 0 becomes 0; a lower bound above the upper one
    // becomes the upper one; the initial value, clamped into the bounds, is
    // also the target.
    IntensityFader(float fadeTime, float lowerBound, float upperBound, float value);
    IntensityFader(const IntensityFader&) = delete;
    IntensityFader& operator=(const IntensityFader&) = delete;

    // An equal value leaves the direction as it was.
    void SetTarget(float value);
    // Jumps to the value (clamped; the target keeps it unclamped) and stops;
    // returns the new current value.
    float SetValue(float value);
    // A negative time counts as 0: it would ramp away from the target and out
    // of the bounds.
    void SetFadeTime(float seconds);
    // Advances by the time since the previous update (TimeService seconds);
    // the first update only records the time. Returns the time. A caller
    // that updates many faders in one frame reads the clock once and passes it.
    double Update();
    double Update(double now);
    // One ramp step of dt seconds.
    void Step(float seconds);

    float GetValue() const;
    float GetTarget() const;
    float GetFadeTime() const;
    Direction GetDirection() const;

private:
    class Lock {
    public:
        explicit Lock(const IntensityFader& fader);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        const IntensityFader& fader_;
    };

    void StepLocked(float seconds);

    mutable std::atomic<bool> locked_{false};
    float target_ = 0.0f;
    std::atomic<float> current_{0.0f};
    float fadeTime_ = 0.0f;
    float upperBound_ = 1.0f;
    float lowerBound_ = 0.0f;
    std::atomic<Direction> direction_{kIdle};
    double lastUpdate_ = -1.0; // the updating thread's own
};
