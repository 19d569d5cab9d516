#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "Services/Tempo/TempoSource.h"
#include "System/Observer.h"

class BeatTracker;

// The tempo source that listens to the audio input: every input block goes
// through a beat tracker; the detected tempo is folded into 90 to 180 BPM,
// and a beat found in a block becomes the beat flag of the next tick.
class BeatDetection final : public Observer, public TempoSource {
public:
    static constexpr float kDefaultTempo = 120.0f;

    BeatDetection() = default;
    // Stops first.
    ~BeatDetection() override;

    // Follows the tempo of the audio; these do nothing.
    void SetTempo(int /*bpm*/) override {}
    void ResetTempo() override {}
    float GetTempo() const override;
    bool IsBeat() const override;
    bool Tick() override;
    // Sets a tracker up for the installed audio service's format and
    // observes the service. False without a service or when set-up fails.
    bool Init() override;
    // Drops the tracker and stops observing the service.
    void Stop() override;
    std::size_t GetPeerCount() const override { return 0; }
    double GetBeatPosition() const override { return position_.load(); }
    bool IsEnabled() const override { return enabled_.load(); }
    void SetEnabled(bool enabled) override;

    bool IsSubscribed() const noexcept { return subscribed_; }

protected:
    // Input blocks on the audio input thread; a new buffer size sets a new
    // tracker up on the thread that changed it.
    void Update(Observable* source, ObservableData* data) override;

private:
    void ProcessBlock(const int16_t* samples, int frames);
    std::shared_ptr<BeatTracker> MakeTracker() const;

    // Replaced whole under the mutex, so a block still being processed ends
    // on the tracker it started with.
    std::shared_ptr<BeatTracker> tracker_;
    std::atomic<bool> newBeat_{false};
    std::atomic<bool> beat_{false};
    std::atomic<float> tempo_{kDefaultTempo};
    std::atomic<double> position_{0.0};
    std::atomic<double> lastTickTime_{0.0};
    bool subscribed_ = false;
    std::atomic<bool> enabled_{false};
    mutable std::recursive_mutex mutex_;
};
