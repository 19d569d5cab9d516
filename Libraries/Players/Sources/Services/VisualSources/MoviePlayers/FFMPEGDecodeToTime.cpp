// The time logic of FFMPEGMoviePlayer: whether a request seeks, decoding up
// to the picture that covers the time, dropped pictures and the copy into
// the caller's frame.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "Breakpad/ReportingGuard.h"
#include "ColorSpaceConversion/YuvConversion.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGJobPool.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMoviePlayer.h"
#include "Services/VisualSources/MoviePlayers/UyvyPacker.h"
#include "Tracing/ZelTracingManager.h"

namespace {

constexpr double kMicroseconds = 1000000.0;

// Large pictures are converted in bands on the job pool. The bands are many
// and small, so that a helper that joins late or is preempted holds up the
// caller for little; eight threads take them.
constexpr int kBandPixels = 1280 * 720;
constexpr int kBands = 32;
constexpr int kBandThreads = 8;

// Rows per band, even so that no band splits a pair of 4:2:0 rows.
int BandRows(int height, int bands)
{
    return (height + bands * 2 - 1) / (bands * 2) * 2;
}

int64_t Microseconds(double seconds)
{
    return static_cast<int64_t>(seconds * kMicroseconds);
}

} // namespace

void FFMPEGMoviePlayer::SeekIfNeeded(double seconds)
{
    RunReportingExceptions([&] {
        const int64_t wanted = startTime_ + Microseconds(seconds);
        const int64_t previous = targetTime_ == -1 ? startTime_ : targetTime_;
        if (videoStream_ == nullptr || previous + 500000 >= wanted) {
            if (wanted >= previous) {
                // Forward within half a second: decoding goes on.
                return;
            }
        } else {
            ++performanceJumps_;
        }
        int64_t backOff = frameDuration_ / 2;
        if (keyFrameFlag_) {
            const int gop = codecContext_ != nullptr && codecContext_->gop_size >= 1 ? codecContext_->gop_size : 10;
            backOff = gop * frameDuration_;
        }
        int64_t point = wanted - backOff;
        if (point < startTime_ + frameDuration_ / 2) {
            point = 0;
        }
        if (SeekToTimestamp(&point) == 0) {
            FlushDecoder();
        }
        lastDecodedTime_ = -1;
    });
}

void FFMPEGMoviePlayer::DecodeToTime(FFMPEGFrame* frame, double seconds)
{
    if (videoStream_ != nullptr && frame == nullptr) {
        return;
    }
    RunReportingExceptions([&] {
        bool nothingNew = false;
        if (videoStream_ != nullptr && hasPicture_) {
            if (seconds == lastRequestedTime_) {
                nothingNew = true;
            } else if (decodeOnce_) {
                std::lock_guard lock(frameLock_);
                CopyToUserFrame(frame);
                nothingNew = true;
            } else if (static_cast<float>(std::llabs(startTime_ + Microseconds(seconds) - targetTime_)) /
                           static_cast<float>(kMicroseconds) <
                       0.01f) {
                nothingNew = true;
            }
        }
        if (!nothingNew) {
            SeekIfNeeded(seconds);
            if (videoStream_ != nullptr) {
                int64_t target = startTime_ + Microseconds(seconds);
                targetTime_ = target;
                int64_t searchPoint = target;
                for (;;) {
                    int decoded = 0;
                    while (lastDecodedTime_ == -1 || lastDecodedTime_ < target - frameDuration_ / 2) {
                        int64_t time = 0;
                        const bool produced = DecodeNextFrame(videoIndex_, &time);
                        if (endTime_ < target) {
                            target = endTime_ - frameDuration_ / 4;
                        }
                        if (!produced) {
                            break;
                        }
                        ++decoded;
                        if (time >= endTime_) {
                            break;
                        }
                    }
                    // The end of the stream ends a pass: its last picture is delivered.
                    if (decoded > 0) {
                        if (decoded > 1) {
                            ++dropEvents_;
                            lastDropCount_ = decoded;
                            maxDropCount_ = std::max(maxDropCount_, decoded);
                            if (Zel::TracingManager* tracing = Zel::Singleton<Zel::TracingManager>::instance_.get()) {
                                const std::string name = GetNameText();
                                tracing->AddInstantEvent("Drop", 4, "Source", 6, Zel::kTracePlayer, name.data(),
                                                         name.size(), false);
                            }
                        }
                        {
                            std::lock_guard lock(frameLock_);
                            CopyToUserFrame(frame, ReadsAhead() ? &FFMPEGMoviePlayer::DecodeAhead : nullptr);
                        }
                        hasPicture_ = true;
                        SetNewFrame(true);
                        break;
                    }
                    // No picture: the one held covers the time, or the stream ended.
                    // A file whose seeks land between key frames searches further back,
                    // until the search reached the start.
                    if (!keyFrameFlag_ || searchPoint <= 0) {
                        break;
                    }
                    searchPoint = std::max<int64_t>(0, searchPoint - 500000);
                    SeekToTimestamp(&searchPoint);
                    FlushDecoder();
                    lastDecodedTime_ = -1;
                }
            }
        }
    });
    lastRequestedTime_ = seconds;
    if (videoStream_ == nullptr) {
        targetTime_ = startTime_ + Microseconds(seconds);
    }
}

void FFMPEGMoviePlayer::CopyToUserFrame(FFMPEGFrame* frame, void (FFMPEGMoviePlayer::*meanwhile)())
{
    if (frame == nullptr || decodePicture_ == nullptr || decodePicture_->data[0] == nullptr) {
        return;
    }
    Conversion conversion = ConvertFast(frame);
    if (conversion.bands == 0) {
        conversion = PackUyvy(frame);
    }
    if (conversion.bands == 0) {
        conversion = ScaleWhole(frame);
    }
    FFMPEGJobPool* pool = FFMPEGJobPool::Instance();
    const int height = height_;
    const int rowsPerBand = BandRows(height, std::max(1, conversion.bands));
    auto run = [&](int band, int) {
        const int y0 = band * rowsPerBand;
        const int rows = std::min(rowsPerBand, height - y0);
        if (rows > 0) {
            conversion.convert(y0, rows);
        }
    };
    if (meanwhile != nullptr) {
        // The bands read only the decode picture, which holds its own
        // reference: the decoder cannot reuse it while it decodes ahead.
        FFMPEGJobPool::StartedJobs started = pool->StartJobs(conversion.bands, kBandThreads, run);
        (this->*meanwhile)();
        started.Finish();
    } else if (conversion.bands > 0) {
        pool->RunJobs(conversion.bands, kBandThreads, run);
    }
    if (statisticsOn_.load() != 0) {
        DrawStatisticsOverlay(frame);
    }
    deliveredTime_ = lastDecodedTime_;
}

int FFMPEGMoviePlayer::ConversionBands() const
{
    return threading_ && width_ * height_ >= kBandPixels ? kBands : 1;
}

FFMPEGMoviePlayer::Conversion FFMPEGMoviePlayer::ScaleWhole(FFMPEGFrame* frame)
{
    // The picture's own format and size: a stream may change them.
    const AVFrame* p = decodePicture_;
    scaler_ = sws_getCachedContext(scaler_, p->width, p->height, static_cast<AVPixelFormat>(p->format), width_,
                                   height_, static_cast<AVPixelFormat>(destinationFormat_), SWS_FAST_BILINEAR, nullptr,
                                   nullptr, nullptr);
    if (scaler_ == nullptr) {
        return {};
    }
    SwsContext* scaler = scaler_;
    return {1, [scaler, p, frame](int, int) {
                uint8_t* const planes[4] = {frame->GetData(), nullptr, nullptr, nullptr};
                const int pitches[4] = {frame->GetPitch(), 0, 0, 0};
                sws_scale(scaler, p->data, p->linesize, 0, p->height, planes, pitches);
            }};
}

FFMPEGMoviePlayer::Conversion FFMPEGMoviePlayer::PackUyvy(FFMPEGFrame* frame)
{
    const AVFrame* p = decodePicture_;
    if (destinationFormat_ != AV_PIX_FMT_UYVY422 || p->width != width_ || p->height != height_ || width_ % 2 != 0 ||
        width_ < 16 || (p->format != AV_PIX_FMT_YUV420P && p->format != AV_PIX_FMT_YUV422P)) {
        return {};
    }
    const bool chromaPairs = p->format == AV_PIX_FMT_YUV420P;
    const int width = width_;
    return {ConversionBands(), [=](int y0, int rows) {
                const int chromaRow = chromaPairs ? y0 / 2 : y0;
                const uint8_t* const planes[3] = {p->data[0] + static_cast<ptrdiff_t>(y0) * p->linesize[0],
                                                  p->data[1] + static_cast<ptrdiff_t>(chromaRow) * p->linesize[1],
                                                  p->data[2] + static_cast<ptrdiff_t>(chromaRow) * p->linesize[2]};
                const int strides[3] = {p->linesize[0], p->linesize[1], p->linesize[2]};
                uint8_t* out = frame->GetData() + static_cast<ptrdiff_t>(y0) * frame->GetPitch();
                if (chromaPairs) {
                    UyvyPacker::Pack420(planes, strides, width, rows, out, frame->GetPitch());
                } else {
                    UyvyPacker::Pack422(planes, strides, width, rows, out, frame->GetPitch());
                }
            }};
}

FFMPEGMoviePlayer::Conversion FFMPEGMoviePlayer::ConvertFast(FFMPEGFrame* frame)
{
    namespace Yuv = Zel::ColorSpaceConversion;
    if (destinationFormat_ != AV_PIX_FMT_BGRA || decodePicture_->width != width_ ||
        decodePicture_->height != height_) {
        return {};
    }
    const int w32 = (width_ + 31) / 32 * 32;
    // The converters write whole blocks of 32 pixels: the rounded width must
    // fit the frame's rows.
    if (w32 * 4 > frame->GetPitch()) {
        return {};
    }
    const AVFrame* p = decodePicture_;
    auto fits = [&](int y, int u, int v, int a) {
        return p->linesize[0] >= y && p->linesize[1] >= u && p->linesize[2] >= v && (a == 0 || p->linesize[3] >= a);
    };
    Yuv::ConstantAlphaConverter* constant = nullptr;
    Yuv::PlaneAlphaConverter* plane = nullptr;
    switch (p->format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        constant = fits(w32, w32 / 2, w32 / 2, 0) ? &Yuv::ConvertYUV420ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
        constant = fits(w32, w32 / 2, w32 / 2, 0) ? &Yuv::ConvertYUV422ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
        constant = fits(w32, w32, w32, 0) ? &Yuv::ConvertYUV444ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUVA420P:
        plane = fits(w32, w32 / 2, w32 / 2, w32) ? &Yuv::ConvertYUVA420ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUVA422P:
        plane = fits(w32, w32 / 2, w32 / 2, w32) ? &Yuv::ConvertYUVA422ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUVA444P:
        plane = fits(w32, w32, w32, w32) ? &Yuv::ConvertYUVA444ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUV420P10LE:
        constant = fits(2 * w32, w32, w32, 0) ? &Yuv::ConvertYUV420P10ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUV422P10LE:
        constant = fits(2 * w32, w32, w32, 0) ? &Yuv::ConvertYUV422P10ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUV444P10LE:
        constant = fits(2 * w32, 2 * w32, 2 * w32, 0) ? &Yuv::ConvertYUV444P10ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUVA420P10LE:
        plane = fits(2 * w32, w32, w32, 2 * w32) ? &Yuv::ConvertYUVA420P10ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUVA422P10LE:
        plane = fits(2 * w32, w32, w32, 2 * w32) ? &Yuv::ConvertYUVA422P10ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUVA444P10LE:
        plane = fits(2 * w32, 2 * w32, 2 * w32, 2 * w32) ? &Yuv::ConvertYUVA444P10ToBGRA : nullptr;
        break;
    default:
        break;
    }
    if (constant == nullptr && plane == nullptr) {
        return {};
    }
    Yuv::YuvMatrix matrix = Yuv::YuvMatrix::VideoRangeBT601;
    if (codecContext_ != nullptr && codecContext_->color_range == AVCOL_RANGE_JPEG) {
        matrix = Yuv::YuvMatrix::FullRangeBT601;
    } else if (codecContext_ != nullptr && codecContext_->colorspace == AVCOL_SPC_BT709) {
        matrix = Yuv::YuvMatrix::VideoRangeBT709;
    }
    const int64_t strides[4] = {p->linesize[0], p->linesize[1], p->linesize[2], p->linesize[3]};
    const int chromaShift = p->format == AV_PIX_FMT_YUV420P || p->format == AV_PIX_FMT_YUVJ420P ||
                                    p->format == AV_PIX_FMT_YUVA420P || p->format == AV_PIX_FMT_YUV420P10LE ||
                                    p->format == AV_PIX_FMT_YUVA420P10LE
                                ? 1
                                : 0;
    return {ConversionBands(), [=](int y0, int rows) {
                const ptrdiff_t chromaRow = y0 >> chromaShift;
                const uint8_t* const planes[4] = {p->data[0] + y0 * strides[0], p->data[1] + chromaRow * strides[1],
                                                  p->data[2] + chromaRow * strides[2],
                                                  p->data[3] != nullptr ? p->data[3] + y0 * strides[3] : nullptr};
                uint8_t* destination = frame->GetData() + static_cast<ptrdiff_t>(y0) * frame->GetPitch();
                if (constant != nullptr) {
                    constant(planes, strides, 255, w32, rows, destination, frame->GetPitch(), matrix);
                } else {
                    plane(planes, strides, w32, rows, destination, frame->GetPitch(), matrix);
                }
            }};
}
