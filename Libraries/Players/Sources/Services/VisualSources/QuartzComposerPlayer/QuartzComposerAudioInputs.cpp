/*
 * Reads the current sound level and spectrum and passes them to a composition client under fixed
 * input names. Nothing is kept between calls, so a player calls these again before each frame that
 * should follow the sound.
 */
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerAudioInputs.h"

#include <cstdint>
#include <vector>

#include "Services/Audio/AudioSpectrumSource.h"
#include "Services/Controllers/Channel.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/VisualSources/QuartzComposerPlayer/ZelQuartzClient.h"

namespace QuartzComposerAudioInputs {

void SendPeak(ZelQuartzClient* client)
{
    double peak = 0.0;
    if (ControllerService* controllers = ControllerService::Existing()) {
        if (const Channel* channel = controllers->GetChannel(L"audio:0:volume")) {
            peak = static_cast<double>(channel->GetValue());
        }
    }
    QuartzClientSetDouble(client, kPeak, peak);
}

void SendSpectrum(ZelQuartzClient* client)
{
    constexpr size_t kValues = 16;
    const AudioSpectrumSource* analyser = AudioSpectrumSource::Get();
    std::vector<uint8_t> bins;
    if (analyser == nullptr || !analyser->GetSpectrum(bins) || bins.empty()) {
        return;
    }
    const size_t n = bins.size();
    double values[kValues];
    for (size_t i = 0; i < kValues; ++i) {
        // With 512 bins, value 3 takes bin 96; with only 8, it takes bin 1, so bins repeat. A byte
        // of 255 gives 0.996, never quite 1.
        values[i] = bins[i * n / kValues] / 256.0;
    }
    QuartzClientSetDoubles(client, kSpectrum, static_cast<int>(kValues), values);
}

} // namespace QuartzComposerAudioInputs
