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
}

#include "Breakpad/ReportingGuard.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMoviePlayer.h"
#include "Tracing/ZelTracingManager.h"

namespace {

constexpr double kMicroseconds = 1000000.0;

// Fractions of a microsecond are cut off, not rounded.
int64_t Microseconds(double seconds)
{
    return static_cast<int64_t>(seconds * kMicroseconds);
}

} // namespace

// Compares the request with the previous target, so it must run before DecodeToTime stores the new
// one. With the previous target at 2000000, a request for 2400000 decodes on, 2600000 counts as a
// jump and seeks, and 1900000 seeks without being counted.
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
        // The decoder is this thread's again, with its group size.
        ahead_.Discard();
        // Aims half a frame early, so that rounding does not land behind the wanted picture. With
        // keyFrameFlag_ it goes back a whole group: 12 pictures of 40000 make 480000.
        int64_t backOff = frameDuration_ / 2;
        if (keyFrameFlag_) {
            const int gop = codecContext_ != nullptr && codecContext_->gop_size >= 1 ? codecContext_->gop_size : 10;
            backOff = gop * frameDuration_;
        }
        int64_t point = wanted - backOff;
        // A point before or close to the start becomes 0, not startTime_: 300000 - 480000 is
        // negative and gives 0.
        if (point < startTime_ + frameDuration_ / 2) {
            point = 0;
        }
        if (SeekToTimestamp(&point) == 0) {
            FlushDecoder();
        }
        // Marks that no decoded picture covers a time, which makes DecodeToTime decode at least
        // once, even when the seek failed.
        lastDecodedTime_ = -1;
    });
}

// Brings the picture for the given time into frame, or leaves frame untouched when the picture
// delivered before still serves. Without a video stream only the times are kept up to date.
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
                // Less than 10 ms from the last target is the same picture. targetTime_ does not
                // move here, so small steps add up: with steps of 4 ms the third one, at 12 ms,
                // decodes.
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
                    DecodeAheadOrOnRequest();
                    int decoded = 0;
                    // A picture covers the target from half a frame before it: with a target of
                    // 1000000 and frames of 40000, decoding stops at the first picture at 980000
                    // or later.
                    while (lastDecodedTime_ == -1 || lastDecodedTime_ < target - frameDuration_ / 2) {
                        int64_t time = 0;
                        const bool produced = DecodeNextFrame(videoIndex_, &time);
                        // A request beyond the end is pulled back to a quarter of a frame before
                        // it, so the last picture can satisfy the loop. With the end at 10000000
                        // and frames of 40000 the target is 9990000, met from 9970000 on.
                        // targetTime_ keeps the time asked for.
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
                        // More than one decode means that pictures were passed over. The counts
                        // include the delivered picture and those decoded on the way from a seek
                        // point.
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
                            // The lock covers the copy alone; decoding above runs without it.
                            std::lock_guard lock(frameLock_);
                            CopyToUserFrame(frame);
                        }
                        // From now on the shortcuts at the top may answer a request without
                        // decoding.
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
                    // Goes back half a second per pass: from 1200000 to 700000, 200000 and then 0,
                    // the last point tried.
                    searchPoint = std::max<int64_t>(0, searchPoint - 500000);
                    SeekToTimestamp(&searchPoint);
                    FlushDecoder();
                    lastDecodedTime_ = -1;
                }
            }
        }
    });
    // Noted for shortcut answers too. A repeat of the same time is skipped only once hasPicture_
    // is set, so until then it is tried again.
    lastRequestedTime_ = seconds;
    // With no video the decoding part never sets the target, yet SeekIfNeeded needs it to tell a
    // later step back from a step forward.
    if (videoStream_ == nullptr) {
        targetTime_ = startTime_ + Microseconds(seconds);
    }
}

// DecodeToTime calls this with frameLock_ held. With no frame or no decoded data it does nothing,
// and deliveredTime_ keeps the time of the last picture really copied.
void FFMPEGMoviePlayer::CopyToUserFrame(FFMPEGFrame* frame)
{
    if (frame == nullptr || decodePicture_ == nullptr || decodePicture_->data[0] == nullptr) {
        return;
    }
    const FFMPEGPictureConversion::Destination destination{frame->GetData(), frame->GetPitch(), width_, height_,
                                                           destinationFormat_};
    // The decoder thread decodes the next pictures meanwhile.
    pictureConversion_.Convert(decodePicture_, destination, decodeColour_, threading_);
    // Drawn after the conversion, which would otherwise write over it.
    if (statisticsOn_.load() != 0) {
        DrawStatisticsOverlay(frame);
    }
    deliveredTime_ = lastDecodedTime_;
}
