#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "BuiltInEffectTestSupport.h"
#include "Effects/RotoZoom/RotoZoomProcessor.h"
#include "Effects/SplitScrolling/SplitScrollingProcessor.h"
#include "Effects/Strips/StripsProcessor.h"

namespace {

using MotionEffectTest = BuiltInEffectTest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kTurn = 6.283185307179586;
constexpr double kTwoDays = 48.0 * 3600.0;

TEST_F(MotionEffectTest, TheEffectsDescribeTheirParameters)
{
    RotoZoom rotoZoom;
    SplitScrolling split;
    Strips strips;
    EXPECT_STREQ(rotoZoom.GetName(), L"RotoZoom");
    EXPECT_STREQ(rotoZoom.GetParameterName(0), L"Rotation Speed");
    EXPECT_STREQ(rotoZoom.GetParameterName(1), L"Zoom Speed");
    EXPECT_EQ(rotoZoom.GetParameterDefault(1), 0.8F);
    EXPECT_EQ(rotoZoom.GetParameterDefault(5), 0.8F);
    EXPECT_STREQ(split.GetName(), L"Split Scrolling");
    EXPECT_EQ(split.GetParameterDefault(0), 0.25F);
    EXPECT_EQ(split.GetParameterDefault(2), -1.0F);
    EXPECT_STREQ(strips.GetName(), L"Strips");
    EXPECT_STREQ(strips.GetParameterName(3), L"Mode");
    EXPECT_EQ(strips.GetParameterDefault(0), 0.2F);
}

TEST_F(MotionEffectTest, RotoZoomTurnsAndZoomsAtItsRates)
{
    RotoZoom effect;
    struct Case {
        std::vector<float> values;
        double delta;
        float angle;
        float phase;
    };
    const Case cases[] = {
        {{0.5F, 0.8F}, 0.5, 0.0F, 0.45F}, // the defaults: 0.9 zoom cycles a second, no turn
        {{}, 0.1, 0.5F, 0.85F},           // no values: +5 radians a second, zooming back
        {{1.0F, 0.5F}, 0.1, -0.5F, 0.0F},
    };
    for (const Case& c : cases) {
        auto& processor = static_cast<RotoZoomProcessor&>(Make(effect, 1.0));
        Frame(processor, Picture(kRed), c.values, 1.0 + c.delta);
        EXPECT_NEAR(processor.GetAngle(), c.angle, 1e-5);
        EXPECT_NEAR(processor.GetPhase(), c.phase, 1e-5);
    }
    EXPECT_FLOAT_EQ(RotoZoomProcessor::TileSize(0.0F), 2.0F / 15.001F);
    EXPECT_FLOAT_EQ(RotoZoomProcessor::TileSize(0.5F), 12.0F / 15.001F);
}

TEST_F(MotionEffectTest, RotoZoomAtHalfPhaseShowsTilesOfPointEightAlone)
{
    RotoZoom effect;
    Processor& processor = Make(effect, 0.0);
    // Zoom speed 1 for a third of a second: phase 0.5, tiles 12 / 15.001 and
    // the cross-fading layer invisible.
    const std::vector<Rgba> out = Frame(processor, Quartered(), {0.5F, 1.0F}, 1.0 / 3.0);
    EXPECT_TRUE(Same(AtDevice(out, -0.19F, 0.19F), kRed)) << AtDevice(out, -0.19F, 0.19F);
    EXPECT_TRUE(Same(AtDevice(out, 0.19F, 0.19F), kGreen)) << AtDevice(out, 0.19F, 0.19F);
    EXPECT_TRUE(Same(AtDevice(out, 0.19F, -0.19F), QuarterColour(false, false)));
    EXPECT_TRUE(Same(AtDevice(out, 0.56F, 0.19F), kRed)) << AtDevice(out, 0.56F, 0.19F);
}

// What one layer of tiles shows at a point (device units, y upwards): each
// tile holds the whole picture upright in its own turned axes, so the point
// shows one of the picture's quarters, or nothing outside the 17 x 17 tiles.
// Unsure near a tile's or a quarter's edge, where the rasterising or the
// filtering of the picture decides.
struct TiledPoint {
    bool sure = false;
    bool covered = false;
    bool left = false;
    bool top = false;
};

TiledPoint Tiled(double x, double y, double tile, double angle)
{
    // Back through the turn, in tiles.
    const double u = (std::cos(angle) * x - std::sin(angle) * y) / tile;
    const double v = (std::sin(angle) * x + std::cos(angle) * y) / tile;
    const double column = std::floor(u + 0.5);
    const double row = std::floor(v + 0.5);
    // The picture's coordinates in the tile: 0 at its left and top.
    const double across = u - column + 0.5;
    const double down = 0.5 - (v - row);
    constexpr double kMargin = 0.05;
    const auto clear = [](double t) {
        return std::fabs(t) > kMargin && std::fabs(t - 0.5) > kMargin && std::fabs(t - 1.0) > kMargin;
    };
    TiledPoint point;
    point.sure = clear(across) && clear(down);
    point.covered = std::fabs(column) <= 8.0 && std::fabs(row) <= 8.0;
    point.left = across < 0.5;
    point.top = down < 0.5;
    return point;
}

TEST_F(MotionEffectTest, RotoZoomShowsItsTwoTilingsAtEveryTurnAndZoom)
{
    RotoZoom effect;
    struct Case {
        float rotation;
        float zoom;
        double time;
    };
    // From a start at 0: turns of 0.3, -1, 2, 3 and 0 radians; zoom phases
    // 0.12, 0.3, 0.45, 0.55 and 0.1.
    const Case cases[] = {
        {0.2F, 0.9F, 0.1}, {1.0F, 1.0F, 0.2}, {0.1F, 0.8F, 0.5}, {0.0F, 0.75F, 0.6}, {0.5F, 0.0F, 1.0 / 3.0},
    };
    for (const Case& c : cases) {
        auto& processor = static_cast<RotoZoomProcessor&>(Make(effect, 0.0));
        const std::vector<Rgba> out = Frame(processor, Quartered(), {c.rotation, c.zoom}, c.time);
        const double angle = processor.GetAngle();
        const float phase = processor.GetPhase();
        const auto phase2 = static_cast<float>(std::fmod(static_cast<double>(phase) + 0.5, 1.0));
        const double opacity = std::sin(static_cast<double>(phase2) * 3.141592);
        SCOPED_TRACE(testing::Message() << "angle " << angle << ", phase " << phase);
        int checked = 0;
        for (int row = 0; row < kSide; ++row) {
            for (int column = 0; column < kSide; ++column) {
                const double x = (column + 0.5) * 2.0 / kSide - 1.0;
                const double y = 1.0 - (row + 0.5) * 2.0 / kSide;
                const TiledPoint main = Tiled(x, y, RotoZoomProcessor::TileSize(phase), angle);
                const TiledPoint fading = Tiled(x, y, RotoZoomProcessor::TileSize(phase2), angle);
                if (!main.sure || !fading.sure) {
                    continue;
                }
                // The main tiling replaces the cleared target; the other is
                // laid over it at its opacity.
                Rgba expected = main.covered ? QuarterColour(main.left, main.top) : Rgba{0.0F, 0.0F, 0.0F, 0.0F};
                if (fading.covered) {
                    const Rgba over = QuarterColour(fading.left, fading.top);
                    const auto mix = [&](float below, float above) {
                        return static_cast<float>(opacity * above + (1.0 - opacity) * below);
                    };
                    expected = {mix(expected.r, over.r), mix(expected.g, over.g), mix(expected.b, over.b), 1.0F};
                }
                EXPECT_TRUE(Same(At(out, column, row), expected))
                    << "at " << column << ", " << row << ": " << At(out, column, row) << " not " << expected;
                ++checked;
            }
        }
        // Most of the picture lies clear of the edges.
        EXPECT_GE(checked, kSide * kSide / 4);
    }
}

TEST_F(MotionEffectTest, RotoZoomAfterTwoDaysStillTurnsAndZoomsByExactSteps)
{
    RotoZoom effect;
    auto& processor = static_cast<RotoZoomProcessor&>(Make(effect, 0.0));
    GPU_OLD::Texture2D* picture = Picture(kRed);
    Frame(processor, picture, {0.3F, 0.9F}, kTwoDays);
    const double angle = processor.GetAngle();
    const double phase = processor.GetPhase();
    EXPECT_GE(angle, -kTurn);
    EXPECT_LT(angle, kTurn);
    EXPECT_GE(phase, 0.0);
    EXPECT_LT(phase, 1.0);
    // 120 frames at 60 a second: 0.4 turns back and 0.24 zoom cycles, as
    // near the start.
    double time = kTwoDays;
    for (int frame = 0; frame < 120; ++frame) {
        time += 1.0 / 60.0;
        Frame(processor, picture, {0.3F, 0.9F}, time);
    }
    const double turned = std::fmod(angle + static_cast<double>(0.3F - 0.5F) * -10.0 * 2.0, kTurn);
    EXPECT_NEAR(processor.GetAngle(), turned, 1e-3);
    EXPECT_NEAR(processor.GetPhase(), std::fmod(phase + static_cast<double>(0.9F - 0.5F) * 3.0 * 2.0, 1.0), 1e-3);
}

TEST_F(MotionEffectTest, SplitScrollingFollowsItsLayoutTable)
{
    using Layout = SplitScrollingProcessor::Layout;
    const Layout middle{{-1.0F, -0.5F, 0.5F, 1.0F}, {9, 6, 9}};
    const Layout top{{-1.0F, -0.5F, 0.0F, 1.0F}, {9, 9, 6}};
    const Layout bottom{{-1.0F, 0.0F, 0.5F, 1.0F}, {6, 9, 9}};
    struct Case {
        float mode;
        const Layout* layout;
    };
    const Case cases[] = {{0.0F, &middle}, {0.1F, &middle}, {0.2F, &top},    {0.4F, &bottom}, {0.45F, &bottom},
                          {0.5F, &middle}, {0.7F, &top},    {1.0F, &middle}, {kNaN, &middle}};
    for (const Case& c : cases) {
        const Layout got = SplitScrollingProcessor::LayoutFor(c.mode);
        EXPECT_EQ(got.borders, c.layout->borders) << c.mode;
        EXPECT_EQ(got.counts, c.layout->counts) << c.mode;
    }
}

TEST_F(MotionEffectTest, SplitScrollingMovesItsBandsAtTheShapedRates)
{
    struct Case {
        float speed;
        double rate;
    };
    const Case cases[] = {{0.25F, -1.0}, {0.5F, 0.0}, {0.1F, -4.096}, {0.9F, 4.096}, {0.0F, -46.656}, {1.0F, 46.656}};
    for (const Case& c : cases) {
        EXPECT_NEAR(SplitScrollingProcessor::RateFor(c.speed), c.rate, 1e-4) << c.speed;
    }
    SplitScrolling effect;
    auto& processor = static_cast<SplitScrollingProcessor&>(Make(effect, 0.0));
    Frame(processor, Picture(kRed), {0.1F, 0.0F}, 0.5);
    // -2.048, +2.048 and -3.072, each within one period of 2.
    EXPECT_NEAR(processor.GetOffsets()[0], -0.048F, 1e-4);
    EXPECT_NEAR(processor.GetOffsets()[1], 0.048F, 1e-4);
    EXPECT_NEAR(processor.GetOffsets()[2], -1.072F, 1e-4);
}

TEST_F(MotionEffectTest, SplitScrollingDrawsItsBandsAndScrollsThem)
{
    SplitScrolling effect;
    Processor& processor = Make(effect, 0.0);
    GPU_OLD::Texture2D* quartered = Quartered();
    // Horizontal, still: the middle band's tiles are one unit long from -2.
    const std::vector<Rgba> still = Frame(processor, quartered, {0.5F, 0.0F}, 0.0);
    EXPECT_TRUE(Same(AtDevice(still, -0.81F, 0.19F), kRed)) << AtDevice(still, -0.81F, 0.19F);
    EXPECT_TRUE(Same(AtDevice(still, -0.19F, 0.19F), kGreen)) << AtDevice(still, -0.19F, 0.19F);
    EXPECT_TRUE(Same(AtDevice(still, 0.19F, 0.19F), kRed)) << AtDevice(still, 0.19F, 0.19F);
    EXPECT_TRUE(Same(AtDevice(still, 0.19F, -0.19F), kBlue)) << AtDevice(still, 0.19F, -0.19F);
    // Half a unit against the step: the middle band moves left.
    const double delta = 0.5 / 46.656;
    const std::vector<Rgba> moved = Frame(processor, quartered, {1.0F, 0.0F}, delta);
    EXPECT_TRUE(Same(AtDevice(moved, -0.31F, 0.19F), kRed)) << AtDevice(moved, -0.31F, 0.19F);
    EXPECT_TRUE(Same(AtDevice(moved, 0.31F, 0.19F), kGreen)) << AtDevice(moved, 0.31F, 0.19F);
    // Vertical: the middle band runs from x -0.5 to 0.5 with tiles up it.
    Processor& upright = Make(effect, 0.0);
    const std::vector<Rgba> vertical = Frame(upright, quartered, {0.5F, 0.5F}, 0.0);
    EXPECT_TRUE(Same(AtDevice(vertical, -0.31F, 0.69F), kRed)) << AtDevice(vertical, -0.31F, 0.69F);
    EXPECT_TRUE(Same(AtDevice(vertical, 0.31F, 0.69F), kGreen)) << AtDevice(vertical, 0.31F, 0.69F);
    EXPECT_TRUE(Same(AtDevice(vertical, -0.31F, 0.31F), kBlue)) << AtDevice(vertical, -0.31F, 0.31F);
}

TEST_F(MotionEffectTest, SplitScrollingAfterTwoDaysKeepsItsOffsetsExact)
{
    SplitScrolling effect;
    auto& processor = static_cast<SplitScrollingProcessor&>(Make(effect, 0.0));
    GPU_OLD::Texture2D* quartered = Quartered();
    double time = kTwoDays;
    for (int frame = 0; frame < 120; ++frame) {
        Frame(processor, quartered, {0.3F, 0.0F}, time);
        time += 1.0 / 60.0;
    }
    // Each offset within one period of 2 (a whole number of tiles of either
    // length) of the distance travelled.
    const double travelled = SplitScrollingProcessor::RateFor(0.3F) * (time - 1.0 / 60.0);
    const double factors[3] = {1.0, -1.0, 1.5};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(processor.GetOffsets()[k], std::fmod(travelled * factors[k], 2.0), 2e-3) << k;
    }
}

// The strips' starting state as a seeded generator gives it.
struct StripStart {
    float position[4];
    float halfWidth[4];
};

StripStart SeededStrips(unsigned seed)
{
    std::srand(seed);
    StripStart start{};
    for (int i = 0; i < 4; ++i) {
        start.position[i] = static_cast<float>(std::rand()) * 4.656612873077393e-10F;
        std::rand();
        start.halfWidth[i] = static_cast<float>(std::rand()) * 0.4F * 4.656612873077393e-10F;
        std::rand();
    }
    return start;
}

TEST_F(MotionEffectTest, StripsShapeTheirSpeed)
{
    EXPECT_FLOAT_EQ(StripsProcessor::ShapedSpeed(1.0F), 8.8F);
    EXPECT_FLOAT_EQ(StripsProcessor::ShapedSpeed(0.8F), 0.8F);
    EXPECT_FLOAT_EQ(StripsProcessor::ShapedSpeed(0.3F), 0.3F);
    Strips effect;
    std::srand(5);
    auto& processor = static_cast<StripsProcessor&>(Make(effect, 0.0));
    const float before = processor.GetPosition(0);
    Frame(processor, Picture(kRed), {1.0F, 0.0F}, 0.01);
    // Strip speed 0.1 x 5 x 8.8: 4.4 a second.
    EXPECT_NEAR(std::fabs(processor.GetPosition(0) - before), 0.044F, 1e-5);
}

TEST_F(MotionEffectTest, StripsOpenWindowsOntoThePictureAndMagnifyInTheZoomStyle)
{
    // A seed whose last strip is wide and well inside the screen.
    unsigned seed = 1;
    while (!(SeededStrips(seed).halfWidth[3] > 0.2F && SeededStrips(seed).position[3] > 0.3F &&
             SeededStrips(seed).position[3] < 0.7F)) {
        ++seed;
    }
    const StripStart start = SeededStrips(seed);
    GPU_OLD::Texture2D* gradient =
        PictureOf([](int x, int) { return Quantised({(static_cast<float>(x) + 0.5F) / kSide, 0.0F, 0.5F, 1.0F}); });
    Strips effect;
    std::srand(seed);
    Processor& windows = Make(effect, 0.0);
    // No time passes: the strips stay where they started.
    const std::vector<Rgba> out = Frame(windows, gradient, {0.2F, 0.0F}, 0.0, kGreen);
    constexpr float kMargin = 0.6F * 2.0F / kSide;
    for (int column = 0; column < kSide; ++column) {
        const float x = (static_cast<float>(column) + 0.5F) * 2.0F / kSide - 1.0F;
        bool inside = false;
        bool outside = true;
        for (int i = 0; i < 4; ++i) {
            const float centre = start.position[i] * 2.0F - 1.0F;
            inside = inside || std::fabs(x - centre) < start.halfWidth[i] - kMargin;
            outside = outside && std::fabs(x - centre) > start.halfWidth[i] + kMargin;
        }
        const Rgba got = At(out, column, 5);
        if (inside) {
            EXPECT_TRUE(Same(got, Quantised({(static_cast<float>(column) + 0.5F) / kSide, 0.0F, 0.5F}))) << column;
        } else if (outside) {
            EXPECT_TRUE(Same(got, Rgba{0.0F, 0.0F, 0.0F}) && got.a == 0.0F) << column << ": " << got;
        }
    }
    // The zoom style: the last strip magnifies 1.953125 times.
    std::srand(seed);
    Processor& zoomed = Make(effect, 0.0);
    const std::vector<Rgba> big = Frame(zoomed, gradient, {0.2F, 1.0F}, 0.0);
    const float centre = start.position[3] * 2.0F - 1.0F;
    int checked = 0;
    for (int column = 0; column < kSide; ++column) {
        const float x = (static_cast<float>(column) + 0.5F) * 2.0F / kSide - 1.0F;
        if (std::fabs(x - centre) < start.halfWidth[3] - kMargin) {
            const float u = (x * 0.512F + 1.0F) * 0.5F;
            EXPECT_NEAR(At(big, column, 5).r, u, 3.0F / 255.0F) << column;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1);
}

TEST_F(MotionEffectTest, WithoutAUsablePictureNothingIsDrawn)
{
    RotoZoom rotoZoom;
    SplitScrolling split;
    Strips strips;
    for (Effect* effect : std::initializer_list<Effect*>{&rotoZoom, &split, &strips}) {
        ExpectHostileFramesHandled(*effect);
    }
}

} // namespace
