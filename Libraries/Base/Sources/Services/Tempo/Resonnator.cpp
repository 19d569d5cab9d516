/*
 * Implements a comb resonator whose output ring is exactly one period long. A band's resonator is
 * driven by Step; the decision stage instead writes its ring with Advance, Add and UpdatePeak, in
 * that order for each frame.
 */
#include "Services/Tempo/Resonnator.h"

namespace {

int Wrap(int value, int period) noexcept
{
    const int rest = value % period;
    return rest < 0 ? rest + period : rest;
}

} // namespace

Resonnator::Resonnator(int period, double alpha)
    : period_(period > 0 ? period : 1)
    , alpha_(alpha)
    , feed_(1.0 - alpha)
{
    // The zero feedback coefficients only size the output ring; Compute uses alpha instead.
    SetCoefficients({1.0}, std::vector<double>(static_cast<std::size_t>(period_), 0.0));
}

double Resonnator::Compute()
{
    // The oldest entry of the ring is y(n - T).
    const double delayed = outputs_[static_cast<std::size_t>(Wrap(outputPosition_ + period_ - 1, period_))];
    return alpha_ * delayed + feed_ * inputs_[static_cast<std::size_t>(inputPosition_)];
}

double Resonnator::GetOutput(int framesBack) const noexcept
{
    return outputs_[static_cast<std::size_t>(Wrap(outputPosition_ + framesBack, period_))];
}

void Resonnator::Advance() noexcept
{
    outputPosition_ = Wrap(outputPosition_ - 1, period_);
    outputs_[static_cast<std::size_t>(outputPosition_)] = 0.0;
}

void Resonnator::Add(double value) noexcept
{
    outputs_[static_cast<std::size_t>(outputPosition_)] += value;
}

void Resonnator::UpdatePeak() noexcept
{
    const double current = outputs_[static_cast<std::size_t>(outputPosition_)];
    // The old maximum stays valid until the write position reaches its slot, so the full search is
    // seldom needed.
    if (outputPosition_ != peakIndex_) {
        if (current > peakValue_) {
            peakValue_ = current;
            peakIndex_ = outputPosition_;
        }
        return;
    }
    // The peak itself was overwritten: search the whole ring again.
    peakIndex_ = 0;
    peakValue_ = outputs_[0];
    for (int i = 1; i < period_; ++i) {
        if (outputs_[static_cast<std::size_t>(i)] > peakValue_) {
            peakValue_ = outputs_[static_cast<std::size_t>(i)];
            peakIndex_ = i;
        }
    }
}

int Resonnator::GetPhase() const noexcept
{
    // Frames since the peak: with period 43, peak at 5 and position 40, -35 wraps to 8.
    return Wrap(peakIndex_ - outputPosition_, period_);
}

void Resonnator::Shift(int64_t frames) noexcept
{
    // Taking the remainder before the cast keeps a huge gap within int.
    outputPosition_ = Wrap(outputPosition_ - static_cast<int>(frames % period_), period_);
}
