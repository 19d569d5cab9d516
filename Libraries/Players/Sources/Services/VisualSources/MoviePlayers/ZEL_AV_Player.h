#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Services/VisualSources/MoviePlayers/FFMPEGDecodeAhead.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGPictureConversion.h"
#include "Services/VisualSources/MoviePlayers/FrameMemory.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace GPU_OLD {
class GLContext;
} // namespace GPU_OLD

// What the player asks of the sound: whether to decode it, and at which rate
// and channel count (16-bit interleaved); all 0 for a silent player.
struct AVAudioSetUp {
    uint8_t playAudio = 0;
    int sampleRate = 0;
    int channelCount = 0;
};

// Where a delivered picture goes and what it is. With a context and a
// texture name the picture is uploaded into that texture, else the caller
// reads the slot's pixels at the base address until it releases the slot.
struct AVFrameDescriptor {
    GPU_OLD::GLContext* context = nullptr;
    int32_t textureName = 0;
    // -1: no new picture.
    int32_t slot = -1;
    uint8_t* baseAddress = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerRow = 0;
    // 1: BGRA.
    int32_t pixelFormat = 1;
    int64_t timeValue = 0;
    int32_t timeScale = 0;
};

// One sound buffer read from the file, 16-bit interleaved.
struct AVAudioBuffer {
    uint8_t* data = nullptr;
    int length = 0;
    int capacity = 0;
    int64_t timeValue = 0;
    int32_t timeScale = 0;
};

// Reads a movie file sequentially with libavformat and libavcodec, keeps the
// last two converted pictures in a ring and hands out the one that covers a
// requested time, reading forwards and dropping pictures that are past, and
// seeking only for jumps over one second or backwards.
// All calls come from one thread at a time (the player's worker, or the
// thread that opens and closes the player). The video decoder runs on a
// thread of its own, kPicturesAhead pictures ahead of the requests: it goes
// on decoding while a picture is converted and while the caller takes it and
// asks for the next one, as a decoder alone would. A seek or the closing of
// the reader stops it first and drops what it decoded.
class ZEL_AV_Player {
public:
    static constexpr int kSlots = 2;
    static constexpr int kDecoderThreads = 8;
    static constexpr size_t kPicturesAhead = 2;
    // Sound frames one audio buffer gathers at least (unless the sound ends).
    static constexpr size_t kAudioBufferFrames = 4096;

    ZEL_AV_Player() = default;
    ~ZEL_AV_Player();
    ZEL_AV_Player(const ZEL_AV_Player&) = delete;
    ZEL_AV_Player& operator=(const ZEL_AV_Player&) = delete;

    // Opens the file and starts reading; false when it has no readable
    // video or reading does not start.
    bool OpenFile(const std::string& path, int format, const AVAudioSetUp& setUp);

    int GetWidth() const noexcept { return width_; }
    int GetHeight() const noexcept { return height_; }
    double GetDuration() const noexcept { return movieDuration_; }
    double GetFrameRate() const noexcept { return frameRate_; }
    bool SupportAlpha() const noexcept { return videoTrackDepth_ >= 32; }
    void GetFormatString(char* text, int length) const;

    // The picture for time value / scale into the descriptor: true with a
    // slot for a new picture, true with slot -1 when the current one still
    // covers the time, false when no picture covers it yet.
    bool MoveToTime(int64_t value, int32_t scale, AVFrameDescriptor& descriptor);
    // A bitmap user of the slot is done with it.
    void PixelBufferRelease(int slot);
    // Textures hold no slot here: the pixels are copied into them.
    void ReleaseIOSurface(int) {}
    // Frees both slots and the reader; the ring starts afresh, so that the
    // next request reads from the start or seeks.
    void ReleaseImages();
    void CloseReader();

    // The next sound buffer of the file into the record; false at the end,
    // without sound or when the record cannot hold it.
    bool GetNextAudioSamples(AVAudioBuffer& buffer);
    static void ReleaseAudioBuffer(AVAudioBuffer& buffer);

    int GetDroppedFrames() const noexcept { return droppedFrames_; }
    int GetSeekCount() const noexcept { return seekCount_; }
    // Pictures that came out of the decoder to this player, delivered or not.
    int64_t GetDecodedPictures() const noexcept { return decodedPictures_; }
    bool HasReader() const noexcept { return reader_.format != nullptr; }
    bool HasAudio() const noexcept { return audioIndex_ >= 0; }
    // The video decoder's threading (FF_THREAD_FRAME or FF_THREAD_SLICE, 0
    // for none) and its thread count; 0 without a reader.
    int GetDecoderThreadType() const noexcept;
    int GetDecoderThreadCount() const noexcept;

private:
    enum class Status { Reading, Completed, Failed };

    struct Slot {
        // The converted picture, BGRA rows of pitch bytes; on huge pages as
        // the first player's frames, for the converters' streaming stores.
        FrameMemory pixels;
        int pitch = 0;
        bool stored = false;
        // The picture's span in the stream's time base from its start: up to
        // the next picture's time, so that pictures of any rate or of a
        // variable rate follow each other without gap or overlap.
        int64_t start = 0;
        int64_t end = 0;
        int referenceCount = 0;
    };

    struct Reader {
        // The two streams read independently, each through its own demuxer.
        AVFormatContext* format = nullptr;
        AVFormatContext* audioFormat = nullptr;
        AVCodecContext* video = nullptr;
        AVCodecContext* audio = nullptr;
        SwrContext* resampler = nullptr;
        AVPacket* packet = nullptr;
        AVPacket* audioPacket = nullptr;
        AVFrame* decoded = nullptr;
        AVFrame* sound = nullptr;
        Status status = Status::Failed;
        bool videoDrained = false;
        bool audioDrained = false;
        // After a seek, the requested range's start (stream time base,
        // INT64_MIN once reached): the pictures before the last one that
        // starts before it are skipped unseen. The decoder thread holds that
        // one, and the first one after it, in the two frames.
        int64_t rangeStart = INT64_MIN;
        AVFrame* beforeRange = nullptr;
        AVFrame* afterRange = nullptr;
        // Sound before this sample position (at the set-up rate) is dropped.
        int64_t audioRangeStart = 0;
    };

    bool OpenReader();
    bool OpenCodec(AVFormatContext* format, int streamIndex, bool frameThreads, AVCodecContext** context) const;
    // Whether the video stream's first picture is one slice and its decoder
    // has frame threads; reads that picture's packet and seeks back.
    bool FirstPictureWantsFrameThreads();
    bool OpenResampler();
    bool NeedToSeek(int64_t value, int32_t scale) const;
    void Seek(int64_t value, int32_t scale);
    bool BufferAvailable() const;
    bool ReadNextFrame(int slot);
    // The next picture of the video stream in the reader's decoded frame,
    // with the time of the one after it when there is one; false at the end.
    bool DecodeNextPicture(int64_t* nextPts);
    // The next picture from the requested range on into picture.
    bool DecodePicture(AVFrame* picture);
    // The decoded picture's time into the slot.
    void TimeFrame(int slot, int64_t nextPts);
    // The decoded picture converted into the slot; false (reading failed) when it cannot be.
    bool KeepFrame(int slot);
    bool StoreFrame(int slot);
    void ReleaseFrame(int slot);
    void ToBuffer(int slot, AVFrameDescriptor& descriptor);
    // The picture's time into the descriptor, noted as the last delivered.
    void DescribeTime(const Slot& s, AVFrameDescriptor& descriptor);
    void ToTexture(int slot, AVFrameDescriptor& descriptor);
    void ToBitmap(int slot, AVFrameDescriptor& descriptor);
    static void ClearBuffer(AVFrameDescriptor& descriptor);
    // A request of value / scale asks for the picture shown at the end of
    // its unit (a millisecond for the players' requests): times compare
    // exactly in a common unit, never rounded to the request's.
    struct Interval {
        __int128 request = 0;
        __int128 start = 0;
        __int128 end = 0;
    };
    Interval IntervalOf(int64_t value, int32_t scale, int slot) const;
    bool IsTime(int64_t value, int32_t scale, int slot) const;
    bool IsBeforeFrameTime(int64_t value, int32_t scale, int slot) const;
    bool IsAfterFrameTime(int64_t value, int32_t scale, int slot) const;
    // A picture stored ahead that a later request passed is dropped, and its
    // slot is the next one written; the read before it (previous) is the last.
    void DropStoredAhead(int64_t previous);
    bool DecodeNextSound();

    std::string path_;
    AVAudioSetUp audioSetUp_;
    int format_ = 1;
    int videoIndex_ = -1;
    int audioIndex_ = -1;
    int timeBaseNum_ = 1;
    int timeBaseDen_ = 1;
    int64_t streamStart_ = 0;
    double frameRate_ = 0.0;
    double frameDuration_ = 0.0;
    // The frame duration in the stream's time base, for the last picture.
    int64_t frameTicks_ = 1;
    double movieDuration_ = 0.0;
    int width_ = 0;
    int height_ = 0;
    int videoTrackDepth_ = 24;
    std::string videoCodec_;
    std::string videoFormatName_;
    std::string audioCodec_;
    double audioSampleRate_ = 0.0;
    bool doAudio_ = false;
    // H.264 or HEVC whose first picture is one slice: decoded with frame threads.
    bool frameThreads_ = false;
    bool slicesCounted_ = false;

    Reader reader_;
    FFMPEGPictureConversion conversion_;
    std::array<Slot, kSlots> frames_{};
    int64_t bufferIndex_ = 0;
    int64_t lastWriteIndex_ = -1;
    int64_t lastReadIndex_ = -1;
    int droppedFrames_ = 0;
    int seekCount_ = 0;
    int64_t decodedPictures_ = 0;
    // The last delivered picture's time, then the last request's.
    int64_t lastDeliveredValue_ = 0;
    int32_t lastDeliveredScale_ = 1000;
    int64_t lastRequestValue_ = 0;
    int32_t lastRequestScale_ = 1000;
    // The picture after the reader's decoded one, taken from the decoder
    // thread to know where the decoded one ends.
    FFMPEGFramePtr upcoming_;
    // Whether the texture already has storage of the movie's size.
    uint32_t allocatedTexture_ = 0;
    // While it decodes, the decoder thread owns the reader's video decoder,
    // demuxer and packet. Last, so that it ends before what it reads goes.
    FFMPEGDecodeAhead<FFMPEGFramePtr> ahead_{kPicturesAhead, [this](FFMPEGFramePtr& picture) {
                                                 picture = MakeFFMPEGFrame();
                                                 return picture != nullptr && DecodePicture(picture.get());
                                             }};
};
