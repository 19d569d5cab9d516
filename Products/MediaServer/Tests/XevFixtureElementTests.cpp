/*
 * Renders frames of a layer graph and checks how the fixture edition and the simple edition differ
 * in effects and sources. A test shows a clip on a layer, selects a preset and runs frames; the
 * output colour tells what was drawn, and a journal records when effect processors are made,
 * started, stopped and deleted. The later tests add a live visual and a failing movie and read the
 * source controller, the log or the trace instead of the picture. Tests that compare the editions
 * build a graph for each row and drop it before the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FixtureEffectTestSupport.h"
#include "Engine/Graph/XevLayerElement.h"
#include "Engine/Graph/XevSourceElementBase.h"
#include "GraphRenderFixture.h"
#include "Model/FixtureEffectLibraryService.h"
#include "Renderer/GPUTypes.h"
#include "System/Path.h"
#include "Tracing/ZelTracingManager.h"
#include "ZelTest/FileBytes.h"

namespace {

using EngineTest::Colour;
using EngineTest::TestVisual;

using FixtureEffectTest::EffectJournal;
using FixtureEffectTest::PaintingEffect;
using FixtureEffectTest::ProcessorBehaviour;
using FixtureEffectTest::SelectPreset;

// The components run blue, green, red, alpha, so red is the third value and not the first.
constexpr Colour kGreen{0, 255, 0, 255};
constexpr Colour kBlueColour{255, 0, 0, 255};
constexpr Colour kRedColour{0, 0, 255, 255};

// The fixture edition's graph on llvmpipe with the painting effects in the
// effect library and their presets in the fixture-effect libraries.
class XevFixtureEffectTest : public GraphRenderTest {
protected:
    // Both effects work on the same journal_ and behaviour_. A test can therefore change
    // behaviour_ after the graph is built and see the change in the next frame, and journal_ holds
    // the events of both effects in one order.
    void SetUp() override
    {
        GraphRenderTest::SetUp();
        EffectLibrary& effects = *EffectLibrary::GetInstance();
        effects.AddEffect(std::make_unique<PaintingEffect>(L"Green", kGreen, journal_, behaviour_), L"Test");
        effects.AddEffect(std::make_unique<PaintingEffect>(L"Blue", kBlueColour, journal_, behaviour_), L"Test");
        ASSERT_TRUE(FixtureEffectTest::LoadPaintingPresets());
    }
    void TearDown() override
    {
        GraphRenderTest::TearDown();
        // Deleted after the base class has taken the graph down, and for every test, so that the
        // next SetUp loads the presets into a new service.
        delete FixtureEffectLibraryService::GetInstance();
    }

    static Layer& LayerAt(int index) { return *Project::Instance()->GetLayer(index); }
    static void SetLayerPreviewStyle(int32_t style)
    {
        Preferences::Record record = Preferences::Instance()->GetSettings();
        record.layerPreviewStyle = style;
        Preferences::Instance()->SetSettings(record);
    }

    EffectJournal journal_;
    ProcessorBehaviour behaviour_;
};

// Preset 9 holds no painting effect, so nothing is made and the clip stays red. Preset 1 makes and
// starts one processor on its first frame, and five frames give five draws but no second "make
// Green". Going back to 9 stops and deletes it, and the count stays at 5.
TEST_F(XevFixtureEffectTest, TheSelectedEntrysProcessorIsMadeOnceAndDrawsEveryFrame)
{
    Build(1);
    EngineTest::Show(LayerAt(0), kRed);
    SelectPreset(LayerAt(0), 9);
    EXPECT_EQ(RunFrame(), kRedColour);
    EXPECT_TRUE(journal_.Lines().empty());

    SelectPreset(LayerAt(0), 1);
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(RunFrame(), kGreen) << frame;
    }
    EXPECT_EQ(journal_.Lines(), (std::vector<std::string>{"make Green", "start Green"}));
    EXPECT_EQ(journal_.draws.load(), 5);

    // The EFFECT step leaves the library's presets: the picture passes unchanged.
    SelectPreset(LayerAt(0), 9);
    EXPECT_EQ(RunFrame(), kRedColour);
    EXPECT_EQ(journal_.Lines(), (std::vector<std::string>{"make Green", "start Green", "stop Green", "delete Green"}));
    EXPECT_EQ(journal_.draws.load(), 5);
}

TEST_F(XevFixtureEffectTest, AnotherEntryStopsAndDeletesTheOldProcessorBeforeTheNewOneIsMade)
{
    Build(1);
    EngineTest::Show(LayerAt(0), kRed);
    SelectPreset(LayerAt(0), 1);
    EXPECT_EQ(RunFrame(), kGreen);
    SelectPreset(LayerAt(0), 2);
    EXPECT_EQ(RunFrame(), kBlueColour);
    EXPECT_EQ(journal_.Lines(), (std::vector<std::string>{"make Green", "start Green", "stop Green", "delete Green",
                                                           "make Blue", "start Blue"}));
}

// Three frames are run for each preview style. Style 2 gives three draws and styles 0 and 1 give
// none, so the work for an invisible layer is skipped unless its finished picture is looked at.
// The output is the red of the lower layer in every case.
TEST_F(XevFixtureEffectTest, AnInvisibleLayersEffectRunsOnlyWhileTheLayerPreviewShowsTheFinishedPicture)
{
    struct Case {
        int32_t previewStyle;
        int draws;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.previewStyle);
        SetLayerPreviewStyle(c.previewStyle);
        Build(2);
        EngineTest::Show(LayerAt(0), kRed);
        // The top layer shows nothing at transparency 0: its effect works on
        // the picture of the layer below, which stays on the output.
        SelectPreset(LayerAt(1), 1);
        LayerAt(1).SetTransparency(0.0F);
        // The journal outlives the graph of each row, so the count starts again from 0 here.
        journal_.draws = 0;
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(RunFrame(), kRedColour);
        }
        EXPECT_EQ(journal_.draws.load(), c.draws);
        DropGraph();
    }
}

// The effect's target is used only if the processor both draws into it and reports success;
// otherwise the red input goes through. The draw count still rises by one in each row, which shows
// that the processor was called and its result was dropped.
TEST_F(XevFixtureEffectTest, AProcessorThatDrawsNothingHandsTheInputOn)
{
    struct Case {
        const char* what;
        bool ownOutput;
        bool drawResult;
        Colour expected;
    };
    const Case cases[] = {
        {"drawn into the target", false, true, kGreen},
        // The target was painted, but the processor says it did not draw.
        {"nothing drawn", false, false, kRedColour},
        {"no own texture", true, true, kRedColour},
    };
    Build(1);
    EngineTest::Show(LayerAt(0), kRed);
    SelectPreset(LayerAt(0), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        behaviour_.ownOutput = c.ownOutput;
        behaviour_.drawResult = c.drawResult;
        const int before = journal_.draws.load();
        EXPECT_EQ(RunFrame(), c.expected);
        EXPECT_EQ(journal_.draws.load(), before + 1);
    }
}

// The picture of the throwing frame is left unchecked; what counts is the log entry and the green
// frame after it. A single "make Green" shows that the exception does not cost the processor its
// life.
TEST_F(XevFixtureEffectTest, AFailingStepIsLoggedAndTheNextFrameDrawsAgain)
{
    Build(1);
    EngineTest::Show(LayerAt(0), kRed);
    SelectPreset(LayerAt(0), 1);
    EXPECT_EQ(RunFrame(), kGreen);
    behaviour_.throwOnce = true;
    Frame();
    EXPECT_EQ(RunFrame(), kGreen);
    const std::string log = LogText();
    EXPECT_NE(log.find("[XevFixtureEffectElement.cpp:"), std::string::npos) << log;
    EXPECT_NE(log.find("Exception [no output today] for effect Greening\n"), std::string::npos) << log;
    EXPECT_EQ(journal_.Count("make Green"), 1U);
}

TEST_F(XevFixtureEffectTest, RestartingTheGraphRebuildsTheProcessorOnItsFirstFrame)
{
    Build(1);
    EngineTest::Show(LayerAt(0), kRed);
    SelectPreset(LayerAt(0), 1);
    EXPECT_EQ(RunFrame(), kGreen);
    // As the engine stops and starts again.
    renderer_->BeginFrame();
    // The restart happens between BeginFrame and EndFrame, in the order Stop, Uninit, Init, Start.
    // The journal read afterwards ends with "delete Green": Init and Start make no new processor,
    // the next rendered frame does.
    graph_->Stop();
    graph_->Uninit();
    const EngineContext context{renderer_.get(), pool_.get(), service_.get(), 0};
    ASSERT_TRUE(graph_->Init(context));
    ASSERT_TRUE(graph_->Start());
    renderer_->EndFrame();
    EXPECT_EQ(journal_.Lines(), (std::vector<std::string>{"make Green", "start Green", "stop Green", "delete Green"}));
    EXPECT_EQ(RunFrame(), kGreen);
    EXPECT_EQ(RunFrame(), kGreen);
    EXPECT_EQ(journal_.Lines(), (std::vector<std::string>{"make Green", "start Green", "stop Green", "delete Green",
                                                           "make Green", "start Green"}));
}

// The children of a layer element have fixed places, the source at 0 and the effect at 3, and the
// size check guards both accesses. The same preset turns the picture green in the fixture edition
// and leaves it red in the simple one.
TEST_F(XevFixtureEffectTest, EachEditionBuildsItsOwnSourceAndEffectElements)
{
    struct Case {
        bool fixtureEdition;
        const char* source;
        const char* effect;
    };
    const Case cases[] = {
        {true, "XevFixtureSourceElement 0", "XevFixtureEffectElement 0"},
        {false, "XevSourceElement 0", "XevEffectElement 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixtureEdition);
        Build(1, c.fixtureEdition);
        const auto& children = graph_->GetLayerElement(0)->GetChildren();
        ASSERT_GE(children.size(), 4U);
        EXPECT_EQ(children[0]->GetName(), c.source);
        EXPECT_EQ(children[3]->GetName(), c.effect);
        EXPECT_EQ(graph_->GetLayerElement(0)->GetSourceElement(), children[0].get());
        // Only the fixture edition's effect follows the fixture presets.
        EngineTest::Show(LayerAt(0), kRed);
        SelectPreset(LayerAt(0), 1);
        EXPECT_EQ(RunFrame(), c.fixtureEdition ? kGreen : kRedColour);
        DropGraph();
    }
}

// A movie whose parameters cannot be read while it fails.
class FailingMovie final : public TestVisual {
public:
    FailingMovie()
        : TestVisual(1, 20.0, Colour{0, 200, 0, 255})
    {
        SetPath(Path(L"/clips/failing.mov"));
    }
    // Throws only while fail is set, so a test can bind and play the movie normally and then make
    // a single frame go wrong.
    int GetParameterCount() override
    {
        if (fail) {
            throw std::runtime_error("broken parameters");
        }
        return 0;
    }
    bool fail = false;
};

// The two editions' source elements side by side in the real graph, with a
// live visual and a failing movie in slots 9 and 10 of folder 1.
class XevFixtureSourceTest : public XevFixtureEffectTest {
protected:
    static constexpr int kLive = 9;
    static constexpr int kFailing = 10;

    void SetUp() override
    {
        XevFixtureEffectTest::SetUp();
        std::vector<VisualSource*> visuals;
        for (TestVisual* visual : Visuals()) {
            visuals.push_back(visual);
        }
        visuals.push_back(&live_);
        visuals.push_back(&failing_);
        // The old library has to be gone before the new one is built. Assigning alone would
        // construct the second while the first still exists.
        library_.reset();
        library_ = std::make_unique<EngineTest::ScopedMediaLibrary>(visuals);
    }
    // The graph goes first because it may still use the two visuals, then their textures are
    // dropped, all within one frame and before the base class cleans up. A test that ended with
    // DropGraph has no graph left, and a failed set-up may have no renderer, hence the two checks.
    void TearDown() override
    {
        if (renderer_) {
            renderer_->BeginFrame();
            if (graph_) {
                graph_->Stop();
                graph_->Uninit();
                graph_.reset();
            }
            live_.DropTexture();
            failing_.DropTexture();
            renderer_->EndFrame();
        }
        XevFixtureEffectTest::TearDown();
    }

    // May return null, so the tests run a frame first and check the pointer before using it.
    SourceController* ControllerOf(int layer) const
    {
        return graph_->GetLayerElement(static_cast<size_t>(layer))->GetSourceElement()->GetController();
    }
    // Plays the slot at normal speed over the visual's whole length.
    static void Play(Layer& layer, int slot, int loopMode)
    {
        EngineTest::Show(layer, slot);
        layer.GetVariable(Layer::kMovieSpeed).SetValue(0.25F);
        layer.GetVariable(Layer::kMovieLoopEnd).SetValue(1.0F);
        layer.SetMovieLoopMode(loopMode);
    }

    TestVisual live_{2, 0.0, Colour{0, 0, 255, 255}};
    FailingMovie failing_;
};

// In the simple edition a live visual loops forwards at speed 1 whatever the layer says. In the
// fixture edition mode 3 loops backwards with speed -1, mode 1 plays once and mode 6 bounces.
TEST_F(XevFixtureSourceTest, LiveVisualsFollowTheLoopModeOnlyInTheFixtureEdition)
{
    struct Case {
        bool fixtureEdition;
        int loopMode;
        int32_t playMode;
        float speed;
    };
    const Case cases[] = {
        {false, 3, SourceController::kLoop, 1.0F},
        {false, 1, SourceController::kLoop, 1.0F},
        {true, 3, SourceController::kLoop, -1.0F},
        {true, 1, SourceController::kOnce, 1.0F},
        {true, 6, SourceController::kBounce, 1.0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fixture edition " << c.fixtureEdition << ", loop mode " << c.loopMode);
        Build(1, c.fixtureEdition);
        Play(LayerAt(0), kLive, c.loopMode);
        RunFrame();
        RunFrame();
        SourceController* controller = ControllerOf(0);
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->GetPlayMode(), c.playMode);
        EXPECT_FLOAT_EQ(controller->GetSpeed(), c.speed);
        DropGraph();
    }
}

// The clock moves on by 3000 ms, so the movie stands at 3 s before it is bound again. The simple
// edition leaves it there, the fixture edition puts it back to 0. Both layers share one
// controller, so binding the movie on the second layer also rewinds what the first one shows.
TEST_F(XevFixtureSourceTest, EveryBindingStartsTheVisualAgainOnlyInTheFixtureEdition)
{
    struct Case {
        bool fixtureEdition;
        bool sameLayer; // bound again on its own layer, else on a second layer
        double position;
    };
    // The movie has played 3 s when it is bound again.
    const Case cases[] = {
        {false, false, 3.0},
        {false, true, 3.0},
        {true, false, 0.0},
        {true, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fixture edition " << c.fixtureEdition << ", same layer " << c.sameLayer);
        Build(2, c.fixtureEdition);
        Play(LayerAt(0), kMovie, 0);
        RunFrame();
        clock_->milliseconds += 3000;
        RunFrame();
        SourceController* controller = ControllerOf(0);
        ASSERT_NE(controller, nullptr);
        EXPECT_NEAR(controller->GetPosition(), 3.0, 0.05);
        if (c.sameLayer) {
            EXPECT_TRUE(graph_->GetLayerElement(0)->GetSourceElement()->SetSource(&movie_));
            // Binding the same visual again on its own layer must not count as a second user.
            EXPECT_EQ(service_->GetUseCount(controller), 1);
        } else {
            Play(LayerAt(1), kMovie, 0);
        }
        RunFrame();
        // One controller for the movie, whichever layers show it.
        EXPECT_EQ(ControllerOf(0), controller);
        EXPECT_EQ(service_->GetUseCount(controller), c.sameLayer ? 1 : 2);
        EXPECT_NEAR(controller->GetPosition(), c.position, 0.05);
        DropGraph();
    }
}

// Each row looks for one piece of the log, so the file tag and the message of the same failure
// take two runs. Once the controller has lost its visual, the fixture edition has no path to name
// and writes <null>.
TEST_F(XevFixtureSourceTest, AnExceptionLineNamesTheElementOrInTheFixtureEditionTheVisual)
{
    struct Case {
        bool fixtureEdition;
        bool controllerLosesVisual;
        const char* line;
    };
    const Case cases[] = {
        {false, false, "[XevSourceElement.cpp:"},
        {false, false, "Exception [broken parameters] for source XevSourceElement 0\n"},
        {true, false, "[XevFixtureSourceElement.cpp:"},
        {true, false, "Exception [broken parameters] for source /clips/failing.mov\n"},
        {true, true, "Exception [broken parameters] for source <null>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Build(1, c.fixtureEdition);
        // Played once to its end, so the layer asks the controller for no
        // more pictures.
        Play(LayerAt(0), kFailing, 1);
        RunFrame();
        // 25 s go past the 20.0 given to FailingMovie, so in loop mode 1 the controller has ended,
        // which is asserted before the failure is switched on.
        clock_->milliseconds += 25000;
        Frame();
        Frame();
        ASSERT_NE(ControllerOf(0), nullptr);
        ASSERT_TRUE(ControllerOf(0)->HasEnded());
        if (c.controllerLosesVisual) {
            ControllerOf(0)->SetPlayer(nullptr);
        }
        failing_.fail = true;
        Frame();
        // Switched off at once, so that the failure is confined to one frame and does not reach
        // DropGraph or the next row.
        failing_.fail = false;
        EXPECT_NE(LogText().find(c.line), std::string::npos) << LogText();
        // Without this a later row could find its text in what an earlier one logged.
        logged_.clear();
        DropGraph();
    }
}

TEST_F(XevFixtureSourceTest, OnlyTheFixtureEditionsBindingTraceNamesTheVisual)
{
    struct Case {
        bool fixtureEdition;
        bool named;
    };
    const Case cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixtureEdition);
        const std::filesystem::path folder = dir_.path() / (c.fixtureEdition ? "fixture" : "simple");
        std::filesystem::create_directories(folder);
        // Each edition gets its own folder because the trace file has the same name in both runs.
        // Recording has to be on before the movie is played, or the binding event would be missed.
        Zel::Singleton<Zel::TracingManager>::Create(folder.string());
        Zel::Singleton<Zel::TracingManager>::instance_->SetRecording(true);
        Build(1, c.fixtureEdition);
        Play(LayerAt(0), kFailing, 0);
        RunFrame();
        // Writes the trace file.
        Zel::Singleton<Zel::TracingManager>::instance_.reset();
        const std::string trace = ZelTest::ReadFileText(folder / "trace.00000.json");
        EXPECT_NE(trace.find("\"name\":\"SetSource\""), std::string::npos) << trace;
        EXPECT_EQ(trace.find("\"source\":\"failing.mov\"") != std::string::npos, c.named) << trace;
        DropGraph();
    }
}

} // namespace
