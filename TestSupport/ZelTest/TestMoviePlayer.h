#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <chrono>
#include <memory>
#include <thread>

#include "Services/VisualSources/MoviePlayers/MoviePlayer.h"
#include "System/PixelBuffer.h"

namespace ZelTest {

// A frame with a bitmap of its own, for test players' AcquireFrame.
inline VisualSourceFrame* MakeBitmapFrame(int width, int height)
{
    auto frame = std::make_unique<VisualSourceFrame>();
    frame->bitmap = PixelBuffer::Create(width, height, 3, true).release();
    return frame.release();
}

// Frees a frame MakeBitmapFrame made, for test players' ReleaseFrame.
inline void ReleaseBitmapFrame(VisualSourceFrame* frame)
{
    if (frame != nullptr) {
        delete frame->bitmap;
        delete frame;
    }
}

// A movie of frameCount frames at 1 / frameDuration frames per second whose
// frame k is filled with red = k * redStep (blue 255 - red, alpha 255), so
// every picture tells which frame it is. Decodes on its worker thread.
class TestMoviePlayer final : public MoviePlayer {
public:
    TestMoviePlayer(int frameCount, double frameDuration, int redStep = 1, int width = 4, int height = 4)
        : MoviePlayer(L"/media/001_test.mov", {})
        , frameCount_(frameCount)
        , frameDuration_(frameDuration)
        , redStep_(redStep)
        , width_(width)
        , height_(height)
    {
        SetDuration(frameCount * frameDuration);
    }
    ~TestMoviePlayer() override { EndWorker(); }

    int GetKind() override { return kind; }

    int GetWidth() override { return width_; }
    int GetHeight() override { return height_; }
    PixelBuffer* GetBitmap() override { return nullptr; }
    bool UsesWorkerThread() override { return true; }
    double GetFrameDuration() override { return frameDuration_; }
    double GetDecodedTime() override { return decodedTime_.load(); }
    VisualSourceFrame* AcquireFrame() override
    {
        ++framesMade;
        return MakeBitmapFrame(width_, height_);
    }
    void ReleaseFrame(VisualSourceFrame* frame) override { ReleaseBitmapFrame(frame); }
    void SeekTo(double seconds) override
    {
        const int k = std::clamp(static_cast<int>(std::floor(seconds / frameDuration_ + 1e-6)), 0, frameCount_ - 1);
        ++seeks;
        VisualSourceFrame* frame = GetDestinationFrame();
        // A slow decode: the frame is held while the picture is being made.
        if (const int delay = seekDelayMs.load(); delay > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        }
        if (frame != nullptr && frame->bitmap != nullptr) {
            const uint8_t pixel[4] = {static_cast<uint8_t>(255 - k * redStep_), 0, static_cast<uint8_t>(k * redStep_),
                                      255};
            for (int y = 0; y < height_; ++y) {
                uint8_t* row = frame->bitmap->GetData() + static_cast<ptrdiff_t>(y) * frame->bitmap->GetPitch();
                for (int x = 0; x < width_; ++x) {
                    std::memcpy(row + x * 4, pixel, 4);
                }
            }
        }
        decodedTime_.store(k * frameDuration_);
    }

    // The frame a picture shows.
    int FrameOf(const PixelBuffer& bitmap) const { return bitmap.GetData()[2] / redStep_; }

    std::atomic<int> framesMade{0};
    std::atomic<int> seeks{0};
    std::atomic<int> seekDelayMs{0};
    // Flash movies are seeked at every trigger, also outside frame requests.
    int kind = kMovie;

private:
    int frameCount_;
    double frameDuration_;
    int redStep_;
    int width_;
    int height_;
    std::atomic<double> decodedTime_{0.0};
};

} // namespace ZelTest
