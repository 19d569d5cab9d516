#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Pointers/T_Installable.h"

class TempoSource;

// The render engine's musical clock: a tempo and a beat pulse from the
// active one of its sources, the 120 BPM metronome. The beat detector runs
// beside it on the audio input, and the network tempo source when network
// tempo was asked for. Created and installed once by the start-up.
class TempoService : public T_Installable<TempoService> {
public:
    static constexpr int kBeatDetectionSlot = 0;
    static constexpr int kManualSlot = 1;
    static constexpr int kNetworkSlot = 2;
    static constexpr int kSlotCount = 3;
    static constexpr float kDefaultTempo = 120.0f;

    // Builds and starts the sources; networkTempo adds the network source.
    explicit TempoService(bool networkTempo);
    // Stops every source, then frees them.
    ~TempoService() override;

    TempoService(const TempoService&) = delete;
    TempoService& operator=(const TempoService&) = delete;

    // Once per engine frame: advances the active source.
    void Tick();
    // The active source's; 120 BPM and no beat without one.
    float GetTempo() const;
    bool IsBeat() const;

    // The source in a slot, or null.
    std::shared_ptr<TempoSource> GetSource(int slot) const;
    bool SharesNetworkTempo() const noexcept { return networkTempo_; }

private:
    std::shared_ptr<TempoSource> Active() const;

    std::array<std::shared_ptr<TempoSource>, kSlotCount> sources_;
    uint8_t active_ = kManualSlot;
    bool networkTempo_;
    mutable std::mutex mutex_;
};
