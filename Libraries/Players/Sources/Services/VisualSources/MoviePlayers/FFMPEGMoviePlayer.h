#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Services/VisualSources/MoviePlayers/FFMPEGDecodeAhead.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGJobPool.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGPictureConversion.h"
#include "Services/VisualSources/MoviePlayers/FrameMemory.h"
#include "Services/VisualSources/MoviePlayers/MoviePlayer.h"
#include "Services/VisualSources/VisualSourceService.h"

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct TextOverlayRenderer;

// The frame buffer the caller owns and the player copies converted pictures
// into: 32-byte aligned, rows padded to 128 bytes, seen as a PixelBuffer.
class FFMPEGFrame final : public VisualSourceFrame {
public:
    FFMPEGFrame() = default;
    ~FFMPEGFrame() override;

    // The buffer for a picture of the size in the FFmpeg pixel format, with
    // rows of pitch bytes; pixelBufferFormat is the PixelBuffer code. False
    // when memory runs out.
    bool Allocate(int width, int height, int pixelFormat, int pixelBufferFormat, int pitch);

    AVFrame* GetPicture() const noexcept { return picture_; }
    uint8_t* GetData() const noexcept { return memory_.Data(); }
    int GetPitch() const noexcept { return pitch_; }

    // The AVFrame describing the buffer; false when it cannot be made.
    bool MakePicture();

private:
    AVFrame* picture_ = nullptr;
    FrameMemory memory_;
    int pitch_ = 0;
};

// Plays a movie file through FFmpeg: opens it on the thread that opens the
// source, decodes the video stream on the source's worker thread and copies,
// for each requested time, the picture that covers it into the caller's
// frame, converted to UYVY 4:2:2 or BGRA. Played forwards with threads, the
// decoder runs on a thread of its own, kPicturesAhead pictures ahead of the
// requests; a seek, a flush and the closing of the decoder stop it first and
// drop what it decoded, and the worker's stop ends it.
// FFMPEGMoviePlayerWithAudio adds the sound.
class FFMPEGMoviePlayer : public MoviePlayer, public VisualSourceFrameObserver {
public:
    static constexpr int64_t kNoTime = INT64_MIN;
    static constexpr int kStatisticsTextSize = 512;
    static constexpr int kStatisticsPrefixSize = 8;
    static constexpr int kSampleRingSize = 100;
    static constexpr size_t kPicturesAhead = 2;
    // Frame threads keep several pictures in flight: with four decoded
    // ahead they go on while a picture is converted, where with two they
    // stalled now and then on few cores. Slice threads gain nothing from
    // more, and the picture converted is then the one decoded last.
    static constexpr size_t kFrameThreadPicturesAhead = 4;

    FFMPEGMoviePlayer(const wchar_t* fileName, const FileDigest& digest, bool threading, bool fullCodecs);
    ~FFMPEGMoviePlayer() override;

    // VisualSource and MoviePlayer.
    int GetWidth() override { return width_; }
    int GetHeight() override { return height_; }
    bool HasAlpha() override { return alpha_.load(); }
    PixelBuffer* GetBitmap() override { return nullptr; }
    VisualSourceFrame* AcquireFrame() override;
    void ReleaseFrame(VisualSourceFrame* frame) override;
    bool UsesWorkerThread() override { return true; }
    PixelBuffer* GetSnapshot(float position) override;
    const wchar_t* GetTypeName() override { return L"FFMPEG Player"; }
    void SetStatisticsEnabled(bool on) override { statisticsOn_.store(on ? 1 : 0); }
    bool GetStatisticsText(char* destination, int length) override;
    bool Init() override;
    void Uninit() override;
    bool DoStart() override;
    void DoStop() override;
    void Lock() override;
    void Unlock() override;
    double GetFrameDuration() override;
    double GetDecodedTime() override;
    void SeekTo(double seconds) override;

    // Added operations; the player with sound overrides them.
    virtual void OnClock() { SyncAudioClock(); }
    virtual void SyncAudioClock() {}
    // av_read_frame here; 0 or a negative FFmpeg error.
    virtual int ReadPacket(int streamIndex, AVPacket* packet);
    virtual void FlushDecoder();
    // Seeks the container (microseconds, backwards to a key frame); the
    // av_seek_frame result.
    virtual int SeekToTimestamp(const int64_t* microseconds);
    virtual void ResetStatistics();
    virtual void FormatStatistics(char* buffer, int size);

    // What tests and the benchmark read.
    int64_t GetStartTime() const noexcept { return startTime_; }
    int64_t GetEndTime() const noexcept { return endTime_; }
    int64_t GetFrameDurationMicroseconds() const noexcept { return frameDuration_; }
    int GetFrameRateNumerator() const noexcept { return frameRateNum_; }
    int GetFrameRateDenominator() const noexcept { return frameRateDen_; }
    int GetDestinationFormat() const noexcept { return destinationFormat_; }
    int GetPixelBufferFormat() const noexcept { return pixelBufferFormat_; }
    bool IsAudioOnly() const noexcept { return audioOnly_; }
    bool DecodesOnce() const noexcept { return decodeOnce_; }
    bool HasKeyFrameFlag() const noexcept { return keyFrameFlag_; }
    bool IsCodecOpen() const noexcept { return codecContext_ != nullptr; }
    int GetFrameCounter() const noexcept { return frameCounter_; }
    int GetPerformanceJumps() const noexcept { return performanceJumps_; }
    int GetDropEvents() const noexcept { return dropEvents_; }
    int GetLastDropCount() const noexcept { return lastDropCount_; }
    int GetMaxDropCount() const noexcept { return maxDropCount_; }
    int GetSeekCount() const noexcept { return seekCount_; }
    const AVCodecContext* GetCodecContext() const noexcept { return codecContext_; }

    // Visual-source service notifications reach the audio clock.
    void FrameDone() override { SyncAudioClock(); }

protected:
    // Frames for a requested time (FFMPEGDecodeToTime.cpp).
    void SeekIfNeeded(double seconds);
    void DecodeToTime(FFMPEGFrame* frame, double seconds);
    void CopyToUserFrame(FFMPEGFrame* frame);

    // Decodes the next picture of the stream; with time, its presentation
    // time in microseconds. False at the end of the stream.
    bool DecodeNextFrame(int streamIndex, int64_t* time);

    // What one pass of the decoder did. A picture decoded ahead keeps it, so
    // that the request which takes the picture counts it as decoded then.
    // The decoder's colour range and matrix go with it: the decoder thread
    // may change the decoder's own while the picture is converted.
    struct DecodeStep {
        bool produced = false;
        bool ended = false;
        int64_t packetTime = kNoTime;
        int packetsSent = 0;
        bool firstPacketKey = true;
        int64_t lastPts = kNoTime;
        bool timed = false;
        int64_t microseconds = 0;
        FFMPEGPictureConversion::Colour colour;
    };
    // A picture the decoder thread decoded, with its step.
    struct AheadPicture {
        DecodeStep step;
        FFMPEGFramePtr frame;
    };
    // The decoder's next picture into picture; touches none of the
    // request's state, only the decoder and the stream.
    DecodeStep DecodeInto(int streamIndex, AVFrame* picture);
    // The step's picture becomes the decode picture, with its counts and times.
    bool TakeDecodeStep(const DecodeStep& step, AVFrame* picture, int64_t* time);
    // Only forwards does the next request take what the thread decodes
    // ahead; otherwise it stops and the pictures it holds are taken first.
    bool ReadsAhead() const;
    void DecodeAheadOrOnRequest();
    // On the decoder thread.
    bool DecodeAheadPicture(AheadPicture& picture);
    bool SetupConversion();
    void ReleaseConversion();
    // The next packet of the video stream into the current packet; false at
    // the end or on a read error.
    bool ReadVideoPacket();
    void FindStartTime();
    void ComputeFrameRate();
    double ComputeDuration();
    int FindAudioStream() const;
    // A fresh codec context for the video stream with the threading rules;
    // false when it does not open.
    bool OpenVideoCodec();
    void CloseVideoCodec();
    bool EnsureCodecOpen();
    void DrawStatisticsOverlay(FFMPEGFrame* frame);
    void RefreshStatisticsText();
    void FreeStatisticsOverlay();
    int64_t ToMicroseconds(int64_t value) const;

    AVFormatContext* formatContext_ = nullptr;
    AVCodecContext* codecContext_ = nullptr;
    const AVCodec* decoder_ = nullptr;
    AVStream* videoStream_ = nullptr;
    int videoIndex_ = -1;
    AVFrame* decodePicture_ = nullptr;
    AVFrame* receivedPicture_ = nullptr;
    // The colour the decode picture was decoded with.
    FFMPEGPictureConversion::Colour decodeColour_;
    int destinationFormat_ = -1;
    int pixelBufferFormat_ = 3;
    int bitsPerPixel_ = 32;
    int rowPitch_ = 0;
    int width_ = 0;
    int height_ = 0;
    FFMPEGPictureConversion pictureConversion_;
    AVPacket* packet_ = nullptr;
    // The decoder was sent the end of the stream; a flush takes it back.
    bool drained_ = false;
    int64_t lastPacketPts_ = kNoTime;
    int decodeCallsSinceSeek_ = 0;
    bool keyFrameFlag_ = false;
    int64_t startTime_ = 0;
    int64_t targetTime_ = -1;
    int64_t lastDecodedTime_ = -1;
    int64_t deliveredTime_ = -1;
    int64_t latestTime_ = 0;
    int64_t endTime_ = 0;
    int frameRateNum_ = 120;
    int frameRateDen_ = 1;
    int64_t frameDuration_ = 40000;
    int64_t durationMs_ = -1;
    double lastRequestedTime_ = -1.0;
    bool hasPicture_ = false;
    bool decodeOnce_ = false;
    bool audioOnly_ = false;
    bool audioPlayer_ = false;
    std::atomic<bool> alpha_{false};
    bool threading_ = true;
    bool fullCodecs_ = true;
    bool reopenCodec_ = false;
    // H.264 or HEVC whose first picture is one slice: decoded with frame threads.
    bool frameThreads_ = false;
    bool infoBuilt_ = false;
    int fileKind_ = 0;
    FFMPEGFrame* userFrame_ = nullptr;
    // Both locks live as long as the player, so the engine may lock a frame
    // while the worker stops; the flag says whether the player is started.
    std::recursive_mutex frameLock_;
    std::recursive_mutex statisticsLock_;
    std::atomic<bool> locksReady_{false};
    bool codecOpenedBefore_ = false;
    FFMPEGJobLimit jobLimit_;
    std::atomic<int> statisticsOn_{0};

    // Statistics.
    struct SampleRing {
        std::array<int64_t, kSampleRingSize> samples{};
        int count = 0;
        double mean = 0.0;
        double deviation = 0.0;
        void Add(int64_t value) noexcept { samples[static_cast<size_t>(count++ % kSampleRingSize)] = value; }
        void Clear() noexcept { *this = SampleRing(); }
    };
    int frameCounter_ = 0;
    int performanceJumps_ = 0;
    int dropEvents_ = 0;
    int lastDropCount_ = 0;
    int maxDropCount_ = 0;
    int seekCount_ = 0;
    SampleRing grabRing_;
    SampleRing decodeRing_;
    std::array<char, kStatisticsTextSize> statisticsText_{};
    TextOverlayRenderer* overlay_ = nullptr;

private:
    std::wstring fileName_;
    std::unique_ptr<PixelBuffer> audioSnapshot_;
    // While it decodes, the decoder thread owns the video decoder, the
    // demuxer and packet_. Last, so that it ends before what it reads goes.
    FFMPEGDecodeAhead<AheadPicture> ahead_{kPicturesAhead,
                                           [this](AheadPicture& picture) { return DecodeAheadPicture(picture); }};
};
