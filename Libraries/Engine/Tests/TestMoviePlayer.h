/*
 * Provides a movie player for tests whose pictures carry their own frame number in the red
 * channel. SeekTo turns a time into a frame number, paints the destination frame and records the
 * time reached; FrameOf reads the number back from a bitmap. The counters and the decoded time are
 * atomic, so a test can watch them while another thread decodes.
 */
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "Services/VisualSources/MoviePlayers/MoviePlayer.h"
#include "System/PixelBuffer.h"

// A movie of frameCount frames at 1 / frameDuration frames per second whose
// frame k is filled with red = k * redStep (blue 255 - red, alpha 255), so
// every picture tells which frame it is. Decodes on its worker thread.
class TestMoviePlayer final : public MoviePlayer {
public:
    // Keep redStep above 0 and (frameCount - 1) * redStep at 255 or less: beyond that the red byte
    // wraps and FrameOf gives another frame's number.
    TestMoviePlayer(int frameCount, double frameDuration, int redStep = 1)
        : MoviePlayer(L"/media/001_test.mov", {})
        , frameCount_(frameCount)
        , frameDuration_(frameDuration)
        , redStep_(redStep)
    {
        SetDuration(frameCount * frameDuration);
    }
    // The worker has to end here, while this class's overrides and members still exist; in the
    // base destructor virtual calls no longer reach them.
    ~TestMoviePlayer() override { EndWorker(); }

    static constexpr int kSize = 4;

    int GetWidth() override { return kSize; }
    int GetHeight() override { return kSize; }
    PixelBuffer* GetBitmap() override { return nullptr; }
    bool UsesWorkerThread() override { return true; }
    double GetFrameDuration() override { return frameDuration_; }
    double GetDecodedTime() override { return decodedTime_.load(); }
    VisualSourceFrame* AcquireFrame() override
    {
        auto frame = std::make_unique<VisualSourceFrame>();
        frame->bitmap = PixelBuffer::Create(kSize, kSize, 3, true).release();
        ++framesMade;
        return frame.release();
    }
    void ReleaseFrame(VisualSourceFrame* frame) override
    {
        if (frame != nullptr) {
            delete frame->bitmap;
            delete frame;
        }
    }
    void SeekTo(double seconds) override
    {
        // The 1e-6 makes up for rounding in the division: 0.3 / 0.1 gives 2.9999999999999996,
        // which floor alone would turn into frame 2. Times outside the movie give its first or
        // last frame.
        const int k = std::clamp(static_cast<int>(std::floor(seconds / frameDuration_ + 1e-6)), 0, frameCount_ - 1);
        ++seeks;
        if (VisualSourceFrame* frame = GetDestinationFrame(); frame != nullptr && frame->bitmap != nullptr) {
            uint8_t* data = frame->bitmap->GetData();
            for (int i = 0; i < kSize * kSize; ++i) {
                data[i * 4 + 0] = static_cast<uint8_t>(255 - k * redStep_);
                data[i * 4 + 1] = 0;
                data[i * 4 + 2] = static_cast<uint8_t>(k * redStep_);
                data[i * 4 + 3] = 255;
            }
        }
        decodedTime_.store(k * frameDuration_);
    }

    // The frame a picture shows.
    int FrameOf(const PixelBuffer& bitmap) const { return bitmap.GetData()[2] / redStep_; }

    std::atomic<int> framesMade{0};
    std::atomic<int> seeks{0};

private:
    int frameCount_;
    double frameDuration_;
    int redStep_;
    std::atomic<double> decodedTime_{0.0};
};
