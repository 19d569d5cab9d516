/*
 * Reduces each window of filtered, rectified input to one envelope value and feeds its rise into a
 * bank with one comb resonator per whole-frame beat period. The decision stage has a bank of the
 * same layout, but Accumulate fills its rings with the summed band outputs, and Decide then reads
 * them to choose a period and flag a beat. Resonator i stands for the same period in both only if
 * they were set to the same rate. The banks are empty until SetSampleRate or Init has run.
 */
#include "Services/Tempo/AudioChannel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kEnvelopeCutoff = 10.0;
constexpr double kFastestTempo = 160.0;
constexpr double kSlowestTempo = 40.0;
constexpr double kNearTempo = 5.0;
// Neighbours on each side that a resonator's peak is compared with.
constexpr int kNeighbours = 3;

} // namespace

void AudioChannel::SetSampleRate(double rate)
{
    inputRate_ = rate;
    // For 11025 values per second the window is 128 values. The envelope rate is then derived from
    // the rounded window, because periods are counted in the frames really made.
    window_ = std::floor(rate / kEnvelopeRate + 0.5);
    if (window_ < 1.0) {
        window_ = 1.0;
    }
    envelopeRate_ = rate / window_;
    envelopeFilter_.DesignLowPass(2, rate, kEnvelopeCutoff);
    previous_ = 0.0;

    // At 86.13 frames per second the bank spans 32 to 129 frames, 98 resonators.
    shortestPeriod_ = static_cast<int>(std::floor(60.0 * envelopeRate_ / kFastestTempo));
    longestPeriod_ = static_cast<int>(std::floor(60.0 * envelopeRate_ / kSlowestTempo));
    shortestPeriod_ = std::max(shortestPeriod_, 1);
    longestPeriod_ = std::max(longestPeriod_, shortestPeriod_);
    resonators_.clear();
    resonators_.reserve(static_cast<std::size_t>(longestPeriod_ - shortestPeriod_ + 1));
    for (int period = shortestPeriod_; period <= longestPeriod_; ++period) {
        const double alpha = std::pow(0.5, 0.5 * period / (2.0 * envelopeRate_ + period));
        resonators_.emplace_back(period, alpha);
    }
}

int AudioChannel::Process(const double* values, int count)
{
    double sum = 0.0;
    int summed = 0;
    int frames = 0;
    for (int i = 0; i < count; ++i) {
        const double banded = bandFilter_ ? bandFilter_->Step(values[i]) : values[i];
        sum += envelopeFilter_.Step(std::fabs(banded));
        ++summed;
        if (summed >= window_) {
            const double envelope = sum / window_;
            sum = 0.0;
            summed = 0;
            // A falling envelope gives 0, so only rises excite the resonators.
            const double onset = std::max(0.0, envelope - previous_);
            previous_ = envelope;
            for (Resonnator& resonator : resonators_) {
                resonator.Step(onset);
            }
            ++frames;
        }
    }
    return frames;
}

void AudioChannel::Shift(int64_t frames) noexcept
{
    for (Resonnator& resonator : resonators_) {
        resonator.Shift(frames);
    }
}

void Decision::Init(double rate)
{
    SetSampleRate(rate);
    energy_.assign(static_cast<std::size_t>(GetLongestPeriod()), 0.0);
    score_.assign(static_cast<std::size_t>(GetLongestPeriod()), 0.0);
    selected_ = GetResonatorCount() / 2;
    hold_ = 20;
    // Larger than any phase the bank can give, so the first pick counts as a beat.
    previousPhase_ = 1000;
}

void Decision::Accumulate(const std::vector<std::unique_ptr<AudioChannel>>& bands, int frames)
{
    const int count = GetResonatorCount();
    for (int i = 0; i < count; ++i) {
        Resonnator& ring = ResonatorAt(i);
        for (int j = 0; j < frames; ++j) {
            ring.Advance();
            for (const auto& band : bands) {
                if (i < band->GetResonatorCount()) {
                    // Replays the new frames oldest first: with 2 frames, j = 0 reads one frame
                    // back and j = 1 the newest.
                    ring.Add(band->GetResonator(i).GetOutput(frames - 1 - j));
                }
            }
            ring.UpdatePeak();
        }
    }
}

double Decision::TempoOf(int index) const noexcept
{
    return 60.0 / (GetResonator(index).GetPeriod() / GetEnvelopeRate());
}

Decision::Result Decision::Decide()
{
    const int count = GetResonatorCount();
    for (int i = 0; i < count; ++i) {
        energy_[static_cast<std::size_t>(i)] = GetResonator(i).GetEnergy();
    }
    std::fill(score_.begin(), score_.end(), 0.0);
    // The three resonators at either end keep score 0 and cannot win, as they lack a full set of
    // neighbours.
    for (int i = kNeighbours; i < count - kNeighbours; ++i) {
        double score = 0.0;
        for (int j = i - kNeighbours; j <= i + kNeighbours; ++j) {
            const double difference = energy_[static_cast<std::size_t>(i)] - energy_[static_cast<std::size_t>(j)];
            score += difference * difference;
        }
        score_[static_cast<std::size_t>(i)] = score;
    }
    int best = -1;
    double bestScore = 0.0;
    for (int i = 0; i < count; ++i) {
        if (score_[static_cast<std::size_t>(i)] > bestScore) {
            bestScore = score_[static_cast<std::size_t>(i)];
            best = i;
        }
    }
    // No resonator differs from its neighbours; selection, hold and previous phase stay as they
    // were.
    if (best < 0) {
        return {};
    }

    int current = best;
    // Periods of 43 and 44 frames are about 120.2 and 117.5 BPM, near enough to follow at once and
    // lengthen the hold. A more distant winner must first wear the hold down to 0, one call at a
    // time.
    if (std::fabs(TempoOf(best) - TempoOf(selected_)) < kNearTempo) {
        selected_ = best;
        hold_ = std::min(hold_ + 1, kMaxHold);
    } else if (hold_ > 0) {
        --hold_;
        current = selected_;
    } else {
        selected_ = best;
        hold_ = 1;
    }
    const int phase = GetResonator(current).GetPhase();
    Result result;
    // The phase grows as the peak ages and drops when a new peak takes over, which is the beat.
    result.beat = phase < previousPhase_;
    previousPhase_ = phase;
    result.periodMs = GetResonator(selected_).GetPeriod() * 1000.0 / GetEnvelopeRate();
    return result;
}
