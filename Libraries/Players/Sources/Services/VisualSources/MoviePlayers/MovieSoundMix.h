#pragma once

#include <cstdint>

class AudioSampleRing;

// The movie players' mix of their sound ring onto the output, on the mixer's
// thread under the player's audio lock: the read head follows the playback
// speed, and when it drifts too far from the picture clock it is brought
// back with a short crossfade.
class MovieSoundMix {
public:
    static constexpr int64_t kResyncDrift = 15001;
    static constexpr int kCrossfadeFrames = 50;

    struct Result {
        // AudioSampleRing::kMixed or kNotMixed.
        int mixed = 0;
        // The step of the last read, in ring frames.
        int step = 0;
        // |read head - picture clock| before the mix; -1 without a clock.
        int64_t drift = -1;
        bool resynced = false;
        uint32_t readBefore = 0;
        uint32_t writePosition = 0;
        // The read head after the crossfade of a resynchronisation.
        uint32_t readAfterFade = 0;
    };

    // The mix's step in ring frames: a step of less than two frames either
    // way would read nothing useful, so it becomes 2.
    static int StepOf(double frames);

    // Mixes frames output frames; gain ramps from startGain to endGain (both
    // with the master volume applied). videoClock <= 0 or audioClock: no
    // drift test.
    static Result Mix(AudioSampleRing& ring, int16_t* buffer, int frames, float speed, float pan, float startGain,
                      float endGain, int64_t videoClock, bool audioClock);

private:
    static bool MixResync(AudioSampleRing& ring, int16_t* buffer, int frames, float speed, float pan, float gain,
                          uint32_t target, Result& result);
};
