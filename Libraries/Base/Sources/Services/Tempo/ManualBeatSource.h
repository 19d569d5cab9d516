#pragma once

#include <atomic>

#include "Services/Tempo/TempoSource.h"

// A free-running metronome on the time service's clock, 120 BPM until set.
class ManualBeatSource final : public TempoSource {
public:
    static constexpr double kDefaultTempo = 120.0;

    ManualBeatSource() = default;

    // A negative tempo is refused and logged.
    void SetTempo(int bpm) override;
    void ResetTempo() override { tempo_.store(kDefaultTempo); }
    float GetTempo() const override { return static_cast<float>(tempo_.load()); }
    bool IsBeat() const override { return beat_.load(); }
    // The beat flag is set in the first tick after each period; a gap of
    // several periods gives one beat.
    bool Tick() override;
    bool Init() override { return true; }
    void Stop() override {}
    std::size_t GetPeerCount() const override { return 0; }
    double GetBeatPosition() const override { return position_.load(); }
    bool IsEnabled() const override { return enabled_.load(); }
    // Enabling counts beats from 0 from now on.
    void SetEnabled(bool enabled) override;

private:
    // Only the ticking thread touches it.
    double lastBeatTime_ = 0.0;
    std::atomic<double> tempo_{kDefaultTempo};
    std::atomic<double> position_{0.0};
    std::atomic<double> lastTickTime_{0.0};
    std::atomic<bool> enabled_{false};
    std::atomic<bool> beat_{false};
};
