#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "EffectGLFixture.h"
#include "Effects/Effect.h"
#include "Effects/Processor.h"
#include "System/WideText.h"

// The built-in effects' processors on a 16 x 16 llvmpipe renderer, driven
// frame by frame as the layer's effect driver drives them.
class BuiltInEffectTest : public EffectGLTestOf<EffectsTest> {
protected:
    static constexpr Rgba kRed{1.0F, 0.0F, 0.0F, 1.0F};
    static constexpr Rgba kGreen{0.0F, 1.0F, 0.0F, 1.0F};
    static constexpr Rgba kBlue{0.0F, 0.0F, 1.0F, 1.0F};
    static constexpr Rgba kBlack{0.0F, 0.0F, 0.0F, 1.0F};
    static constexpr Rgba kWhite{1.0F, 1.0F, 1.0F, 1.0F};

    void SetUp() override
    {
        EffectGLTestOf<EffectsTest>::SetUp();
        SetLevel(0);
    }

    Processor& Make(Effect& effect, double frameTime = 0.0)
    {
        effect.Initialize(renderer_.get(), nullptr);
        processors_.push_back(effect.CreateProcessor());
        EXPECT_TRUE(processors_.back()->CreateResources(renderer_.get(), frameTime));
        return *processors_.back();
    }

    // One frame at a time: the picture drawn into a fresh target, read whole.
    std::vector<Rgba> Frame(Processor& processor, GPU_OLD::Texture2D* picture, std::vector<float> values,
                            double time, const Rgba& clear = {0.0F, 0.0F, 0.0F, 0.0F})
    {
        processor.SetFrameTime(time);
        GPU_OLD::RenderTarget2D* target = Target(clear);
        EXPECT_TRUE(processor.Process(renderer_.get(), target, picture, {kSide, kSide}, values));
        processor.AfterFrame();
        return ReadAll(target);
    }

    // The centre pixel of a frame read whole.
    static Rgba Centre(const std::vector<Rgba>& pixels) { return At(pixels, kSide / 2, kSide / 2); }

    // Top left red, top right green, bottom left blue, bottom right a grey blue.
    GPU_OLD::Texture2D* Quartered()
    {
        return PictureOf([](int x, int y) { return QuarterColour(x < kSide / 2, y < kSide / 2); });
    }
    static Rgba QuarterColour(bool left, bool top)
    {
        if (top) {
            return left ? kRed : kGreen;
        }
        return left ? kBlue : Quantised({0.25F, 0.5F, 0.75F, 1.0F});
    }

    // The pixel whose centre lies at these device coordinates (y upwards).
    static Rgba AtDevice(const std::vector<Rgba>& pixels, float x, float y)
    {
        const int column = static_cast<int>(std::floor((x + 1.0F) * 0.5F * kSide));
        const int row = static_cast<int>(std::floor((1.0F - y) * 0.5F * kSide));
        return At(pixels, std::clamp(column, 0, kSide - 1), std::clamp(row, 0, kSide - 1));
    }

    static bool Same(const Rgba& a, const Rgba& b, float tolerance = 2.5F / 255.0F)
    {
        return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
               std::fabs(a.b - b.b) <= tolerance;
    }

    // Pixels whose centres lie clearly inside the rectangle (device units)
    // show inside, those clearly outside show outside.
    static void ExpectRectangle(const std::vector<Rgba>& pixels, float left, float right, float bottom, float top,
                                const Rgba& inside, const Rgba& outside)
    {
        constexpr float kMargin = 0.6F * 2.0F / kSide;
        for (int row = 0; row < kSide; ++row) {
            for (int x = 0; x < kSide; ++x) {
                const float cx = (static_cast<float>(x) + 0.5F) * 2.0F / kSide - 1.0F;
                const float cy = 1.0F - (static_cast<float>(row) + 0.5F) * 2.0F / kSide;
                const bool in = cx > left + kMargin && cx < right - kMargin && cy > bottom + kMargin &&
                                cy < top - kMargin;
                const bool out = cx < left - kMargin || cx > right + kMargin || cy < bottom - kMargin ||
                                 cy > top + kMargin;
                if (in) {
                    EXPECT_TRUE(Same(At(pixels, x, row), inside)) << "inside at " << x << ", " << row;
                } else if (out) {
                    EXPECT_TRUE(Same(At(pixels, x, row), outside)) << "outside at " << x << ", " << row;
                }
            }
        }
    }

    // Without a usable picture a processor draws nothing and leaves the
    // target alone; extreme, missing and not-a-number values, and frame times
    // far on, still draw.
    void ExpectHostileFramesHandled(Effect& effect)
    {
        SCOPED_TRACE(testing::Message() << "effect " << WideToUtf8(effect.GetName()));
        Processor& processor = Make(effect);
        GPU_OLD::RenderTarget2D* target = Target(kGreen);
        const float values[3] = {0.5F, 0.5F, 0.5F};
        EXPECT_FALSE(processor.Process(renderer_.get(), target, nullptr, {kSide, kSide}, values));
        EXPECT_TRUE(Same(Read(target), kGreen));
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const std::vector<std::vector<float>> hostile = {
            {nan, 1e30F, -1e30F}, {-1e30F, -1e30F, 1e30F}, {}, {1e30F}, {2.0F, -2.0F, 5.0F}};
        double time = 0.5;
        for (const std::vector<float>& frame : hostile) {
            processor.SetFrameTime(time);
            EXPECT_TRUE(processor.Process(renderer_.get(), target, Picture(kRed), {kSide, kSide}, frame));
            processor.AfterFrame();
            time *= 1e4;
        }
    }

    void ReleaseGPUObjects() override { processors_.clear(); }

    std::vector<std::unique_ptr<Processor>> processors_;
};

inline std::ostream& operator<<(std::ostream& stream, const Rgba& c)
{
    return stream << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
