#pragma once

#include <cstdint>

#include "Services/Tempo/Filter.h"

// A comb resonator y(n) = alpha y(n - T) + (1 - alpha) x(n) tuned to a beat
// period of T envelope frames. Its output ring is the comb's delay line; the
// beat decision uses the same ring as a phase accumulator of its own.
class Resonnator final : public Filter {
public:
    Resonnator(int period, double alpha);

    double Compute() override;

    int GetPeriod() const noexcept { return period_; }
    double GetAlpha() const noexcept { return alpha_; }

    // The output from frames frames back (0: the newest).
    double GetOutput(int framesBack) const noexcept;

    // The decision's side: steps the position back by one and clears the
    // slot there; adds to that slot; keeps the peak of the ring.
    void Advance() noexcept;
    void Add(double value) noexcept;
    void UpdatePeak() noexcept;
    double GetEnergy() const noexcept { return peakValue_ * weight_; }
    // Frames since the peak.
    int GetPhase() const noexcept;
    // Moves the position back by frames (forward for a negative count),
    // leaving the values: the phase reference follows the wall clock.
    void Shift(int64_t frames) noexcept;

private:
    int period_;
    double alpha_;
    double feed_;
    double weight_ = 1.0;
    double peakValue_ = 0.0;
    int peakIndex_ = -1;
};
