#include <gtest/gtest.h>

#include <cstdlib>

#include "BuiltInEffectTestSupport.h"
#include "Effects/EarthQuake/EarthQuakeProcessor.h"
#include "Effects/LarsenSimple/LarsenSimpleProcessor.h"
#include "Effects/Mirror/MirrorProcessor.h"
#include "Effects/MotionBlur/MotionBlurProcessor.h"

namespace {

using MotionMirrorEffectTest = BuiltInEffectTest;

TEST_F(MotionMirrorEffectTest, TheEffectsDescribeTheirParameters)
{
    EarthQuake earthQuake;
    LarsenSimple larsen;
    Mirror mirror;
    MotionBlur blur;
    struct Case {
        Effect* effect;
        const wchar_t* display;
        const wchar_t* first;
        float firstDefault;
        const wchar_t* second;
        float secondDefault;
    };
    const Case cases[] = {{&earthQuake, L"EarthQuake", L"EarthQuake", 0.5F, L"Update Speed", 0.5F},
                          {&larsen, L"Larsen", L"Size", 0.2F, L"Rotation", 0.5F},
                          {&mirror, L"Mirror", L"X", 0.5F, L"Y", 0.5F},
                          {&blur, L"Motion Blur", L"Blur level", 0.5F, L"Burn", 0.0F}};
    for (const Case& c : cases) {
        EXPECT_STREQ(c.effect->GetName(), c.display);
        EXPECT_EQ(c.effect->GetRequiredGpuLevel(), 0);
        ASSERT_EQ(c.effect->GetParameterCount(), 2);
        EXPECT_STREQ(c.effect->GetParameterName(0), c.first);
        EXPECT_STREQ(c.effect->GetParameterName(1), c.second);
        EXPECT_EQ(c.effect->GetParameterDefault(0), c.firstDefault);
        EXPECT_EQ(c.effect->GetParameterDefault(1), c.secondDefault);
        EXPECT_EQ(c.effect->GetParameterName(2), nullptr);
    }
}

TEST_F(MotionMirrorEffectTest, EarthQuakeAtAmplitudeZeroRedrawsTheWholePicture)
{
    EarthQuake effect;
    Processor& processor = Make(effect);
    GPU_OLD::Texture2D* picture = Quartered();
    const std::vector<Rgba> out = Frame(processor, picture, {0.0F, 1.0F}, 0.0, kGreen);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            EXPECT_TRUE(Same(At(out, x, y), QuarterColour(x < kSide / 2, y < kSide / 2))) << x << ", " << y;
        }
    }
}

TEST_F(MotionMirrorEffectTest, EarthQuakeShakesWithTheSeededGeneratorForAThirdOfItsInterval)
{
    EarthQuake effect;
    Processor& processor = Make(effect);
    GPU_OLD::Texture2D* red = Picture(kRed);
    // Amplitude 1, speed 0: a shake every 0.25 s, held for 0.0833 s.
    struct Case {
        double time;
        bool newShake;
        bool shaken;
    };
    const Case cases[] = {{0.0, true, true},  {0.05, false, true}, {0.1, false, false},
                          {0.2, false, false}, {0.26, true, true},  {0.36, false, false}};
    float x = 0.0F;
    float y = 0.0F;
    float h = 1.0F;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.time);
        const unsigned seed = 1234 + static_cast<unsigned>(c.time * 100);
        std::srand(seed);
        const float q1 = static_cast<float>(std::rand()) * 4.656612873077393e-10F;
        const float q2 = static_cast<float>(std::rand()) * 4.656612873077393e-10F;
        const float q3 = static_cast<float>(std::rand()) * 4.656612873077393e-10F;
        if (c.newShake) {
            x = (2.0F * q1 - 1.0F) * 0.25F;
            y = (2.0F * q2 - 1.0F) * 0.25F;
            h = (0.25F * (q3 - 1.0F) + 2.0F) * 0.5F;
        }
        std::srand(seed);
        const std::vector<Rgba> out = Frame(processor, red, {1.0F, 0.0F}, c.time, kGreen);
        if (c.shaken) {
            ExpectRectangle(out, x - h, x + h, y - h, y + h, kRed, kBlack);
        } else {
            ExpectRectangle(out, -1.0F, 1.0F, -1.0F, 1.0F, kRed, kBlack);
        }
    }
}

TEST_F(MotionMirrorEffectTest, LarsenShowsItsFirstFrameUnchangedThenFeedsItBackShrunkAndTurned)
{
    LarsenSimple effect;
    Processor& processor = Make(effect);
    GPU_OLD::Texture2D* quartered = Quartered();
    const std::vector<Rgba> first = Frame(processor, quartered, {0.5F, 0.0F}, 0.0);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            EXPECT_TRUE(Same(At(first, x, y), QuarterColour(x < kSide / 2, y < kSide / 2))) << x << ", " << y;
        }
    }
    // Rotation 0 turns a quarter anticlockwise: the previous top left (red)
    // lies at the bottom left of the half-size copy, over the new white frame.
    const std::vector<Rgba> second = Frame(processor, Picture(kWhite), {0.5F, 0.0F}, 0.04);
    EXPECT_TRUE(Same(AtDevice(second, -0.25F, -0.25F), kRed)) << AtDevice(second, -0.25F, -0.25F);
    EXPECT_TRUE(Same(AtDevice(second, -0.25F, 0.25F), kGreen)) << AtDevice(second, -0.25F, 0.25F);
    EXPECT_TRUE(Same(AtDevice(second, 0.25F, -0.25F), kBlue)) << AtDevice(second, 0.25F, -0.25F);
    EXPECT_TRUE(Same(AtDevice(second, -0.8F, 0.8F), kWhite));
    EXPECT_TRUE(Same(AtDevice(second, 0.8F, -0.8F), kWhite));
    // Size 1 collapses the feedback to nothing: the input alone.
    const std::vector<Rgba> third = Frame(processor, Picture(kBlue), {1.0F, 0.5F}, 0.08);
    ExpectRectangle(third, -1.0F, 1.0F, -1.0F, 1.0F, kBlue, kBlue);
}

TEST_F(MotionMirrorEffectTest, MirrorFoldsThePictureAroundItsCentre)
{
    Mirror effect;
    Processor& processor = Make(effect);
    GPU_OLD::Texture2D* quartered = Quartered();
    // At the defaults: four quarter-size copies, mirrored away from the centre.
    const std::vector<Rgba> folded = Frame(processor, quartered, {0.5F, 0.5F}, 0.0);
    struct Probe {
        float x;
        float y;
        bool left;
        bool top;
    };
    const Probe probes[] = {
        {-0.75F, -0.25F, true, true},  {-0.25F, -0.75F, false, false}, // lower left, upright
        {0.75F, -0.25F, true, true},   {0.25F, -0.25F, false, true},   // lower right, left to right
        {-0.75F, 0.25F, true, true},   {-0.75F, 0.75F, true, false},   // upper left, top to bottom
        {0.75F, 0.75F, true, false},   {0.25F, 0.25F, false, true},    // upper right, both ways
    };
    for (const Probe& p : probes) {
        EXPECT_TRUE(Same(AtDevice(folded, p.x, p.y), QuarterColour(p.left, p.top))) << p.x << ", " << p.y;
    }
    // At x 0 and y 1 the last copy fills the target, mirrored both ways.
    const std::vector<Rgba> corner = Frame(processor, quartered, {0.0F, 1.0F}, 0.04);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            EXPECT_TRUE(Same(At(corner, x, y), QuarterColour(x >= kSide / 2, y >= kSide / 2))) << x << ", " << y;
        }
    }
}

TEST_F(MotionMirrorEffectTest, MotionBlurMixesEachFrameIntoItsTrailByItsWeight)
{
    struct Case {
        float level;
        float burn;
    };
    const Case cases[] = {{0.0F, 0.0F}, {0.5F, 0.0F}, {1.0F, 0.0F}, {0.8F, 0.5F}};
    const Rgba dark = Quantised({0.2F, 0.4F, 0.8F, 1.0F});
    const Rgba light = Quantised({0.8F, 0.6F, 0.0F, 1.0F});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " burn " << c.burn);
        MotionBlur effect;
        Processor& processor = Make(effect);
        // The first frame's weight is 1: the trail is the input.
        const std::vector<Rgba> first = Frame(processor, Picture(dark), {c.level, 0.0F}, 0.0);
        EXPECT_TRUE(Same(At(first, 3, 3), dark)) << At(first, 3, 3);
        const std::vector<Rgba> second = Frame(processor, Picture(light), {c.level, c.burn}, 0.04);
        const float a = (1.0F - c.level) * 0.5F + 0.01F;
        const auto channel = [&](float in, float before) {
            const float trail = in * a + before * (1.0F - a);
            return std::min(1.0F, trail + trail * c.level * c.burn + in * c.level * 0.25F * c.burn);
        };
        const Rgba expected{channel(light.r, dark.r), channel(light.g, dark.g), channel(light.b, dark.b)};
        EXPECT_TRUE(Same(At(second, 8, 8), expected, 3.5F / 255.0F)) << At(second, 8, 8) << " not " << expected;
    }
}

TEST_F(MotionMirrorEffectTest, WithoutAUsablePictureNothingIsDrawn)
{
    EarthQuake earthQuake;
    LarsenSimple larsen;
    Mirror mirror;
    MotionBlur blur;
    for (Effect* effect : std::initializer_list<Effect*>{&earthQuake, &larsen, &mirror, &blur}) {
        ExpectHostileFramesHandled(*effect);
    }
}

} // namespace
