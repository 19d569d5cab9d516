#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "Services/Audio/AudioSampleRing.h"

// The sound ring of a movie player with sound and the lock it lives under:
// the worker fills it, the mixer's thread pulls it, and tests read its
// positions through the getters, each under the lock.
class MovieSoundRing {
public:
    uint32_t GetReadPosition();
    uint32_t GetWritePosition();
    int64_t GetVideoClock();
    int GetRingCapacity();
    int GetRingChannels();
    int GetRingMissCount();

protected:
    MovieSoundRing() = default;
    ~MovieSoundRing() = default;

    std::recursive_mutex audioLock_;
    // Whether the ring is set up for the mixer's thread to read.
    std::atomic<bool> audioLockReady_{false};
    AudioSampleRing ring_;
    // Ring frame the picture clock stands at; -1 before the first picture.
    int64_t videoClock_ = -1;
};
