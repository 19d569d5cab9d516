/*
 * Prepares each audio block for the bands and turns their decision into one packed result. Process
 * adds the two sample streams, averages groups of samples down to a lower rate, runs both bands,
 * and lets the decision stage combine them. Block times serve to realign the resonators after a
 * gap and to suppress beats that follow too closely. Setup must succeed first; until then Process
 * returns 0.
 */
#include "Services/Tempo/BeatTracker.h"

#include <algorithm>
#include <cmath>

namespace {

// A block this much earlier or later than expected moves the phase reference.
constexpr double kResyncMs = 2.0;
// Keeps times and frame counts far inside 64 bits (about 285,000 years).
constexpr double kTimeLimitMs = 9.0e15;

int64_t FramesIn(double ms, double rate)
{
    // Rounds to the nearest frame; the clamp comes before the cast because converting an
    // out-of-range double to an integer is undefined.
    return static_cast<int64_t>(std::clamp(std::floor(ms * rate / 1000.0 + 0.5), -kTimeLimitMs, kTimeLimitMs));
}

} // namespace

bool BeatTracker::Setup(int rate, int blockSize)
{
    // Clearing first means that a refused set-up leaves no decision stage, and that the crossover
    // is halved from its full value.
    Reset();
    if (rate < 1 || blockSize < 1) {
        return false;
    }
    // Reset restored the times, the last period and the crossover.
    sampleRate_ = rate;
    blockSize_ = blockSize;
    // Keeps the crossover at or below a quarter of the decimated rate, well under its Nyquist
    // limit. At 44100 it stays 300 Hz; at 4000 the limit is 250, so it becomes 150.
    while (crossover_ > rate / 16.0) {
        crossover_ /= 2.0;
    }
    const double bandRate = static_cast<double>(rate) / decimation_;
    input_.assign(static_cast<std::size_t>(blockSize), 0.0);
    downsampled_.assign(static_cast<std::size_t>(blockSize / decimation_), 0.0);

    for (int band = 0; band < kBands; ++band) {
        auto filter = std::make_unique<Filter>();
        if (band == 0) {
            filter->DesignLowPass(2, bandRate, crossover_);
        } else {
            filter->DesignHighPass(2, bandRate, crossover_);
        }
        auto channel = std::make_unique<AudioChannel>();
        channel->SetBandFilter(std::move(filter));
        channel->SetSampleRate(bandRate);
        bands_.push_back(std::move(channel));
    }
    decision_ = std::make_unique<Decision>();
    decision_->Init(bandRate);
    expectedMs_ = blockSize * 1000.0 / rate;
    return true;
}

void BeatTracker::Reset()
{
    bands_.clear();
    decision_.reset();
    input_.clear();
    downsampled_.clear();
    sampleRate_ = 44100.0;
    crossover_ = kCrossover;
    blockSize_ = 0;
    decimation_ = kDecimation;
    previousBlockMs_ = 0;
    firstBlock_ = true;
    lastBeatMs_ = 0.0;
    lastPeriodMs_ = 500.0;
    elapsedMs_ = 0.0;
    expectedMs_ = 0.0;
}

int BeatTracker::Process(const int16_t* first, const int16_t* second, std::size_t stride, int frames, double timeMs)
{
    if (!decision_ || first == nullptr || second == nullptr) {
        return 0;
    }
    // The first block has no predecessor, so it counts as punctual.
    elapsedMs_ = firstBlock_ ? expectedMs_ : timeMs - previousBlockMs_;
    if (std::fabs(elapsedMs_ - expectedMs_) > kResyncMs) {
        Resynchronise(timeMs);
    }
    firstBlock_ = false;

    // A block shorter than the set-up one (a new size not yet announced) is
    // read only as far as it goes.
    const int count = std::clamp(frames, 0, blockSize_);
    for (int i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * stride;
        input_[static_cast<std::size_t>(i)] = static_cast<double>(first[at]) + second[at];
    }
    // Samples beyond the last full group are left out: 510 frames give 127 averages.
    const int downsampledCount = std::min(count / decimation_, static_cast<int>(downsampled_.size()));
    for (int k = 0; k < downsampledCount; ++k) {
        double sum = 0.0;
        for (int d = 0; d < decimation_; ++d) {
            sum += input_[static_cast<std::size_t>(k * decimation_ + d)];
        }
        downsampled_[static_cast<std::size_t>(k)] = sum / decimation_;
    }

    int envelopeFrames = 0;
    for (const auto& band : bands_) {
        // Both bands share one rate and input, so they make the same number of frames and either
        // count will do.
        envelopeFrames = band->Process(downsampled_.data(), downsampledCount);
    }
    decision_->Accumulate(bands_, envelopeFrames);
    const Decision::Result decided = decision_->Decide();

    int result = 0;
    // After a beat at 10000 ms with a 500 ms period, another is accepted only after 10250 ms.
    if (decided.periodMs != 0.0 && decided.beat && timeMs > lastPeriodMs_ * 0.5 + lastBeatMs_) {
        lastBeatMs_ = timeMs;
        // A period of 499.2 ms is packed as 499 in the upper bits, with 1 in the low byte as the
        // beat mark.
        result = (static_cast<int>(std::floor(decided.periodMs + 0.5)) << 16) + 1;
    }
    lastPeriodMs_ = decided.periodMs;
    previousBlockMs_ = static_cast<int64_t>(std::clamp(timeMs, -kTimeLimitMs, kTimeLimitMs));
    return result;
}

void BeatTracker::Resynchronise(double timeMs)
{
    const double gap = timeMs - previousBlockMs_ - expectedMs_;
    // Bands and decision move by the same gap so that their rings stay aligned. A block 46.4 ms
    // late at 86.13 frames per second shifts them 4 frames.
    for (const auto& band : bands_) {
        band->Shift(FramesIn(gap, band->GetEnvelopeRate()));
    }
    decision_->Shift(FramesIn(gap, decision_->GetEnvelopeRate()));
}
