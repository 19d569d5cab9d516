#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BuiltInEffectTestSupport.h"
#include "Effects/FishEye/FishEyeProcessor.h"
#include "Effects/Kaleido/KaleidoProcessor.h"
#include "Effects/Tiling/TilingProcessor.h"

namespace {

using GeometricEffectTest = BuiltInEffectTest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(GeometricEffectTest, TheEffectsDescribeTheirParameters)
{
    Tiling tiling;
    FishEye fishEye;
    Kaleido kaleido;
    EXPECT_STREQ(tiling.GetName(), L"Tiling");
    EXPECT_EQ(tiling.GetParameterCount(), 1);
    EXPECT_STREQ(tiling.GetParameterName(0), L"Level");
    EXPECT_EQ(tiling.GetParameterName(1), nullptr);
    EXPECT_EQ(tiling.GetParameterDefault(3), 0.5F);
    EXPECT_STREQ(fishEye.GetName(), L"Fish Eye");
    EXPECT_STREQ(fishEye.GetParameterName(1), L"Focal");
    EXPECT_EQ(fishEye.GetParameterDefault(0), 1.0F);
    EXPECT_EQ(fishEye.GetParameterDefault(1), 0.6F);
    EXPECT_STREQ(fishEye.GetParameterName(2), L"");
    EXPECT_STREQ(kaleido.GetName(), L"Kaleido");
    EXPECT_STREQ(kaleido.GetParameterName(1), L"Divisions");
    EXPECT_EQ(kaleido.GetParameterDefault(1), 0.2F);
    EXPECT_EQ(kaleido.GetParameterDefault(2), -1.0F);
    for (Effect* effect : std::initializer_list<Effect*>{&tiling, &fishEye, &kaleido}) {
        EXPECT_EQ(effect->GetRequiredGpuLevel(), 0);
    }
}

TEST_F(GeometricEffectTest, TilingLaysOutItsColumnsWithMarginTilesForWholeCounts)
{
    struct Case {
        float level;
        float across;
        int count;
    };
    const Case cases[] = {
        {0.0F, 1.001F, 3},   {0.5F, 5.25F, 7},    {1.0F, 18.001F, 20},
        {std::sqrt(1.0F / 17.0F), 2.001F, 4}, // a whole m: one more column
        {-3.0F, 1.001F, 3},  {40.0F, 18.001F, 20}, {kNaN, 1.001F, 3},
    };
    for (const Case& c : cases) {
        const TilingProcessor::Layout layout = TilingProcessor::LayoutFor(c.level);
        EXPECT_FLOAT_EQ(layout.across, c.across) << c.level;
        EXPECT_EQ(layout.count, c.count) << c.level;
    }
}

TEST_F(GeometricEffectTest, TilingCentresATileAndShowsItsNeighbours)
{
    Tiling effect;
    Processor& processor = Make(effect);
    // Two tiles across: the centre one spans -0.5 to 0.5.
    const std::vector<Rgba> two = Frame(processor, Quartered(), {std::sqrt(1.0F / 17.0F)}, 0.0);
    EXPECT_TRUE(Same(At(two, 4, 4), QuarterColour(true, true))) << At(two, 4, 4);
    EXPECT_TRUE(Same(At(two, 3, 4), QuarterColour(false, true))) << At(two, 3, 4);
    EXPECT_TRUE(Same(At(two, 11, 11), QuarterColour(false, false))) << At(two, 11, 11);
    EXPECT_TRUE(Same(At(two, 12, 11), QuarterColour(true, false))) << At(two, 12, 11);
    // Level 0: one tile over almost all of the target.
    const std::vector<Rgba> one = Frame(processor, Quartered(), {}, 0.04);
    EXPECT_TRUE(Same(At(one, 0, 0), QuarterColour(true, true)));
    EXPECT_TRUE(Same(At(one, 15, 15), QuarterColour(false, false)));
}

TEST_F(GeometricEffectTest, FishEyeTableIsTheIdentityAtLevelZeroAndTheCurveAtOne)
{
    FishEyeProcessor::RadialTable table{};
    FishEyeProcessor::BuildTable(0.0F, 0.6F, table);
    for (int k = 0; k < FishEyeProcessor::kTableSize; ++k) {
        EXPECT_FLOAT_EQ(table[static_cast<size_t>(k)], static_cast<float>(k) / 511.0F);
    }
    FishEyeProcessor::BuildTable(1.0F, 0.85F, table);
    // Without a fading ring the curve runs to the focal radius, then rises.
    const float q = 400.0F / 511.0F;
    EXPECT_NEAR(table[400], q + q * q * std::log(1.0F - q * q), 1e-6);
    EXPECT_NEAR(table[511], 1.0F, 1e-6);
    EXPECT_NEAR(table[435], 0.0F, 2e-3); // q 0.851: the rise begins at 0
    for (float focal : {-2.0F, 0.6F, 1.0F}) {
        FishEyeProcessor::BuildTable(1.0F, BuiltIn::Clamped01(focal), table);
        for (float value : table) {
            EXPECT_TRUE(std::isfinite(value)) << focal;
        }
    }
}

TEST_F(GeometricEffectTest, FishEyeAtLevelZeroSamplesAtTheRadiusOverRootTwo)
{
    FishEye effect;
    Processor& processor = Make(effect);
    // Red inside a square of half side 0.76, blue outside it.
    GPU_OLD::Texture2D* framed = PictureOf([](int x, int y) {
        const bool inside = x >= 2 && x <= 13 && y >= 2 && y <= 13;
        return inside ? kRed : kBlue;
    });
    const std::vector<Rgba> plain = Frame(processor, framed, {0.0F, 0.6F}, 0.0);
    // The corners (radius 1.33) sample at 0.94: inside the red square.
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            EXPECT_TRUE(Same(At(plain, x, y), kRed, 0.1F)) << x << ", " << y << ": " << At(plain, x, y);
        }
    }
    // The centre always samples the picture's centre.
    GPU_OLD::Texture2D* centred = PictureOf([](int x, int y) { return x >= 6 && x < 10 && y >= 6 && y < 10 ? kGreen : kBlue; });
    const std::vector<Rgba> bent = Frame(processor, centred, {1.0F, 0.6F}, 0.04);
    EXPECT_TRUE(Same(At(bent, 7, 7), kGreen, 0.1F)) << At(bent, 7, 7);
    EXPECT_TRUE(Same(At(bent, 8, 8), kGreen, 0.1F)) << At(bent, 8, 8);
}

TEST_F(GeometricEffectTest, KaleidoCountsItsWedges)
{
    struct Case {
        float divisions;
        int wedges;
    };
    const Case cases[] = {{0.0F, 4}, {0.2F, 8}, {0.5F, 20}, {1.0F, 36}, {60.0F, 36}, {-1.0F, 4}, {kNaN, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(KaleidoProcessor::WedgesFor(c.divisions), c.wedges) << c.divisions;
    }
}

// The kaleidoscope's symmetries: every second wedge shows the same
// triangle, turned; neighbours mirror each other across their border.
TEST_F(GeometricEffectTest, KaleidoWedgesRepeatAndMirror)
{
    struct Case {
        float divisions;
        // (x, y) -> the pixel that must match, in pixel-centre units.
        int turnX[2];
        int turnY[2];
        int mirrorX[2];
        int mirrorY[2];
    };
    // Four wedges: half a turn repeats, the 135 degree border mirrors
    // (x, y) to (-y, -x). Eight wedges: a quarter turn repeats, the y axis
    // mirrors.
    const Case cases[] = {{0.0F, {-1, 0}, {0, -1}, {0, -1}, {-1, 0}}, {0.2F, {0, -1}, {1, 0}, {-1, 0}, {0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "divisions " << c.divisions);
        Kaleido effect;
        Processor& processor = Make(effect);
        const std::vector<Rgba> out = Frame(processor, Quartered(), {0.0F, c.divisions}, 0.0);
        int compared = 0;
        for (int row = 0; row < kSide; ++row) {
            for (int column = 0; column < kSide; ++column) {
                // Pixel centres in units of half a pixel, odd numbers.
                const int x = 2 * column + 1 - kSide;
                const int y = kSide - 1 - 2 * row;
                if (std::abs(x) == std::abs(y)) {
                    continue; // on a border for both counts
                }
                const auto pixel = [&](int px, int py) { return At(out, (px + kSide - 1) / 2, (kSide - 1 - py) / 2); };
                const Rgba here = pixel(x, y);
                EXPECT_TRUE(Same(here, pixel(c.turnX[0] * x + c.turnX[1] * y, c.turnY[0] * x + c.turnY[1] * y)))
                    << column << ", " << row;
                EXPECT_TRUE(
                    Same(here, pixel(c.mirrorX[0] * x + c.mirrorX[1] * y, c.mirrorY[0] * x + c.mirrorY[1] * y)))
                    << column << ", " << row;
                ++compared;
            }
        }
        EXPECT_GT(compared, 200);
    }
}

TEST_F(GeometricEffectTest, KaleidoTurnsWithItsSpeedAndKeepsItsPrecisionForDays)
{
    Kaleido effect;
    Processor& still = Make(effect, 0.0);
    auto& stillKaleido = static_cast<KaleidoProcessor&>(still);
    Frame(still, Picture(kRed), {0.0F, 0.2F}, 1.0);
    EXPECT_EQ(stillKaleido.GetAngle(), 0.0F);
    // Speed 0.5 turns 2.5 radians a second.
    Processor& turning = Make(effect, 0.0);
    Frame(turning, Picture(kRed), {0.5F, 0.2F}, 0.1);
    EXPECT_NEAR(static_cast<KaleidoProcessor&>(turning).GetAngle(), 0.25F, 1e-6);

    // 48 hours on, frame by frame at 60 a second: still the exact turn.
    const double start = 48.0 * 3600.0;
    Processor& late = Make(effect, 0.0);
    GPU_OLD::Texture2D* picture = Quartered();
    double time = start;
    std::vector<Rgba> lateOut;
    for (int frame = 0; frame < 120; ++frame) {
        lateOut = Frame(late, picture, {0.5F, 0.2F}, time);
        time += 1.0 / 60.0;
    }
    const double expected = std::fmod(2.5 * (time - 1.0 / 60.0), 6.283185307179586);
    EXPECT_NEAR(static_cast<KaleidoProcessor&>(late).GetAngle(), expected, 2e-3);
    // A fresh processor brought to the same turn in one step draws the same.
    Processor& early = Make(effect, 0.0);
    const std::vector<Rgba> earlyOut = Frame(early, picture, {0.5F, 0.2F}, expected / 2.5);
    int differing = 0;
    for (size_t i = 0; i < earlyOut.size(); ++i) {
        differing += Same(earlyOut[i], lateOut[i]) ? 0 : 1;
    }
    EXPECT_LE(differing, 2);
}

TEST_F(GeometricEffectTest, WithoutAUsablePictureNothingIsDrawn)
{
    Tiling tiling;
    FishEye fishEye;
    Kaleido kaleido;
    for (Effect* effect : std::initializer_list<Effect*>{&tiling, &fishEye, &kaleido}) {
        ExpectHostileFramesHandled(*effect);
    }
}

} // namespace
