#pragma once

#include <cstdint>
#include <vector>

#include "Pointers/T_Installable.h"

// What the analysis of the audio input offers to visuals that are built
// without the program (compositions, movies with scripts): the last input
// block's waveform and its smoothed spectrum. Answers are copies, taken while
// the audio thread cannot change them, so a caller keeps them as long as it
// likes. Any thread.
class AudioSpectrumSource : public T_Installable<AudioSpectrumSource> {
public:
    ~AudioSpectrumSource() override = default;

    // One byte per point, 0..255, low frequencies first. False (points
    // emptied) while there is no waveform.
    virtual bool GetSpectrum(std::vector<uint8_t>& points) const = 0;
    // The samples of the first input channel as bytes, and the bits of one
    // sample. False (bytes emptied) while there is no waveform.
    virtual bool GetWaveform(std::vector<uint8_t>& bytes, int& bits) const = 0;
};
