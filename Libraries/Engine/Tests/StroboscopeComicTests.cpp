/*
 * Draws the stroboscope and comic effects frame by frame and checks both the pictures read back
 * and the state their processors report. The tests choose the time of each frame themselves,
 * through SetFrameTime or the last argument of Frame, so pulse rates and panel switches can be
 * worked out by hand. The stroboscope's phase moves with the number of frames as well as with
 * time, so each extra call to Process changes the result. The beat sync test also installs its own
 * clock and tempo service, which ComicTest's TearDown releases again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "BuiltInEffectTestSupport.h"
#include "Effects/Comic/ComicPage.h"
#include "Effects/Comic/ComicProcessor.h"
#include "Effects/Stroboscope/StroboscopeProcessor.h"
#include "Services/Tempo/TempoService.h"
#include "Services/Tempo/TempoSource.h"
#include "System/SysTime.h"
#include "System/TimeService.h"

namespace {

using StroboscopeComicTest = BuiltInEffectTest;


TEST_F(StroboscopeComicTest, TheEffectsDescribeTheirParameters)
{
    Stroboscope strobe;
    Comic comic;
    ASSERT_EQ(strobe.GetParameterCount(), 3);
    EXPECT_STREQ(strobe.GetParameterName(2), L"Hard/soft");
    EXPECT_EQ(strobe.GetParameterDefault(0), 0.4F);
    EXPECT_EQ(strobe.GetParameterDefault(2), 1.0F);
    // The index just past the last parameter gives null instead of a name.
    EXPECT_EQ(strobe.GetParameterName(3), nullptr);
    EXPECT_STREQ(comic.GetName(), L"Comic");
    EXPECT_STREQ(comic.GetParameterName(0), L"BPM Sync Off/On");
    EXPECT_STREQ(comic.GetParameterName(1), L"Speed");
    EXPECT_EQ(comic.GetParameterDefault(1), 0.2F);
}

TEST_F(StroboscopeComicTest, TheStroboscopePulsesAtItsRatesAtSixtyFramesASecond)
{
    struct Case {
        float speed;
        int pulses;
    };
    // 0.1 a frame plus speed x 10 a second: 6, 10 and 16 pulses.
    const Case cases[] = {{0.0F, 6}, {0.4F, 10}, {1.0F, 16}};
    for (const Case& c : cases) {
        Stroboscope effect;
        auto& processor = static_cast<StroboscopeProcessor&>(Make(effect, 0.0));
        GPU_OLD::Texture2D* picture = Picture(kRed);
        int pulses = 0;
        float previous = 0.0F;
        for (int frame = 1; frame <= 60; ++frame) {
            processor.SetFrameTime(frame / 60.0);
            ASSERT_TRUE(processor.Process(renderer_.get(), Target(), picture, {kSide, kSide}, std::vector<float>{c.speed, 0.0F, 1.0F}));
            // The phase climbs towards 1 and wraps, so a value below the last frame's marks one
            // pulse. At speed 0.4 it gains 0.1 + 0.4 x 10 / 60, about 0.167 a frame, and wraps
            // about every sixth frame.
            pulses += processor.GetPhase() < previous ? 1 : 0;
            previous = processor.GetPhase();
        }
        // After 60 frames the phase has covered a whole number of units, so rounding decides
        // whether the last wrap falls on frame 60 or just after it.
        EXPECT_NEAR(pulses, c.pulses, 1) << c.speed;
    }
    EXPECT_FLOAT_EQ(StroboscopeProcessor::LevelAt(0.0F, true), 1.0F);
    EXPECT_NEAR(StroboscopeProcessor::LevelAt(0.5F, true), 0.0F, 1e-6);
    EXPECT_NEAR(StroboscopeProcessor::LevelAt(0.25F, true), 0.5F, 1e-5);
    EXPECT_FLOAT_EQ(StroboscopeProcessor::LevelAt(0.3F, false), 0.0F);
    EXPECT_FLOAT_EQ(StroboscopeProcessor::LevelAt(0.2F, false), 1.0F);
}

TEST_F(StroboscopeComicTest, TheStroboscopeFlashesToBlackWhiteOrTheNegative)
{
    const Rgba input = Quantised({0.2F, 0.6F, 0.8F, 1.0F});
    // After one frame at speed 0 the phase is 0.1.
    const float level = StroboscopeProcessor::LevelAt(0.1F, true);
    // Mixes a channel with its negative: level 0 leaves x, level 1 gives 1 - x.
    const auto negative = [&](float x) { return x * (1.0F - level) + (1.0F - x) * level; };
    struct Case {
        float mode;
        Rgba expected;
    };
    const Case cases[] = {
        {0.0F, {input.r * level, input.g * level, input.b * level}},
        {0.5F, {std::min(1.0F, input.r + level), std::min(1.0F, input.g + level), std::min(1.0F, input.b + level)}},
        {0.7F, {negative(input.r), negative(input.g), negative(input.b)}},
    };
    for (const Case& c : cases) {
        // Each mode gets a new effect and processor because the phase carries over between frames:
        // a second frame would stand at 0.2 and no longer match level.
        Stroboscope effect;
        Processor& processor = Make(effect, 0.0);
        const Rgba got = Centre(Frame(processor, Picture(input), {0.0F, c.mode, 1.0F}, 0.0));
        EXPECT_TRUE(Same(got, c.expected, 3.0F / 255.0F)) << c.mode << ": " << got << " not " << c.expected;
    }
    // Two values: the hard pulse, so the picture is unchanged or black.
    Stroboscope effect;
    // The time stays at 0, so the three frames stand at phases 0.1, 0.2 and 0.3. The hard level is
    // 1 at the first two and 0 at the third. Leaving out the third value selects the hard pulse
    // although that parameter's default is 1.
    Processor& processor = Make(effect, 0.0);
    EXPECT_TRUE(Same(Centre(Frame(processor, Picture(input), {0.0F, 0.0F}, 0.0)), input));
    Frame(processor, Picture(input), {0.0F, 0.0F}, 0.0);
    EXPECT_TRUE(Same(Centre(Frame(processor, Picture(input), {0.0F, 0.0F}, 0.0)), kBlack));
}

TEST_F(StroboscopeComicTest, TheStroboscopeAfterTwoDaysPulsesAsNearItsStart)
{
    Stroboscope effect;
    auto& processor = static_cast<StroboscopeProcessor&>(Make(effect, 0.0));
    GPU_OLD::Texture2D* picture = Picture(kRed);
    const double start = 48.0 * 3600.0;
    processor.SetFrameTime(start);
    const std::vector<float> values{0.4F, 0.0F, 1.0F};
    ASSERT_TRUE(processor.Process(renderer_.get(), Target(), picture, {kSide, kSide}, values));
    const double phase = processor.GetPhase();
    // 0.4F is about 6e-9 above 0.4; times 1,728,000 that adds 0.0103, so the phase is about 0.1103
    // and the expected value has to widen 0.4F, not use 0.4. A float near 691200 moves in steps of
    // 0.0625, far coarser than the 1e-4 allowed here.
    EXPECT_NEAR(phase, std::fmod(static_cast<double>(0.4F) * start * 10.0 + 0.1, 1.0), 1e-4);
    for (int frame = 1; frame <= 60; ++frame) {
        processor.SetFrameTime(start + frame / 60.0);
        ASSERT_TRUE(processor.Process(renderer_.get(), Target(), picture, {kSide, kSide}, values));
    }
    // Sixty frames on: ten whole pulses and 60 x 0.1 + 4 = 10 phase units.
    EXPECT_NEAR(processor.GetPhase(), phase, 1e-3);
}

// The installed clock, set by the test: the tempo's metronome follows it.
class TestClock final : public SysTime {
public:
    int64_t GetMilliseconds() override { return milliseconds; }
    int64_t milliseconds = 0;
};

class ComicTest : public BuiltInEffectTest {
protected:
    void TearDown() override
    {
        // The tempo service is released before the clock its metronome follows. This also runs
        // after the tests that installed neither.
        TempoService::Release();
        BuiltInEffectTest::TearDown();
        SysTime::Release();
    }
};

TEST_F(ComicTest, PanelsShowTheMiddleOfThePictureInTheirProportions)
{
    BlackComicPage2 page;
    ASSERT_TRUE(page.BuildPanels());
    ASSERT_EQ(page.GetPanelCount(), 5);
    // A panel shows the picture's full extent along its longer side and a centred band along the
    // other. Panel 0 is 0.525 wide and 0.422 high, so its band is 0.422 / 0.525 = 0.804 of the
    // height.
    EXPECT_NEAR(page.GetPanel(0).GetVMin(), 0.5F - 0.422F / (2.0F * 0.52500004F), 1e-6);
    EXPECT_NEAR(page.GetPanel(0).GetVMin(), 0.098F, 1e-3);
    EXPECT_NEAR(page.GetPanel(0).GetVMax(), 0.902F, 1e-3);
    EXPECT_EQ(page.GetPanel(0).GetUMin(), 0.0F);
    // Panel 3 is taller than wide: a vertical band.
    EXPECT_NEAR(page.GetPanel(3).GetUMin(), 0.5F - 0.248F / (2.0F * 0.422F), 1e-6);
    EXPECT_EQ(page.GetPanel(3).GetVMax(), 1.0F);
}

TEST_F(ComicTest, PanelsSwitchByTimeAndHoldTheirStills)
{
    Comic effect;
    auto& processor = static_cast<ComicProcessor&>(Make(effect, 0.0));
    // Panel 0's picture lies around (-0.5, 0.5), panel 1's around (0.5, 0.5),
    // panel 2's around (-0.6, -0.5); the page is black between them.
    const std::vector<Rgba> first = Frame(processor, Picture(kRed), {}, 0.0);
    // The first frame also fills panels that are not live yet.
    EXPECT_TRUE(Same(AtDevice(first, -0.5F, 0.5F), kRed));
    EXPECT_TRUE(Same(AtDevice(first, 0.5F, 0.5F), kRed));
    EXPECT_TRUE(Same(AtDevice(first, -0.99F, -0.99F), kBlack));
    // No values: a switch every second.
    struct Step {
        double time;
        Rgba picture;
        int live;
    };
    // The frame at 1.01 becomes panel 0's still and makes panel 1 live. White at 1.5 shows in
    // panel 1 only until 2.2, when green replaces it as the still.
    const Step steps[] = {{0.5, kGreen, 0}, {1.01, kBlue, 1}, {1.5, kWhite, 1}, {2.2, kGreen, 2}};
    std::vector<Rgba> out;
    for (const Step& s : steps) {
        out = Frame(processor, Picture(s.picture), {}, s.time);
        EXPECT_EQ(processor.GetLivePanel(), s.live) << s.time;
    }
    // A panel freezes with the picture of its switch: panel 0 blue, panel 1
    // green; panel 2 is live; panel 4 still holds the first frame.
    EXPECT_TRUE(Same(AtDevice(out, -0.5F, 0.5F), kBlue)) << AtDevice(out, -0.5F, 0.5F);
    EXPECT_TRUE(Same(AtDevice(out, 0.5F, 0.5F), kGreen)) << AtDevice(out, 0.5F, 0.5F);
    EXPECT_TRUE(Same(AtDevice(out, -0.6F, -0.5F), kGreen)) << AtDevice(out, -0.6F, -0.5F);
    EXPECT_TRUE(Same(AtDevice(out, 0.5F, -0.5F), kRed)) << AtDevice(out, 0.5F, -0.5F);
    // Five panels on, panel 0 is live again.
    for (double t = 3.3; t < 6.0; t += 1.1) {
        Frame(processor, Picture(kRed), {}, t);
    }
    EXPECT_EQ(processor.GetLivePanel(), 0);
}

TEST_F(ComicTest, WithBeatSyncPanelsSwitchOnEverySecondBeatOfTheScriptedTempo)
{
    auto clock = std::make_shared<TestClock>();
    SysTime::Install(clock);
    TimeService::Instance();
    auto tempo = std::make_shared<TempoService>(false);
    tempo->GetSource(TempoService::kManualSlot)->SetTempo(120);
    TempoService::Install(tempo);
    Comic effect;
    auto& processor = static_cast<ComicProcessor&>(Make(effect, 0.0));
    GPU_OLD::Texture2D* picture = Picture(kRed);
    // Frames 0.1 s apart; a beat every 0.5 s, held for one frame at least.
    int switches = 0;
    int previous = 0;
    for (int frame = 0; frame <= 40; ++frame) {
        clock->milliseconds = frame * 100;
        // The clock moves and the tempo ticks before the frame is drawn, so the processor meets
        // the beat of that same frame. At 120 beats a minute a beat falls on every fifth frame.
        tempo->Tick();
        Frame(processor, picture, {1.0F, 0.2F}, frame * 0.1);
        switches += processor.GetLivePanel() != previous ? 1 : 0;
        previous = processor.GetLivePanel();
    }
    // Eight beats in 4 s: a switch after every second one.
    EXPECT_NEAR(processor.GetBeatCount(), 8, 1);
    EXPECT_NEAR(switches, processor.GetBeatCount() / 2, 1);
    // Seven beats would give 7 / 2 = 3, and the tolerance above would then accept 2 switches; this
    // bound does not.
    EXPECT_GE(switches, 3);
}

TEST_F(StroboscopeComicTest, WithoutAUsablePictureNothingIsDrawn)
{
    Stroboscope strobe;
    Comic comic;
    // The list type is spelled out because the two pointers have different types, from which no
    // common element type is deduced.
    for (Effect* effect : std::initializer_list<Effect*>{&strobe, &comic}) {
        ExpectHostileFramesHandled(*effect);
    }
}

} // namespace
