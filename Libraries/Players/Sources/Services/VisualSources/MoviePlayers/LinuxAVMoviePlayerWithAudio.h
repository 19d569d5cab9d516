#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "Services/Audio/AudioMixerTrack.h"
#include "Services/Audio/AudioSampleRing.h"
#include "Services/VisualSources/MoviePlayers/LinuxAVMoviePlayer.h"
#include "Services/VisualSources/MoviePlayers/MovieSoundRing.h"

// The second movie player with the movie's sound: the reader converts the
// sound to 16-bit interleaved samples at the mixer's rate and channel count,
// each delivery adds at most one sound buffer to a one-second ring, and the
// audio mixer pulls the ring on its own thread at a read position that
// follows the picture clock.
class LinuxAVMoviePlayerWithAudio final : public LinuxAVMoviePlayer, public AudioMixerTrack, public MovieSoundRing {
public:
    static constexpr int kMinimumFill = 1024;
    // Frames the picture clock leads by while playing backwards.
    static constexpr int kBackwardsLead = 3000;

    LinuxAVMoviePlayerWithAudio(const wchar_t* fileName, const FileDigest& digest);
    ~LinuxAVMoviePlayerWithAudio() override;

    void SetSuspended(bool suspended) override;
    void SetAudioVolume(double volume) override { volume_.store(static_cast<float>(volume)); }
    void SetAudioPan(double pan) override { pan_.store(static_cast<float>(1.0 - pan)); }
    bool InitBody() override;
    bool StartBody() override;
    void StopBody() override;
    void UninitBody() override;
    void DeliverAt(double seconds) override;
    void SyncAudioClock() override;

    // AudioMixerTrack, on the mixer's thread.
    int Mix(int16_t* buffer, int frames, float volume) override;
    bool IsMuted() const override { return IsPaused(); }
    bool IsPaused() const { return GetPlaybackSpeed() == 0.0f; }

    // What tests read, besides the ring's positions.
    const AVAudioSetUp& GetAudioSetUp() const noexcept { return audioSetUp_; }

private:
    void FillAudio();

    AVAudioBuffer audioBuffer_;
    std::atomic<float> volume_{0.0f};
    float previousVolume_ = 0.0f;
    std::atomic<float> pan_{0.5f};
    std::atomic<bool> addTrack_{false};
    bool audioOpen_ = false;
    bool initialFill_ = false;
    bool clockReset_ = false;
    bool audioRunning_ = false;
    bool direction_ = true;
    double lastDeliveryTime_ = -1.0;
    double lastControllerPosition_ = -1.0;
    int64_t lastVideoClock_ = -1;
    int64_t pendingReadPosition_ = -1;
};
