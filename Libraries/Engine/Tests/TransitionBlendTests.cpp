#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "EffectGLFixture.h"
#include "Transitions/TransitionLibrary.h"
#include "Transitions/TransitionProcessor.h"
#include "Transitions/TransitionTransparency.h"

namespace {

using EffectGLTest = EffectGLTestOf<EffectsTest>;

using Channel = std::function<float(float a, float b)>;

float Luma(const Rgba& c)
{
    return 0.299F * c.r + 0.587F * c.g + 0.114F * c.b;
}
float Clamp(float x)
{
    return std::clamp(x, 0.0F, 1.0F);
}
float Dodge(float a, float b)
{
    return Clamp(a / std::max(1.0F - b, 0.00001F));
}
float Burn(float a, float b)
{
    return 1.0F - Clamp((1.0F - a) / std::max(b, 0.00001F));
}
float Step(float edge, float x)
{
    return x >= edge ? 1.0F : 0.0F;
}

// The modes' colours as Shaders/CG/blending.md writes them down.
Rgba ModeColour(int mode, const Rgba& a, const Rgba& b)
{
    if (mode == 7 || mode == 8) {
        const bool takeB = mode == 7 ? Luma(b) <= Luma(a) : Luma(b) >= Luma(a);
        return takeB ? b : a;
    }
    static const Channel kChannels[kBlendModeCount] = {
        [](float, float y) { return y; },
        [](float, float y) { return 1 - y; },
        [](float x, float y) { return x * y; },
        [](float x, float y) { return x + y; },
        [](float x, float y) { return x - y; },
        [](float x, float y) { return std::fabs(x - y); },
        [](float x, float y) { return x + y - 2 * x * y; },
        nullptr,
        nullptr,
        [](float x, float y) { return x * (1 - y); },
        [](float x, float y) { return y < 0.5F ? std::min(x, 2 * y) : std::max(x, 2 * y - 1); },
        [](float x, float y) { return Step(1, x + y); },
        [](float x, float y) { return std::min(x, y); },
        [](float x, float y) { return std::max(x, y); },
        [](float x, float y) { return 1 - (1 - x) * (1 - y); },
        [](float x, float y) { return x < 0.5F ? 2 * x * y : 1 - 2 * (1 - x) * (1 - y); },
        [](float x, float y) { return y < 0.5F ? 2 * x * y : 1 - 2 * (1 - x) * (1 - y); },
        [](float x, float y) { return (1 - 2 * y) * x * x + 2 * y * x; },
        [](float x, float y) { return Dodge(x, y); },
        [](float x, float y) { return Burn(x, y); },
        [](float x, float y) { return x + y - 1; },
        [](float x, float y) { return y < 0.5F ? Burn(x, 2 * y) : Dodge(x, 2 * y - 1); },
        [](float x, float y) { return x + 2 * y - 1; },
        [](float, float y) { return y; },
    };
    const Channel& channel = kChannels[mode];
    return {Clamp(channel(a.r, b.r)), Clamp(channel(a.g, b.g)), Clamp(channel(a.b, b.b)), 1.0F};
}

// The weighting every blend program shares.
Rgba Blended(int mode, const Rgba& a, const Rgba& b, float factorA, float factorB)
{
    const Rgba m = ModeColour(mode, a, b);
    const float w = mode == 23 ? factorB : factorB * b.a;
    const float keep = factorA + factorB - w;
    return {Clamp(a.r * keep + m.r * w), Clamp(a.g * keep + m.g * w), Clamp(a.b * keep + m.b * w),
            Clamp(a.a * keep + w)};
}

class TransitionBlendTest : public EffectGLTest {
protected:
    void ReleaseGPUObjects() override { TransitionProcessor::ReleaseShared(); }

    // A linear fade of B over A at the amount through a fresh processor.
    Rgba Fade(int mode, GPU_OLD::Texture2D* a, GPU_OLD::Texture2D* b, float amount, bool* blended = nullptr)
    {
        TransitionTransparencyProcessor processor(renderer_.get(), 0);
        processor.SetBlendMode(mode);
        GPU_OLD::RenderTarget2D* target = Target();
        const bool drawn =
            processor.Blend(renderer_.get(), target, a, b, amount, 1.0F, {}, {}, {0, 0}, {kSide, kSide});
        if (blended != nullptr) {
            *blended = drawn;
        }
        return Read(target);
    }

    const Rgba below_ = Quantised({0.2F, 0.6F, 0.8F, 1.0F});
    const Rgba layer_ = Quantised({0.7F, 0.3F, 0.5F, 0.8F});
};

TEST_F(TransitionBlendTest, EveryModeBlendsThroughItsProgramOnCapableGPUs)
{
    SetLevel(2);
    ASSERT_TRUE(TransitionProcessor::InitializeShared(renderer_.get()));
    GPU_OLD::Texture2D* a = Picture(below_);
    GPU_OLD::Texture2D* b = Picture(layer_);
    for (int mode = 0; mode < kBlendModeCount; ++mode) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " " << BlendModeName(mode));
        bool blended = false;
        const Rgba got = Fade(mode, a, b, 0.75F, &blended);
        EXPECT_TRUE(blended);
        const Rgba expected = Blended(mode, below_, layer_, 0.25F, 0.75F);
        EXPECT_RGB_NEAR(got, expected, 2.5F / 255.0F);
        EXPECT_NEAR(got.a, expected.a, 2.5F / 255.0F);
    }
}

TEST_F(TransitionBlendTest, AMissingPictureIsDrawnTransparent)
{
    SetLevel(2);
    GPUResourceServiceScope resources(renderer_.get());
    ASSERT_TRUE(TransitionProcessor::InitializeShared(renderer_.get()));
    GPU_OLD::Texture2D* a = Picture(below_);
    EXPECT_RGB_NEAR(Fade(0, a, nullptr, 1.0F), below_, 1.5F / 255.0F);
    TransitionProcessor::ReleaseShared(); // before the service lets its transparent texture go
}

struct FixedCase {
    int mode;
    std::function<float(float a, float b, float alpha)> channel;
};

TEST_F(TransitionBlendTest, WeakGPUsBlendTheSixFixedFunctionModes)
{
    SetLevel(0);
    ASSERT_TRUE(TransitionProcessor::InitializeShared(renderer_.get()));
    GPU_OLD::Texture2D* a = Picture(below_);
    GPU_OLD::Texture2D* b = Picture(layer_);
    const FixedCase cases[] = {
        {0, [](float x, float y, float alpha) { return y * alpha + x * (1 - alpha); }},
        {2, [](float x, float y, float) { return x * y; }},
        {3, [](float x, float y, float) { return Clamp(x + y); }},
        {4, [](float x, float y, float) { return Clamp(x - y); }},
        {12, [](float x, float y, float) { return std::min(x, y); }},
        {13, [](float x, float y, float) { return std::max(x, y); }},
    };
    for (const FixedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        const auto expect = [&](float x, float y) { return c.channel(x, y, layer_.a); };
        const Rgba full{expect(below_.r, layer_.r), expect(below_.g, layer_.g), expect(below_.b, layer_.b)};
        EXPECT_RGB_NEAR(Fade(c.mode, a, b, 1.0F), full, 2.5F / 255.0F);
        // Half way: A x 0.5 + (A blended with B) x 0.5, through the intermediate target.
        const Rgba half{0.5F * below_.r + 0.5F * full.r, 0.5F * below_.g + 0.5F * full.g,
                        0.5F * below_.b + 0.5F * full.b};
        EXPECT_RGB_NEAR(Fade(c.mode, a, b, 0.5F), half, 3.5F / 255.0F);
    }
}

TEST_F(TransitionBlendTest, FixedFunctionModesWithoutAFormKeepThePreviousDescription)
{
    SetLevel(0);
    TransitionTransparencyProcessor processor(nullptr, 0);
    EXPECT_EQ(processor.GetBlendDescription().source, GPU_OLD::BLEND_ONE);
    EXPECT_EQ(processor.GetBlendDescription().destination, GPU_OLD::BLEND_ZERO);
    processor.SetBlendMode(3);
    processor.SetBlendMode(5);
    processor.SetBlendMode(23);
    EXPECT_EQ(processor.GetBlendDescription().equation, GPU_OLD::BLEND_ADD);
    EXPECT_EQ(processor.GetBlendDescription().destination, GPU_OLD::BLEND_ONE);
    processor.SetBlendMode(4);
    EXPECT_EQ(processor.GetBlendDescription().equation, GPU_OLD::BLEND_REVERSE_SUBTRACT);
}

TEST(TransitionWeightsTest, CurvesGiveTheirWeights)
{
    float a = 0.0F;
    float b = 0.0F;
    ASSERT_TRUE(TransitionTransparencyProcessor::Weights(0, 0.25F, 1.0F, a, b));
    EXPECT_FLOAT_EQ(a, 0.75F);
    EXPECT_FLOAT_EQ(b, 0.25F);
    ASSERT_TRUE(TransitionTransparencyProcessor::Weights(1, 1.0F, 1.0F, a, b));
    EXPECT_FLOAT_EQ(a, 0.0F);
    EXPECT_FLOAT_EQ(b, static_cast<float>(1.0 - std::exp(-5.0)));
    ASSERT_TRUE(TransitionTransparencyProcessor::Weights(2, 0.5F, 1.0F, a, b));
    EXPECT_FLOAT_EQ(a, static_cast<float>(1.0 - std::exp(-1.5)));
    EXPECT_FALSE(TransitionTransparencyProcessor::Weights(3, 0.5F, 1.0F, a, b));
}

class TransitionLibraryTest : public EffectsTest {
protected:
    void TearDown() override
    {
        GPULevelService::Instance()->ForceLevel(GPULevelService::kNotSupported);
        EffectsTest::TearDown();
    }
};

TEST_F(TransitionLibraryTest, TransitionsRegisterByNameAndLevel)
{
    GPULevelService::Instance()->ForceLevel(1);
    TransitionLibrary& library = *TransitionLibrary::GetInstance();
    std::unique_ptr<Transition> linear = std::make_unique<TransitionTransparency>(0);
    Transition* first = linear.get();
    library.AddTransition(linear, L"Fade");
    EXPECT_EQ(linear, nullptr);
    std::unique_ptr<Transition> again = std::make_unique<TransitionTransparency>(0);
    library.AddTransition(again, L"Fade");
    EXPECT_NE(again, nullptr); // a tie keeps the first; the caller still owns the second
    std::unique_ptr<Transition> exponential = std::make_unique<TransitionTransparency>(1);
    library.AddTransition(exponential, L"Fade");
    EXPECT_NE(exponential, nullptr); // needs level 2
    EXPECT_EQ(library.GetTransitionAt(0), first);
    EXPECT_STREQ(first->GetName(), L"Linear Fade");
    EXPECT_EQ(library.GetTransitionAt(1), nullptr);
    EXPECT_EQ(TransitionTransparency(7).GetRequiredGpuLevel(), -1);
    EXPECT_STREQ(TransitionTransparency(7).GetName(), L"<NO NAME>");
}

} // namespace
