#pragma once

#include <cstddef>

// One source of the musical clock: a tempo and a beat pulse. The tempo
// service ticks its active source once per engine frame; the getters may be
// called from any thread.
class TempoSource {
public:
    virtual ~TempoSource() = default;

    // Whole beats per minute; 0 means no beat. Sources that follow something
    // else ignore it.
    virtual void SetTempo(int bpm) = 0;
    // Back to 120 BPM.
    virtual void ResetTempo() = 0;
    virtual float GetTempo() const = 0;
    // True for the one tick in which a beat fell.
    virtual bool IsBeat() const = 0;
    // Advances to the present time. True.
    virtual bool Tick() = 0;
    // Starts the source; false when it cannot run (it answers all the same).
    virtual bool Init() = 0;
    virtual void Stop() = 0;
    // Network peers; 0 for local sources.
    virtual std::size_t GetPeerCount() const = 0;
    // Beats counted since the position was last reset.
    virtual double GetBeatPosition() const = 0;
    // For the network source: connected to peers.
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
};
