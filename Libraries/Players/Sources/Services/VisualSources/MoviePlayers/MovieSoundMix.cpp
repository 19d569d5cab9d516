/*
 * Mixes one output buffer from the sound ring and picks between two ways of doing so. Mix compares
 * the read head with the picture clock: normally it makes a single read with the gain ramp, but on
 * a large drift MixResync moves the head and blends the old and new positions. StepOf turns output
 * frames and speed into the ring frames a read advances. The caller gets the positions and the
 * choice made back in Result.
 */
#include "Services/VisualSources/MoviePlayers/MovieSoundMix.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Services/Audio/AudioSampleRing.h"

int MovieSoundMix::StepOf(double frames)
{
    // Truncated toward zero: 480 frames at speed 0.5 give 240, while 1.9 becomes 1 and then 2, and
    // so does -1.5.
    const auto step = static_cast<int>(std::trunc(frames));
    return step >= -1 && step <= 1 ? 2 : step;
}

MovieSoundMix::Result MovieSoundMix::Mix(AudioSampleRing& ring, int16_t* buffer, int frames, float speed, float pan,
                                         float startGain, float endGain, int64_t videoClock, bool audioClock)
{
    Result result;
    const int64_t read = ring.GetReadPosition();
    result.readBefore = static_cast<uint32_t>(read);
    result.writePosition = ring.GetWritePosition();
    if (videoClock > 0) {
        result.drift = std::llabs(read - videoClock);
        if (result.drift >= kResyncDrift && !audioClock) {
            // The picture clock, but no earlier than what the ring still
            // holds nor later than what it was given.
            const int64_t write = ring.GetWritePosition();
            // With 100000 written and a capacity of 48000, a clock of 40000 is raised to 52000 and
            // one of 120000 lowered to 100000.
            const int64_t target = std::min(std::max(write - ring.GetCapacity(), videoClock), write);
            if (target != read) {
                result.resynced = true;
                const bool mixed = MixResync(ring, buffer, frames, speed, pan, endGain, static_cast<uint32_t>(target),
                                             result);
                result.mixed = mixed ? AudioSampleRing::kMixed : AudioSampleRing::kNotMixed;
                return result;
            }
        }
    }
    result.step = StepOf(static_cast<double>(frames) * speed);
    result.mixed = ring.MixRead(buffer, frames, result.step, pan, startGain, endGain);
    return result;
}

bool MovieSoundMix::MixResync(AudioSampleRing& ring, int16_t* buffer, int frames, float speed, float pan, float gain,
                              uint32_t target, Result& result)
{
    if (frames < 2 * kCrossfadeFrames) {
        // Too short a buffer for the crossfade: the read head jumps.
        ring.SetReadPosition(target);
        result.step = StepOf(static_cast<double>(frames) * speed);
        result.readAfterFade = target;
        return ring.MixRead(buffer, frames, result.step, pan, gain, gain) == AudioSampleRing::kMixed;
    }
    // For 480 frames at speed 1.0 the steps are 50 for each fade and 380 for the rest.
    const int step50 = StepOf(static_cast<double>(speed) * kCrossfadeFrames);
    const int stepRest = StepOf(static_cast<double>(frames - 2 * kCrossfadeFrames) * speed);
    // The first 50 output frames stay as they are; the next 50 fade out the
    // old position and fade in the new one.
    ring.MixReadAt(buffer, kCrossfadeFrames, kCrossfadeFrames, step50, AudioSampleRing::kFadeOut, pan, gain);
    // Both fades write output frames 50 to 99, so the head jumps between the two.
    ring.SetReadPosition(target);
    ring.MixReadAt(buffer, kCrossfadeFrames, kCrossfadeFrames, step50, AudioSampleRing::kFadeIn, pan, gain);
    result.readAfterFade = ring.GetReadPosition();
    const int mixed = ring.MixReadAt(buffer, 2 * kCrossfadeFrames, frames - 2 * kCrossfadeFrames, stepRest,
                                     AudioSampleRing::kFadeNone, pan, gain);
    result.step = stepRest;
    return mixed == AudioSampleRing::kMixed;
}
