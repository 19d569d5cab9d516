/*
 * Fills a ring with the movie's sound on delivery and empties it on the mixer's thread. InitBody
 * takes over the mixer's format, StartBody resets the ring, and DeliverAt adds sound after the
 * picture. SyncAudioClock turns the picture position into sample frames and leaves jumps in
 * pendingReadPosition_, which Mix applies. Ring positions count frames from the movie's start: 2.5
 * s at 48000 Hz is 120000. audioLock_ guards the ring and the clock values Mix uses.
 */
#include "Services/VisualSources/MoviePlayers/LinuxAVMoviePlayerWithAudio.h"

#include <algorithm>
#include <cmath>

#include "Services/Audio/AudioMixer.h"
#include "Services/VisualSources/MoviePlayers/MovieSoundMix.h"

LinuxAVMoviePlayerWithAudio::LinuxAVMoviePlayerWithAudio(const wchar_t* fileName, const FileDigest& digest)
    : LinuxAVMoviePlayer(fileName, digest)
{
}

LinuxAVMoviePlayerWithAudio::~LinuxAVMoviePlayerWithAudio()
{
    // The track goes first so that the mixer no longer calls Mix on an object being destroyed. The
    // worker ends here and not only in the base, because it runs overrides that use the ring.
    if (AudioMixer* mixer = AudioMixer::Existing()) {
        mixer->RemoveTrack(this);
    }
    // A started source stops on its worker before the reader goes.
    EndWorker();
    ZEL_AV_Player::ReleaseAudioBuffer(audioBuffer_);
    ring_.Release();
}

void LinuxAVMoviePlayerWithAudio::SetSuspended(bool suspended)
{
    if (Wrapper() == nullptr) {
        return;
    }
    if (suspended) {
        if (AudioMixer* mixer = AudioMixer::Existing()) {
            mixer->RemoveTrack(this);
        }
    } else {
        AudioMixer::Instance()->AddTrack(this);
    }
}

bool LinuxAVMoviePlayerWithAudio::InitBody()
{
    // The format must be set before the base opens the file, since OpenFile receives audioSetUp_.
    AudioMixer* mixer = AudioMixer::Instance();
    audioSetUp_.playAudio = 1;
    audioSetUp_.sampleRate = mixer->GetOutputSampleRate();
    audioSetUp_.channelCount = mixer->GetOutputChannelCount();
    if (!LinuxAVMoviePlayer::InitBody()) {
        return false;
    }
    if (!addTrack_.load()) {
        audioOpen_ = true;
        addTrack_.store(true);
    }
    return true;
}

bool LinuxAVMoviePlayerWithAudio::StartBody()
{
    LinuxAVMoviePlayer::StartBody();
    addTrack_.store(false);
    if (audioOpen_) {
        const int rate = audioSetUp_.sampleRate;
        const int channels = audioSetUp_.channelCount;
        std::lock_guard lock(audioLock_);
        // The capacity equals the rate, so the ring holds one second; storage is reused while rate
        // and channel count are unchanged.
        const bool kept = ring_.HasStorage() && ring_.GetCapacity() == rate && ring_.GetChannels() == channels;
        if (kept) {
            ring_.Restart(0);
        } else if (!ring_.Setup(rate, channels, rate)) {
            // The movie plays silently this time.
            ring_.Release();
        }
        volume_.store(0.0f);
        previousVolume_ = 0.0f;
        initialFill_ = true;
        clockReset_ = true;
        audioRunning_ = false;
        lastDeliveryTime_ = -1.0;
        lastControllerPosition_ = -1.0;
        lastVideoClock_ = -1;
        videoClock_ = -1;
        pendingReadPosition_ = -1;
        addTrack_.store(true);
        // Raised after the reset: until then DeliverAt adds no sound, and SyncAudioClock and Mix
        // return at once.
        audioLockReady_.store(true);
    }
    return true;
}

void LinuxAVMoviePlayerWithAudio::StopBody()
{
    if (AudioMixer* mixer = AudioMixer::Existing()) {
        mixer->RemoveTrack(this);
    }
    audioLockReady_.store(false);
    LinuxAVMoviePlayer::StopBody();
}

void LinuxAVMoviePlayerWithAudio::UninitBody()
{
    ZEL_AV_Player::ReleaseAudioBuffer(audioBuffer_);
    LinuxAVMoviePlayer::UninitBody();
}

void LinuxAVMoviePlayerWithAudio::DeliverAt(double seconds)
{
    LinuxAVMoviePlayer::DeliverAt(seconds);
    if (Wrapper() == nullptr || !audioLockReady_.load()) {
        return;
    }
    const int rate = audioSetUp_.sampleRate;
    const auto position = static_cast<uint32_t>(std::trunc(rate * seconds));
    const float speed = GetPlaybackSpeed();
    {
        std::lock_guard lock(audioLock_);
        // The first delivery moves the empty ring from 0 to the time really asked for.
        if (initialFill_) {
            audioRunning_ = true;
            ring_.Restart(position);
            initialFill_ = false;
        }
        // A negative time means no delivery yet. Going from 10 s to 2 s while playing forwards
        // empties the ring and writes on at 96000 for 48000 Hz.
        if (lastDeliveryTime_ >= 0.0) {
            const double moved = seconds - lastDeliveryTime_;
            // A jump against the playing direction starts the ring afresh there.
            if ((moved < 0.0 && speed > 0.0f) || (moved > 0.0 && speed < 0.0f)) {
                ring_.ClearHeld();
                ring_.SetWritePosition(position);
            }
        }
    }
    if (audioRunning_) {
        FillAudio();
    }
    lastDeliveryTime_ = seconds;
}

// Reads the sound between two locked sections, so Mix does not wait for the reader.
void LinuxAVMoviePlayerWithAudio::FillAudio()
{
    const bool backwards = GetPlaybackSpeed() < 0.0f;
    int64_t need = 0;
    int channels = 0;
    {
        std::lock_guard lock(audioLock_);
        if (!ring_.HasStorage()) {
            return;
        }
        channels = ring_.GetChannels();
        const int64_t half = ring_.GetCapacity() / 2;
        const int64_t read = ring_.GetReadPosition();
        if (backwards) {
            const int64_t first = ring_.GetFirstValid();
            // Backwards, enough is held when half a ring lies before the read position: with half
            // at 24000 and read at 60000, a first valid frame of 30000 suffices and 50000 does
            // not.
            if (first < 0 || (read >= first && read - first >= half)) {
                return;
            }
            need = half;
        } else {
            // Half a ring less what is still unread: with half at 24000, read at 40000 and write
            // at 50000, 14000 are needed.
            need = std::min(half, half + read - static_cast<int64_t>(ring_.GetWritePosition()));
        }
    }
    // The need only decides whether to read; the amount added is whatever the next buffer holds.
    if (need <= kMinimumFill) {
        return;
    }
    if (!Wrapper()->GetNextAudioSamples(audioBuffer_) || audioBuffer_.length <= 0 || channels <= 0) {
        return;
    }
    std::lock_guard lock(audioLock_);
    if (backwards && audioBuffer_.timeScale != 0) {
        // Backwards, each buffer is placed by its own time: 1500/600 at 48000 Hz is frame 120000.
        // Forwards, it simply follows the last one.
        ring_.SetWritePosition(static_cast<uint32_t>(static_cast<int64_t>(audioSetUp_.sampleRate) *
                                                     audioBuffer_.timeValue / audioBuffer_.timeScale));
    }
    // Bytes to frames of 16-bit samples: 8192 bytes in stereo are 2048 frames.
    ring_.Append(reinterpret_cast<const int16_t*>(audioBuffer_.data), audioBuffer_.length / (2 * channels));
}

void LinuxAVMoviePlayerWithAudio::SyncAudioClock()
{
    if (Wrapper() == nullptr || !audioLockReady_.load()) {
        return;
    }
    {
        std::lock_guard lock(audioLock_);
        const float speed = GetPlaybackSpeed();
        const double position = GetPosition();
        const auto t = static_cast<int64_t>(position * audioSetUp_.sampleRate);
        // Speed 0 counts as backwards here and gets the lead too.
        const int64_t extra = speed > 0.0f ? 0 : kBackwardsLead;
        const bool forward = speed > 0.0f;
        // StartBody sets lastVideoClock_ to -1, so the first call after it lines the read position
        // up with the picture.
        if (clockReset_) {
            if (speed >= 0.0f || lastVideoClock_ <= 0 || t >= lastVideoClock_) {
                pendingReadPosition_ = t + extra;
            }
            clockReset_ = false;
        }
        if (forward != direction_) {
            pendingReadPosition_ = t + extra;
        }
        if (lastControllerPosition_ >= 0.0) {
            const double moved = position - lastControllerPosition_;
            if ((moved < 0.0 && forward) || (moved > 0.0 && !forward)) {
                pendingReadPosition_ = t + extra;
            }
        }
        lastControllerPosition_ = position;
        videoClock_ = t + extra;
        lastVideoClock_ = t;
        direction_ = forward;
    }
    // The exchange lets only one call add the track, after audioLock_ is released, as the mixer's
    // thread takes that lock in Mix.
    if (addTrack_.exchange(false)) {
        AudioMixer::Instance()->AddTrack(this);
    }
}

int LinuxAVMoviePlayerWithAudio::Mix(int16_t* buffer, int frames, float volume)
{
    if (!audioLockReady_.load()) {
        return 0;
    }
    std::lock_guard lock(audioLock_);
    if (pendingReadPosition_ >= 0) {
        ring_.SetReadPosition(static_cast<uint32_t>(pendingReadPosition_));
        pendingReadPosition_ = -1;
    }
    const float gain = volume_.load();
    const MovieSoundMix::Result mixed = MovieSoundMix::Mix(ring_, buffer, frames, GetPlaybackSpeed(), pan_.load(),
                                                           previousVolume_ * volume, gain * volume, videoClock_, false);
    // Stored without the mixer's volume, which the next call multiplies in again.
    previousVolume_ = gain;
    return mixed.mixed;
}
