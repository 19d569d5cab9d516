#pragma once

class ZelQuartzClient;

// The audio inputs that players and effects of compositions feed alike.
namespace QuartzComposerAudioInputs {

inline constexpr const char* kPeak = "_protocolInput_AudioPeak";
inline constexpr const char* kSpectrum = "_protocolInput_AudioSpectrum";

// The control channel "audio:0:volume", 0 without it.
void SendPeak(ZelQuartzClient* client);
// The analyser's spectrum reduced to 16 values, bin i x n / 16 over 256;
// nothing without an analyser or a spectrum.
void SendSpectrum(ZelQuartzClient* client);

} // namespace QuartzComposerAudioInputs
