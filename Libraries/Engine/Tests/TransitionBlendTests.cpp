/*
 * Compares the pictures that transitions draw on the GPU with the same blends worked out on the
 * CPU. ModeColour and Blended form the reference for GPUs with blend programs, while the
 * fixed-function modes are checked against formulas of their own. The chain tests compare two GPU
 * paths instead: layers drawn pass by pass and layers put off and drawn together must give equal
 * pixels. InitializeShared has to run before the blends, and ReleaseShared while the renderer and
 * its resources are still there. The last tests cover the weight curves and the library's
 * registration rules.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "EffectGLFixture.h"
#include "Transitions/TransitionLibrary.h"
#include "Transitions/TransitionProcessor.h"
#include "Transitions/TransitionTransparency.h"
#include "Effects/PictureFold.h"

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
    // The lower limit keeps the divisor from reaching 0 when b is 1: a = 0.5 then gives 50000,
    // clamped to 1, and a = 0 gives 0.
    return Clamp(a / std::max(1.0F - b, 0.00001F));
}
float Burn(float a, float b)
{
    // With b = 0 the limit makes a = 0.5 come out as 0, while a = 1 stays 1.
    return 1.0F - Clamp((1.0F - a) / std::max(b, 0.00001F));
}
float Step(float edge, float x)
{
    return x >= edge ? 1.0F : 0.0F;
}

// The modes' colours as Shaders/CG/blending.md writes them down.
Rgba ModeColour(int mode, const Rgba& a, const Rgba& b)
{
    // These two modes pick one whole colour by luma instead of working channel by channel, and a
    // tie takes b. They must return here, since their entries in the table are empty and calling
    // an empty std::function throws.
    if (mode == 7 || mode == 8) {
        const bool takeB = mode == 7 ? Luma(b) <= Luma(a) : Luma(b) >= Luma(a);
        return takeB ? b : a;
    }
    // The position in this table is the mode number, so entries can't be moved and the two nulls
    // have to keep their places. Results may leave the range 0 to 1, as x + y does; they are
    // clamped on return.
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
    // The layer's alpha lowers its weight, and what it loses goes to the picture below. With
    // factors 0.25 and 0.75 and alpha 0.8, w is 0.6 and keep is 0.4, so in mode 0 red 0.2 under
    // 0.7 gives 0.08 + 0.42 = 0.5. Mode 23 has the colour of mode 0 but ignores the alpha: w stays
    // 0.75.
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
    // The missing layer has alpha 0, so even at amount 1 its weight is 0 and the whole weight
    // falls to the picture below.
    EXPECT_RGB_NEAR(Fade(0, a, nullptr, 1.0F), below_, 1.5F / 255.0F);
    TransitionProcessor::ReleaseShared(); // before the service lets its transparent texture go
}

// Layers blended one after another as the graph blends a zone's layers:
// each into one of two targets in turn, over what the one before drew.
class TransitionChainTest : public TransitionBlendTest {
protected:
    static constexpr const wchar_t* kContrastFold = L"contrast_fold";
    static constexpr const wchar_t* kInvertFold = L"invert_fold";

    struct Layers {
        int mode = 0;
        const wchar_t* fold = nullptr;
        // At most 9, the number of pictures SetUp makes.
        int count = 9;
        // Layer i's part of its picture.
        TextureRect rect;
    };

    void SetUp() override
    {
        TransitionBlendTest::SetUp();
        SetLevel(2);
        resources_.emplace(renderer_.get());
        ASSERT_TRUE(TransitionProcessor::InitializeShared(renderer_.get()));
        // This member is a texture and hides the base fixture's colour of the same name.
        below_ = PictureOf([](int x, int y) { return Rgba{x / 15.0F, y / 15.0F, 0.5F, 1.0F}; });
        for (int i = 0; i < 9; ++i) {
            // Colours and alphas that change across each picture; every
            // other picture is a render target, stored the other way up.
            GPU_OLD::Texture2D* picture = PictureOf([i](int x, int y) {
                return Rgba{((x * 7 + i * 29) % 16) / 15.0F, ((y * 5 + i * 13) % 16) / 15.0F,
                            ((x + y + i * 3) % 16) / 15.0F, 0.3F + ((x * y + i) % 8) / 10.0F};
            });
            if (i % 2 == 1) {
                GPU_OLD::RenderTarget2D* copy = Target();
                TransitionTransparencyProcessor processor(renderer_.get(), 0);
                processor.SetBlendMode(0);
                processor.Blend(renderer_.get(), copy, nullptr, picture, 1.0F, 1.0F, {}, {}, {0, 0}, {kSide, kSide});
                picture = copy;
            }
            pictures_[static_cast<size_t>(i)] = picture;
        }
    }
    void ReleaseGPUObjects() override
    {
        // The shared blend objects go before the resource service, whose transparent texture they
        // may still use. The scope is an optional so that it can be ended at this point.
        TransitionProcessor::ReleaseShared();
        resources_.reset();
    }

    // The layers blended, inside a chain scope or pass by pass; the targets
    // the layers drew into in turn (the last layer's first).
    std::array<GPU_OLD::RenderTarget2D*, 2> Blend(const Layers& layers, bool chained)
    {
        const std::array<GPU_OLD::RenderTarget2D*, 2> targets{Target({0.1F, 0.9F, 0.3F, 0.7F}),
                                                               Target({0.1F, 0.9F, 0.3F, 0.7F})};
        // Processors and folds outlive the loop because blends in a chain can be put off until
        // EndBlendChains. The folds are sized in advance, so the pointers given to SetPictureFold
        // stay valid.
        std::vector<std::unique_ptr<TransitionTransparencyProcessor>> processors;
        std::vector<PictureFold> folds(static_cast<size_t>(layers.count));
        if (chained) {
            TransitionProcessor::BeginBlendChains(renderer_.get());
        }
        GPU_OLD::Texture2D* below = below_;
        for (int i = 0; i < layers.count; ++i) {
            auto processor = std::make_unique<TransitionTransparencyProcessor>(renderer_.get(), 0);
            processor->SetBlendMode(layers.mode);
            PictureFold& fold = folds[static_cast<size_t>(i)];
            fold.program = layers.fold;
            fold.values = {0.05F * static_cast<float>(i % 4) - 0.05F, 0.1F * static_cast<float>(i % 3), 0.0F, 0.0F};
            if (layers.fold != nullptr) {
                EXPECT_TRUE(TransitionProcessor::CanFold(fold, layers.mode));
                processor->SetPictureFold(&fold);
            }
            // Counting back from the last layer makes it end in targets[0] whatever the count;
            // with 5 layers the order is 0, 1, 0, 1, 0. Taking turns also keeps a layer from
            // drawing into the target it reads as below.
            GPU_OLD::RenderTarget2D* target = targets[static_cast<size_t>((layers.count - 1 - i) % 2)];
            // Nine layers run from 0.35 to 0.99, so no layer fully covers those before it by its
            // amount.
            const float amount = 0.35F + 0.08F * static_cast<float>(i);
            processor->Blend(renderer_.get(), target, below, pictures_[static_cast<size_t>(i)], amount, 1.0F, {},
                             layers.rect, {0, 0}, {kSide, kSide});
            below = target;
            processors.push_back(std::move(processor));
        }
        if (chained) {
            TransitionProcessor::EndBlendChains();
        }
        return targets;
    }

    // Gives the largest difference in any channel, alpha included, in steps of 1/255. The second
    // list must be at least as long as the first.
    static int Difference(const std::vector<Rgba>& a, const std::vector<Rgba>& b)
    {
        int most = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            for (float d : {a[i].r - b[i].r, a[i].g - b[i].g, a[i].b - b[i].b, a[i].a - b[i].a}) {
                most = std::max(most, static_cast<int>(std::lround(std::fabs(d) * 255.0F)));
            }
        }
        return most;
    }

    std::optional<GPUResourceServiceScope> resources_;
    GPU_OLD::Texture2D* below_ = nullptr;
    std::array<GPU_OLD::Texture2D*, 9> pictures_{};
};

TEST_F(TransitionChainTest, LayersBlendedFiveInOnePassGiveThePixelsOfTheirOwnPasses)
{
    for (int mode = 0; mode < kBlendModeCount; ++mode) {
        // The cast is needed because a bare nullptr has a type of its own, which would stop the
        // list's element type from being deduced.
        for (const wchar_t* fold : {static_cast<const wchar_t*>(nullptr), kContrastFold, kInvertFold}) {
            for (const TextureRect rect : {TextureRect{}, TextureRect{0.25F, 0.125F, 0.5F, 0.75F}}) {
                SCOPED_TRACE(testing::Message() << "mode " << BlendModeName(mode) << ", fold "
                                                << (fold != nullptr ? fold : L"none") << ", picture part x "
                                                << rect.x);
                // Nine layers are more than the five that the next test finds drawn together, so a
                // chain also has to carry on over an already drawn result.
                const Layers layers{mode, fold, 9, rect};
                const std::vector<Rgba> own = ReadAll(Blend(layers, false)[0]);
                const std::vector<Rgba> chained = ReadAll(Blend(layers, true)[0]);
                EXPECT_EQ(Difference(own, chained), 0);
                // The layers show: the picture is not what lay below.
                EXPECT_GT(Difference(own, ReadAll(Blend({mode, fold, 1, rect}, false)[0])), 8);
            }
        }
    }
}

TEST_F(TransitionChainTest, FiveLayersDrawOnlyTheLastLayersTarget)
{
    const Layers layers{0, kContrastFold, 5, {}};
    const std::array<GPU_OLD::RenderTarget2D*, 2> own = Blend(layers, false);
    const std::array<GPU_OLD::RenderTarget2D*, 2> chained = Blend(layers, true);
    EXPECT_EQ(Difference(ReadAll(own[0]), ReadAll(chained[0])), 0);
    // The other target, which the second and fourth layer drew into pass by
    // pass, still holds what it was cleared to.
    EXPECT_EQ(Difference(ReadAll(chained[1]), ReadAll(Target({0.1F, 0.9F, 0.3F, 0.7F}))), 0);
    // Pass by pass this target holds the fourth layer's result, which shows that the check above
    // can tell the two paths apart.
    EXPECT_GT(Difference(ReadAll(own[1]), ReadAll(chained[1])), 8);
}

TEST_F(TransitionChainTest, BlendsPutOffAreDrawnBeforeAnotherPassReadsThem)
{
    const Layers layers{2, nullptr, 3, {}};
    const std::vector<Rgba> own = ReadAll(Blend(layers, false)[0]);
    // Three layers, no chain yet: reading the last target begins a pass,
    // which draws what was put off first.
    TransitionProcessor::BeginBlendChains(renderer_.get());
    // The loop repeats Blend's amounts and order of targets, so the result can be compared with
    // own. Blend itself won't do, because it ends the chains before returning and here the read
    // has to come first.
    const std::array<GPU_OLD::RenderTarget2D*, 2> targets{Target(), Target()};
    GPU_OLD::Texture2D* below = below_;
    std::vector<std::unique_ptr<TransitionTransparencyProcessor>> processors;
    for (int i = 0; i < 3; ++i) {
        processors.push_back(std::make_unique<TransitionTransparencyProcessor>(renderer_.get(), 0));
        processors.back()->SetBlendMode(2);
        GPU_OLD::RenderTarget2D* target = targets[static_cast<size_t>((2 - i) % 2)];
        processors.back()->Blend(renderer_.get(), target, below, pictures_[static_cast<size_t>(i)],
                                 0.35F + 0.08F * static_cast<float>(i), 1.0F, {}, {}, {0, 0}, {kSide, kSide});
        below = target;
    }
    const std::vector<Rgba> read = ReadAll(targets[0]);
    TransitionProcessor::EndBlendChains();
    EXPECT_EQ(Difference(own, read), 0);
}

struct FixedCase {
    int mode;
    // Only mode 0 uses the layer's alpha; the other five ignore it, unlike the blend programs. For
    // red 0.2 under 0.7, mode 2 gives 0.14 here, where Blended at full amount gives 0.2 x 0.2 +
    // 0.14 x 0.8 = 0.152.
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
        // For mode 2 and the same reds this is 0.1 + 0.07 = 0.17. The detour over another target
        // is allowed one more step of error.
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
    // Modes 5 and 23 have no fixed-function form, so the additive description of mode 3 has to
    // survive both calls.
    processor.SetBlendMode(5);
    processor.SetBlendMode(23);
    EXPECT_EQ(processor.GetBlendDescription().equation, GPU_OLD::BLEND_ADD);
    EXPECT_EQ(processor.GetBlendDescription().destination, GPU_OLD::BLEND_ONE);
    processor.SetBlendMode(4);
    // Reverse subtract takes the source from the destination, which gives A - B with A already in
    // the target.
    EXPECT_EQ(processor.GetBlendDescription().equation, GPU_OLD::BLEND_REVERSE_SUBTRACT);
}

TEST(TransitionWeightsTest, CurvesGiveTheirWeights)
{
    float a = 0.0F;
    float b = 0.0F;
    ASSERT_TRUE(TransitionTransparencyProcessor::Weights(0, 0.25F, 1.0F, a, b));
    EXPECT_FLOAT_EQ(a, 0.75F);
    EXPECT_FLOAT_EQ(b, 0.25F);
    // The exponential curve ends at 1 - exp(-5), about 0.993, so at full amount B's weight stays
    // just short of 1.
    ASSERT_TRUE(TransitionTransparencyProcessor::Weights(1, 1.0F, 1.0F, a, b));
    EXPECT_FLOAT_EQ(a, 0.0F);
    EXPECT_FLOAT_EQ(b, static_cast<float>(1.0 - std::exp(-5.0)));
    ASSERT_TRUE(TransitionTransparencyProcessor::Weights(2, 0.5F, 1.0F, a, b));
    EXPECT_FLOAT_EQ(a, static_cast<float>(1.0 - std::exp(-1.5)));
    // A curve number without a formula is reported by the return value, so callers have to check
    // it before using the weights.
    EXPECT_FALSE(TransitionTransparencyProcessor::Weights(3, 0.5F, 1.0F, a, b));
}

class TransitionLibraryTest : public EffectsTest {
protected:
    void TearDown() override
    {
        // The forced level sits in a shared service and would otherwise carry over into later
        // tests.
        GPULevelService::Instance()->ForceLevel(GPULevelService::kNotSupported);
        EffectsTest::TearDown();
    }
};

TEST_F(TransitionLibraryTest, TransitionsRegisterByNameAndLevel)
{
    GPULevelService::Instance()->ForceLevel(1);
    TransitionLibrary& library = *TransitionLibrary::GetInstance();
    std::unique_ptr<Transition> linear = std::make_unique<TransitionTransparency>(0);
    // The plain pointer is taken first because AddTransition empties the caller's unique_ptr when
    // it accepts the transition.
    Transition* first = linear.get();
    library.AddTransition(linear, L"Fade");
    EXPECT_EQ(linear, nullptr);
    std::unique_ptr<Transition> again = std::make_unique<TransitionTransparency>(0);
    library.AddTransition(again, L"Fade");
    EXPECT_NE(again, nullptr); // a tie keeps the first; the caller still owns the second
    std::unique_ptr<Transition> exponential = std::make_unique<TransitionTransparency>(1);
    library.AddTransition(exponential, L"Fade");
    EXPECT_NE(exponential, nullptr); // needs level 2
    // Index 0 holds this transition only if nothing was registered in the shared library before.
    EXPECT_EQ(library.GetTransitionAt(0), first);
    EXPECT_STREQ(first->GetName(), L"Linear Fade");
    EXPECT_EQ(library.GetTransitionAt(1), nullptr);
    // An unknown curve number still makes an object, marked by level -1 and a placeholder name.
    EXPECT_EQ(TransitionTransparency(7).GetRequiredGpuLevel(), -1);
    EXPECT_STREQ(TransitionTransparency(7).GetName(), L"<NO NAME>");
}

} // namespace
