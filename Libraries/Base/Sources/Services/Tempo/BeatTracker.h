#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Services/Tempo/AudioChannel.h"

// Finds beats in blocks of audio: two bands (below and above a crossover)
// reduced to onset envelopes of about 86 frames per second, a bank of comb
// resonators per band, and a decision that picks the beat period. One thread
// at a time.
class BeatTracker {
public:
    static constexpr int kBands = 2;
    static constexpr int kDecimation = 4;
    static constexpr double kCrossover = 300.0;

    BeatTracker() = default;
    BeatTracker(const BeatTracker&) = delete;
    BeatTracker& operator=(const BeatTracker&) = delete;

    // For blocks of blockSize frames at rate frames per second. False for a
    // rate or size below 1.
    bool Setup(int rate, int blockSize);
    // Back to the state before Setup.
    void Reset();

    // One block: the values are first[i] + second[i] for i < frames (at most
    // the block size), stepping stride samples, at timeMs on the time
    // service's clock. 0, or (beat period in whole ms << 16) + 1 for a beat.
    int Process(const int16_t* first, const int16_t* second, std::size_t stride, int frames, double timeMs);

    int GetBlockSize() const noexcept { return blockSize_; }
    double GetCrossover() const noexcept { return crossover_; }
    double GetExpectedBlockMs() const noexcept { return expectedMs_; }
    const AudioChannel* GetBand(int index) const { return bands_[static_cast<std::size_t>(index)].get(); }
    const Decision* GetDecision() const noexcept { return decision_.get(); }

private:
    void Resynchronise(double timeMs);

    std::vector<std::unique_ptr<AudioChannel>> bands_;
    std::unique_ptr<Decision> decision_;
    std::vector<double> input_;
    std::vector<double> downsampled_;
    double sampleRate_ = 44100.0;
    double crossover_ = kCrossover;
    int blockSize_ = 0;
    int decimation_ = kDecimation;
    int64_t previousBlockMs_ = 0;
    bool firstBlock_ = true;
    double lastBeatMs_ = 0.0;
    double lastPeriodMs_ = 500.0;
    double elapsedMs_ = 0.0;
    double expectedMs_ = 0.0;
};
