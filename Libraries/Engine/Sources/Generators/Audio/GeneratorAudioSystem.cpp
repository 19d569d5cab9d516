/*
 * Keeps copies of the analyser's latest waveform and spectrum and turns a float position into one
 * sample or band. Update refills the buffers and GetValue only reads them, so readers between two
 * updates see the same data. Both systems are singletons, and an AudioShapeGenerator merely points
 * at the one its "source" parameter picks.
 */
#include "Generators/Audio/GeneratorAudioSystem.h"

#include <algorithm>
#include <cstring>

#include "Services/Audio/AudioSpectrumSource.h"

void GeneratorWaveformSystem::Update()
{
    const AudioSpectrumSource* analyser = AudioSpectrumSource::Get();
    int bits = 0;
    // At least 8 bits, or the division by bits / 8 below would be by zero.
    if (analyser == nullptr || !analyser->GetWaveform(incoming_, bits) || incoming_.empty() || bits < 8) {
        return;
    }
    if (!allocated_) {
        buffer_.assign(static_cast<size_t>(kHistoryDepth) * incoming_.size(), 0);
        allocated_ = true;
    }
    const size_t length = std::min(incoming_.size(), buffer_.size());
    std::memcpy(buffer_.data(), incoming_.data(), length);
    bits_ = bits;
    // 2048 bytes at 16 bits make 1024 samples.
    count_ = static_cast<int32_t>(length / static_cast<size_t>(bits / 8));
}

float GeneratorWaveformSystem::GetValue(float x) const
{
    // x from 0 to 1 spans the first to the last sample: with 1024 samples, 1 gives index 1023.
    const float at = static_cast<float>(count_ - 1) * x;
    // Tested before the conversion, which is undefined outside its range.
    if (!allocated_ || !(at > -1.0F && at < static_cast<float>(count_))) {
        return 0.0F;
    }
    // Truncates toward zero, so positions between -1 and 0 read the first sample.
    const auto i = static_cast<int64_t>(at);
    // The samples are read 16 bits wide whatever their size.
    if (static_cast<size_t>(2 * i + 1) >= buffer_.size()) {
        return 0.0F;
    }
    int16_t sample = 0;
    std::memcpy(&sample, buffer_.data() + 2 * i, sizeof sample);
    float divisor = 1.0F;
    // At 16 bits the divisor is 128 x 128 = 16384: a sample of 8192 reads 0.5.
    for (int32_t k = 0; k < bits_ / 8; ++k) {
        divisor *= 128.0F;
    }
    return static_cast<float>(sample) / divisor;
}

void GeneratorSpectrumSystem::Update()
{
    const AudioSpectrumSource* analyser = AudioSpectrumSource::Get();
    if (analyser == nullptr || !analyser->GetSpectrum(incoming_) || incoming_.empty()) {
        return;
    }
    if (!allocated_) {
        buffer_.assign(static_cast<size_t>(kHistoryDepth) * incoming_.size(), 0);
        count_ = static_cast<int32_t>(incoming_.size());
        allocated_ = true;
    }
    // Rows keep the first spectrum's length; other lengths are cut or padded.
    const auto row = static_cast<size_t>(count_);
    // Moves every row one back and loses the oldest; the ranges overlap, hence memmove. It must
    // come before the new spectrum overwrites row 0.
    std::memmove(buffer_.data() + row, buffer_.data(), row * (kHistoryDepth - 1));
    const size_t length = std::min(incoming_.size(), row);
    std::memcpy(buffer_.data(), incoming_.data(), length);
    // Without this a short spectrum would leave the previous one's upper bands in row 0.
    std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(length), buffer_.begin() + static_cast<std::ptrdiff_t>(row),
              uint8_t{0});
}

float GeneratorSpectrumSystem::GetValue(float x) const
{
    // With 256 bands, x = 2.5 gives 640: band 128 of the spectrum two updates ago.
    const float at = static_cast<float>(count_) * x;
    if (!allocated_ || !(at > -1.0F && at < static_cast<float>(kHistoryDepth * count_))) {
        return 0.0F;
    }
    const auto p = static_cast<int64_t>(at);
    if (p >= static_cast<int64_t>(buffer_.size())) {
        return 0.0F;
    }
    return static_cast<float>(buffer_[static_cast<size_t>(p)]) / 255.0F;
}

AudioShapeGenerator::AudioShapeGenerator()
    : source_(GeneratorWaveformSystem::Instance())
{
}

// source_ and sourceKind_ must change together. Unknown names are accepted, but an unknown source
// fails and keeps the current one.
bool AudioShapeGenerator::LoadParameterRessources(const std::wstring& name, const std::wstring& value)
{
    if (name == L"resolution") {
        resolution_.SetFromText(value);
    } else if (name == L"scale") {
        scale_.SetFromText(value);
    } else if (name == L"offset") {
        offset_.SetFromText(value);
    } else if (name == L"source") {
        if (value == L"waveform") {
            source_ = GeneratorWaveformSystem::Instance();
            sourceKind_ = kWaveform;
        } else if (value == L"spectrum") {
            source_ = GeneratorSpectrumSystem::Instance();
            sourceKind_ = kSpectrum;
        } else {
            return false;
        }
    }
    return true;
}
