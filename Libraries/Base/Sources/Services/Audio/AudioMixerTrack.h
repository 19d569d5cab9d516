#pragma once

#include <cstdint>

// One sound that the audio mixer adds into its output, such as a playing
// movie's audio. Called on the audio output thread.
class AudioMixerTrack {
public:
    virtual ~AudioMixerTrack() = default;

    // Adds frames frames of the track into the interleaved buffer (the output
    // service's channel count), saturating, at the given volume. The result
    // is the track's own status; the mixer does not look at it.
    virtual int Mix(int16_t* buffer, int frames, float volume) = 0;
    // A muted track is skipped.
    virtual bool IsMuted() const = 0;
};
