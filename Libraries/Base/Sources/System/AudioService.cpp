#include "System/AudioService.h"

void AudioService::FilterInput(int16_t* samples, std::size_t count) noexcept
{
    const float gain = inputGain_.load();
    float level = inputDcLevel_;
    for (std::size_t i = 0; i < count; ++i) {
        const float sample = samples[i];
        // The level is subtracted before it learns from this sample, so a
        // full-scale sample on a silent start keeps its full size.
        const float value = gain * (sample - level);
        level = level * 0.9999f + sample * 0.0001f;
        if (value > 32767.0f) {
            samples[i] = 32767;
        } else if (value < -32767.0f) {
            samples[i] = -32767;
        } else if (value == value) {
            samples[i] = static_cast<int16_t>(value);
        } else {
            // A gain that is not a number gives silence, not undefined samples.
            samples[i] = 0;
        }
    }
    inputDcLevel_ = level;
}
