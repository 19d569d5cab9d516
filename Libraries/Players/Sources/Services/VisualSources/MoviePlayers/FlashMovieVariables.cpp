/*
 * Keeps the set of variables that a Flash movie receives on each update: position, speed, tempo,
 * beats, audio channels, layer parameters and spectrum bands. The constructor builds the
 * variables, ResetChecks clears what is known about their existence for a new movie, and Update
 * gathers the current values and sends them. SetParameter merely stores a value, which goes out
 * with the next Update. CountParameters and SetParameter both depend on the parameter list keeping
 * its numeric order.
 */
#include "Services/VisualSources/MoviePlayers/FlashMovieVariables.h"

#include <algorithm>
#include <memory>
#include <string>

#include "Services/Audio/AudioSpectrumSource.h"
#include "Services/Controllers/Channel.h"
#include "Services/Tempo/TempoService.h"
#include "Services/VisualSources/MoviePlayers/FlashMoviePlayer.h"

namespace {

template <typename T>
void ResetAll(T_SimpleList<T>& list)
{
    for (T_SimpleListIterator<T> it(list); !it.IsDone(); it.Next()) {
        it.Current()->ResetCheck();
    }
}

} // namespace

// The player creates this object from its own member initialiser, so it is not fully constructed
// yet. Its pointer may be stored here, but its virtual functions must not be called.
FlashMovieVariables::FlashMovieVariables(FlashMoviePlayer* player)
    : position_(L"position", player)
    , movieSpeed_(L"moviespeed", player)
    , tempo_(L"tempo", player)
    , beat_(L"beattime", player)
    , beatCountVariable_(L"beatcount", player)
    , player_(player)
{
    static constexpr struct {
        const wchar_t* name;
        const wchar_t* channel;
    } kChannels[] = {{L"audiolow", L"audio:0:bass"},
                     {L"audiomid", L"audio:0:mid"},
                     {L"audiohigh", L"audio:0:high"},
                     {L"audiolowpulse", L"audio:0:basspulse"}};
    for (const auto& channel : kChannels) {
        channelVariables_.Add(std::make_unique<ChannelFlashVariable>(channel.name, player, channel.channel).release());
    }
    // The movie's names count from 1, while SetParameter counts from 0: index 0 is "parameter1".
    for (int32_t index = 1; index <= kParameterCount; ++index) {
        parameterVariables_.Add(
            std::make_unique<ParameterFlashVariable>(L"parameter" + std::to_wstring(index), player, index).release());
    }
    for (int32_t band = 0; band < kBandCount; ++band) {
        fftVariables_.Add(
            std::make_unique<FFTFlashVariable>(L"audiofft" + std::to_wstring(band + 1), player, band, kBandCount)
                .release());
    }
}

void FlashMovieVariables::ResetChecks()
{
    // These five are plain members outside the lists, so a new fixed variable has to be added here
    // as well.
    for (FlashVariable* fixed : {&position_, &movieSpeed_, &tempo_, &beat_, &beatCountVariable_}) {
        fixed->ResetCheck();
    }
    ResetAll(channelVariables_);
    ResetAll(parameterVariables_);
    ResetAll(fftVariables_);
}

// Averages the bytes of one band and scales the result to 0-1. Ten bytes in four bands give two
// bytes each: band 1 averages bytes 2 and 3, and the last two bytes belong to no band. Bytes 255
// and 0 average to 0.5.
float FlashMovieVariables::BandLevel(const std::vector<uint8_t>& spectrum, int32_t band, int32_t bandCount)
{
    if (bandCount <= 0 || band < 0 || band >= bandCount) {
        return 0.0f;
    }
    const size_t n = spectrum.size() / static_cast<size_t>(bandCount);
    // A spectrum shorter than the band count has no bytes per band.
    if (n == 0) {
        return 0.0f;
    }
    float sum = 0.0f;
    const size_t start = static_cast<size_t>(band) * n;
    for (size_t i = start; i < start + n; ++i) {
        sum += static_cast<float>(spectrum[i]) / 255.0f;
    }
    return std::min(sum / static_cast<float>(n), 1.0f);
}

void FlashMovieVariables::Update(double position)
{
    const TempoService* tempo = TempoService::Get();
    // The count rises with each call that finds a beat; ResetChecks does not set it back.
    if (tempo != nullptr && tempo->IsBeat()) {
        ++beatCount_;
    }
    position_.SetFloat(static_cast<float>(position));
    // Fractions go out as percentages here and below, so normal speed 1.0 is sent as 100.
    movieSpeed_.SetFloat(player_->GetPlaybackSpeed() * 100.0f);
    tempo_.SetFloat(tempo != nullptr ? tempo->GetTempo() : TempoService::kDefaultTempo);
    beat_.SetBool(tempo != nullptr && tempo->IsBeat());
    beatCountVariable_.SetInt(beatCount_);
    for (T_SimpleListIterator<ChannelFlashVariable> it(channelVariables_); !it.IsDone(); it.Next()) {
        // Without a channel nothing is sent on this update, rather than a zero.
        if (const Channel* channel = it.Current()->GetChannel()) {
            it.Current()->SetFloat(channel->GetValue() * 100.0f);
        }
    }
    for (T_SimpleListIterator<ParameterFlashVariable> it(parameterVariables_); !it.IsDone(); it.Next()) {
        it.Current()->SetFloat(it.Current()->GetValue() * 100.0f);
    }
    const AudioSpectrumSource* analyser = AudioSpectrumSource::Get();
    // Clearing the buffer makes BandLevel return 0 for each band, so the bars drop instead of
    // holding the last spectrum.
    if (analyser == nullptr || !analyser->GetSpectrum(spectrum_)) {
        spectrum_.clear();
    }
    for (T_SimpleListIterator<FFTFlashVariable> it(fftVariables_); !it.IsDone(); it.Next()) {
        FFTFlashVariable& band = *it.Current();
        band.SetFloat(BandLevel(spectrum_, band.GetBand(), band.GetBandCount()) * 100.0f);
    }
}

// Counting stops at the first gap: a movie with parameter1, parameter2 and parameter4 gives 2.
int32_t FlashMovieVariables::CountParameters()
{
    int32_t count = 0;
    for (T_SimpleListIterator<ParameterFlashVariable> it(parameterVariables_); !it.IsDone(); it.Next()) {
        ParameterFlashVariable& parameter = *it.Current();
        // A variable already checked since the last reset answers from its stored result; the
        // others are probed now.
        const bool exists = parameter.IsChecked() ? parameter.Exists() : parameter.Check();
        if (!exists) {
            break;
        }
        ++count;
    }
    return count;
}

// An index outside the range is ignored without any report.
void FlashMovieVariables::SetParameter(int32_t index, float value)
{
    if (index < 0 || index >= kParameterCount) {
        return;
    }
    int32_t at = 0;
    for (T_SimpleListIterator<ParameterFlashVariable> it(parameterVariables_); !it.IsDone(); it.Next(), ++at) {
        if (at == index) {
            it.Current()->SetValue(value);
            return;
        }
    }
}
