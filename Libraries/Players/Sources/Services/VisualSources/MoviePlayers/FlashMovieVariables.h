#pragma once

#include <cstdint>
#include <vector>

#include "Services/VisualSources/MoviePlayers/FlashVariable.h"
#include "System/T_SimpleList.h"

class FlashMoviePlayer;

// The variables every Flash movie receives before each of its frames: the
// playing position and speed, the tempo and beat, the audio levels and
// spectrum bands and eight layer parameters. Updated on the plug-in thread.
class FlashMovieVariables {
public:
    static constexpr int32_t kParameterCount = 8;
    static constexpr int32_t kBandCount = 9;

    explicit FlashMovieVariables(FlashMoviePlayer* player);

    FlashMovieVariables(const FlashMovieVariables&) = delete;
    FlashMovieVariables& operator=(const FlashMovieVariables&) = delete;

    // After each open: every variable asks the movie again on its next use.
    void ResetChecks();
    // Sends what changed since the last update; position in seconds.
    void Update(double position);
    // The parameter variables the movie has, counted from the first until one is missing.
    int32_t CountParameters();
    // Index 0-7; others are ignored.
    void SetParameter(int32_t index, float value);

    int32_t GetBeatCount() const noexcept { return beatCount_; }

    // The level 0..1 of one of bandCount equal bands of the spectrum.
    static float BandLevel(const std::vector<uint8_t>& spectrum, int32_t band, int32_t bandCount);

private:
    FlashVariable position_;
    FlashVariable movieSpeed_;
    FlashVariable tempo_;
    FlashVariable beat_;
    FlashVariable beatCountVariable_;
    int32_t beatCount_ = 0;
    T_SimpleList<ChannelFlashVariable> channelVariables_{true, false};
    T_SimpleList<ParameterFlashVariable> parameterVariables_{true, false};
    T_SimpleList<FFTFlashVariable> fftVariables_{true, false};
    FlashMoviePlayer* player_;
    // Kept between updates so the spectrum's copy does not allocate each frame.
    std::vector<uint8_t> spectrum_;
};
