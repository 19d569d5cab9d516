#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Services/Tempo/Filter.h"
#include "Services/Tempo/Resonnator.h"

// One frequency band of the beat tracker: band filter, rectifier, 10 Hz
// envelope, one envelope frame per window of input values, its positive
// difference (the onset) driving a bank of comb resonators tuned to beat
// periods from 160 down to 40 BPM.
class AudioChannel {
public:
    static constexpr double kEnvelopeRate = 86.1328125;

    AudioChannel() = default;
    virtual ~AudioChannel() = default;

    // Sets the envelope window and rate, the envelope filter and the
    // resonators for values arriving at rate per second.
    virtual void SetSampleRate(double rate);

    // Owned; null lets the values through unfiltered.
    void SetBandFilter(std::unique_ptr<Filter> filter) { bandFilter_ = std::move(filter); }
    Filter* GetBandFilter() const noexcept { return bandFilter_.get(); }

    // Runs count values through the band; returns the envelope frames made.
    // A window the values leave unfinished is dropped.
    int Process(const double* values, int count);
    // Moves every resonator's position back by frames.
    void Shift(int64_t frames) noexcept;

    int GetResonatorCount() const noexcept { return static_cast<int>(resonators_.size()); }
    const Resonnator& GetResonator(int index) const { return resonators_[static_cast<std::size_t>(index)]; }
    int GetShortestPeriod() const noexcept { return shortestPeriod_; }
    int GetLongestPeriod() const noexcept { return longestPeriod_; }
    double GetEnvelopeWindow() const noexcept { return window_; }
    double GetEnvelopeRate() const noexcept { return envelopeRate_; }

protected:
    Resonnator& ResonatorAt(int index) { return resonators_[static_cast<std::size_t>(index)]; }

private:
    std::unique_ptr<Filter> bandFilter_;
    Filter envelopeFilter_;
    std::vector<Resonnator> resonators_;
    int shortestPeriod_ = 0;
    int longestPeriod_ = 0;
    double inputRate_ = 44100.0;
    double window_ = 512.0;
    double envelopeRate_ = kEnvelopeRate;
    double previous_ = 0.0;
};

// The decision stage: sums the bands' resonators into rings of its own,
// picks the resonator with the most pronounced peak, holds on to it against
// brief changes and signals a beat each time its peak recurs.
class Decision final : public AudioChannel {
public:
    struct Result {
        bool beat = false;
        // The selected beat period; 0 when nothing stands out.
        double periodMs = 0.0;
    };

    static constexpr int kMaxHold = 500;

    void Init(double rate);
    // Adds the bands' last frames envelope frames into the rings.
    void Accumulate(const std::vector<std::unique_ptr<AudioChannel>>& bands, int frames);
    Result Decide();

    int GetSelected() const noexcept { return selected_; }
    int GetHold() const noexcept { return hold_; }

private:
    double TempoOf(int index) const noexcept;

    std::vector<double> energy_;
    std::vector<double> score_;
    int selected_ = 0;
    int hold_ = 0;
    int previousPhase_ = 1000;
};
