/*
 * Plays the pictures of a movie file: Init opens it, measures start time, frame rate and duration
 * by reading packets, then rewinds to the start. Pictures come through DecodeInto, which may run
 * on the decoder thread, and TakeDecodeStep, which applies the result to the player's own state.
 * Both threads share the file, the packet and the codec, so whatever seeks, flushes or closes
 * discards the pictures decoded ahead first. Times are kept in microseconds on the stream's clock,
 * while the public interface speaks in seconds. Codec and conversion are dropped while the player
 * is idle and made again when needed.
 */
#include "Services/VisualSources/MoviePlayers/FFMPEGMoviePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/time.h>
}

#include <wx/bitmap.h>
#include <wx/image.h>

#include "Breakpad/ReportingGuard.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGJobPool.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMovieInput.h"
#include "Services/VisualSources/MoviePlayers/TextOverlay.h"
#include "Services/VisualSources/VisualSizer.h"
#include "System/BitmapResourceService.h"
#include "System/BlitterService.h"
#include "System/FileKinds.h"
#include "System/Path.h"
#include "System/PixelBuffer.h"
#include "System/WideText.h"

namespace {

constexpr int64_t kMicroseconds = 1000000;

int64_t NowMicroseconds()
{
    // A running clock with no fixed origin: only the difference of two readings means anything.
    return av_gettime_relative();
}

bool IsOneOf(AVCodecID id, std::initializer_list<AVCodecID> ids)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The codecs a QuickTime file is played with here; others go to the next handler.
constexpr std::initializer_list<AVCodecID> kQuickTimeCodecs = {
    AV_CODEC_ID_MJPEG, AV_CODEC_ID_MJPEGB, AV_CODEC_ID_MPEG4, AV_CODEC_ID_RAWVIDEO, AV_CODEC_ID_SVQ1,
    AV_CODEC_ID_SVQ3, AV_CODEC_ID_DVVIDEO, AV_CODEC_ID_H264, AV_CODEC_ID_RPZA, AV_CODEC_ID_CINEPAK,
    AV_CODEC_ID_QTRLE, AV_CODEC_ID_PNG, AV_CODEC_ID_DNXHD, AV_CODEC_ID_INDEO4, AV_CODEC_ID_PRORES,
    AV_CODEC_ID_HAP, AV_CODEC_ID_DXV,
};

// Refused without the full-codec option.
constexpr std::initializer_list<AVCodecID> kFullOnlyCodecs = {
    AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MPEG4, AV_CODEC_ID_MSMPEG4V1, AV_CODEC_ID_MSMPEG4V2, AV_CODEC_ID_MSMPEG4V3,
};

bool IsAudioFileKind(int kind)
{
    // Relies on the order of the FileKind values: whatever lies between kMp3 and kApe counts as
    // sound.
    return kind >= FileKind::kMp3 && kind <= FileKind::kApe;
}

std::wstring CodecName(AVCodecID id)
{
    return Utf8ToWide(avcodec_get_name(id));
}

bool FormatNameStartsWith(const AVFormatContext* format, const char* prefix)
{
    return format != nullptr && format->iformat != nullptr && format->iformat->name != nullptr &&
           std::strncmp(format->iformat->name, prefix, std::strlen(prefix)) == 0;
}

} // namespace

FFMPEGFrame::~FFMPEGFrame()
{
    // The picture only points into memory_ and holds no buffer reference, so this frees the
    // AVFrame and leaves the pixels to memory_.
    av_frame_free(&picture_);
    delete bitmap;
    bitmap = nullptr;
}

bool FFMPEGFrame::MakePicture()
{
    picture_ = av_frame_alloc();
    return picture_ != nullptr;
}

bool FFMPEGFrame::Allocate(int width, int height, int pixelFormat, int pixelBufferFormat, int pitch)
{
    const auto format = static_cast<AVPixelFormat>(pixelFormat);
    const int bytesPerPixel = av_get_padded_bits_per_pixel(av_pix_fmt_desc_get(format)) / 8;
    if (bytesPerPixel <= 0 || width <= 0 || height <= 0 || pitch < width * bytesPerPixel) {
        return false;
    }
    // The size is taken for the padded width. For 1000 UYVY pixels with a pitch of 2048 bytes,
    // 2048 / 2 = 1024 pixels per row are counted, so the padding of the last row is inside the
    // buffer too.
    const int size = av_image_get_buffer_size(format, pitch / bytesPerPixel, height, 1);
    if (size <= 0) {
        return false;
    }
    // The view of the memory held before goes with it.
    delete bitmap;
    bitmap = nullptr;
    if (!memory_.Allocate(static_cast<size_t>(size) + 32)) {
        return false;
    }
    uint8_t* const buffer = memory_.Data();
    pitch_ = pitch;
    // With an alignment of 1 this derives the row size from the bare width, 2000 bytes for 1000
    // UYVY pixels, so the real pitch has to be written over it afterwards.
    av_image_fill_arrays(picture_->data, picture_->linesize, buffer, format, width, height, 1);
    // One plane with the padded rows.
    picture_->linesize[0] = pitch;
    picture_->width = width;
    picture_->height = height;
    picture_->format = pixelFormat;
    std::unique_ptr<PixelBuffer> view = PixelBuffer::CreateEmpty();
    if (!view) {
        return false;
    }
    view->SetData(width, height, buffer, pixelBufferFormat, pitch, false);
    bitmap = view.release();
    return true;
}

FFMPEGMoviePlayer::FFMPEGMoviePlayer(const wchar_t* fileName, const FileDigest& digest, bool threading,
                                     bool fullCodecs)
    : MoviePlayer(fileName, digest)
    , threading_(threading)
    , fullCodecs_(fullCodecs)
    , fileName_(fileName != nullptr ? fileName : L"")
{
    // Terminal codes for bold and clear screen lead the text. DrawStatisticsOverlay passes them
    // on, while GetStatisticsText skips them.
    std::memcpy(statisticsText_.data(), "\x1b[1m\x1b[2J", kStatisticsPrefixSize);
}

FFMPEGMoviePlayer::~FFMPEGMoviePlayer()
{
    // The worker has to be gone before the codec and file are freed below. Uninit only empties the
    // packet, which is kept from one Init to the next, so the packet itself is freed last.
    EndWorker();
    // Also what a failed Init left open.
    FFMPEGMoviePlayer::Uninit();
    av_packet_free(&packet_);
}

int64_t FFMPEGMoviePlayer::ToMicroseconds(int64_t value) const
{
    // With a time base of 1/90000, a value of 180000 becomes 180000 * 1000000 / 90000 = 2000000,
    // two seconds. Without a video stream the value passes unchanged. Missing time stamps must be
    // sorted out before the call, since they would be scaled like any number.
    const AVRational base = videoStream_ != nullptr ? videoStream_->time_base : AVRational{1, kMicroseconds};
    return av_rescale(value, static_cast<int64_t>(base.num) * kMicroseconds, base.den);
}

bool FFMPEGMoviePlayer::Init()
{
    // Set only when the inner function returns, so an exception leaves it false.
    bool ok = false;
    RunReportingExceptions([&] {
        ok = [&]() -> bool {
            if (packet_ == nullptr) {
                packet_ = av_packet_alloc();
                if (packet_ == nullptr) {
                    return false;
                }
            }
            av_packet_unref(packet_);
            const std::string path = Zel::FileNameBytes(fileName_);
            if (path.empty()) {
                return false;
            }
            fileKind_ = Path(fileName_).GetFileType();
            if (!FFMPEGMovieInput::Open(path, &formatContext_)) {
                return false;
            }
            // The stream FFmpeg itself ranks first by the frames it read while probing.
            videoIndex_ = av_find_best_stream(formatContext_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
            if (videoIndex_ < 0) {
                // No picture stream: the player may still serve a sound file. It gets a nominal
                // rate of 120 per second and the container's duration, which FFmpeg gives in
                // microseconds: 3500000 becomes 3500 ms and then 3.5 s. An unknown duration counts
                // as 0.
                videoIndex_ = -1;
                audioOnly_ = FindAudioStream() >= 0;
                frameRateNum_ = 120;
                frameRateDen_ = 1;
                const int64_t container = formatContext_->duration == AV_NOPTS_VALUE ? 0 : formatContext_->duration;
                durationMs_ = container / 1000;
                SetDuration(static_cast<double>(durationMs_) / 1000.0);
                endTime_ = startTime_ + durationMs_ * 1000;
            } else {
                videoStream_ = formatContext_->streams[videoIndex_];
                lastPacketPts_ = kNoTime;
                const AVCodecParameters* parameters = videoStream_->codecpar;
                width_ = parameters->width;
                height_ = parameters->height;
                if (width_ == 0 || height_ == 0) {
                    return false;
                }
                decoder_ = avcodec_find_decoder(parameters->codec_id);
                if (decoder_ == nullptr) {
                    return false;
                }
                // These two codecs run on FFmpeg's own threads instead of the job pool. Their
                // decoder is also closed while the player is idle and opened again by
                // SeekToTimestamp or EnsureCodecOpen.
                reopenCodec_ = threading_ && IsOneOf(parameters->codec_id, {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC});
                if (!OpenVideoCodec()) {
                    return false;
                }
                const AVCodecID id = parameters->codec_id;
                if (fileKind_ == FileKind::kQuickTime && !IsOneOf(id, kQuickTimeCodecs)) {
                    return false;
                }
                if (!fullCodecs_ && IsOneOf(id, kFullOnlyCodecs)) {
                    return false;
                }
                // The info text is built by the first successful Init and survives Uninit, so a
                // later Init must not append to it again.
                if (!infoBuilt_) {
                    SetInfoText(CodecName(id));
                }
                startTime_ = 0;
                if (!SetupConversion()) {
                    ZEL_LOG_INFO("FFMPEG: Could not open allocate frame buffer");
                    return false;
                }
                if (!infoBuilt_) {
                    std::wstring info = GetInfoText();
                    info += destinationFormat_ == AV_PIX_FMT_BGRA ? L" - RGB" : L" - UYVY";
                    if (codecContext_->active_thread_type == FF_THREAD_SLICE && codecContext_->thread_count > 1) {
                        info += L" - Multi Threaded";
                    }
                    SetInfoText(info);
                }
                // One picture is decoded before the start time is known. FindStartTime seeks back
                // to zero, so the packets used here are read again.
                if (IsOneOf(id, {AV_CODEC_ID_RAWVIDEO, AV_CODEC_ID_CINEPAK, AV_CODEC_ID_MSRLE, AV_CODEC_ID_MSVIDEO1,
                                 AV_CODEC_ID_QTRLE, AV_CODEC_ID_QPEG})) {
                    DecodeNextFrame(videoIndex_, nullptr);
                }
                // The order matters: this finds startTime_ and frameThreads_, the reopening below
                // needs frameThreads_, and ComputeDuration needs both startTime_ and the frame
                // duration set by ComputeFrameRate.
                FindStartTime();
                // The codec was opened before the first picture's slices had been counted. When
                // that picture is a single slice and frame threads are not yet active, it is
                // opened again in the other mode.
                if (reopenCodec_ && frameThreads_ && codecContext_ != nullptr &&
                    codecContext_->active_thread_type != FF_THREAD_FRAME && !OpenVideoCodec()) {
                    return false;
                }
                ComputeFrameRate();
                const double seconds = ComputeDuration();
                if (seconds < 0.0) {
                    ZEL_LOG_INFO("FFMPEG: Failed getting movies duration");
                    return false;
                }
                SetDuration(seconds);
                if (!infoBuilt_) {
                    if (frameDuration_ != 0) {
                        wchar_t fps[32];
                        std::swprintf(fps, 32, L" - %4.2f FPS", 1.0 / GetFrameDuration());
                        SetInfoText(std::wstring(GetInfoText()) + fps);
                    }
                    infoBuilt_ = true;
                }
                if (IsOneOf(id, {AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_WMV2, AV_CODEC_ID_WMV3})) {
                    // The pictures decoded here are not shown: ReleaseConversion drops the last
                    // one and the seek below goes back to the start.
                    for (int i = 0; i < 5; ++i) {
                        DecodeNextFrame(videoIndex_, nullptr);
                    }
                }
                // A sound file that also has a video stream is treated as one still picture: no
                // decoding ahead, and snapshots are taken at position 0.
                if (IsAudioFileKind(fileKind_)) {
                    decodeOnce_ = true;
                }
            }
            // The null decodePicture_ left by this tells DoStart to set the conversion up again
            // for the first user.
            ReleaseConversion();
            SeekToTimestamp(&startTime_);
            // Comes after the seek, because SeekToTimestamp opens a closed codec of this kind. The
            // first decode after this opens it again through EnsureCodecOpen.
            if (!audioPlayer_ && reopenCodec_ && codecContext_ != nullptr) {
                CloseVideoCodec();
            }
            return MoviePlayer::Init();
        }();
    });
    return ok;
}

bool FFMPEGMoviePlayer::OpenVideoCodec()
{
    // The old context and the pictures decoded ahead with it go first, so a failed opening leaves
    // codecContext_ null.
    CloseVideoCodec();
    // The settings are made between copying the stream's parameters and avcodec_open2, because
    // FFmpeg starts its threads while opening and later changes to the thread type would not move
    // it to another mode.
    AVCodecContext* context = FFMPEGMovieInput::OpenDecoder(videoStream_, decoder_, [this](AVCodecContext* made) {
        made->workaround_bugs = FF_BUG_AUTODETECT;
        if (reopenCodec_) {
            if (frameThreads_) {
                // Slice threads share nothing out of a picture of one slice:
                // whole pictures decode side by side, as many as FFmpeg's
                // default threading takes.
                made->thread_type = FF_THREAD_FRAME;
                made->thread_count = 0;
            } else if (width_ * height_ < 1843200) {
                // Small pictures stay on one thread: 1280 x 720 is 921600 pixels, below the limit,
                // while 1920 x 1080 is 2073600 and gets eight slice threads.
                made->thread_count = 1;
                made->active_thread_type = 0;
            } else {
                made->thread_count = 8;
                made->thread_type &= FF_THREAD_SLICE;
            }
        } else {
            // The mask removes frame threading from the default of both modes. One thread means
            // that FFmpeg starts none of its own, which leaves the parallel jobs to the pool set
            // up after the opening.
            made->thread_type &= FF_THREAD_SLICE;
            made->thread_count = 1;
        }
        if (decoder_->id == AV_CODEC_ID_H264 && codecOpenedBefore_) {
            // Only a reopened codec takes these, as when they are set after the
            // first opening.
            made->flags2 |= AV_CODEC_FLAG2_FAST;
            // Low delay would turn the frame threads off.
            if (!frameThreads_) {
                made->flags |= AV_CODEC_FLAG_LOW_DELAY;
            }
        }
    });
    if (context == nullptr) {
        return false;
    }
    // The pool replaces FFmpeg's execute functions on the opened context. The opaque field points
    // at the member jobLimit_, so the context must not outlive the player. DNxHD gets one job at a
    // time, the other codecs up to 16.
    if (threading_ && !reopenCodec_) {
        jobLimit_.jobsAtOnce = decoder_->id == AV_CODEC_ID_DNXHD ? 1 : 16;
        context->opaque = &jobLimit_;
        context->execute = &FFMPEGJobPool::Execute;
        context->execute2 = &FFMPEGJobPool::Execute2;
        context->thread_count = 16;
        if ((decoder_->capabilities & AV_CODEC_CAP_SLICE_THREADS) != 0 &&
            (context->thread_type & FF_THREAD_SLICE) != 0) {
            // A decoder with slice threads is marked as running them. One that only manages other
            // threads keeps the count of 16, and one with neither goes back to a single thread.
            context->active_thread_type = FF_THREAD_SLICE;
        } else if ((decoder_->capabilities & AV_CODEC_CAP_OTHER_THREADS) == 0) {
            context->thread_count = 1;
            context->active_thread_type = 0;
        }
    }
    codecContext_ = context;
    // Asks the opened context and not frameThreads_, since the mode in force is what FFmpeg
    // settled on while opening.
    ahead_.SetAhead(context->active_thread_type == FF_THREAD_FRAME ? kFrameThreadPicturesAhead : kPicturesAhead);
    // Stays set when the codec is closed, so an H.264 decoder gets its faster flags from the
    // second opening on.
    codecOpenedBefore_ = true;
    drained_ = false;
    return true;
}

void FFMPEGMoviePlayer::CloseVideoCodec()
{
    // The decoder thread works on codecContext_, so its pictures and its work are given up before
    // the context is freed.
    ahead_.Discard();
    avcodec_free_context(&codecContext_);
    drained_ = false;
}

bool FFMPEGMoviePlayer::EnsureCodecOpen()
{
    // Lets decoding start on a player whose codec was closed while idle. With no video stream or
    // decoder there is nothing to open, and DecodeInto hands back an empty step.
    if (codecContext_ != nullptr) {
        return true;
    }
    if (videoStream_ == nullptr || decoder_ == nullptr) {
        return false;
    }
    return OpenVideoCodec();
}

int FFMPEGMoviePlayer::FindAudioStream() const
{
    for (unsigned i = 0; i < formatContext_->nb_streams; ++i) {
        const AVStream* stream = formatContext_->streams[i];
        // Takes the first sound stream that names its channels. In an AVI file, a stream without
        // index entries ends the search with -1, so the file counts as having no sound.
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && stream->codecpar->ch_layout.nb_channels > 0) {
            if (FormatNameStartsWith(formatContext_, "avi") && avformat_index_get_entries_count(stream) <= 0) {
                return -1;
            }
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool FFMPEGMoviePlayer::SetupConversion()
{
    decodePicture_ = av_frame_alloc();
    receivedPicture_ = av_frame_alloc();
    if (decodePicture_ == nullptr || receivedPicture_ == nullptr) {
        ZEL_LOG_INFO("FFMPEG: Could not allocate frame for file %ls", fileName_.c_str());
        return false;
    }
    const AVPixelFormat source = codecContext_ != nullptr
                                     ? codecContext_->pix_fmt
                                     : static_cast<AVPixelFormat>(videoStream_->codecpar->format);
    // These planar YUV formats go to packed UYVY at 16 bits a pixel. A format still unknown is
    // counted with them; the rest, or a forced RGBA, become BGRA at 32 bits with alpha.
    const bool uyvySource = source == AV_PIX_FMT_YUV420P || source == AV_PIX_FMT_YUV422P ||
                            source == AV_PIX_FMT_YUV411P || source == AV_PIX_FMT_YUVJ420P ||
                            source == AV_PIX_FMT_YUVJ422P || source == AV_PIX_FMT_NONE;
    if (IsForceRGBA() || !uyvySource) {
        destinationFormat_ = AV_PIX_FMT_BGRA;
        pixelBufferFormat_ = 3;
        bitsPerPixel_ = 32;
        alpha_.store(true);
    } else {
        destinationFormat_ = AV_PIX_FMT_UYVY422;
        pixelBufferFormat_ = 4;
        bitsPerPixel_ = 16;
        alpha_.store(false);
    }
    // Rounds the row up to a multiple of 128 bytes. A width of 1000 in UYVY needs 2000 bytes and
    // gets 2048; 1920 needs 3840, already 30 * 128, and stays. AcquireFrame gives its frames this
    // same pitch.
    rowPitch_ = ((width_ * bitsPerPixel_ / 8) + 127) / 128 * 128;
    if (source == AV_PIX_FMT_NONE) {
        // The decoder names its format with the first picture.
        return true;
    }
    return pictureConversion_.Prepare(width_, height_, source, destinationFormat_);
}

void FFMPEGMoviePlayer::ReleaseConversion()
{
    // The frames become null here, which ReadsAhead and DoStart take as the sign that no
    // conversion is set up. The times go back to -1, meaning that no picture has been decoded or
    // delivered.
    pictureConversion_.Release();
    av_frame_free(&decodePicture_);
    av_frame_free(&receivedPicture_);
    decodeColour_ = {};
    hasPicture_ = false;
    deliveredTime_ = -1;
    lastDecodedTime_ = -1;
}

bool FFMPEGMoviePlayer::ReadVideoPacket()
{
    for (;;) {
        // av_read_frame does not free what the packet held, so each pass has to let go of the last
        // one. On success the packet stays filled, and the caller releases it.
        av_packet_unref(packet_);
        if (av_read_frame(formatContext_, packet_) < 0) {
            return false;
        }
        if (packet_->stream_index == videoIndex_) {
            return true;
        }
    }
}

void FFMPEGMoviePlayer::FindStartTime()
{
    const int64_t zero = 0;
    // Reads from the beginning whatever was decoded before, so that the first packet seen is
    // really the first of the stream.
    SeekToTimestamp(&zero);
    startTime_ = kNoTime;
    int64_t found = kNoTime;
    bool first = true;
    while (ReadVideoPacket()) {
        // The first picture tells how the stream's pictures are sliced.
        if (first && reopenCodec_) {
            frameThreads_ = FFMPEGMovieInput::WantsFrameThreads(*decoder_, *videoStream_->codecpar, *packet_);
        }
        first = false;
        // The first packet is the first picture shown; its decode time lies
        // before it when pictures are reordered.
        if (packet_->pts != AV_NOPTS_VALUE) {
            found = packet_->pts;
        } else if (packet_->dts != AV_NOPTS_VALUE) {
            found = packet_->dts;
        } else if (lastPacketPts_ != kNoTime) {
            // Without any time of its own, the packet borrows the last presentation time sent to
            // the decoder, if there is one. Otherwise the search goes on to the next packet.
            found = lastPacketPts_;
        } else {
            continue;
        }
        break;
    }
    av_packet_unref(packet_);
    // A stream that carries no time stamps at all starts at 0, and playback still goes ahead.
    if (found == kNoTime) {
        startTime_ = 0;
        ZEL_LOG_INFO("Could not read a start time pts...");
        return;
    }
    // Requests and durations are counted from this point: a first time stamp of 45000 at 1/90000
    // makes the start 500000 microseconds.
    startTime_ = ToMicroseconds(found);
}

void FFMPEGMoviePlayer::ComputeFrameRate()
{
    int num = 0;
    int den = 0;
    if (videoStream_ != nullptr) {
        // With a base rate of 120 and an average of 24, 120 exceeds 24.24 and the average wins.
        // With 30000/1001 for both, the one percent margin keeps the base rate.
        const AVRational base = videoStream_->r_frame_rate;
        const AVRational average = videoStream_->avg_frame_rate;
        if (base.num != 0 && base.den != 0 && average.num > 0 && average.den > 0 &&
            av_q2d(base) > av_q2d(average) * 1.01) {
            // A variable rate: the base rate is only the time stamps' step,
            // pictures come at the average rate.
            num = average.num;
            den = average.den;
        } else if (base.num != 0 && base.den != 0) {
            num = base.num;
            den = base.den;
        } else if (codecContext_ != nullptr) {
            num = codecContext_->framerate.num;
            den = codecContext_->framerate.den;
        }
    }
    // The zero test comes first because the divisions need it. They are whole-number divisions:
    // 30000 / 1001 counts as 29 and passes, while 4 / 1 is under 5 and falls back to 120.
    if (videoStream_ == nullptr || den == 0 || num / den < 5 || num / den > 1000) {
        num = 120;
        den = 1;
    }
    frameRateNum_ = num;
    frameRateDen_ = den;
    // 30000/1001 gives 33366 microseconds, the fraction being cut off. GetFrameDuration works from
    // the exact fraction instead.
    frameDuration_ = static_cast<int64_t>(1000000.0 / (static_cast<double>(num) / den));
}

double FFMPEGMoviePlayer::ComputeDuration()
{
    // -1 means not measured yet. A known duration, also one shortened by TakeDecodeStep at the
    // real end, is kept for the next Init and spares the seek and read below.
    if (durationMs_ != -1) {
        return static_cast<double>(durationMs_) / 1000.0;
    }
    // The last packet's time is when its picture begins, so in these containers one frame is added
    // to reach its end. The prefixes match FFmpeg's lists of format names, so "mov" covers MP4
    // too.
    const bool addFrame = FormatNameStartsWith(formatContext_, "mov") || FormatNameStartsWith(formatContext_, "avi") ||
                          FormatNameStartsWith(formatContext_, "matro");
    // Aims 10000 seconds past the start; the backward flag lands on a seek point at or before
    // that. From there the packets are read to the end of the file, so the last one seen is the
    // stream's last even in a longer file.
    const int seekEnd = av_seek_frame(formatContext_, -1, startTime_ + 10000000000LL, AVSEEK_FLAG_BACKWARD);
    if (seekEnd < 0) {
        ZEL_LOG_INFO("FFMPEG: seek to the end failed (%d), file %ls: the duration is taken as 600 s", seekEnd,
                     fileName_.c_str());
        durationMs_ = 600000;
        // Requests are held below the end time, so it follows the duration.
        endTime_ = startTime_ + durationMs_ * 1000;
        return 600.0;
    }
    FlushDecoder();
    int64_t last = kNoTime;
    while (ReadVideoPacket()) {
        // Decode times come first here because they rise in reading order, whereas presentation
        // times jump back and forth when pictures are reordered.
        if (packet_->dts != AV_NOPTS_VALUE) {
            last = packet_->dts;
        } else if (packet_->pts != AV_NOPTS_VALUE) {
            last = packet_->pts;
        }
    }
    av_packet_unref(packet_);
    int64_t measured = kNoTime;
    if (last != kNoTime) {
        // With the last packet at 10.00 s, a start of 0.50 s and a frame of 0.04 s, this gives
        // 9.54 s.
        measured = ToMicroseconds(last) - startTime_ + (addFrame ? frameDuration_ : 0);
    }
    lastDecodedTime_ = -1;
    targetTime_ = -1;
    const int back = av_seek_frame(formatContext_, -1, 0, AVSEEK_FLAG_BACKWARD);
    // Without a way back to the beginning the movie cannot be played, and the negative result
    // makes Init fail.
    if (back < 0) {
        ZEL_LOG_ERROR("FFMPEG Movie Player: 2nd av_seek_frame returned %d, file %ls", back, fileName_.c_str());
        return -1.0;
    }
    FlushDecoder();
    const int64_t container = formatContext_->duration;
    int64_t duration = kNoTime;
    // The longer of the two wins, so a container that states too little does not cut off the end.
    // If neither is known, one second is assumed.
    if (container != AV_NOPTS_VALUE && measured != kNoTime) {
        duration = std::max(container, measured);
    } else if (container != AV_NOPTS_VALUE) {
        duration = container;
    } else {
        duration = measured;
    }
    durationMs_ = duration == kNoTime ? 1000 : duration / 1000;
    endTime_ = durationMs_ * 1000 + startTime_;
    return static_cast<double>(durationMs_) / 1000.0;
}

bool FFMPEGMoviePlayer::DecodeNextFrame(int streamIndex, int64_t* time)
{
    if (ahead_.Holds()) {
        // What the decoder thread decoded comes first; after its end the
        // picture is empty and counts nothing.
        AheadPicture ahead;
        ahead_.Take(ahead);
        return TakeDecodeStep(ahead.step, ahead.frame.get(), time);
    }
    const DecodeStep step = DecodeInto(streamIndex, receivedPicture_);
    return TakeDecodeStep(step, receivedPicture_, time);
}

FFMPEGMoviePlayer::DecodeStep FFMPEGMoviePlayer::DecodeInto(int streamIndex, AVFrame* picture)
{
    // The findings are gathered in the step and not written to the player's counters, since this
    // may run on the decoder thread. TakeDecodeStep applies them when the picture is taken.
    DecodeStep step;
    if (!EnsureCodecOpen()) {
        return step;
    }
    step.timed = statisticsOn_.load() != 0;
    const int64_t mark = step.timed ? NowMicroseconds() : 0;
    FFMPEGMovieInput::StreamSource source;
    source.decoder = codecContext_;
    source.packet = packet_;
    source.streamIndex = streamIndex;
    source.drained = &drained_;
    source.read = [this, streamIndex](AVPacket* packet) { return ReadPacket(streamIndex, packet); };
    source.sending = [&step](const AVPacket& packet) {
        step.lastPts = packet.pts;
        // A stand-by time for pictures whose own time is missing: the decode time, else the
        // presentation time, else 0. It comes from the last packet sent, which may belong to a
        // later picture.
        step.packetTime = packet.dts != AV_NOPTS_VALUE ? packet.dts : (packet.pts != AV_NOPTS_VALUE ? packet.pts : 0);
        if (step.packetsSent == 0) {
            step.firstPacketKey = (packet.flags & AV_PKT_FLAG_KEY) != 0;
        }
        ++step.packetsSent;
    };
    step.produced = FFMPEGMovieInput::ReceiveFrame(source, picture);
    step.ended = !step.produced;
    if (step.produced) {
        // Read at once and carried along with the picture, because the context may already
        // describe a later picture by the time this one is taken.
        step.colour = FFMPEGPictureConversion::Colour::Of(*codecContext_);
        if (step.timed) {
            step.microseconds = NowMicroseconds() - mark;
        }
    }
    return step;
}

bool FFMPEGMoviePlayer::TakeDecodeStep(const DecodeStep& step, AVFrame* picture, int64_t* time)
{
    // Neither produced nor ended means that nothing was decoded, as when the codec could not be
    // opened, so no count or time may change.
    if (!step.produced && !step.ended) {
        return false;
    }
    if (step.packetsSent > 0) {
        // The first packet after a seek should be a key picture; if it is not, the flag records
        // that decoding began in the middle of a group. SeekToTimestamp sets the count back to 0.
        if (decodeCallsSinceSeek_ == 0 && !step.firstPacketKey) {
            keyFrameFlag_ = true;
        }
        decodeCallsSinceSeek_ += step.packetsSent;
        lastPacketPts_ = step.lastPts;
    }
    if (step.produced) {
        // The picture held stays until a new one came out.
        av_frame_unref(decodePicture_);
        // Moves the references without copying pixels and leaves the source frame empty for the
        // next decode. The target has to be empty beforehand, or its buffers would leak.
        av_frame_move_ref(decodePicture_, picture);
        decodeColour_ = step.colour;
        ++frameCounter_;
        if (step.timed) {
            decodeRing_.Add(step.microseconds);
        }
        if (time != nullptr) {
            int64_t value = decodePicture_->best_effort_timestamp;
            if (value == AV_NOPTS_VALUE) {
                value = step.packetTime != kNoTime ? step.packetTime : 0;
            }
            *time = ToMicroseconds(value);
            lastDecodedTime_ = *time;
        }
    }
    // Calls without a time pointer, such as those in Init, leave the duration alone. When decoding
    // ends early, the duration shrinks to the last picture: with a start of 0, a stated 10 s and a
    // last picture at 9.6 s, it becomes 9.6 s and 9600 ms. The last picture must be the latest
    // seen and more than 0.1 s after the start, so that an end reached with hardly anything
    // decoded does not shorten the movie.
    if (time != nullptr) {
        if (step.ended && lastDecodedTime_ >= latestTime_ && lastDecodedTime_ > startTime_ + 100000 &&
            (lastDecodedTime_ - startTime_) > 0 &&
            static_cast<double>(lastDecodedTime_ - startTime_) / 1000000.0 < GetDuration()) {
            const double seconds = static_cast<double>(lastDecodedTime_ - startTime_) / 1000000.0;
            SetDuration(seconds);
            durationMs_ = static_cast<int64_t>(seconds * 1000.0);
            endTime_ = lastDecodedTime_;
        } else if (lastDecodedTime_ > latestTime_) {
            latestTime_ = lastDecodedTime_;
        }
    }
    return step.produced;
}

bool FFMPEGMoviePlayer::DecodeAheadPicture(AheadPicture& picture)
{
    picture.frame = MakeFFMPEGFrame();
    if (picture.frame == nullptr) {
        return false;
    }
    // The step is filled in even when no picture came out, so that the end of the stream reaches
    // TakeDecodeStep as well.
    picture.step = DecodeInto(videoIndex_, picture.frame.get());
    return picture.step.produced;
}

bool FFMPEGMoviePlayer::ReadsAhead() const
{
    // Only forward, where the next request takes the picture. The player
    // with sound queues the sound's packets it reads on the way, and its
    // backwards playback looks at that queue: it decodes only on request.
    return threading_ && !audioPlayer_ && !decodeOnce_ && decodePicture_ != nullptr && GetPlaybackSpeed() > 0.0f;
}

void FFMPEGMoviePlayer::DecodeAheadOrOnRequest()
{
    // The decoder opens here, so that its own threads start on the worker.
    if (ReadsAhead() && EnsureCodecOpen()) {
        ahead_.Start();
    } else {
        ahead_.Pause();
    }
}

int FFMPEGMoviePlayer::ReadPacket(int, AVPacket* packet)
{
    return av_read_frame(formatContext_, packet);
}

void FFMPEGMoviePlayer::FlushDecoder()
{
    // The decoder thread must be off the codec before its buffers are flushed. Flushing also ends
    // FFmpeg's draining state, and drained_ has to follow, or ReceiveFrame would stop without
    // reading another packet.
    ahead_.Discard();
    if (videoStream_ != nullptr && codecContext_ != nullptr) {
        avcodec_flush_buffers(codecContext_);
    }
    drained_ = false;
}

int FFMPEGMoviePlayer::SeekToTimestamp(const int64_t* microseconds)
{
    // Moving the file position under a running decoder thread would mix packets from two places,
    // and the pictures decoded ahead belong to the old position.
    ahead_.Discard();
    if (reopenCodec_ && codecContext_ == nullptr && videoStream_ != nullptr) {
        OpenVideoCodec();
    }
    decodeCallsSinceSeek_ = 0;
    ++seekCount_;
    // Stream -1 makes FFmpeg take the time in microseconds. The backward flag lands at or before
    // the request, so decoding has to run forward from there to reach it. The decoder's own
    // buffers are not touched; FlushDecoder does that, as in DoStop.
    return av_seek_frame(formatContext_, -1, *microseconds, AVSEEK_FLAG_BACKWARD);
}

VisualSourceFrame* FFMPEGMoviePlayer::AcquireFrame()
{
    // The destination format is known once the file is open.
    if (videoStream_ == nullptr || destinationFormat_ < 0) {
        return nullptr;
    }
    // Held by the smart pointer until it is complete, so the early returns free it. After release
    // the caller owns it and gives it back through ReleaseFrame.
    auto frame = std::make_unique<FFMPEGFrame>();
    if (!frame->MakePicture()) {
        ZEL_LOG_INFO("FFMPEG: Could not allocate user frame for file %ls", fileName_.c_str());
        return nullptr;
    }
    if (!frame->Allocate(width_, height_, destinationFormat_, pixelBufferFormat_, rowPitch_)) {
        return nullptr;
    }
    return frame.release();
}

void FFMPEGMoviePlayer::ReleaseFrame(VisualSourceFrame* frame)
{
    // The player may still hold this frame as its destination, which SeekTo reads, so it is
    // forgotten before it is deleted.
    ForgetDestinationFrame(frame);
    delete frame;
}

PixelBuffer* FFMPEGMoviePlayer::GetSnapshot(float position)
{
    if (audioOnly_) {
        // The picture for sound files is made once and stays the player's; callers get a pointer
        // they must not delete.
        if (audioSnapshot_) {
            return audioSnapshot_.get();
        }
        std::shared_ptr<wxBitmap> picture =
            BitmapResourceService::Instance()->GetBitmap(Path(L"bitmap:audio/Audio Only.jpg"));
        if (!picture || !picture->IsOk()) {
            return nullptr;
        }
        int w = picture->GetWidth();
        int h = picture->GetHeight();
        if (VisualSourceService* service = VisualSourceService::Get()) {
            if (VisualSizer* sizer = service->GetSnapshotSizer()) {
                sizer->AdjustSize(w, h);
            }
        }
        std::unique_ptr<PixelBuffer> snapshot = PixelBuffer::Create(w, h, 3, true);
        if (!snapshot) {
            return nullptr;
        }
        if (BlitterService* blitter = BlitterService::Get()) {
            blitter->FromImage(picture->ConvertToImage(), *snapshot);
        }
        audioSnapshot_ = std::move(snapshot);
        return audioSnapshot_.get();
    }
    return MoviePlayer::GetSnapshot(decodeOnce_ ? 0.0f : position);
}

bool FFMPEGMoviePlayer::GetStatisticsText(char* destination, int length)
{
    if (GetUseCount() <= 0) {
        return false;
    }
    if (!locksReady_.load()) {
        return true;
    }
    // The same lock covers the writing in RefreshStatisticsText, so a reader does not see
    // half-written text.
    std::lock_guard lock(statisticsLock_);
    if (statisticsOn_.load() == 0) {
        return false;
    }
    if (destination != nullptr && length > 0) {
        std::memcpy(destination, statisticsText_.data() + kStatisticsPrefixSize,
                    static_cast<size_t>(std::min(length, kStatisticsTextSize - kStatisticsPrefixSize)));
    }
    return true;
}

void FFMPEGMoviePlayer::Uninit()
{
    // The decoder thread uses the packet, the codec and the file, so it ends before any of them is
    // released. The codec goes before the file, whose streams it was set up from. The measured
    // duration and the info text stay for the next Init.
    ahead_.End();
    if (packet_ != nullptr) {
        av_packet_unref(packet_);
    }
    ReleaseConversion();
    CloseVideoCodec();
    decoder_ = nullptr;
    videoStream_ = nullptr;
    lastRequestedTime_ = -1.0;
    videoIndex_ = -1;
    // Also frees the streams, which is why videoStream_ was cleared above. FFmpeg accepts a null
    // context here and sets the pointer to null, so a repeated Uninit or one after a failed Init
    // does no harm.
    avformat_close_input(&formatContext_);
    FreeStatisticsOverlay();
    MoviePlayer::Uninit();
}

bool FFMPEGMoviePlayer::DoStart()
{
    // The first user gets back the conversion that Init or the last DoStop released. If that
    // fails, the start is refused before the player is registered as an observer.
    if (videoStream_ != nullptr && GetUseCount() == 1 && decodePicture_ == nullptr) {
        if (!SetupConversion()) {
            return false;
        }
    }
    locksReady_.store(true);
    MoviePlayer::DoStart();
    if (VisualSourceService* service = VisualSourceService::Get()) {
        service->AddObserver(this);
    }
    return true;
}

void FFMPEGMoviePlayer::DoStop()
{
    // The decoder thread ends with the worker.
    ahead_.End();
    if (VisualSourceService* service = VisualSourceService::Get()) {
        service->RemoveObserver(this);
    }
    // Other users may still need the conversion, so only the last one to stop releases it.
    if (GetUseCount() <= 1) {
        ReleaseConversion();
    }
    if (formatContext_ != nullptr) {
        // Leaves the file at the start for the next run. The seek may open a closed codec, so the
        // flush follows it and the closing waits until further down.
        SeekToTimestamp(&startTime_);
        FlushDecoder();
    }
    MoviePlayer::DoStop();
    FreeStatisticsOverlay();
    // Written to the log before ResetStatistics clears the figures.
    if (statisticsOn_.load() != 0) {
        char text[kStatisticsTextSize];
        FormatStatistics(text, sizeof(text));
        ZEL_LOG_INFO("FFMPEG: statistics for file %ls\n%s", fileName_.c_str(), text);
    }
    ResetStatistics();
    locksReady_.store(false);
    if (!audioPlayer_ && reopenCodec_ && codecContext_ != nullptr) {
        CloseVideoCodec();
    }
    targetTime_ = -1;
    lastRequestedTime_ = -1.0;
    lastPacketPts_ = kNoTime;
}

void FFMPEGMoviePlayer::Lock()
{
    frameLock_.lock();
}

void FFMPEGMoviePlayer::Unlock()
{
    frameLock_.unlock();
}

double FFMPEGMoviePlayer::GetFrameDuration()
{
    return frameRateNum_ != 0 ? static_cast<double>(frameRateDen_) / frameRateNum_ : 0.0;
}

double FFMPEGMoviePlayer::GetDecodedTime()
{
    // Relative to the first picture: delivered at 1540000 with a start of 500000 gives 1.04 s.
    return static_cast<double>(deliveredTime_ - startTime_) / 1000000.0;
}

void FFMPEGMoviePlayer::SeekTo(double seconds)
{
    // Read once, so that switching statistics on or off during the decode cannot pair an end time
    // with a missing start.
    const bool statistics = statisticsOn_.load() != 0;
    const int64_t start = statistics ? NowMicroseconds() : 0;
    DecodeToTime(dynamic_cast<FFMPEGFrame*>(GetDestinationFrame()), seconds);
    if (statistics) {
        grabRing_.Add(NowMicroseconds() - start);
    }
}

void FFMPEGMoviePlayer::ResetStatistics()
{
    // frameCounter_ is left out, so it keeps counting across stops.
    grabRing_.Clear();
    decodeRing_.Clear();
    dropEvents_ = 0;
    lastDropCount_ = 0;
    maxDropCount_ = 0;
    performanceJumps_ = 0;
}

namespace {

void UpdateMoments(int count, const int64_t* samples, int size, double& mean, double& deviation)
{
    // Until enough samples have come in, the earlier mean and deviation stay, since a part of the
    // ring would still be unfilled. The order of the samples does not matter, so the ring is read
    // from index 0.
    if (count < size) {
        return;
    }
    double sum = 0.0;
    for (int i = 0; i < size; ++i) {
        sum += static_cast<double>(samples[i]);
    }
    mean = sum / size;
    double squares = 0.0;
    for (int i = 0; i < size; ++i) {
        const double d = static_cast<double>(samples[i]) - mean;
        squares += d * d;
    }
    deviation = std::sqrt(squares / size);
}

double Milliseconds(double microseconds)
{
    // Cuts to whole microseconds first: 16683.7 becomes 16.683 ms.
    return std::trunc(microseconds) * 0.001;
}

} // namespace

void FFMPEGMoviePlayer::FormatStatistics(char* buffer, int size)
{
    if (buffer == nullptr || size <= 0) {
        return;
    }
    UpdateMoments(grabRing_.count, grabRing_.samples.data(), kSampleRingSize, grabRing_.mean, grabRing_.deviation);
    UpdateMoments(decodeRing_.count, decodeRing_.samples.data(), kSampleRingSize, decodeRing_.mean,
                  decodeRing_.deviation);
    int used = 0;
    auto append = [&](auto... arguments) {
        if (used < size) {
            const int written = std::snprintf(buffer + used, static_cast<size_t>(size - used), arguments...);
            if (written > 0) {
                // snprintf returns the length it wanted to write, not what fitted. With 90 of 100
                // bytes used and 30 wanted, the sum of 120 is held at 100, and later calls then
                // add nothing.
                used = std::min(size, used + written);
            }
        }
    };
    buffer[0] = '\0';
    append("frame counter     %06d\n", frameCounter_);
    append("performance jumps %06d\n", performanceJumps_);
    append("drop frames evnts %06d %04d (%04d)\n", dropEvents_, lastDropCount_, maxDropCount_);
    append("grab  decode time %06.3f ms var %06.3f\n", Milliseconds(grabRing_.mean), Milliseconds(grabRing_.deviation));
    append("frame decode time %06.3f ms var %06.3f\n", Milliseconds(decodeRing_.mean),
           Milliseconds(decodeRing_.deviation));
    buffer[size - 1] = '\0';
}

void FFMPEGMoviePlayer::RefreshStatisticsText()
{
    std::lock_guard lock(statisticsLock_);
    std::memcpy(statisticsText_.data(), "\x1b[1m\x1b[2J", kStatisticsPrefixSize);
    FormatStatistics(statisticsText_.data() + kStatisticsPrefixSize, kStatisticsTextSize - kStatisticsPrefixSize);
}

void FFMPEGMoviePlayer::DrawStatisticsOverlay(FFMPEGFrame* frame)
{
    // Refreshed even without a frame, so GetStatisticsText still has current figures. This call
    // takes statisticsLock_ and lets it go before returning, so the lock further down must not be
    // moved above it.
    RefreshStatisticsText();
    if (frame == nullptr || frame->GetPicture() == nullptr) {
        return;
    }
    if (overlay_ == nullptr) {
        // Made on the first drawing and kept for the following ones, in the format of the frames
        // it is drawn into.
        overlay_ = CreateTextOverlay(320, 240, destinationFormat_);
        if (overlay_ == nullptr) {
            return;
        }
    }
    frame->GetPicture()->width = width_;
    frame->GetPicture()->height = height_;
    std::lock_guard lock(statisticsLock_);
    DrawTextOverlay(overlay_, statisticsText_.data(), frame->GetPicture());
}

void FFMPEGMoviePlayer::FreeStatisticsOverlay()
{
    FreeTextOverlay(overlay_);
    // The null makes the next drawing create a new overlay, which matters because SetupConversion
    // may choose another destination format in between.
    overlay_ = nullptr;
}
