/*
 * Reads the ring's figures and the picture clock one value at a time under the audio lock, so two
 * calls in a row may see different states; the lock is recursive, so its holder may call them too.
 */
#include "Services/VisualSources/MoviePlayers/MovieSoundRing.h"

uint32_t MovieSoundRing::GetReadPosition()
{
    std::lock_guard lock(audioLock_);
    return ring_.GetReadPosition();
}

uint32_t MovieSoundRing::GetWritePosition()
{
    std::lock_guard lock(audioLock_);
    return ring_.GetWritePosition();
}

int64_t MovieSoundRing::GetVideoClock()
{
    std::lock_guard lock(audioLock_);
    return videoClock_;
}

int MovieSoundRing::GetRingCapacity()
{
    std::lock_guard lock(audioLock_);
    return ring_.GetCapacity();
}

int MovieSoundRing::GetRingChannels()
{
    std::lock_guard lock(audioLock_);
    return ring_.GetChannels();
}

int MovieSoundRing::GetRingMissCount()
{
    std::lock_guard lock(audioLock_);
    return ring_.GetMissCount();
}
