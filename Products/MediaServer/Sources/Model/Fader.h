#pragma once

#include <atomic>
#include <cstdint>

// A value that moves toward a target at a constant rate: the whole range
// (minimum to maximum) takes the duration. The user-interface thread sets the
// target and the duration, the engine thread ticks it every frame; a one-byte
// spin lock guards the record, so the engine never waits on a mutex. The
// value and the direction are also atomic words, so a tick of an idle fader
// (the common case, thousands per frame) takes no lock at all.
class Fader {
public:
    enum Direction : uint8_t { kIdle = 0, kFalling = 1, kRising = 2 };

    // A duration below 0 becomes 0; the minimum is limited to the maximum and
    // the value, clamped into the range, is also the target.
    void Init(float duration, float minimum, float maximum, float value);
    void FadeTo(float value);
    // Jumps to the value (clamped) and stops.
    void Set(float value);
    void SetDuration(float seconds);
    // Advances by the time since the previous tick (TimeService); the first
    // tick only records the time. Returns the value after the step. A caller
    // that ticks many faders in one frame reads the clock once and passes it.
    float Tick();
    float Tick(double now);
    void Advance(float seconds);

    float GetValue() const;
    float GetTarget() const;
    float GetDuration() const;
    Direction GetDirection() const;

private:
    class Lock {
    public:
        explicit Lock(const Fader& fader);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        const Fader& fader_;
    };

    void AdvanceLocked(float seconds);

    float target_ = 0.0f;
    std::atomic<float> value_{0.0f};
    float duration_ = 0.0f;
    float maximum_ = 1.0f;
    float minimum_ = 0.0f;
    std::atomic<Direction> direction_{kIdle};
    double lastTick_ = -1.0; // the ticking thread's own
    mutable std::atomic<bool> locked_{false};
};
