// Every generator module drawn on llvmpipe through a generator, its colours
// read back, with the clock, tempo, beats, audio and channels scripted and
// rand() seeded.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GeneratorTestSupport.h"
#include "Generators/GeneratorPass.h"
#include "Generators/Modules/EffectModule.h"
#include "Generators/Modules/Particles.h"
#include "Generators/Modules/PlaneAndShape.h"
#include "Generators/Modules/StrobeAndSpectrum.h"
#include "Effects/Invert/Invert.h"
#include "Renderer/GPUSurface.h"

namespace {

const Rgba kGreen{0, 1, 0, 1};
const Rgba kBlack{0, 0, 0, 1};
const Rgba kRed{1, 0, 0, 1};

class GeneratorModuleDrawTest : public GeneratorGLTest {
protected:
    // The base fixture is set up first; the picture written after it is the one every pass from
    // OnePass names as its texture.
    void SetUp() override
    {
        GeneratorGLTest::SetUp();
        WritePicture("green.png", kGreen);
    }
    // One pass of the module reading the green picture, with its parameters.
    static std::string OnePass(const std::string& module, const std::string& parameters,
                               const std::string& clean = R"(clean="0,0,0")", const std::string& cameras = "")
    {
        // The texture parameter comes first and the caller's parameters follow it. All strings are
        // pasted into the XML unescaped, so clean has to be a whole attribute, and parameters and
        // cameras have to be complete elements.
        return GeneratorXml("M", "<pass module=\"" + module + "\" " + clean + "><parameter exp=\"texture = green\"/>" +
                                     parameters + "</pass>",
                            R"(<picture name="green" file="green.png"/>)", cameras);
    }
    static std::string Parameter(const std::string& expression)
    {
        return "<parameter exp=\"" + expression + "\"/>";
    }
    // A camera 3 units in front of the origin.
    static std::string NearCamera()
    {
        return R"(<camera module="ZoomingCamera" name="near"><parameter exp="distance_max = 3"/></camera>)";
    }
    // Pixels of the picture that show the green picture.
    int GreenPixels(Generator& generator)
    {
        int count = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                // Half brightness is the limit, so a pixel that is only partly covered counts when
                // green is the stronger share.
                count += Pixel(generator, x, y).g > 0.5F ? 1 : 0;
            }
        }
        return count;
    }
    template <typename Processor>
    static Processor& ProcessorOf(Generator& generator, size_t pass = 0)
    {
        // Processor must be the type that the pass's module creates, because the pointer cast
        // gives null for any other. A pass number out of range makes at() throw.
        return *dynamic_cast<Processor*>(generator.GetPasses().at(pass)->GetProcessor());
    }
};

TEST_F(GeneratorModuleDrawTest, FadeCopiesOverItsCornersWithEachCopyMode)
{
    // Default corners cover the target, opaque whatever the picture's alpha.
    WritePicture("clear.png", {0, 1, 0, 0.2F});
    Generator* whole = Started(GeneratorXml("F", R"(<pass module="Fade" clean="1,0,0"><parameter exp="texture = p"/></pass>)",
                                            R"(<picture name="p" file="clear.png"/>)"));
    ASSERT_NE(whole, nullptr);
    Frame(*whole, 0.1);
    // The target was cleared to red, so blending by the picture's alpha of 0.2 would leave 0.8 of
    // the red visible here.
    EXPECT_RGB_NEAR(Pixel(*whole, 0, 0), kGreen, 0.01);
    EXPECT_RGB_NEAR(Pixel(*whole, 15, 15), kGreen, 0.01);
    // The top-left quarter from A to D, at half opacity.
    Generator* quarter = Started(OnePass("Fade", Parameter("A = -1,1") + Parameter("B = -1,0") + Parameter("C = 0,0") +
                                                     Parameter("D = 0,1") + Parameter("factor = 0.5"),
                                         R"(clean="1,0,0")"));
    ASSERT_NE(quarter, nullptr);
    Frame(*quarter, 0.1);
    // Half of green over half of red gives (0.5, 0.5, 0). Pixel 3 has its centre at 3.5 / 8 - 1 =
    // -0.56, well inside the quarter, while the two pixels below lie outside it and keep the clear
    // colour.
    EXPECT_RGB_NEAR(Pixel(*quarter, 3, 3), (Rgba{0.5F, 0.5F, 0, 1}), 0.02);
    EXPECT_RGB_NEAR(Pixel(*quarter, 12, 12), kRed, 0.01);
    EXPECT_RGB_NEAR(Pixel(*quarter, 12, 3), kRed, 0.01);
    // The expected colours combine the picture (0.25, 0.75, 1) with a background of 0.5 in each
    // channel. Add gives 0.75 and then stops at 1; subtract takes the picture from the background,
    // so 0.5 - 0.25 = 0.25 and the other channels stop at 0; multiply gives 0.125, 0.375 and 0.5.
    struct Mode {
        const char* name;
        Rgba expected;
    } modes[] = {{"copy", {0.25F, 0.75F, 1.0F, 1}},   {"add", {0.75F, 1.0F, 1.0F, 1}},
                 {"subtract", {0.25F, 0.0F, 0.0F, 1}}, {"multiply", {0.125F, 0.375F, 0.5F, 1}},
                 {"minimum", {0.25F, 0.5F, 0.5F, 1}},  {"maximum", {0.5F, 0.75F, 1.0F, 1}}};
    WritePicture("mix.png", {0.25F, 0.75F, 1.0F, 1});
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        Generator* mixed = Started(GeneratorXml("F", std::string(R"(<pass module="Fade" clean="0.5,0.5,0.5"><parameter exp="texture = p"/><parameter exp="mode = )") +
                                                         mode.name + "\"/></pass>",
                                                     R"(<picture name="p" file="mix.png"/>)"));
        ASSERT_NE(mixed, nullptr);
        Frame(*mixed, 0.1);
        EXPECT_RGB_NEAR(Pixel(*mixed, 8, 8), mode.expected, 0.02);
    }
}

TEST_F(GeneratorModuleDrawTest, BeatStrobFlashesAtItsMarksAtTheTempoAndIsBlackBetween)
{
    time_->SetTempo(120);
    time_->SetTicking(false);
    Generator* strobe = Started(OnePass("BeatStrob", ""));
    ASSERT_NE(strobe, nullptr);
    std::vector<double> flashes;
    // Steps of an eighth of a second are exact in binary, so the collected times can be compared
    // with == below. The 36 frames end at 4.5 s, before the restarted pattern reaches its first
    // mark again at 5 s.
    for (int k = 1; k <= 36; ++k) {
        const double t = 0.125 * k;
        Frame(*strobe, t);
        const Rgba centre = Pixel(*strobe, 8, 8);
        if (centre.g > 0.5F) {
            flashes.push_back(t);
        } else {
            // The trace names the frame time, because a failure inside the loop would otherwise
            // not tell which frame was wrong.
            SCOPED_TRACE(t);
            EXPECT_RGB_NEAR(centre, kBlack, 0.01);
        }
    }
    // Marks 1, 2, 3, 3.25 and 3.5 seconds, the restart at 4, then 1 s on.
    EXPECT_EQ(flashes, (std::vector<double>{1.0, 2.0, 3.0, 3.25, 3.5, 4.0}));
}

TEST_F(GeneratorModuleDrawTest, TheStrobePatternRestartsOnABeatNearItsEndAndFlashesOnceForAJump)
{
    // Advance takes the absolute time, the tempo and whether a beat fell on the frame. The pattern
    // measures each step from the time it was last given, here 0, so the two calls at time 0 show
    // the effect of the beat alone.
    SimpleStrobPattern2 pattern(0.0);
    // A beat at 3.95 restarts the cycle with a flash; one at 2.5 does nothing.
    pattern.SetPosition(3.95F);
    pattern.Advance(0.0, 120.0F, true);
    EXPECT_EQ(pattern.GetPosition(), 0.0F);
    EXPECT_EQ(pattern.GetFlash(), 1.0F);
    pattern.SetPosition(2.5F);
    pattern.Advance(0.0, 120.0F, true);
    EXPECT_EQ(pattern.GetPosition(), 2.5F);
    EXPECT_EQ(pattern.GetFlash(), 0.0F);
    // 2.9 to 3.4 in one slow frame passes two marks and flashes once.
    pattern.SetPosition(2.9F);
    // At tempo 120 the position moves one unit a second, so half a second leads from 2.9 to 3.4,
    // past the marks at 3 and 3.25.
    pattern.Advance(0.5, 120.0F, false);
    EXPECT_NEAR(pattern.GetPosition(), 3.4F, 1e-5);
    EXPECT_EQ(pattern.GetFlash(), 1.0F);
    // The next 0.05 s ends at 3.45, short of the mark at 3.5, so the flash of the frame before
    // must be gone.
    pattern.Advance(0.55, 120.0F, false);
    EXPECT_EQ(pattern.GetFlash(), 0.0F);
    // Tempo 0 and absurd tempos hold the rhythm where it is, without flashing.
    for (const float tempo : {0.0F, -5.0F, std::nanf(""), 1e-40F}) {
        pattern.SetPosition(1.5F);
        // The beat flag is set as well and must change nothing, since 1.5 is not near the end of
        // the cycle. The values tried are zero, a negative number, not-a-number and a number too
        // small for a normal float.
        pattern.Advance(10.0, tempo, true);
        EXPECT_EQ(pattern.GetPosition(), 1.5F) << tempo;
        EXPECT_EQ(pattern.GetFlash(), 0.0F);
    }
    pattern.Advance(11.0, 1e30F, false);
    // One second at a tempo of 1e30 would carry the position far beyond the cycle; whatever
    // happens to it, it has to stay below the length.
    EXPECT_LT(pattern.GetPosition(), pattern.GetLength());
}

TEST_F(GeneratorModuleDrawTest, AnimatedPlaneRestsFliesAndTwistsOnTheBeatsOf120Bpm)
{
    // A beat lasts 0.5 s at this tempo, so the durations checked below, 0.5, 1.0 and 1.5 s, are
    // one, two and three beats.
    time_->SetTempo(120);
    Generator* plane = Started(OnePass("AnimatedPlane", ""));
    ASSERT_NE(plane, nullptr);
    auto& processor = ProcessorOf<AnimatedPlaneProcessor>(*plane);
    // The first rest is already complete: it shows the plane filling the view.
    Frame(*plane, 0.01);
    EXPECT_RGB_NEAR(Pixel(*plane, 8, 8), kGreen, 0.01);
    EXPECT_RGB_NEAR(Pixel(*plane, 0, 15), kGreen, 0.01);
    int32_t phase = processor.GetPhase();
    int changes = 0;
    // Time runs on from the frame already drawn at 0.01 s up to 3.99 s in steps far shorter than a
    // beat, so that no phase passes unseen.
    for (int k = 2; k < 400; ++k) {
        const double t = 0.01 * k;
        Frame(*plane, t);
        // A new phase is known by its number or by a start equal to this frame's time. The second
        // test catches a phase that is followed by one of the same kind, such as a rest after a
        // rest, which the number alone would hide. The comparison is exact because t is the very
        // value handed to Frame.
        if (processor.GetPhase() == phase && processor.GetPhaseStart() != t) {
            continue;
        }
        const int32_t from = phase;
        phase = processor.GetPhase();
        const double d = processor.GetPhaseDuration();
        ++changes;
        SCOPED_TRACE(testing::Message() << "at " << t << " from " << from << " to " << phase);
        // Without the bass channel a rest always ends in a flight or a twist.
        if (from == AnimatedPlaneProcessor::kRest) {
            EXPECT_NE(phase, AnimatedPlaneProcessor::kRest);
            // A twist takes two beats or more, a flight exactly one or two.
            EXPECT_TRUE(phase == AnimatedPlaneProcessor::kTwist ? d >= 1.0 : (d == 0.5 || d == 1.0)) << d;
            // A rest is left only on a frame that carries a beat.
            EXPECT_TRUE(time_->IsBeat());
        } else if (from == AnimatedPlaneProcessor::kAway) {
            // A flight away is always followed by the way back, which takes one beat, and the way
            // back by a twist of two or three.
            EXPECT_EQ(phase, AnimatedPlaneProcessor::kBack);
            EXPECT_EQ(d, 0.5);
        } else if (from == AnimatedPlaneProcessor::kBack) {
            EXPECT_EQ(phase, AnimatedPlaneProcessor::kTwist);
            EXPECT_TRUE(d == 1.0 || d == 1.5) << d;
        }
    }
    // Guards the checks above: a plane that never left its rest would pass them all without
    // running one.
    EXPECT_GE(changes, 3);
    // A flight 0.01 s past its planned half second draws the plane far off.
    generators_.clear();
}

TEST_F(GeneratorModuleDrawTest, AnimatedPlaneHoldsItsPoseAtTempoZero)
{
    time_->SetTempo(0);
    Generator* plane = Started(OnePass("AnimatedPlane", ""));
    ASSERT_NE(plane, nullptr);
    // The clock still advances, to 4.95 s in 99 frames, which is longer than the run at tempo 120
    // that has to show three changes or more.
    for (int k = 1; k < 100; ++k) {
        Frame(*plane, 0.05 * k);
    }
    EXPECT_EQ(ProcessorOf<AnimatedPlaneProcessor>(*plane).GetPhase(), AnimatedPlaneProcessor::kRest);
    EXPECT_RGB_NEAR(Pixel(*plane, 8, 8), kGreen, 0.01);
}

TEST_F(GeneratorModuleDrawTest, ShapeAudioTracesTheWaveformAsALineOrAFill)
{
    // Every sample at a quarter of full scale reads 0.5.
    analyser_->SetSamples(std::vector<int16_t>(256, 8192));
    const std::string band = Parameter("width = 0.25") + Parameter("resolution = 16");
    Generator* line = Started(OnePass("ShapeAudio", band));
    ASSERT_NE(line, nullptr);
    Frame(*line, 0.1);
    // y = 0.5 lies a quarter down the target: rows 3 and 4.
    EXPECT_RGB_NEAR(Pixel(*line, 8, 4), kGreen, 0.01);
    EXPECT_RGB_NEAR(Pixel(*line, 8, 8), kBlack, 0.01);
    EXPECT_RGB_NEAR(Pixel(*line, 8, 12), kBlack, 0.01);
    Generator* fill = Started(OnePass("ShapeAudio", band + Parameter("shape = fill")));
    Frame(*fill, 0.1);
    EXPECT_RGB_NEAR(Pixel(*fill, 8, 4), kGreen, 0.01);
    // The fill reaches from y = 0.5 down to the offset at y = 0, the border between rows 7 and 8.
    // Row 7 is thus the last green one, where the line left the middle black.
    EXPECT_RGB_NEAR(Pixel(*fill, 8, 7), kGreen, 0.01);
    EXPECT_RGB_NEAR(Pixel(*fill, 8, 12), kBlack, 0.01);
    // A negative sample fills from above the offset down to it.
    analyser_->SetSamples(std::vector<int16_t>(256, -8192));
    // The generator is still running and picks up the new samples on its next frame. The curve now
    // lies at y = -0.5, so rows 8 to 11 are filled, row 10 among them.
    Frame(*fill, 0.2);
    EXPECT_RGB_NEAR(Pixel(*fill, 8, 4), kBlack, 0.01);
    EXPECT_RGB_NEAR(Pixel(*fill, 8, 10), kGreen, 0.01);
    // Resolutions 0 and 1 draw nothing.
    for (const char* resolution : {"0", "1"}) {
        Generator* none = Started(OnePass("ShapeAudio", Parameter(std::string("resolution = ") + resolution)));
        Frame(*none, 0.3);
        EXPECT_RGB_NEAR(Pixel(*none, 8, 4), kBlack, 0.01);
    }
}

TEST_F(GeneratorModuleDrawTest, TheDeformationPresetsMoveTheGridOnceOrEveryFrame)
{
    // The bass channel is there as long as this object lives, which covers all presets.
    AudioChannels audio;
    // One row for each preset. NAN marks a corner whose position is not checked; for those rows
    // only the movement between frames counts.
    struct Preset {
        const char* name;
        // Whether the second frame moves the corner again; the expanding presets move the grid on
        // the first frame alone.
        bool everyFrame;
        float cornerX;  // the top-left corner after the first frame, bass 0
        float cornerY;
    } presets[] = {{"Expand", false, -1.01F, 1.01F}, {"QuickExpand", false, -1.02F, 1.02F},
                   {"Whirl", true, -0.98F, 1.0F},    {"LargeWhirl", true, NAN, NAN},
                   {"Rotate", true, NAN, NAN},       {"Random", true, NAN, NAN}};
    for (const Preset& preset : presets) {
        SCOPED_TRACE(preset.name);
        Generator* deformed = Started(OnePass("Deformation", Parameter(std::string("preset = ") + preset.name)));
        ASSERT_NE(deformed, nullptr);
        auto& processor = ProcessorOf<DeformatorProcessor>(*deformed);
        const auto corner = [&] {
            // The mesh is read anew at each call, and the first vertex is the top-left corner. The
            // values are copied, so an earlier result can be compared with a later one.
            const float* p = processor.GetGrid()->GetMesh()->GetPositions();
            return std::vector<float>{p[0], p[1]};
        };
        EXPECT_EQ(corner(), (std::vector<float>{-1.0F, 1.0F}));
        Frame(*deformed, 0.1);
        const std::vector<float> first = corner();
        if (!std::isnan(preset.cornerX)) {
            EXPECT_NEAR(first[0], preset.cornerX, 1e-5);
            EXPECT_NEAR(first[1], preset.cornerY, 1e-5);
        }
        // Raised for the second frame only, so that a preset driven by the bass has something to
        // react to. It goes back to 0 because the next preset's first corner is given for silence.
        audio.bass.SetValue(false, 0.7F);
        Frame(*deformed, 0.2);
        audio.bass.SetValue(false, 0.0F);
        EXPECT_EQ(corner() != first, preset.everyFrame);
        // The picture still covers the centre.
        EXPECT_RGB_NEAR(Pixel(*deformed, 8, 8), kGreen, 0.01);
        // A new start expands again from the grid's rest.
        deformed->DoStop();
        // Stop and start must bring back the undeformed grid. Expanding an already expanded one
        // would put the corner at 1.01 * 1.01 = 1.0201 instead of 1.01.
        ASSERT_TRUE(deformed->DoStart());
        Frame(*deformed, 0.3);
        if (!preset.everyFrame) {
            EXPECT_EQ(corner(), first);
        }
    }
}

TEST_F(GeneratorModuleDrawTest, DistortedShapeScattersAgainOnBeatsAndBassJumps)
{
    AudioChannels audio;
    // At 30 beats a minute a beat comes every 2 s, so the frames up to 1.2 s have none and any
    // scattering there is due to the bass.
    time_->SetTempo(30);
    Generator* shape = Started(OnePass("DistortedShape", Parameter("camera = near") + Parameter("size = 2"),
                                       R"(clean="0,0,0")", NearCamera()));
    ASSERT_NE(shape, nullptr);
    auto& processor = ProcessorOf<DistortedShapeProcessor>(*shape);
    // The start scatters the shape once by itself, so the later counts begin at 1.
    EXPECT_EQ(processor.GetScatterCount(), 1);
    Frame(*shape, 0.5);
    Frame(*shape, 1.0);
    EXPECT_EQ(processor.GetScatterCount(), 1);
    // A bass level 0.1 above the smoothed one scatters; a slow rise does not.
    audio.bass.SetValue(false, 0.5F);
    Frame(*shape, 1.1);
    EXPECT_EQ(processor.GetScatterCount(), 2);
    // The bass is still at 0.5: a level that is merely held must not scatter again.
    Frame(*shape, 1.2);
    EXPECT_EQ(processor.GetScatterCount(), 2);
    // The metronome's beat scatters.
    Frame(*shape, 2.5);
    ASSERT_TRUE(time_->IsBeat());
    EXPECT_EQ(processor.GetScatterCount(), 3);
    // Without a camera the generator cannot start.
    Write("g.xml", OnePass("DistortedShape", ""));
    // Started is not used here because the start has to fail. The file itself loads, and the
    // missing camera shows only in DoStart.
    Generator* blind = LoadGenerator("g.xml");
    ASSERT_NE(blind, nullptr);
    EXPECT_FALSE(blind->DoStart());
}

TEST_F(GeneratorModuleDrawTest, VolumeDrawsEachSolidThroughItsCamera)
{
    for (const char* shape : {"cube", "sphere", "plane", "cylinder", "donut"}) {
        SCOPED_TRACE(shape);
        Generator* volume = Started(OnePass("Volume", Parameter("camera = near") + Parameter(std::string("shape = ") + shape) +
                                                          Parameter("size = 1.5"),
                                            R"(clean="0,0,0")", NearCamera()));
        ASSERT_NE(volume, nullptr);
        Frame(*volume, 0.1);
        // The tube and the donut show their holes at the centre.
        EXPECT_GT(GreenPixels(*volume), 0);
        if (std::string(shape) != "cylinder" && std::string(shape) != "donut") {
            EXPECT_GT(Pixel(*volume, 8, 8).g, 0.5F);
        }
        // The solid must leave the corner free, which tells it from a picture simply copied over
        // the whole target.
        EXPECT_RGB_NEAR(Pixel(*volume, 0, 0), kBlack, 0.01);
    }
}

TEST_F(GeneratorModuleDrawTest, AnimatedParticlesCountSlotsStandStillOnBeatsAndRefuseUnknownModes)
{
    // A beat on the first frame after every tenth of a second.
    time_->SetTempo(600);
    Generator* particles = Started(OnePass("AnimatedParticles", Parameter("camera = near") + Parameter("particles = 2.5") +
                                                                    Parameter("size = 0.5"),
                                           R"(clean="0,0,0")", NearCamera()));
    ASSERT_NE(particles, nullptr);
    auto& processor = ProcessorOf<AnimatedParticlesProcessor>(*particles);
    // A count of 2.5 gives three particles, so index 2 is the last valid one and index 3 yields
    // null.
    EXPECT_EQ(processor.GetParticleCount(), 3U);
    ASSERT_NE(processor.GetParticle(2), nullptr);
    EXPECT_EQ(processor.GetParticle(3), nullptr);
    Frame(*particles, 0.025);
    EXPECT_GT(GreenPixels(*particles), 0);
    for (const double t : {0.05, 0.075, 0.1}) {
        Frame(*particles, t);
        // None of these frames may carry a beat: the one at 0.1 s ends on the beat, which is then
        // reported on the next frame at 0.125 s.
        ASSERT_FALSE(time_->IsBeat());
    }
    // On the beat frame every particle keeps its place.
    std::vector<std::array<float, 3>> before;
    for (size_t n = 0; n < 3; ++n) {
        // The positions are copied, because the particle objects go on changing with each frame.
        before.push_back(processor.GetParticle(n)->position);
    }
    Frame(*particles, 0.125);
    ASSERT_TRUE(time_->IsBeat());
    for (size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(processor.GetParticle(n)->position, before[n]);
    }
    Frame(*particles, 0.15);
    // Movement resumes on the next frame without a beat, which shows that the pause lasts for the
    // beat frame alone.
    EXPECT_NE(processor.GetParticle(0)->position, before[0]);
    // 100,000 particles fill the 1,024 slots and no more.
    Generator* crowd = Started(OnePass("AnimatedParticles", Parameter("camera = near") + Parameter("particles = 100000") +
                                                                Parameter("shape = plane"),
                                       R"(clean="0,0,0")", NearCamera()));
    ASSERT_NE(crowd, nullptr);
    EXPECT_EQ(ProcessorOf<AnimatedParticlesProcessor>(*crowd).GetParticleCount(), 1024U);
    // "Add" is not a copy mode: logged with its text, and the pass fails.
    Write("g.xml", OnePass("AnimatedParticles", Parameter("mode = Add")));
    // Built directly rather than through Started, because Load itself is expected to fail here.
    // ExpectLine runs the call, looks for the logged line and passes the result on.
    Generator refused(Path(L"gen:g.xml", true));
    EXPECT_FALSE(ExpectLine([&] { return refused.Load(); }, "Unknown copy mode \"Add\"", "AnimatedParticles", true));
}

TEST_F(GeneratorModuleDrawTest, ParticleAudioDrawsItsSquaresFromTheLeftEdgeToJustShortOfTheRight)
{
    Generator* row = Started(OnePass("ParticleAudio", Parameter("size = 0.25") + Parameter("resolution = 8")));
    ASSERT_NE(row, nullptr);
    Frame(*row, 0.1);
    // Eight squares over a width of 2 stand 0.25 apart, which puts the last one at -1 + 7 * 0.25 =
    // 0.75.
    EXPECT_EQ(ProcessorOf<ParticleAudioProcessor>(*row).GetDrawnCount(), 8);
    // Without audio the squares sit on y = 0 from x = -1 to 0.75.
    EXPECT_RGB_NEAR(Pixel(*row, 0, 8), kGreen, 0.01);
    // Column 13 has its centre at 13.5 / 8 - 1 = 0.69, within the square at 0.75, and row 7 is the
    // first row above y = 0.
    EXPECT_RGB_NEAR(Pixel(*row, 13, 7), kGreen, 0.01);
    EXPECT_RGB_NEAR(Pixel(*row, 8, 0), kBlack, 0.01);
    Generator* many = Started(OnePass("ParticleAudio", Parameter("resolution = 200")));
    Frame(*many, 0.1);
    // There are far more squares than the target has columns, and still none is left out.
    EXPECT_EQ(ProcessorOf<ParticleAudioProcessor>(*many).GetDrawnCount(), 200);
}

TEST_F(GeneratorModuleDrawTest, Spectrum3DDrawsACubePerBandAndRowOfHistory)
{
    // Ten bands at the top of the byte range, which the spectrum system reads as 1.0.
    analyser_->spectrum = std::vector<uint8_t>(10, 255);
    Generator* field = Started(OnePass("Spectrum3D", Parameter("camera = far") + Parameter("space = 0"),
                                       R"(clean="0,0,0")",
                                       R"(<camera module="ZoomingCamera" name="far"><parameter exp="distance_max = 30"/></camera>)"));
    ASSERT_NE(field, nullptr);
    Frame(*field, 0.1);
    // The ten bands are drawn for ten rows of history, 10 * 10 cubes, including the rows that are
    // still empty.
    EXPECT_EQ(ProcessorOf<Spectrum3DProcessor>(*field).GetDrawnCount(), 100);
    EXPECT_GT(Pixel(*field, 8, 8).g, 0.3F);
    // Each trigger moves the history a row on.
    EXPECT_FLOAT_EQ(GeneratorSpectrumSystem::Instance()->GetValue(0.5F), 1.0F);
    // The value at 0.5 comes from the newest row and the one at 1.5 from the row before it, which
    // stays 0 until a second frame has pushed the first spectrum back.
    EXPECT_EQ(GeneratorSpectrumSystem::Instance()->GetValue(1.5F), 0.0F);
    Frame(*field, 0.2);
    EXPECT_FLOAT_EQ(GeneratorSpectrumSystem::Instance()->GetValue(1.5F), 1.0F);
}

TEST_F(GeneratorModuleDrawTest, TheEffectModuleHandsTheEffectItsParametersPlusInfluenceTimesBass)
{
    // The fake effect writes into this record through a pointer, so it is declared before anything
    // that draws.
    ProcessorCalls calls;
    Effects().AddEffect(std::make_unique<FakeEffect>(L"Recorder", std::vector<std::wstring>{L"a"}, &calls), L"Test");
    // The third parameter is a word instead of a number and counts as 0 without failing the load.
    // The fourth has an influence but no value of its own, so it starts from 0 as well.
    const std::string parameters = Parameter("name = Recorder") + Parameter("param1 = 0.2") + Parameter("param2 = 0.4") +
                                   Parameter("param1_bass_influence = 1") + Parameter("param3 = many") +
                                   Parameter("param4_bass_influence = 0.5");
    // Without the bass channel the values are the parameters.
    Generator* effected = Started(OnePass("Effect", parameters));
    ASSERT_NE(effected, nullptr);
    Frame(*effected, 0.1);
    ASSERT_EQ(calls.values.size(), 1U);
    EXPECT_EQ(calls.values[0], (std::vector<float>{0.2F, 0.4F, 0.0F, 0.0F}));
    EXPECT_EQ(calls.afterFrames, 1);
    {
        // The inner block limits the bass channel to this one frame.
        AudioChannels audio;
        audio.bass.SetValue(false, 0.5F);
        Frame(*effected, 0.2);
    }
    ASSERT_EQ(calls.values.size(), 2U);
    // Each value is the parameter plus influence times bass: 0.2 + 1 * 0.5 = 0.7 for the first and
    // 0 + 0.5 * 0.5 = 0.25 for the fourth. The first is written as a sum of floats so that it
    // rounds like the result it is compared with.
    EXPECT_EQ(calls.values[1], (std::vector<float>{0.2F + 0.5F, 0.4F, 0.0F, 0.25F}));
    effected->DoStop();
    // Stopping the generator releases the effect's processor exactly once.
    EXPECT_EQ(calls.released, 1);
    // An effect the library does not have fails the file with its line.
    Write("g.xml", OnePass("Effect", Parameter("name = Missing")));
    Generator missing(Path(L"gen:g.xml", true));
    EXPECT_FALSE(ExpectLine([&] { return missing.Load(); },
                            "GENERATORS: EffectModuleProcessor could not find effect: Missing", "EffectModule", false));
}

TEST_F(GeneratorModuleDrawTest, TheEffectModuleDrawsThroughABuiltInEffectOfTheLibrary)
{
    Effects().AddEffect(std::make_unique<Invert>(), L"Colour");
    // The effect needs its own resources from this context before a generator can draw through it.
    ASSERT_TRUE(Effects().InitializeAll(Context()));
    Generator* inverted = Started(OnePass("Effect", Parameter("name = Invert") + Parameter("param1 = 1")));
    ASSERT_NE(inverted, nullptr);
    Frame(*inverted, 0.1);
    // Green (0, 1, 0) inverted is (1, 0, 1).
    EXPECT_RGB_NEAR(Pixel(*inverted, 8, 8), (Rgba{1, 0, 1, 1}), 0.02);
}

} // namespace
