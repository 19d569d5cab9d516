/*
 * Checks three built-in effects, Irisation, RGB Cycle and Twirl Feedback, through their parameter
 * descriptions, their static colour and weight functions, and the frames they draw. Frames go
 * through Make and Frame of the shared fixture, which set the frame time, draw into a fresh target
 * and read it back. RGB Cycle and Twirl Feedback keep state between frames, so the order and times
 * of their Frame calls are part of what is tested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BuiltInEffectTestSupport.h"
#include "Effects/Irisation/IrisationProcessor.h"
#include "Effects/RGBCycle/RGBCycleProcessor.h"
#include "Effects/TwirlFeedback/TwirlFeedbackProcessor.h"

namespace {

using ColourFeedbackEffectTest = BuiltInEffectTest;


TEST_F(ColourFeedbackEffectTest, TheEffectsDescribeTheirParameters)
{
    Irisation irisation;
    RGBCycle cycle;
    TwirlFeedback twirl;
    EXPECT_STREQ(irisation.GetName(), L"Irisation");
    EXPECT_STREQ(irisation.GetParameterName(0), L"Offset");
    EXPECT_STREQ(irisation.GetParameterName(4), L"Rotation");
    EXPECT_EQ(irisation.GetParameterDefault(0), 0.2F);
    EXPECT_STREQ(cycle.GetName(), L"RGB Cycle");
    EXPECT_STREQ(cycle.GetParameterName(1), L"Pattern");
    // The cycle has parameters 0 and 1; an index just past them must give null.
    EXPECT_EQ(cycle.GetParameterName(2), nullptr);
    EXPECT_STREQ(twirl.GetName(), L"Twirl Feedback");
    EXPECT_EQ(twirl.GetParameterDefault(0), 0.7F);
    EXPECT_EQ(twirl.GetParameterDefault(3), 0.8F);
}

TEST_F(ColourFeedbackEffectTest, IrisationMovesRedAndBlueApart)
{
    Irisation effect;
    Processor& processor = Make(effect);
    // Offset 0: the three channels add up to the picture.
    const std::vector<Rgba> same = Frame(processor, Quartered(), {0.0F, 0.0F}, 0.0);
    // The quarters differ both across and down, so a flipped or shifted channel would show as well
    // as a wrong sum.
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            EXPECT_TRUE(Same(At(same, x, y), QuarterColour(x < kSide / 2, y < kSide / 2))) << x << ", " << y;
        }
    }
    // A white stripe: red half a unit (4 pixels) one way, blue the other.
    struct Case {
        float rotation;
        bool vertical;
        // The sign gives the direction: rotation is a fraction of a turn, so 0 sends red right,
        // 0.5 left and 0.25 up, which is towards lower rows.
        int redShift; // pixels, right or down
    };
    const Case cases[] = {{0.0F, true, 4}, {0.5F, true, -4}, {0.25F, false, -4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation);
        GPU_OLD::Texture2D* stripe = PictureOf([&](int x, int y) {
            const int across = c.vertical ? x : y;
            // The stripe is 4 pixels wide, as wide as the shift, so the channels part without
            // overlapping. At rotation 0 green stays on 6 to 9, red lands on 10 to 13 and blue on
            // 2 to 5; pixels 7, 11 and 3 each show one pure channel.
            return across >= 6 && across <= 9 ? kWhite : kBlack;
        });
        const std::vector<Rgba> out = Frame(processor, stripe, {1.0F, c.rotation}, 0.04);
        const auto at = [&](int along) { return c.vertical ? At(out, along, 8) : At(out, 8, along); };
        EXPECT_TRUE(Same(at(7), kGreen)) << at(7);
        EXPECT_TRUE(Same(at(7 + c.redShift), kRed)) << at(7 + c.redShift);
        EXPECT_TRUE(Same(at(7 - c.redShift), kBlue)) << at(7 - c.redShift);
    }
}

TEST_F(ColourFeedbackEffectTest, RGBCycleMixesSoftHardAndPrimaryColours)
{
    struct Case {
        float phase;
        float pattern;
        Rgba expected;
    };
    // The soft colour at phase 2: the cosines run at 1, 1.2 and 1.44 times the phase, each moved
    // into 0..1.
    const float a = static_cast<float>(std::cos(2.0) * 0.5 + 0.5);
    const float b = static_cast<float>(std::cos(2.4) * 0.5 + 0.5);
    const float c = static_cast<float>(std::cos(2.88) * 0.5 + 0.5);
    // The gain makes the weighted sum of the channels 3, so at phase 0, where all are 1, it is 1.
    // At phase 2 it is about 6.03, giving about 1.76, 0.79 and 0.10, and red is clamped to 1.
    const float gain = 3.0F / (1.5F * b + a + 0.5F * c);
    const Case cases[] = {
        {0.0F, 0.0F, {1.0F, 1.0F, 1.0F}},                                   // soft: all ones
        {0.0F, 0.5F, {1.0F, 0.0F, 0.0F}},                                   // hard 0
        {1.5F, 0.5F, {0.0F, 1.0F, 1.0F}},                                   // hard 1
        {1.5F, 1.0F, {0.0F, 1.0F, 0.0F}},                                   // primary 1
        {4.0F, 0.5F, {0.0F, 1.0F, 0.0F}},                                   // hard 4
        {2.0F, 0.0F, {std::min(1.0F, a * gain), std::min(1.0F, b * gain), c * gain}}, // soft, clamped
        {1.5F, 0.75F, {0.0F, 1.0F, 0.5F}},                                  // half hard, half primary
    };
    for (const Case& k : cases) {
        const GPU_OLD::Float4 got = RGBCycleProcessor::ColourAt(k.phase, k.pattern);
        EXPECT_NEAR(got.x, k.expected.r, 1e-5) << k.phase << " " << k.pattern;
        EXPECT_NEAR(got.y, k.expected.g, 1e-5) << k.phase << " " << k.pattern;
        EXPECT_NEAR(got.z, k.expected.b, 1e-5) << k.phase << " " << k.pattern;
        // The limit is exact: the tolerance above would let a channel slightly over 1 pass.
        EXPECT_LE(std::max({got.x, got.y, got.z}), 1.0F);
    }
}

TEST_F(ColourFeedbackEffectTest, RGBCycleTintsThePictureAsItsPhaseAdvances)
{
    RGBCycle effect;
    auto& processor = static_cast<RGBCycleProcessor&>(Make(effect, 0.0));
    GPU_OLD::Texture2D* white = Picture(kWhite);
    // A whole second passes at speed 0 and the phase stays 0. This frame also sets the time from
    // which the next one measures its step.
    EXPECT_TRUE(Same(Centre(Frame(processor, white, {0.0F, 0.5F}, 1.0)), kRed));
    EXPECT_EQ(processor.GetPhase(), 0.0F);
    // Speed 0.5: 5 a second; 0.3 s on the phase is 1.5.
    EXPECT_TRUE(Same(Centre(Frame(processor, white, {0.5F, 1.0F}, 1.3)), kGreen));
    EXPECT_NEAR(processor.GetPhase(), 1.5F, 1e-5);
}

TEST_F(ColourFeedbackEffectTest, TwirlFeedbackWeighsItsTrails)
{
    struct Case {
        float blur;
        TwirlFeedbackProcessor::Alphas alphas;
    };
    // Near the table's points, input is 1.6 - blur held to at most 1, and the far weight is 0.625
    // x (blur - 0.6), which falls below 0 under a blur of 0.6.
    const Case cases[] = {{0.7F, {0.9F, 0.59333F, 0.0625F}}, {1.0F, {0.6F, 0.84333F, 0.25F}},
                          {0.5F, {1.0F, 0.42667F, -0.0625F}}, {0.6F, {1.0F, 0.51F, 0.0F}}};
    for (const Case& c : cases) {
        const TwirlFeedbackProcessor::Alphas got = TwirlFeedbackProcessor::AlphasFor(c.blur);
        EXPECT_NEAR(got.input, c.alphas.input, 1e-5) << c.blur;
        EXPECT_NEAR(got.nearTrail, c.alphas.nearTrail, 1e-5) << c.blur;
        EXPECT_NEAR(got.farTrail, c.alphas.farTrail, 1e-5) << c.blur;
    }
    const Rgba first = Quantised({0.8F, 0.2F, 0.4F, 1.0F});
    const Rgba second = Quantised({0.1F, 0.6F, 0.2F, 1.0F});
    for (float blur : {0.5F, 1.0F}) {
        SCOPED_TRACE(testing::Message() << "blur " << blur);
        // A new effect and processor for each blur, so no trail is left over from the blur before.
        TwirlFeedback effect;
        Processor& processor = Make(effect, 0.0);
        // The first frame is a plain copy.
        EXPECT_TRUE(Same(Centre(Frame(processor, Picture(first), {blur, 0.5F}, 0.04)), first));
        const TwirlFeedbackProcessor::Alphas w = TwirlFeedbackProcessor::AlphasFor(blur);
        const auto channel = [&](float older, float newer) {
            const float mixed = older * w.nearTrail + newer * w.input * (1.0F - w.nearTrail);
            // A negative far weight adds nothing. Green goes from 0.2 to 0.6: at blur 1 it is 0.2
            // x 0.84333 + 0.6 x 0.6 x 0.15667 + 0.2 x 0.25, about 0.275; at blur 0.5 the far term
            // drops out and it is about 0.429.
            return std::min(1.0F, mixed + (w.farTrail > 0.0F ? older * w.farTrail : 0.0F));
        };
        const Rgba expected{channel(first.r, second.r), channel(first.g, second.g), channel(first.b, second.b)};
        // Both pictures are one flat colour, so the centre shows the weights and not the twist.
        const Rgba got = Centre(Frame(processor, Picture(second), {blur, 0.5F}, 0.08));
        EXPECT_TRUE(Same(got, expected, 4.0F / 255.0F)) << got << " not " << expected;
    }
}

TEST_F(ColourFeedbackEffectTest, WithoutAUsablePictureNothingIsDrawn)
{
    Irisation irisation;
    RGBCycle cycle;
    TwirlFeedback twirl;
    // The list type is spelled out because pointers to three different classes give no common type
    // to deduce.
    for (Effect* effect : std::initializer_list<Effect*>{&irisation, &cycle, &twirl}) {
        ExpectHostileFramesHandled(*effect);
    }
}

} // namespace
