#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "Services/Audio/AlignedAlloc.h"
#include "Services/Audio/AudioMixerTrack.h"
#include "Services/Audio/AudioSampleRing.h"
#include "Services/VisualSources/MoviePlayers/AudioConversionStage.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMoviePlayer.h"
#include "Services/VisualSources/MoviePlayers/MovieSoundRing.h"

struct AVPacket;

// Packets of one stream read ahead while the other stream was wanted.
class FFMPEGPacketQueue {
public:
    FFMPEGPacketQueue() = default;
    ~FFMPEGPacketQueue() { Flush(); }
    FFMPEGPacketQueue(const FFMPEGPacketQueue&) = delete;
    FFMPEGPacketQueue& operator=(const FFMPEGPacketQueue&) = delete;

    // A new reference to the packet at the end; -1 when memory runs out.
    int Put(const AVPacket* packet);
    // Moves the first packet into packet: 1, or 0 when empty.
    int Get(AVPacket* packet);
    // The first packet, or null.
    const AVPacket* Peek() const noexcept { return packets_.empty() ? nullptr : packets_.front(); }
    void Flush() noexcept;
    int GetCount() const noexcept { return static_cast<int>(packets_.size()); }
    int64_t GetSize() const noexcept { return size_; }

private:
    std::deque<AVPacket*> packets_;
    int64_t size_ = 0;
};

// The FFmpeg movie player with the movie's sound: video and audio packets
// go through two queues, the sound is decoded, converted to the mixer's
// format and written into a three-second ring at absolute sample positions;
// the audio mixer pulls it on its own thread at a read position that follows
// the playback speed (also backwards) and is brought back onto the picture
// clock, with a short crossfade, when the two drift apart.
class FFMPEGMoviePlayerWithAudio final : public FFMPEGMoviePlayer, public AudioMixerTrack, public MovieSoundRing {
public:
    // Ring length in seconds; frames the worker refills in at least; drift
    // that makes the mix move onto the picture clock; the crossfade.
    static constexpr int kRingSeconds = 3;
    static constexpr int kMinimumFill = 1024;
    static constexpr int64_t kResyncDrift = 15001;
    static constexpr int kCrossfadeFrames = 50;
    // Frames the picture clock leads by while playing backwards.
    static constexpr int kBackwardsLead = 3000;

    FFMPEGMoviePlayerWithAudio(const wchar_t* fileName, const FileDigest& digest, bool threading, bool fullCodecs);
    ~FFMPEGMoviePlayerWithAudio() override;

    // VisualSource, MoviePlayer and FFMPEGMoviePlayer.
    void SetSuspended(bool suspended) override;
    bool HasAudio() override { return audioDecoder_ != nullptr; }
    void SetAudioVolume(double volume) override { volume_.store(static_cast<float>(volume)); }
    void SetAudioPan(double pan) override { pan_.store(static_cast<float>(1.0 - pan)); }
    void AdjustAudio(double seconds) override;
    void DoTriggerAudio(const double& time) override;
    bool Init() override;
    void Uninit() override;
    bool DoStart() override;
    void DoStop() override;
    void SetAudioClock(bool on) override { audioClock_.store(on); }
    void SeekTo(double seconds) override;
    void SyncAudioClock() override;
    int ReadPacket(int streamIndex, AVPacket* packet) override;
    void FlushDecoder() override;
    int SeekToTimestamp(const int64_t* microseconds) override;
    void ResetStatistics() override;
    void FormatStatistics(char* buffer, int size) override;

    // AudioMixerTrack, on the mixer's thread.
    int Mix(int16_t* buffer, int frames, float volume) override;
    bool IsMuted() const override { return IsPaused(); }
    bool IsPaused() const { return GetPlaybackSpeed() == 0.0f; }

    // What tests read, besides the ring's positions.
    int GetAudioStreamIndex() const noexcept { return audioIndex_; }
    bool IsAudioRunning() const noexcept { return audioRunning_; }
    int GetInputSampleRate() const noexcept { return inputRate_; }
    int GetAudioResyncCount() const noexcept { return audioResyncs_.load(); }
    int GetVideoResyncCount() const noexcept { return videoResyncs_; }
    int64_t GetAudioStartOffset() const noexcept { return audioStartOffset_; }
    int GetLastStep() const noexcept { return lastStep_; }
    const FFMPEGPacketQueue& GetVideoQueue() const noexcept { return videoQueue_; }
    const FFMPEGPacketQueue& GetAudioQueue() const noexcept { return audioQueue_; }

private:
    int OpenAudio();
    void CloseAudio();
    // The conversion's target: 16-bit samples at the mixer's rate and channels.
    void SetMixerFormat(int rate, int channels);
    int FillRing();
    int DecodeAudioInto(int frames);
    int DecodeAudioFrame();
    int64_t PacketToOutputSamples(int64_t pts) const;
    int64_t InputToOutputSamples(int64_t samples) const;
    int64_t PtsToInputSamples(int64_t pts) const;
    int BytesPerInputFrame() const noexcept { return bytesPerSample_ * inputChannels_; }
    void DrawRingMap(char* line, int size);

    // The audio stream.
    int audioIndex_ = -1;
    AVStream* audioStream_ = nullptr;
    AVCodecContext* audioContext_ = nullptr;
    const AVCodec* audioDecoder_ = nullptr;
    AVPacket* readPacket_ = nullptr;
    AVFrame* audioPicture_ = nullptr;
    bool planar_ = false;
    SwrContext* interleaver_ = nullptr;
    int inputRate_ = 0;
    int inputChannels_ = 0;
    AVSampleFormat interleavedFormat_ = AV_SAMPLE_FMT_NONE;
    int bytesPerSample_ = 0;
    AVChannelLayout inputLayout_{};
    // The decoder has been sent the end of the stream; a flush is due
    // before the next decode.
    bool audioDrained_ = false;
    bool audioFlushPending_ = true;

    FFMPEGPacketQueue videoQueue_;
    FFMPEGPacketQueue audioQueue_;

    // Decoded, interleaved input samples: 1.5 s, with what is not consumed yet.
    AlignedPtr<uint8_t> decoded_;
    int decodedSize_ = 0;
    int unconsumed_ = 0;
    int unconsumedOffset_ = 0;
    // One chunk of input samples for the conversion: 1 s.
    AlignedPtr<uint8_t> chunk_;
    int chunkSize_ = 0;
    int chunkFilled_ = 0;
    int64_t chunkTimestamp_ = -1;

    AudioConversionStage conversion_;
    int mixerRate_ = 0;
    int mixerChannels_ = 0;

    // Input samples decoded since the start of the sound, and the sound's start.
    int64_t audioClockSamples_ = 0;
    int64_t packetTime_ = 0;
    int64_t audioStartOffset_ = 0;
    int lastPictureSamples_ = 0;
    int audioDecodeCount_ = 0;

    // Under the audio lock.
    int64_t lastVideoClock_ = -1;
    int64_t pendingReadPosition_ = -1;
    bool direction_ = true;

    std::atomic<float> volume_{0.0f};
    float previousVolume_ = 0.0f;
    std::atomic<float> pan_{0.5f};
    int lastStep_ = 0;
    std::atomic<bool> addTrack_{false};
    bool triggerPending_ = false;
    bool clockReset_ = false;
    bool audioRunning_ = false;
    bool forward_ = true;
    std::atomic<bool> audioClock_{false};
    bool infoAppended_ = false;

    // Statistics.
    std::atomic<int> audioResyncs_{0};
    int64_t lastDrift_ = 0;
    int64_t maxDrift_ = 0;
    int videoResyncs_ = 0;
    double videoResyncSeconds_ = 0.0;
    int64_t lastWrittenStart_ = -1;
    int64_t lastWrittenEnd_ = -1;
    int64_t nextPacketPosition_ = -1;
};
