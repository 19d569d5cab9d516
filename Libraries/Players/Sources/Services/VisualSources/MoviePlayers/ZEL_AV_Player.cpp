/*
 * Answers requests for the picture at a given time, and hands out the movie's sound in blocks.
 * Decoded pictures are taken from ahead_, timed by the start of their successor, and dropped if
 * already past; the others are converted to BGRA into a small ring of slots, from which they go
 * out as memory or as a texture upload. Three indexes track the ring: the slot to write next, the
 * last one written and the last one read. Sound runs through its own demuxer and decoder, and a
 * jump in time repositions both sides. The file must be opened before pictures or sound are
 * requested.
 */
#include "Services/VisualSources/MoviePlayers/ZEL_AV_Player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
}

#include <GL/gl.h>

#include "Log/ZelLog.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMovieInput.h"
#include "Renderer/platform_specific/OGL/GLContext.h"

namespace {

// The lowest byte comes first: 0x31637661 gives "avc1". Unprintable bytes turn into spaces, so the
// result is four characters long for any tag.
std::string FourCharacters(uint32_t tag)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((tag >> (8 * i)) & 0xFF);
        text.push_back(c >= 32 && c < 127 ? c : ' ');
    }
    return text;
}

// The container's own tag wins; FFmpeg's codec name stands in when the container gives none.
std::string CodecText(const AVCodecParameters* parameters)
{
    if (parameters->codec_tag != 0) {
        return FourCharacters(parameters->codec_tag);
    }
    return avcodec_get_name(parameters->codec_id);
}

// Converts a count of fromNum/fromDen seconds into a count of toNum/toDen seconds, rounded to the
// nearest. 3003 ticks of 1/90000 s become 33367 microseconds.
int64_t Rescale(int64_t value, int64_t fromNum, int64_t fromDen, int64_t toNum, int64_t toDen)
{
    return av_rescale(value, fromNum * toDen, fromDen * toNum);
}

} // namespace

ZEL_AV_Player::~ZEL_AV_Player()
{
    // Decoding ahead has to end before the decoder and frames it works with are freed.
    ahead_.End();
    ReleaseImages();
    CloseReader();
}

// The sound setup and path are stored first because OpenReader reads them. The rest derives the
// movie's fixed properties from the opened streams, and the timing fields set here are what later
// requests are compared with.
bool ZEL_AV_Player::OpenFile(const std::string& path, int format, const AVAudioSetUp& setUp)
{
    doAudio_ = setUp.playAudio != 0 && setUp.sampleRate > 0 && setUp.channelCount > 0;
    audioSetUp_ = setUp;
    format_ = format;
    path_ = path;
    if (!OpenReader()) {
        CloseReader();
        return false;
    }
    const AVStream* video = reader_.format->streams[videoIndex_];
    const AVCodecParameters* parameters = video->codecpar;
    width_ = parameters->width;
    height_ = parameters->height;
    videoCodec_ = CodecText(parameters);
    if (const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters->codec_id);
        descriptor != nullptr && descriptor->long_name != nullptr) {
        videoFormatName_ = descriptor->long_name;
    }
    const AVPixFmtDescriptor* pixels = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(parameters->format));
    videoTrackDepth_ = pixels != nullptr && (pixels->flags & AV_PIX_FMT_FLAG_ALPHA) != 0 ? 32 : 24;
    // The average rate is preferred, then the stream's base rate, and 25 frames per second when
    // neither is usable.
    AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
    frameRate_ = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
    frameDuration_ = 1.0 / frameRate_;
    timeBaseNum_ = video->time_base.num;
    timeBaseDen_ = video->time_base.den;
    // Length of one frame in stream ticks: 3600 at 25 frames per second with a time base of
    // 1/90000. The minimum of 1 keeps a frame from having no length when the time base is coarser
    // than the frame rate.
    frameTicks_ = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate.num > 0 && rate.den > 0 ? rate : AVRational{25, 1}),
                                                    video->time_base));
    // Subtracted from picture times later, so the movie starts at zero even when the stream's
    // timestamps do not.
    streamStart_ = video->start_time != AV_NOPTS_VALUE ? video->start_time : 0;
    // The container's duration counts in AV_TIME_BASE units, the stream's in its own time base;
    // the second is used only when the first is unknown.
    if (reader_.format->duration != AV_NOPTS_VALUE) {
        movieDuration_ = static_cast<double>(reader_.format->duration) / AV_TIME_BASE;
    } else if (video->duration != AV_NOPTS_VALUE) {
        movieDuration_ = static_cast<double>(video->duration) * av_q2d(video->time_base);
    }
    if (audioIndex_ >= 0) {
        const AVCodecParameters* sound = reader_.audioFormat->streams[audioIndex_]->codecpar;
        audioCodec_ = CodecText(sound);
        audioSampleRate_ = sound->sample_rate;
    }
    return width_ > 0 && height_ > 0 && reader_.status == Status::Reading;
}

// The threading choice is handed over as a callback on the new context. Sound is opened with
// frameThreads false; for pictures the first packet decides. On failure *context is null and the
// answer false.
bool ZEL_AV_Player::OpenCodec(AVFormatContext* format, int streamIndex, bool frameThreads,
                              AVCodecContext** context) const
{
    const AVStream* stream = format->streams[streamIndex];
    *context = FFMPEGMovieInput::OpenDecoder(stream, avcodec_find_decoder(stream->codecpar->codec_id),
                                             [frameThreads](AVCodecContext* made) {
                                                 if (frameThreads) {
                                                     // Slice threads share nothing out of a picture of one
                                                     // slice: whole pictures decode side by side, as many as
                                                     // FFmpeg's default threading takes.
                                                     made->thread_count = 0;
                                                     made->thread_type = FF_THREAD_FRAME;
                                                     return;
                                                 }
                                                 // Pictures are asked for one by one: slice threads give each
                                                 // picture at once, where frame threads would first fill their
                                                 // queue.
                                                 made->thread_count = kDecoderThreads;
                                                 made->thread_type = FF_THREAD_SLICE;
                                             });
    return *context != nullptr;
}

// Reads up to the first packet of the video stream and judges by it. Failing to find a decoder,
// allocate a packet or read a picture answers false, which means slice threads.
bool ZEL_AV_Player::FirstPictureWantsFrameThreads()
{
    AVFormatContext* format = reader_.format;
    const AVStream* stream = format->streams[videoIndex_];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (decoder == nullptr) {
        return false;
    }
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr) {
        return false;
    }
    bool frameThreads = false;
    while (av_read_frame(format, packet) >= 0) {
        const bool video = packet->stream_index == videoIndex_;
        if (video) {
            frameThreads = FFMPEGMovieInput::WantsFrameThreads(*decoder, *stream->codecpar, *packet);
        }
        av_packet_unref(packet);
        if (video) {
            break;
        }
    }
    av_packet_free(&packet);
    // Back to the start for the first request.
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // The packets read here are gone from the demuxer; without the step back, decoding would begin
    // after the first picture.
    av_seek_frame(format, videoIndex_, start, AVSEEK_FLAG_BACKWARD);
    return frameThreads;
}

// Converts from whatever the sound decoder delivers to interleaved 16-bit samples at the requested
// rate and channel count. The decoder must be open already, since its layout, format and rate are
// the input side.
bool ZEL_AV_Player::OpenResampler()
{
    AVChannelLayout out{};
    av_channel_layout_default(&out, audioSetUp_.channelCount);
    AVCodecContext* in = reader_.audio;
    const int result = swr_alloc_set_opts2(&reader_.resampler, &out, AV_SAMPLE_FMT_S16, audioSetUp_.sampleRate,
                                           &in->ch_layout, in->sample_fmt, in->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out);
    return result >= 0 && swr_init(reader_.resampler) >= 0;
}

// Sound gets a second demuxer on the same file, so pictures and sound can be read at different
// paces without one consuming the other's packets. A failure on the picture side returns false and
// can leave the reader partly open; CloseReader, which also runs first here, clears that.
bool ZEL_AV_Player::OpenReader()
{
    CloseReader();
    if (path_.empty()) {
        return false;
    }
    Reader& r = reader_;
    if (!FFMPEGMovieInput::Open(path_, &r.format)) {
        return false;
    }
    videoIndex_ = av_find_best_stream(r.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // An attached picture is cover art stored as a video stream, not a movie.
    if (videoIndex_ < 0 || (r.format->streams[videoIndex_]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) {
        videoIndex_ = -1;
        return false;
    }
    // Packets of the other streams are discarded inside the demuxer and do not reach the reading
    // loops.
    for (unsigned i = 0; i < r.format->nb_streams; ++i) {
        r.format->streams[i]->discard = static_cast<int>(i) == videoIndex_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    // Probed once per player; reopening the reader reuses the answer and saves the extra read and
    // seek.
    if (!slicesCounted_) {
        // The first picture tells how the stream's pictures are sliced.
        frameThreads_ = FirstPictureWantsFrameThreads();
        slicesCounted_ = true;
    }
    if (!OpenCodec(r.format, videoIndex_, frameThreads_, &r.video)) {
        return false;
    }
    const AVCodecParameters* parameters = r.format->streams[videoIndex_]->codecpar;
    if (parameters->width <= 0 || parameters->height <= 0) {
        return false;
    }
    r.packet = av_packet_alloc();
    r.decoded = av_frame_alloc();
    r.beforeRange = av_frame_alloc();
    r.afterRange = av_frame_alloc();
    if (r.packet == nullptr || r.decoded == nullptr || r.beforeRange == nullptr || r.afterRange == nullptr) {
        return false;
    }
    audioIndex_ = -1;
    if (doAudio_ && FFMPEGMovieInput::Open(path_, &r.audioFormat)) {
        const int index = av_find_best_stream(r.audioFormat, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index >= 0 && OpenCodec(r.audioFormat, index, false, &r.audio)) {
            for (unsigned i = 0; i < r.audioFormat->nb_streams; ++i) {
                r.audioFormat->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
            }
            r.audioPacket = av_packet_alloc();
            r.sound = av_frame_alloc();
            if (r.audioPacket != nullptr && r.sound != nullptr && OpenResampler()) {
                // Set only when decoder, packet, frame and resampler all exist, so a valid index
                // means that sound can be decoded.
                audioIndex_ = index;
            }
        }
        if (audioIndex_ < 0) {
            // The movie plays silently.
            avcodec_free_context(&r.audio);
            swr_free(&r.resampler);
        }
    }
    r.status = Status::Reading;
    return true;
}

// Pictures decoded ahead are dropped before the decoder is freed. The path, the probed threading
// and the ring's slots survive, so OpenReader can start again from them. The release functions
// accept null, so this also works on a reader that was never opened or only partly.
void ZEL_AV_Player::CloseReader()
{
    ahead_.Discard();
    upcoming_.reset();
    Reader& r = reader_;
    conversion_.Release();
    swr_free(&r.resampler);
    avcodec_free_context(&r.video);
    avcodec_free_context(&r.audio);
    av_packet_free(&r.packet);
    av_packet_free(&r.audioPacket);
    av_frame_free(&r.decoded);
    av_frame_free(&r.beforeRange);
    av_frame_free(&r.afterRange);
    av_frame_free(&r.sound);
    avformat_close_input(&r.format);
    avformat_close_input(&r.audioFormat);
    // Puts the drained flags, range starts and status back to their initial values along with the
    // pointers.
    r = Reader();
}

int ZEL_AV_Player::GetDecoderThreadType() const noexcept
{
    // The type the decoder really runs with, which may differ from the one asked for; 0 without a
    // decoder.
    return reader_.video != nullptr ? reader_.video->active_thread_type : 0;
}

int ZEL_AV_Player::GetDecoderThreadCount() const noexcept
{
    return reader_.video != nullptr ? reader_.video->thread_count : 0;
}

// Gives for example "Video avc1 24 bits H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10 - Audio mp4a
// 48000.0". Without a video format name only the audio part is written. Text longer than the
// caller's buffer is cut, and is still terminated.
void ZEL_AV_Player::GetFormatString(char* text, int length) const
{
    if (text == nullptr || length <= 0) {
        return;
    }
    std::string result;
    char part[512];
    if (!videoFormatName_.empty()) {
        std::snprintf(part, sizeof(part), "Video %s %d bits %s - ", videoCodec_.c_str(), videoTrackDepth_,
                      videoFormatName_.c_str());
        result = part;
    }
    std::snprintf(part, sizeof(part), "Audio %s %.1f", audioCodec_.c_str(), audioSampleRate_);
    result += part;
    std::snprintf(text, static_cast<size_t>(length), "%s", result.c_str());
}

// Both sides in units of 1 / (scale x time base denominator) seconds.
ZEL_AV_Player::Interval ZEL_AV_Player::IntervalOf(int64_t value, int32_t scale, int slot) const
{
    const Slot& s = frames_[static_cast<size_t>(slot % kSlots)];
    Interval interval;
    // A request stands for the end of its unit, hence value + 1. With scale 25 and a time base of
    // 1/90000, value 1 gives 180000; a picture from tick 3600 to 7200 spans 90000 to 180000 and
    // therefore matches. Cross-multiplying in 128 bits avoids both rounding and overflow.
    interval.request = static_cast<__int128>(value + 1) * timeBaseDen_;
    const __int128 unit = static_cast<__int128>(timeBaseNum_) * scale;
    interval.start = s.start * unit;
    interval.end = s.end * unit;
    return interval;
}

// The start is excluded and the end included, so a request on the border of two adjoining pictures
// belongs to the earlier one. For a slot whose end lies after its start, exactly one of this test
// and the two below holds.
bool ZEL_AV_Player::IsTime(int64_t value, int32_t scale, int slot) const
{
    const Interval i = IntervalOf(value, scale, slot);
    return i.request > i.start && i.request <= i.end;
}

bool ZEL_AV_Player::IsBeforeFrameTime(int64_t value, int32_t scale, int slot) const
{
    const Interval i = IntervalOf(value, scale, slot);
    return i.request <= i.start;
}

bool ZEL_AV_Player::IsAfterFrameTime(int64_t value, int32_t scale, int slot) const
{
    const Interval i = IntervalOf(value, scale, slot);
    return i.request > i.end;
}

// Reading on is enough for small steps forward. A seek is due when the time is more than a second
// from the last delivered picture, or earlier than the last request: after a delivery at 10.0 s, a
// request for 11.5 s seeks and one for 10.5 s does not.
bool ZEL_AV_Player::NeedToSeek(int64_t value, int32_t scale) const
{
    const double t = static_cast<double>(value) / scale;
    const double delivered = static_cast<double>(lastDeliveredValue_) / lastDeliveredScale_;
    const double requested = static_cast<double>(lastRequestValue_) / lastRequestScale_;
    return std::fabs(delivered - t) > 1.0 || t < requested;
}

// Repositions the reader and forgets what was read and written. bufferIndex_ is kept, so writing
// goes on at the next slot of the ring and a picture the user still holds keeps its reference
// count.
void ZEL_AV_Player::Seek(int64_t value, int32_t scale)
{
    ++seekCount_;
    if (reader_.format == nullptr) {
        OpenReader();
    } else {
        // The same demuxers and decoders, flushed: cheaper than reopening.
        ahead_.Discard();
        upcoming_.reset();
        av_frame_unref(reader_.beforeRange);
        av_frame_unref(reader_.afterRange);
        // Reference pictures and the end-of-stream state belong to the old position; flushing and
        // clearing the drained flag let decoding resume even after the movie had ended.
        avcodec_flush_buffers(reader_.video);
        reader_.videoDrained = false;
        if (reader_.audio != nullptr) {
            avcodec_flush_buffers(reader_.audio);
            reader_.audioDrained = false;
        }
        reader_.status = Status::Reading;
    }
    if (reader_.format != nullptr && reader_.status == Status::Reading) {
        // Back to the key frame before the time; what lies before the range
        // is decoded but never delivered.
        const int64_t target = streamStart_ + Rescale(value, 1, scale, timeBaseNum_, timeBaseDen_);
        // Value 50 at scale 25 with a time base of 1/90000 seeks to tick 180000 and sets the range
        // start to 183600, both plus the stream start. The picture that starts at 180000 lies
        // before the range start and is the one that covers the request.
        av_seek_frame(reader_.format, videoIndex_, target, AVSEEK_FLAG_BACKWARD);
        // The end of the requested unit, as the requests compare.
        reader_.rangeStart = streamStart_ + av_rescale_rnd(value + 1, timeBaseDen_,
                                                           static_cast<int64_t>(scale) * timeBaseNum_, AV_ROUND_UP);
        if (reader_.audioFormat != nullptr) {
            const AVStream* sound = reader_.audioFormat->streams[audioIndex_];
            const int64_t audioTarget =
                Rescale(value, 1, scale, sound->time_base.num, sound->time_base.den) +
                (sound->start_time != AV_NOPTS_VALUE ? sound->start_time : 0);
            av_seek_frame(reader_.audioFormat, audioIndex_, audioTarget, AVSEEK_FLAG_BACKWARD);
            reader_.audioRangeStart = Rescale(value, 1, scale, 1, audioSetUp_.sampleRate);
        }
    }
    lastDeliveredValue_ = 0;
    lastRequestValue_ = value;
    lastRequestScale_ = scale;
    lastWriteIndex_ = -1;
    lastReadIndex_ = -1;
}

// Looks at the slot to be written next. Bitmaps handed out hold a reference until
// PixelBufferRelease; texture uploads hold none, as they copy the pixels.
bool ZEL_AV_Player::BufferAvailable() const
{
    return frames_[static_cast<size_t>(bufferIndex_ % kSlots)].referenceCount <= 0;
}

// After a seek this skips to the last picture that starts before rangeStart; INT64_MIN means that
// no range is pending. With pictures at 176400, 180000 and 183600 and a range start of 183600, the
// first call answers 180000 and parks 183600 in afterRange, and the second call answers that one.
bool ZEL_AV_Player::DecodePicture(AVFrame* picture)
{
    Reader& r = reader_;
    const FFMPEGMovieInput::StreamSource source =
        FFMPEGMovieInput::ReadingFile(r.format, r.video, r.packet, videoIndex_, &r.videoDrained);
    // The parked picture follows the one already answered, so it goes out before anything new is
    // decoded.
    if (r.afterRange->buf[0] != nullptr) {
        av_frame_move_ref(picture, r.afterRange);
        return true;
    }
    while (FFMPEGMovieInput::ReceiveFrame(source, picture)) {
        const int64_t pts = picture->best_effort_timestamp;
        if (r.rangeStart == INT64_MIN) {
            return true;
        }
        // A picture without a timestamp cannot be placed before the range and ends the skipping.
        if (pts != AV_NOPTS_VALUE && pts < r.rangeStart) {
            // The last one that starts before the range covers its start.
            av_frame_unref(r.beforeRange);
            av_frame_move_ref(r.beforeRange, picture);
            continue;
        }
        r.rangeStart = INT64_MIN;
        if (r.beforeRange->buf[0] != nullptr) {
            av_frame_move_ref(r.afterRange, picture);
            av_frame_move_ref(picture, r.beforeRange);
        }
        return true;
    }
    // The stream ended before the range was reached: the last picture seen is still answered, so a
    // request near the end gets a picture.
    if (r.beforeRange->buf[0] != nullptr) {
        av_frame_move_ref(picture, r.beforeRange);
        r.rangeStart = INT64_MIN;
        return true;
    }
    return false;
}

// Stays one picture ahead: a picture's end is the start of its successor, so the successor is
// taken too and kept in upcoming_ for the next call. *nextPts stays AV_NOPTS_VALUE when there is
// no successor or it has no time.
bool ZEL_AV_Player::DecodeNextPicture(int64_t* nextPts)
{
    ahead_.Start();
    if (!upcoming_) {
        if (!ahead_.Take(upcoming_)) {
            upcoming_.reset();
            return false;
        }
        ++decodedPictures_;
    }
    // av_frame_move_ref overwrites its target without releasing it, so the old picture must be
    // dropped first.
    av_frame_unref(reader_.decoded);
    av_frame_move_ref(reader_.decoded, upcoming_.get());
    upcoming_.reset();
    *nextPts = AV_NOPTS_VALUE;
    if (ahead_.Take(upcoming_)) {
        ++decodedPictures_;
        *nextPts = upcoming_->best_effort_timestamp;
    } else {
        upcoming_.reset();
    }
    return true;
}

// Times are stored in stream ticks from the start of the stream. A picture at 3600 whose successor
// is at 10800 lasts 7200 ticks, so uneven frame rates keep their real lengths. A successor that is
// not later counts as unknown.
void ZEL_AV_Player::TimeFrame(int slot, int64_t nextPts)
{
    Slot& s = frames_[static_cast<size_t>(slot % kSlots)];
    const AVFrame* decoded = reader_.decoded;
    const int64_t pts = decoded->best_effort_timestamp != AV_NOPTS_VALUE ? decoded->best_effort_timestamp : streamStart_;
    s.start = pts - streamStart_;
    // The last picture, or one whose successor has no time, lasts a frame.
    s.end = nextPts != AV_NOPTS_VALUE && nextPts > pts ? nextPts - streamStart_ : s.start + frameTicks_;
}

bool ZEL_AV_Player::StoreFrame(int slot)
{
    Slot& s = frames_[static_cast<size_t>(slot % kSlots)];
    Reader& r = reader_;
    // The memory is allocated on first use and kept for later pictures. A width of 1000 needs 4000
    // bytes a row and gets 4096; the pitch stays a multiple of 4, on which the texture upload
    // relies.
    if (s.pixels.Data() == nullptr) {
        // Rows of whole 128-byte blocks: the fast converters write 32 pixels at a time.
        const int pitch = (width_ * 4 + 127) / 128 * 128;
        if (!s.pixels.Allocate(static_cast<size_t>(pitch) * static_cast<size_t>(height_))) {
            return false;
        }
        s.pitch = pitch;
    }
    const FFMPEGPictureConversion::Destination destination{s.pixels.Data(), s.pitch, width_, height_,
                                                           AV_PIX_FMT_BGRA};
    // The decoder thread decodes the next pictures meanwhile, so the colour
    // comes from the picture, not from the decoder it is using.
    conversion_.Convert(r.decoded, destination, FFMPEGPictureConversion::Colour::Of(*r.decoded), true);
    s.stored = true;
    av_frame_unref(r.decoded);
    return true;
}

// Frees the slot for a new picture but keeps its pixel memory. The reference count is dropped
// outright, so the slot must not be in a user's hands: MoveToTime checks BufferAvailable before it
// writes.
void ZEL_AV_Player::ReleaseFrame(int slot)
{
    Slot& s = frames_[static_cast<size_t>(slot % kSlots)];
    s.stored = false;
    s.referenceCount = 0;
    s.start = 0;
    s.end = 0;
}

// Frees the pixel memory as well, so addresses handed out earlier become invalid. Resetting
// allocatedTexture_ makes the next upload define its texture anew.
void ZEL_AV_Player::ReleaseImages()
{
    for (int slot = 0; slot < kSlots; ++slot) {
        ReleaseFrame(slot);
        frames_[static_cast<size_t>(slot)].pixels.Release();
        frames_[static_cast<size_t>(slot)].pitch = 0;
    }
    bufferIndex_ = 0;
    lastWriteIndex_ = -1;
    lastReadIndex_ = -1;
    lastDeliveredValue_ = 0;
    lastRequestValue_ = 0;
    allocatedTexture_ = 0;
}

// Describes an empty picture. The slot, context and texture name are left as they were.
void ZEL_AV_Player::ClearBuffer(AVFrameDescriptor& descriptor)
{
    descriptor.baseAddress = nullptr;
    descriptor.width = 0;
    descriptor.height = 0;
    descriptor.bytesPerRow = 0;
    descriptor.timeValue = 0;
    descriptor.timeScale = 0;
    descriptor.pixelFormat = 1;
}

void ZEL_AV_Player::ToBuffer(int slot, AVFrameDescriptor& descriptor)
{
    // Both a context and a texture name are needed for an upload; otherwise the caller gets the
    // slot's memory.
    if (descriptor.context != nullptr && descriptor.textureName != 0) {
        ToTexture(slot, descriptor);
    } else {
        ToBitmap(slot, descriptor);
    }
}

void ZEL_AV_Player::ToTexture(int slot, AVFrameDescriptor& descriptor)
{
    const Slot& s = frames_[static_cast<size_t>(slot % kSlots)];
    if (!s.stored || s.pixels.Data() == nullptr) {
        return;
    }
    descriptor.slot = slot % kSlots;
    descriptor.width = width_;
    descriptor.height = height_;
    descriptor.pixelFormat = format_;
    DescribeTime(s, descriptor);
    GPU_OLD::ScopedCurrentContext current(descriptor.context);
    if (!current.IsCurrent()) {
        ZEL_LOG_ERROR("MoveToTime : cannot make the texture context current");
        return;
    }
    const auto name = static_cast<GLuint>(descriptor.textureName);
    glBindTexture(GL_TEXTURE_2D, name);
    // Row length counts pixels, not bytes: a pitch of 4096 is 1024 pixels, although the picture
    // may be only 1000 wide. It is set back to 0 below because the setting would otherwise affect
    // later uploads in this context.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, s.pitch / 4);
    // The first upload to a texture name defines its storage; later ones to the same name only
    // replace the pixels.
    if (allocatedTexture_ != name) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     s.pixels.Data());
        allocatedTexture_ = name;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                        s.pixels.Data());
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The engine's context reads the texture next.
    glFinish();
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        ZEL_LOG_ERROR("CGLTexImageIOSurface2D error %d : %s", static_cast<int>(error), "texture upload failed");
    }
}

// Hands out the slot's own memory without a copy. The reference taken here keeps MoveToTime from
// writing into the slot until the user gives it back through PixelBufferRelease.
void ZEL_AV_Player::ToBitmap(int slot, AVFrameDescriptor& descriptor)
{
    Slot& s = frames_[static_cast<size_t>(slot % kSlots)];
    if (!s.stored || s.pixels.Data() == nullptr) {
        return;
    }
    ++s.referenceCount;
    descriptor.slot = slot % kSlots;
    descriptor.width = width_;
    descriptor.height = height_;
    descriptor.bytesPerRow = s.pitch;
    descriptor.baseAddress = s.pixels.Data();
    descriptor.pixelFormat = format_;
    DescribeTime(s, descriptor);
}

// The time is also noted as the last delivered one, from which NeedToSeek measures the distance.
// Tick 3600 of a 1/90000 time base becomes 40000.
void ZEL_AV_Player::DescribeTime(const Slot& s, AVFrameDescriptor& descriptor)
{
    // Microseconds: fine enough for the time the player notes and asks for the next picture from.
    descriptor.timeValue = Rescale(s.start, timeBaseNum_, timeBaseDen_, 1, 1000000);
    descriptor.timeScale = 1000000;
    lastDeliveredValue_ = descriptor.timeValue;
    lastDeliveredScale_ = descriptor.timeScale;
}

// Takes the slot number from the descriptor. The -1 of a request that brought no new picture is
// only logged, and surplus releases do not push the count below zero.
void ZEL_AV_Player::PixelBufferRelease(int slot)
{
    if (slot != 0 && slot != 1) {
        ZEL_LOG_INFO("should not call pixelBufferRelease, wrong index %d !!!!!!", slot);
        return;
    }
    Slot& s = frames_[static_cast<size_t>(slot)];
    if (s.referenceCount > 0) {
        --s.referenceCount;
    }
}

// Decodes and times a picture but leaves it unconverted in reader_.decoded, so one that is already
// past costs no conversion. The slot is released only after decoding succeeded, so reaching the
// end keeps its contents.
bool ZEL_AV_Player::ReadNextFrame(int slot)
{
    int64_t nextPts = AV_NOPTS_VALUE;
    if (!DecodeNextPicture(&nextPts)) {
        ZEL_LOG_INFO("MoveToTime : End of loop");
        // Ends the reading of pictures and sound; a seek sets the status back to Reading.
        reader_.status = Status::Completed;
        return false;
    }
    ReleaseFrame(slot);
    TimeFrame(slot, nextPts);
    return true;
}

// Converts the picture that ReadNextFrame timed. Without memory for the slot the status becomes
// Failed, which stops reading until a seek.
bool ZEL_AV_Player::KeepFrame(int slot)
{
    if (!StoreFrame(slot)) {
        reader_.status = Status::Failed;
        return false;
    }
    return true;
}

// True with a slot of 0 or more means a new picture; true with slot -1 means that the picture read
// last still covers the time, so the caller keeps what it has. False means that nothing is due or
// available. The steps run from cheapest to dearest: same picture, seek if needed, stored picture,
// then decoding.
bool ZEL_AV_Player::MoveToTime(int64_t value, int32_t scale, AVFrameDescriptor& descriptor)
{
    if (reader_.format == nullptr) {
        OpenReader();
    }
    if (reader_.format == nullptr || reader_.video == nullptr || scale == 0) {
        ClearBuffer(descriptor);
        return false;
    }
    if (lastReadIndex_ >= 0 && frames_[static_cast<size_t>(lastReadIndex_ % kSlots)].stored &&
        IsTime(value, scale, static_cast<int>(lastReadIndex_ % kSlots))) {
        descriptor.slot = -1;
        lastRequestValue_ = value;
        lastRequestScale_ = scale;
        return true;
    }
    // Has to come before the ring is examined, because a seek resets the read and write indexes
    // used below.
    if (NeedToSeek(value, scale)) {
        Seek(value, scale);
    }
    bool delivered = false;
    bool done = false;
    // A write index ahead of the read index means that a picture was converted early and has not
    // been delivered yet.
    if (lastReadIndex_ < lastWriteIndex_) {
        // The picture stored ahead is the last written, also when a seek
        // forgot the one read before it.
        const int64_t previous = lastReadIndex_;
        lastReadIndex_ = lastWriteIndex_;
        const int slot = static_cast<int>(lastReadIndex_ % kSlots);
        if (frames_[static_cast<size_t>(slot)].stored && IsTime(value, scale, slot)) {
            ToBuffer(slot, descriptor);
            delivered = true;
            done = true;
        } else if (frames_[static_cast<size_t>(slot)].stored && IsAfterFrameTime(value, scale, slot)) {
            // Passed while it waited: read on from there, else the ring
            // stays full while the user holds the other slot.
            DropStoredAhead(previous);
        } else {
            lastReadIndex_ = previous;
        }
    }
    if (!done && lastWriteIndex_ >= 0 && frames_[static_cast<size_t>(lastWriteIndex_ % kSlots)].stored &&
        IsBeforeFrameTime(value, scale, static_cast<int>(lastWriteIndex_ % kSlots))) {
        // The stored picture waits for a later request.
        ClearBuffer(descriptor);
        done = true;
    }
    // Suppose the picture from 0.04 to 0.08 s was delivered last and the request is value 4 at
    // scale 25, which ends at 0.2 s. The pictures starting at 0.08 and 0.12 s are dropped, and the
    // one from 0.16 to 0.2 s is converted and delivered.
    while (!done && reader_.status == Status::Reading) {
        // Tested before decoding: a picture taken from the decoder without a slot to go to would
        // be lost.
        if (!BufferAvailable()) {
            ZEL_LOG_INFO("MoveToTime : Internal buffer full, cannot read frames!!");
            break;
        }
        const int slot = static_cast<int>(bufferIndex_ % kSlots);
        if (!ReadNextFrame(slot)) {
            break;
        }
        if (IsAfterFrameTime(value, scale, slot)) {
            // Past: dropped unconverted.
            av_frame_unref(reader_.decoded);
            ReleaseFrame(slot);
            ++droppedFrames_;
            continue;
        }
        if (!KeepFrame(slot)) {
            break;
        }
        if (IsTime(value, scale, slot)) {
            ToBuffer(slot, descriptor);
            // Equal read and write indexes say that no picture is waiting.
            lastWriteIndex_ = bufferIndex_;
            lastReadIndex_ = bufferIndex_;
            ++bufferIndex_;
            delivered = true;
            break;
        }
        // After the time: it waits in the ring for a later request.
        lastWriteIndex_ = bufferIndex_;
        ++bufferIndex_;
        ClearBuffer(descriptor);
        descriptor.slot = -1;
        break;
    }
    // Noted even when nothing was delivered, so a later request for an earlier time is recognised
    // as a step back.
    lastRequestValue_ = value;
    lastRequestScale_ = scale;
    if (!delivered) {
        descriptor.slot = -1;
    }
    return delivered;
}

// Takes back the last write so that its slot is written next. With previous 4, last written 5 and
// next 6, the next index returns to 5 and both others become 4. The dropped picture was not handed
// out, so releasing its slot takes nothing from the user.
void ZEL_AV_Player::DropStoredAhead(int64_t previous)
{
    ReleaseFrame(static_cast<int>(lastWriteIndex_ % kSlots));
    ++droppedFrames_;
    bufferIndex_ = lastWriteIndex_;
    lastWriteIndex_ = previous;
    lastReadIndex_ = previous;
}

bool ZEL_AV_Player::DecodeNextSound()
{
    Reader& r = reader_;
    return FFMPEGMovieInput::ReceiveFrame(
        FFMPEGMovieInput::ReadingFile(r.audioFormat, r.audio, r.audioPacket, audioIndex_, &r.audioDrained), r.sound);
}

// Gathers resampled sound until at least kAudioBufferFrames frames are there or the stream ends,
// so the last block may be shorter. Answers false when nothing could be gathered, and also once
// the picture side has completed or failed, since both share the status.
bool ZEL_AV_Player::GetNextAudioSamples(AVAudioBuffer& buffer)
{
    Reader& r = reader_;
    if (!doAudio_ || r.audio == nullptr || r.resampler == nullptr || r.status != Status::Reading) {
        return false;
    }
    const AVStream* stream = r.audioFormat->streams[audioIndex_];
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const int channels = audioSetUp_.channelCount;
    const int rate = audioSetUp_.sampleRate;
    // One sample frame is a 16-bit sample for each channel, 4 bytes in stereo.
    const size_t frameBytes = static_cast<size_t>(channels) * 2;
    // Decoded frames are small; one buffer gathers several, as a sample
    // buffer of the platform's reader would hold.
    std::vector<uint8_t> gathered;
    int64_t firstPosition = -1;
    while (gathered.size() < kAudioBufferFrames * frameBytes && DecodeNextSound()) {
        const int64_t pts = r.sound->best_effort_timestamp != AV_NOPTS_VALUE ? r.sound->best_effort_timestamp : start;
        // The position counts sample frames at the output rate from the start of the sound stream,
        // the same unit as audioRangeStart and the skip below.
        int64_t position = Rescale(pts - start, stream->time_base.num, stream->time_base.den, 1, rate);
        // An upper bound that includes samples the resampler still holds from earlier calls; the
        // number really written comes from swr_convert.
        const int capacity = swr_get_out_samples(r.resampler, r.sound->nb_samples);
        std::vector<uint8_t> converted(static_cast<size_t>(std::max(0, capacity)) * frameBytes);
        uint8_t* out[1] = {converted.data()};
        const int frames = swr_convert(r.resampler, out, capacity, const_cast<const uint8_t**>(r.sound->extended_data),
                                       r.sound->nb_samples);
        av_frame_unref(r.sound);
        if (frames <= 0) {
            continue;
        }
        // With a range start of 96000 and a decoded block of 1024 frames at 95232, 768 frames are
        // skipped and 256 kept, and the buffer's time becomes 96000. Blocks entirely before the
        // range are dropped.
        int skip = 0;
        if (r.audioRangeStart > position) {
            // Before the requested range: a seek lands on the packet before it.
            skip = static_cast<int>(std::min<int64_t>(frames, r.audioRangeStart - position));
        }
        if (skip >= frames) {
            continue;
        }
        if (firstPosition < 0) {
            firstPosition = position + skip;
        }
        gathered.insert(gathered.end(), converted.begin() + static_cast<std::ptrdiff_t>(skip * frameBytes),
                        converted.begin() + static_cast<std::ptrdiff_t>(frames * frameBytes));
    }
    if (gathered.empty()) {
        return false;
    }
    const auto length = static_cast<int>(gathered.size());
    // The caller's buffer is reused while it is large enough. It must come from malloc or be null,
    // because it is freed here when too small.
    if (buffer.data != nullptr && buffer.capacity < length) {
        std::free(buffer.data);
        buffer.data = nullptr;
        buffer.capacity = 0;
    }
    if (buffer.data == nullptr) {
        buffer.data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length) + 16));
        buffer.capacity = buffer.data != nullptr ? length + 16 : 0;
    }
    if (buffer.data == nullptr || buffer.capacity < length) {
        return false;
    }
    std::memcpy(buffer.data, gathered.data(), gathered.size());
    buffer.length = length;
    // The time of the first frame kept, counted in frames at the output rate.
    buffer.timeValue = firstPosition;
    buffer.timeScale = rate;
    return true;
}

// Matches the malloc in GetNextAudioSamples. Clearing the pointer and capacity makes a second call
// harmless and lets the buffer be filled again.
void ZEL_AV_Player::ReleaseAudioBuffer(AVAudioBuffer& buffer)
{
    std::free(buffer.data);
    buffer.data = nullptr;
    buffer.length = 0;
    buffer.capacity = 0;
}
