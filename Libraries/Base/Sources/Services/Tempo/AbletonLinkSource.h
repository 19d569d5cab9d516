#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Services/Tempo/TempoSource.h"

namespace ableton {
class Link;
}

// Follows the tempo and beat of other programs on the local network over
// Ableton Link. Built only when network tempo is asked for: enabling it
// starts Link's discovery on every network interface.
class AbletonLinkSource final : public TempoSource {
public:
    static constexpr double kDefaultTempo = 120.0;

    AbletonLinkSource();
    // Disables Link and frees it before anything its callbacks write.
    ~AbletonLinkSource() override;

    // The session's tempo belongs to the peers; these do nothing.
    void SetTempo(int /*bpm*/) override {}
    void ResetTempo() override {}
    float GetTempo() const override { return static_cast<float>(tempo_.load()); }
    bool IsBeat() const override { return beat_.load(); }
    // A beat when the session's whole beat count rose since the last tick.
    bool Tick() override;
    // Installs the callbacks and enables Link. True.
    bool Init() override;
    // Disables Link.
    void Stop() override;
    std::size_t GetPeerCount() const override { return static_cast<std::size_t>(peerCount_.load()); }
    double GetBeatPosition() const override { return position_.load(); }
    // Connected: at least one peer.
    bool IsEnabled() const override { return connected_.load(); }
    void SetEnabled(bool enabled) override { connected_.store(enabled); }

    // The Link object, for whoever needs to change the session (tests).
    ableton::Link& GetLink() noexcept { return *link_; }

private:
    std::unique_ptr<ableton::Link> link_;
    // Written on Link's own thread by its callbacks.
    std::atomic<double> tempo_{kDefaultTempo};
    std::atomic<double> position_{0.0};
    std::atomic<bool> beat_{false};
    std::atomic<bool> connected_{false};
    std::atomic<uint64_t> peerCount_{1};
};
