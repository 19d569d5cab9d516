#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <tinyxml.h>

#include "EngineAdapterTestFixture.h"
#include "Effects/BuiltIn/BuiltInEffects.h"
#include "Effects/QuartzComposer/QuartzComposerEffectLoader.h"
#include "Model/CellEffectSlot.h"
#include "Model/FixtureEffectLibraryService.h"
#include "Model/MasterControl.h"
#include "Model/RenderLayers/RenderLayerManager.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerLoader.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/QuartzProtocolHelper.h"
#include "ZelTest/TexturePixels.h"

namespace {

using namespace EngineAdapterTesting;
using EngineTest::Colour;
using EngineTest::TestVisual;

TEST_F(EngineAdapterTest, TheEngineThreadRunsFramesInOrderAtItsPeriodAndStopsAgain)
{
    EngineTest::Show(*Project::Instance()->GetLayer(0), 1);
    // Each frame's graph work takes 6 ms of the fake clock.
    picture_.onTexture = [this] {
        journal_.Add("graph");
        clock_->milliseconds += 6;
    };
    StartAndRun();
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return engine_->GetFrameCount() >= 70; }));
    EXPECT_EQ(engine_->GetState(), EngineAdapter::kRunning);
    EXPECT_EQ(frames_.threadName, "Engine");
    EXPECT_DOUBLE_EQ(engine_->GetFramePeriod(), static_cast<double>(16.666F));
    engine_->StopEngine();
    EXPECT_EQ(engine_->GetState(), EngineAdapter::kStopped);
    EXPECT_TRUE(engine_->IsFinished());
    EXPECT_EQ(engine_->GetRenderer(), nullptr);
    executer_->Join();

    const std::vector<std::string> lines = journal_.Lines();
    const std::vector<std::string> frame{"notify", "poll", "graph", "present", "sleep 10"};
    ASSERT_GE(lines.size(), frame.size() * 70);
    for (size_t i = 0; i + frame.size() <= lines.size(); i += frame.size()) {
        ASSERT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(i),
                                           lines.begin() + static_cast<long>(i + frame.size())),
                  frame)
            << "frame " << i / frame.size();
    }
    // 16 ms of busy time per frame: the first window of 1001 ms closes after
    // 63 frames; the graph was busy 6 ms a frame.
    float graphRate = 0.0F;
    float engineRate = 0.0F;
    float refreshRate = -1.0F;
    engine_->GetFrameRates(&graphRate, &engineRate, &refreshRate);
    EXPECT_FLOAT_EQ(engineRate, 62.5F);
    EXPECT_NEAR(graphRate, 1000.0F / 6.0F, 0.01F);
    EXPECT_GE(refreshRate, 0.0F);
    const uint32_t avg = Variable(Zel::DebugVariables::KeyOf("frameTime.avg"));
    EXPECT_LE(Variable(Zel::DebugVariables::KeyOf("frameTime.min")), avg);
    EXPECT_GE(Variable(Zel::DebugVariables::KeyOf("frameTime.max")), avg);
    EXPECT_GT(avg, 0U);
    const uint32_t rendering = Variable(Zel::DebugVariables::KeyOf("renderingTime.avg"));
    EXPECT_LE(Variable(Zel::DebugVariables::KeyOf("renderingTime.min")), rendering);
    EXPECT_GE(Variable(Zel::DebugVariables::KeyOf("renderingTime.max")), rendering);
    EXPECT_EQ(events_.surfaceLost.load(), 0);
}

// The engine's main output as it stands, read on the engine thread; empty
// before the graph made one.
std::vector<Colour> MainOut(EngineAdapter& engine)
{
    GPU_OLD::Texture2D* out = engine.GetGraph() != nullptr ? engine.GetGraph()->GetMainOutTexture() : nullptr;
    if (out == nullptr || engine.GetRenderer() == nullptr) {
        return {};
    }
    return ZelTest::ReadTexturePixels(*engine.GetRenderer(), *out);
}

// The painting effect "Green" in the effect library, with the painting presets.
void AddGreenEffect(FixtureEffectTest::EffectJournal& journal, FixtureEffectTest::ProcessorBehaviour& behaviour)
{
    EffectLibrary::GetInstance()->AddEffect(
        std::make_unique<FixtureEffectTest::PaintingEffect>(L"Green", Colour{0, 255, 0, 255}, journal, behaviour),
        L"Test");
    ASSERT_TRUE(FixtureEffectTest::LoadPaintingPresets());
}

size_t CountLines(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// Nothing plays: the first state is drawn a few frames in a row, then the
// frames leave the graph and the displays out while every other step of the
// frame still runs, and the output stays what was drawn, pixel for pixel.
TEST_F(EngineAdapterTest, AnIdleEngineStopsDrawingAfterItsFirstFramesYetRunsEveryStep)
{
    constexpr int kSettle = FrameChangeDetector::kSettleFrames;
    ASSERT_NO_FATAL_FAILURE(InstallStartUpServices());
    const std::vector<Colour>& output = heldOutput_;
    ASSERT_NO_FATAL_FAILURE(StartHeldPastItsFirstState());
    EXPECT_EQ(displayers_->presents.load(), kSettle);
    EXPECT_EQ(engine_->GetDrawnFrameCount(), static_cast<uint64_t>(kSettle));
    const std::vector<Colour> drawn = output;
    ASSERT_EQ(drawn.size(), 64U * 32U);

    const uint64_t frames = engine_->GetFrameCount();
    const std::vector<std::string> before = journal_.Lines();
    int differing = 0;
    lockstep_.atSleep = [&] { differing += MainOut(*engine_) != drawn ? 1 : 0; };
    ASSERT_TRUE(lockstep_.RunFrames(20));
    EXPECT_EQ(engine_->GetFrameCount(), frames + 20);
    EXPECT_EQ(displayers_->presents.load(), kSettle);
    EXPECT_EQ(engine_->GetDrawnFrameCount(), static_cast<uint64_t>(kSettle));
    EXPECT_EQ(differing, 0);
    // The controllers are polled and the frame observers told every frame.
    const std::vector<std::string> after = journal_.Lines();
    EXPECT_EQ(CountLines(after, "poll") - CountLines(before, "poll"), 20U);
    EXPECT_EQ(CountLines(after, "notify") - CountLines(before, "notify"), 20U);
    EXPECT_EQ(CountLines(after, "present"), static_cast<size_t>(kSettle));
    lockstep_.Free();
}

// Every kind of change the frame's state holds, made while the engine is
// held between two frames of an idle run: the very next frame draws it, and
// once nothing moves any more the engine settles again. Where the change
// shows, the main output, the master preview's or the layer previews'
// picture read back after that frame shows it.
TEST_F(EngineAdapterTest, TheFirstChangeOfAnIdleEngineIsDrawnOnTheNextFrame)
{
    constexpr int kSettle = FrameChangeDetector::kSettleFrames;
    ASSERT_NO_FATAL_FAILURE(InstallStartUpServices());
    FixtureEffectTest::EffectJournal effects;
    FixtureEffectTest::ProcessorBehaviour behaviour;
    ASSERT_NO_FATAL_FAILURE(AddGreenEffect(effects, behaviour));
    Project* project = Project::Instance();
    Layer& shown = *project->GetLayer(0);
    Layer& other = *project->GetLayer(1);
    EngineTest::Show(shown, 0);
    MasterControl* master = MasterControl::Instance();
    RenderLayerManager* routing = project->GetRenderLayerManager();
    ASSERT_NE(routing, nullptr);
    static const wchar_t kText[] = L"Idle";
    CellEffectSlot cell;
    cell.effectName = L"Green";
    auto setPreferences = [](int32_t order) {
        Preferences::Record record = Preferences::Instance()->GetSettings();
        record.displayOrder = order;
        Preferences::Instance()->SetSettings(record);
    };
    // The main frame's master preview and layer previews, made before the
    // engine starts; the previews of the smaller edition, whose selection
    // fades out, arranged for six layers while the project has two.
    auto* masterPreview = static_cast<RecordingMaster*>(displayers_->CreateMasterDisplayer(nullptr));
    ASSERT_NE(masterPreview, nullptr);
    FastPreviewDisplayer* previews = displayers_->CreateFastPreviewDisplayer(nullptr);
    Path::SetAlias(L"font", (std::filesystem::path(ZEL_PRAVION_RESOURCES_DIR) / "fonts").wstring());
    auto arrange = [&](int32_t width, uint64_t page, int64_t cell) {
        PreviewArrangement arrangement;
        arrangement.Setup(width, 120, 6, false, false, true, 0.0F, false, false, false, 0);
        arrangement.Arrange(PreviewFonts::Measures{12, 16, 10, 60, 11, 0});
        arrangement.page = page;
        if (cell >= 0) {
            arrangement.SetSelectedCell(cell);
        }
        previews->SetArrangement(arrangement);
        return arrangement.rows * arrangement.columns;
    };
    ASSERT_GE(arrange(200, 0, -1), 2U) << "both layers on the first page";

    const std::vector<Colour>& output = heldOutput_;
    const std::vector<Colour>& layerPreviews = heldPreviews_;
    ASSERT_NO_FATAL_FAILURE(StartHeldPastItsFirstState());
    ASSERT_EQ(output.size(), 64U * 32U);
    // The middle of the 64 x 32 output.
    const size_t middle = 16 * 64 + 32;
    const Colour background = output[middle];
    const Colour blue{0, 0, 255, 255};
    ASSERT_EQ(layerPreviews.size(), 200U * 120U);
    const std::vector<Colour> firstPage = layerPreviews;
    const std::vector<Colour> masterPicture = masterPreview->Picture();
    ASSERT_FALSE(masterPicture.empty());
    int masterDraws = 0;
    std::vector<Colour> selected;
    auto previewsShow = [&](const std::vector<Colour>& picture) { EXPECT_TRUE(layerPreviews == picture); };
    auto previewsDiffer = [&](const std::vector<Colour>& picture) {
        EXPECT_EQ(layerPreviews.size(), picture.size());
        EXPECT_FALSE(layerPreviews == picture);
    };

    struct Change {
        const char* name;
        std::function<void()> apply;
        // The colour in the middle of the output after the next frame; none:
        // whatever it shows, drawn.
        std::optional<Colour> middle;
        // Nothing moves after it: the engine settles again.
        bool settles;
        // Checks what the displays show after the next frame.
        std::function<void()> shows = {};
    };
    const std::vector<Change> changes{
        {"layer value", [&] { other.GetVariable(Layer::kPositionX).SetValue(0.75F); }, background, true},
        {"layer value back", [&] { other.GetVariable(Layer::kPositionX).SetValue(0.5F); }, background, true},
        {"visual shown", [&] { EngineTest::Show(shown, 1); }, blue, false},
        {"visual gone", [&] { EngineTest::Show(shown, 0); }, background, true},
        {"effect", [&] { FixtureEffectTest::SelectPreset(other, 1); }, std::nullopt, false},
        {"effect gone", [&] { FixtureEffectTest::SelectPreset(other, 0); }, background, true},
        {"text", [&] { other.SetTextString(kText); }, std::nullopt, true},
        {"text gone", [&] { other.SetTextString(nullptr); }, std::nullopt, true},
        {"cell effect", [&] { other.SetCellEffectSlot(&cell); }, std::nullopt, true},
        {"cell effect gone", [&] { other.SetCellEffectSlot(nullptr); }, std::nullopt, true},
        {"master blackout", [&] { master->GetVariable(MasterControl::kMasterBlackout)->SetValue(1.0F); },
         std::nullopt, true},
        {"master blackout off", [&] { master->GetVariable(MasterControl::kMasterBlackout)->SetValue(0.0F); },
         background, true},
        {"master mask", [&] { master->GetVariable(MasterControl::kMask)->SetValue(1.0F / 255.0F); }, std::nullopt,
         true},
        {"master mask off", [&] { master->GetVariable(MasterControl::kMask)->SetValue(0.0F); }, background, true},
        {"warp grid shown", [&] { master->GetGeometricCorrectionSettings().SetShowGrid(true); }, std::nullopt, true},
        {"warp grid hidden", [&] { master->GetGeometricCorrectionSettings().SetShowGrid(false); }, std::nullopt,
         true},
        {"custom soft edges", [&] { master->GetCustomSoftEdgeSettings().SetUseCustomSettings(true); }, std::nullopt,
         true},
        {"custom soft edges off", [&] { master->GetCustomSoftEdgeSettings().SetUseCustomSettings(false); },
         std::nullopt, true},
        {"routing", [&] { routing->SetSelectedZoneId(7); }, std::nullopt, true},
        {"routing back", [&] { routing->SetSelectedZoneId(0); }, std::nullopt, true},
        {"preferences", [&] { setPreferences(1); }, std::nullopt, true},
        {"preferences back", [&] { setPreferences(0); }, background, true},
        // The master preview's view given a new size: the program asks for
        // the preview made anew, and the engine hears of the view's new size
        // as the window watcher tells it.
        {"master preview redrawn",
         [&] {
             masterDraws = masterPreview->Draws();
             displayers_->InvalidateMainDisplayer();
             engine_->RequestRedraw();
         },
         background, true,
         [&] {
             EXPECT_EQ(masterPreview->Draws(), masterDraws + 1);
             EXPECT_FALSE(masterPreview->IsRedrawRequested());
             EXPECT_TRUE(masterPreview->Picture() == masterPicture);
         }},
        {"previews paged", [&] { arrange(200, 1, -1); }, background, true, [&] { previewsDiffer(firstPage); }},
        {"previews paged back", [&] { arrange(200, 0, -1); }, background, true, [&] { previewsShow(firstPage); }},
        {"previews resized", [&] { arrange(240, 0, -1); }, background, true,
         [&] { EXPECT_EQ(layerPreviews.size(), 240U * 120U); }},
        {"previews resized back", [&] { arrange(200, 0, -1); }, background, true, [&] { previewsShow(firstPage); }},
        // The highlight fades out over a second, drawn frame by frame past
        // the frames that settle a change.
        {"preview selected", [&] { arrange(200, 0, 1); }, background, false,
         [&] {
             previewsDiffer(firstPage);
             selected = layerPreviews;
         }},
        {"preview selection fading",
         [&] {
             EXPECT_TRUE(lockstep_.RunFrames(kSettle));
             clock_->milliseconds += 400;
         },
         background, false,
         [&] {
             previewsDiffer(firstPage);
             previewsDiffer(selected);
         }},
        {"preview selection faded", [&] { clock_->milliseconds += 1000; }, background, true,
         [&] { previewsShow(firstPage); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        const int presents = displayers_->presents.load();
        ASSERT_TRUE(lockstep_.RunFrames(1));
        EXPECT_EQ(displayers_->presents.load(), presents + 1) << "not drawn by the next frame";
        ASSERT_EQ(output.size(), 64U * 32U);
        if (change.middle) {
            EXPECT_EQ(output[middle], *change.middle);
        }
        if (change.shows) {
            change.shows();
        }
        if (change.settles) {
            ASSERT_TRUE(lockstep_.RunFrames(kSettle));
            const int settled = displayers_->presents.load();
            ASSERT_TRUE(lockstep_.RunFrames(3));
            EXPECT_EQ(displayers_->presents.load(), settled) << "still drawing";
        }
    }
    lockstep_.Free();
}

// The upper layer plays while the one below it stands: every frame draws,
// though the frame's state is known to move from a layer on; a value of the
// lower layer changed meanwhile is in the state the engine settles on once
// the visual goes, and changing it back is drawn by the next frame.
TEST_F(EngineAdapterTest, AnUpperLayerPlayingOverAnIdleOneDrawsEveryFrameAndItsEndSettlesOnWhatChanged)
{
    constexpr int kSettle = FrameChangeDetector::kSettleFrames;
    ASSERT_NO_FATAL_FAILURE(InstallStartUpServices());
    Project* project = Project::Instance();
    Layer& idle = *project->GetLayer(0);
    Layer& playing = *project->GetLayer(1);
    EngineTest::Show(idle, 0);
    EngineTest::Show(playing, 0);
    const std::vector<Colour>& output = heldOutput_;
    ASSERT_NO_FATAL_FAILURE(StartHeldPastItsFirstState());
    ASSERT_EQ(output.size(), 64U * 32U);
    const size_t middle = 16 * 64 + 32;
    const Colour background = output[middle];
    const Colour blue{0, 0, 255, 255};

    EngineTest::Show(playing, 1);
    int presents = displayers_->presents.load();
    ASSERT_TRUE(lockstep_.RunFrames(kSettle + 3));
    EXPECT_EQ(displayers_->presents.load(), presents + kSettle + 3) << "a frame of the playing layer not drawn";
    EXPECT_EQ(output[middle], blue);
    idle.GetVariable(Layer::kPositionX).SetValue(0.75F);
    presents = displayers_->presents.load();
    ASSERT_TRUE(lockstep_.RunFrames(1));
    EXPECT_EQ(displayers_->presents.load(), presents + 1);

    EngineTest::Show(playing, 0);
    presents = displayers_->presents.load();
    ASSERT_TRUE(lockstep_.RunFrames(1));
    EXPECT_EQ(displayers_->presents.load(), presents + 1) << "the visual's end not drawn";
    EXPECT_EQ(output[middle], background);
    ASSERT_TRUE(lockstep_.RunFrames(kSettle));
    const int settled = displayers_->presents.load();
    ASSERT_TRUE(lockstep_.RunFrames(3));
    EXPECT_EQ(displayers_->presents.load(), settled) << "still drawing";

    idle.GetVariable(Layer::kPositionX).SetValue(0.5F);
    ASSERT_TRUE(lockstep_.RunFrames(1));
    EXPECT_EQ(displayers_->presents.load(), settled + 1) << "the lower layer's change not drawn";
    lockstep_.Free();
}

TEST_F(EngineAdapterTest, AFixtureLayersEffectIsMadeOnceARunAndMadeAgainWhenTheEngineStartsAgain)
{
    FixtureEffectTest::EffectJournal journal;
    FixtureEffectTest::ProcessorBehaviour behaviour;
    ASSERT_NO_FATAL_FAILURE(AddGreenEffect(journal, behaviour));
    Layer& layer = *Project::Instance()->GetLayer(0);
    EngineTest::Show(layer, 1);
    FixtureEffectTest::SelectPreset(layer, 1);
    const std::vector<std::string> run{"make Green", "start Green", "stop Green", "delete Green"};

    StartAndRun();
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return journal.draws.load() >= 30; }));
    engine_->StopEngine();
    executer_->Join();
    EXPECT_EQ(journal.Lines(), run);

    ASSERT_TRUE(engine_->StartEngine());
    executer_->Release();
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return journal.draws.load() >= 60; }));
    engine_->StopEngine();
    executer_->Join();
    std::vector<std::string> twice = run;
    twice.insert(twice.end(), run.begin(), run.end());
    EXPECT_EQ(journal.Lines(), twice);
}

TEST_F(EngineAdapterTest, AStallingFrameIsLoggedAndNotFollowedBySleep)
{
    EngineTest::Show(*Project::Instance()->GetLayer(0), 1);
    std::atomic<int> frames{0};
    picture_.onTexture = [&] {
        journal_.Add("graph");
        clock_->milliseconds += frames.fetch_add(1) == 2 ? 600 : 0;
    };
    StartAndRun();
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return frames.load() >= 5; }));
    engine_->StopEngine();
    const std::vector<std::string> lines = journal_.Lines();
    // Frame 3 (the stalling one) presents and goes on without sleeping.
    std::vector<std::string> third;
    int graphs = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "graph" && ++graphs == 3) {
            third.assign(lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(i + 4));
            break;
        }
    }
    EXPECT_EQ(third, (std::vector<std::string>{"graph", "present", "notify", "poll"}));
    EXPECT_EQ(ZelTest::CountOccurrences(LogText(), "warning, frame stalling 600.000000ms"), 1);
}

TEST_F(EngineAdapterTest, ALostSurfaceEndsTheThreadWithOneEventAndOrder2StillPresents)
{
    Preferences::Record record = Preferences::Instance()->GetSettings();
    record.displayOrder = 2;
    Preferences::Instance()->SetSettings(record);
    displayers_->presentResult = -110;
    StartAndRun();
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return engine_->IsFinished(); }));
    EXPECT_EQ(displayers_->presents.load(), 1);
    EXPECT_EQ(events_.surfaceLost.load(), 1);
    EXPECT_EQ(engine_->GetState(), EngineAdapter::kRunning);
    engine_->StopEngine();
    EXPECT_EQ(engine_->GetState(), EngineAdapter::kStopped);
}

TEST_F(EngineAdapterTest, ASetUpFailureGivesState4ItsEventsAndItsMessage)
{
    struct Case {
        const char* message;
        int events;
        std::function<void()> breakIt;
    };
    const Case cases[] = {
        {"Could not create renderer", 2, [] { MonitorService::Release(); }},
        {"Failed initializing GPU resource service", 1, [] { GPUResourceService::Release(); }},
        {"Failed to start displayer service", 1,
         [] {
             class Refusing final : public DisplayerService {
             public:
                 bool CreateDisplayers(GPU_OLD::Renderer*) override { return false; }
             };
             DisplayerService::Install(std::make_shared<Refusing>());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        events_.surfaceLost = 0;
        c.breakIt();
        StartAndRun();
        ASSERT_TRUE(ZelTest::WaitUntil([&] { return engine_->IsFinished(); }));
        executer_->Join();
        EXPECT_EQ(engine_->GetState(), EngineAdapter::kSetupFailed);
        EXPECT_EQ(events_.surfaceLost.load(), c.events);
        EXPECT_EQ(engine_->GetFrameCount(), 0U);
        EXPECT_EQ(ZelTest::CountOccurrences(LogText(), c.message), 1);
        engine_->StopEngine();
        EXPECT_EQ(engine_->GetState(), EngineAdapter::kStopped);
        executer_->names.clear();
        MonitorService::Install(std::make_shared<OffscreenMonitors>());
        GPUResourceService::Install(std::make_shared<GPUResourceService>());
        DisplayerService::Install(displayers_);
    }
}

TEST_F(EngineAdapterTest, AThreadThatCannotStartLeavesTheEngineStopped)
{
    executer_->refuse = true;
    EXPECT_FALSE(engine_->StartEngine());
    EXPECT_EQ(engine_->GetState(), EngineAdapter::kStopped);
    engine_->StopEngine();
    EXPECT_EQ(engine_->GetState(), EngineAdapter::kStopped);
}

// Video-mapping output on the integration library's own full-screen
// windows: the preferences switch the program to it, the engine starts the
// library's engine and drives it through every frame.
class VideoMappingEngineTest : public EngineAdapterTest {
protected:
    // The fake library with full-screen windows and two zones of 16 x 16 in
    // its mappings (and what the case changes), the program in video-mapping
    // mode, whose mapping brings the zones to the render-layer manager, each
    // fed by one layer.
    void SwitchToVideoMapping(FakeQoxIntegration::Behaviour behaviour)
    {
        behaviour.fullscreenWindows = true;
        behaviour.canvas = {48, 24, 0, 0, 0, {0, 0}};
        behaviour.zones = {FakeQoxIntegration::Zone(3, L"Left wall", 16, 16),
                           FakeQoxIntegration::Zone(5, L"Right wall", 16, 16)};
        behaviour.observe = [this](const std::string& name) {
            if (name != "EngineNeedsToBeCreatedInMessagePumpThread") {
                journal_.Add(name);
            }
        };
        FakeQoxIntegration::Reset(std::move(behaviour));
        RenderLayerManager& manager = *Project::Instance()->GetRenderLayerManager();
        Preferences::Record record = Preferences::Instance()->GetSettings();
        record.displayOutputMode = 1;
        record.hideMenuBarCursor = true;
        Preferences::Instance()->SetSettings(record);
        ASSERT_EQ(Project::Instance()->GetIntegrationLink()->GetMode(), 1);
        ASSERT_GT(manager.GetLayerIndex(3), 0);
        ASSERT_GT(manager.GetLayerIndex(5), 0);
        for (int32_t i = 0; i < 2; ++i) {
            Layer& layer = *Project::Instance()->GetLayer(i);
            EngineTest::Show(layer, 1);
            layer.SetOutput(static_cast<uint8_t>(manager.GetLayerIndex(i == 0 ? 3 : 5)));
        }
        picture_.onTexture = [this] { journal_.Add("graph"); };
        engine_->SetFullscreen(true, nullptr);
    }

    static std::vector<FakeQoxIntegration::Call> OnThread(const std::vector<FakeQoxIntegration::Call>& calls,
                                                          std::thread::id thread)
    {
        std::vector<FakeQoxIntegration::Call> on;
        for (const FakeQoxIntegration::Call& call : calls) {
            if (call.thread == thread && call.name != "EngineNeedsToBeCreatedInMessagePumpThread") {
                on.push_back(call);
            }
        }
        return on;
    }

    static std::vector<std::string> Names(const std::vector<FakeQoxIntegration::Call>& calls)
    {
        std::vector<std::string> names;
        for (const FakeQoxIntegration::Call& call : calls) {
            names.push_back(call.name);
        }
        return names;
    }
};

TEST_F(VideoMappingEngineTest, TheLibrarysEngineFramesTheGraphAndStopsOnTheThreadItAsksFor)
{
    for (const bool messagePumpThread : {false, true}) {
        SCOPED_TRACE(messagePumpThread);
        SwitchToVideoMapping({.messagePumpThread = messagePumpThread});
        const uint64_t from = engine_->GetFrameCount();
        StartAndRun();
        ASSERT_TRUE(ZelTest::WaitUntil([&] { return engine_->GetFrameCount() >= from + 5; }));
        EXPECT_EQ(engine_->GetState(), EngineAdapter::kRunning);
        engine_->StopEngine();
        executer_->Join();
        EXPECT_EQ(engine_->GetState(), EngineAdapter::kStopped);

        const std::vector<FakeQoxIntegration::Call> calls = FakeQoxIntegration::Calls();
        const std::thread::id self = std::this_thread::get_id();
        const int64_t begin = FakeQoxIntegration::IndexOf(calls, "BeginFrame");
        ASSERT_GE(begin, 0);
        const std::thread::id engineThread = calls[static_cast<size_t>(begin)].thread;
        EXPECT_NE(engineThread, self);
        // The user-interface thread starts the library's engine and closes
        // it after the engine thread ended.
        const std::vector<std::string> start{"RegenerateGPULayout", "AreThereAnyFullscreenWindowsEnabled",
                                             "InitEngine"};
        const std::vector<std::string> userInterface = Names(OnThread(calls, self));
        ASSERT_GE(userInterface.size(), start.size() + 1);
        EXPECT_EQ(std::vector<std::string>(userInterface.end() - static_cast<long>(start.size()) -
                                               (messagePumpThread ? 2 : 1),
                                           userInterface.end() - (messagePumpThread ? 2 : 1)),
                  start);
        EXPECT_EQ(userInterface.back(), "UninitEngine");
        if (messagePumpThread) {
            EXPECT_EQ(userInterface[userInterface.size() - 2], "StopEngine");
        }
        const auto inits = FakeQoxIntegration::CallsNamed("InitEngine");
        ASSERT_EQ(inits.size(), 1u);
        // The cursor hidden by the preferences.
        EXPECT_EQ(inits[0].arguments, (std::vector<int64_t>{0, 0, 8}));

        // The engine thread: set-up on the renderer's context, the frames,
        // then the teardown.
        const std::vector<FakeQoxIntegration::Call> engineCalls = OnThread(calls, engineThread);
        const std::vector<std::string> names = Names(engineCalls);
        ASSERT_GE(names.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
                  (std::vector<std::string>{"GetCanvasInfo", "LaunchEngine", "InitQoxGraph"}));
        EXPECT_GT(engineCalls[1].arguments.at(0), 0) << "no shared context";
        const std::vector<std::string> teardown =
            messagePumpThread ? std::vector<std::string>{"DestroyQoxGraph"}
                              : std::vector<std::string>{"DestroyQoxGraph", "StopEngine"};
        EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(teardown.size()), names.end()), teardown);
        EXPECT_EQ(std::count(names.begin(), names.end(), "StopEngine"), messagePumpThread ? 0 : 1);

        // Each frame: the library's frame opens before the graph and
        // presents before the displays; the zones' pictures go to it after
        // the graph of the run's first frame, and the library keeps them
        // while they stay. A second run has a new library graph, which gets
        // them anew.
        const std::vector<std::string> lines = journal_.Lines();
        std::vector<std::vector<std::string>> frames;
        for (const std::string& line : lines) {
            if (line == "notify") {
                frames.emplace_back();
            } else if (!frames.empty() && line.rfind("sleep", 0) != 0 && line != "DestroyQoxGraph" &&
                       line != "StopEngine" && line != "UninitEngine") {
                frames.back().push_back(line);
            }
        }
        ASSERT_GE(frames.size(), 5u);
        const std::vector<std::string> handing{"poll",
                                               "BeginFrame",
                                               "graph",
                                               "graph",
                                               "ResetRenderZoneTextures",
                                               "SetRenderZoneTexture",
                                               "SetRenderZoneTexture",
                                               "EndFrameAndPresent",
                                               "present"};
        const std::vector<std::string> keeping{"poll", "BeginFrame", "graph", "graph", "EndFrameAndPresent",
                                               "present"};
        EXPECT_EQ(FakeQoxIntegration::CallsNamed("ResetRenderZoneTextures").size(), 1u);
        for (size_t i = 1; i + 1 < frames.size(); ++i) {
            const bool hands = std::count(frames[i].begin(), frames[i].end(), "ResetRenderZoneTextures") != 0;
            EXPECT_EQ(frames[i], hands ? handing : keeping) << "frame " << i;
        }
        const auto zones = FakeQoxIntegration::CallsNamed("SetRenderZoneTexture");
        ASSERT_GE(zones.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const std::vector<int64_t>& arguments = zones[zones.size() - 2 + i].arguments;
            ASSERT_EQ(arguments.size(), 4u);
            EXPECT_EQ(arguments[0], i == 0 ? 3 : 5);
            EXPECT_GT(arguments[1], 0) << "no texture name";
            EXPECT_EQ(arguments[2], 16);
            EXPECT_EQ(arguments[3], 16);
        }
        EXPECT_EQ(FakeQoxIntegration::Seen().liveObjects, 2);
        EXPECT_EQ(events_.surfaceLost.load(), 0);

        executer_->names.clear();
        journal_.Clear();
    }
}

TEST_F(VideoMappingEngineTest, EachFailureOfTheLibrarysEngineHasItsLine)
{
    struct Case {
        const char* message;
        FakeQoxIntegration::Behaviour behaviour;
        // The thread runs (0 events when the engine keeps running).
        bool threadRuns;
        int32_t state;
        int events;
    };
    const std::vector<Case> cases = {
        {"Integrated mode could not get dll functions.", {.initEngineResult = -6}, false,
         EngineAdapter::kSetupFailed, 1},
        {"QoxIntegrationServiceEngine: LaunchEngine: Failed to launch the DLL engine.", {.launchResult = -6}, true,
         EngineAdapter::kSetupFailed, 2},
        {"Failed to init the dll engine graph", {.graphResult = -1}, true, EngineAdapter::kSetupFailed, 1},
        {"Qox Integration failed to present!", {.presentResult = -8}, true, EngineAdapter::kRunning, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        events_.surfaceLost = 0;
        const size_t logged = LogText().size();
        SwitchToVideoMapping(c.behaviour);
        if (!c.threadRuns) {
            EXPECT_FALSE(engine_->StartEngine());
            EXPECT_TRUE(executer_->names.empty());
        } else {
            const uint64_t from = engine_->GetFrameCount();
            StartAndRun();
            ASSERT_TRUE(ZelTest::WaitUntil([&] {
                return engine_->IsFinished() || engine_->GetFrameCount() >= from + 3;
            }));
        }
        EXPECT_EQ(engine_->GetState(), c.state);
        EXPECT_EQ(events_.surfaceLost.load(), c.events);
        EXPECT_GE(ZelTest::CountOccurrences(LogText().substr(logged), c.message), 1);
        engine_->StopEngine();
        executer_->Join();
        EXPECT_EQ(engine_->GetState(), EngineAdapter::kStopped);
        // The engine object went at the stop: only the client's references
        // are left.
        EXPECT_EQ(FakeQoxIntegration::CallsNamed("UninitEngine").size(), c.state == EngineAdapter::kRunning ||
                                                                               c.threadRuns
                                                                           ? 1u
                                                                           : 0u);
        executer_->names.clear();
    }
}

TEST_F(VideoMappingEngineTest, AMappingWithoutFullScreenWindowsKeepsTheEngineInItsWindow)
{
    SwitchToVideoMapping({});
    FakeQoxIntegration::Behaviour behaviour;
    behaviour.fullscreenWindows = false;
    FakeQoxIntegration::Reset(behaviour);
    StartAndRun();
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return engine_->GetFrameCount() >= 3; }));
    EXPECT_EQ(engine_->GetState(), EngineAdapter::kRunning);
    EXPECT_FALSE(engine_->IsFullscreen());
    EXPECT_EQ(ZelTest::CountOccurrences(LogText(), "Warning there are no fullscreen displays enabled in the mapping file!"),
              1);
    EXPECT_TRUE(FakeQoxIntegration::CallsNamed("InitEngine").empty());
    EXPECT_TRUE(FakeQoxIntegration::CallsNamed("BeginFrame").empty());
}

// Compositions in the running engine: "bin:" names a folder where the test
// tree's protocol helper answers as "QuartzCLI", the GPU level is the
// machine's and the composition sources are installed as start-up does.
class EngineCompositionTest : public EngineAdapterTest {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 32;

    void SetUp() override
    {
        EngineAdapterTest::SetUp();
        helper_.emplace();
        ASSERT_NO_FATAL_FAILURE(InstallStartUpServices());
        displayers_->onDestroyRenderer = [this] {
            picture_.DropTexture();
            quartered_.DropTexture();
        };
        displayers_->onPresent = [this] { mainOut_.Keep(*engine_); };
    }
    void TearDown() override
    {
        EngineAdapterTest::TearDown();
        helper_.reset();
    }

    // Library 1 of the fixture effects with one preset of that effect.
    static bool LoadPreset(const std::string& effect)
    {
        TiXmlDocument document;
        document.Parse(("<FIXTURE_EFFECT_LIBRARIES><FIXTURE_EFFECT_LIBRARY ID=\"1\" NAME=\"Compositions\">"
                        "<PRESET ID=\"1\" NAME=\"Composed\"><EFFECT NAME=\"" +
                        effect + "\" /></PRESET></FIXTURE_EFFECT_LIBRARY></FIXTURE_EFFECT_LIBRARIES>")
                           .c_str(),
                       nullptr, TIXML_ENCODING_UTF8);
        const TiXmlElement* libraries = document.FirstChildElement();
        return libraries != nullptr && FixtureEffectLibraryService::GetInstance()->Load(*libraries);
    }
    void UseVisuals(const std::vector<VisualSource*>& visuals)
    {
        library_.reset();
        library_ = std::make_unique<EngineTest::ScopedMediaLibrary>(visuals);
    }
    // Runs the engine until it has drawn that many frames, then stops it.
    void RunFrames(int frames)
    {
        StartAndRun();
        EXPECT_TRUE(ZelTest::WaitUntil([&] { return mainOut_.Drawn() >= frames; }));
        engine_->StopEngine();
        executer_->Join();
    }
    // The main output of the last drawn frame, its bottom row first.
    std::vector<Colour> MainOut() { return mainOut_.Get(); }
    static Colour At(const std::vector<Colour>& picture, int x, int y)
    {
        return picture[static_cast<size_t>(y * kWidth + x)];
    }
    static Colour Inverted(Colour c) { return {uint8_t(255 - c.b), uint8_t(255 - c.g), uint8_t(255 - c.r), c.a}; }

    std::optional<ZelTest::InstalledQuartzHelper> helper_;
    TestVisual quartered_{0, 0.0, Colour{0, 0, 0, 255}, kWidth, kHeight};
    MainOutKeeper mainOut_{kWidth, kHeight};
};

TEST_F(EngineCompositionTest, ALayerThroughACompositionEffectShowsTheHelpersPictureUpright)
{
    // The user's effect folder holds a composition that inverts its input.
    const std::filesystem::path folder = userres_ / "Quartz Composer" / "Effects";
    std::filesystem::create_directories(folder);
    ZelTest::WriteFileBytes(folder / "Invert.qtz", "output invert\n");
    QuartzComposerEffectLoader* loader = QuartzComposerEffectLoader::GetInstance();
    loader->SetLibrary(EffectLibrary::GetInstance());
    ASSERT_TRUE(loader->LoadUserEffects(Path(L"userres:Quartz Composer/Effects")));
    ASSERT_NE(EffectLibrary::GetInstance()->FindEffect(L"Invert.qtz"), nullptr);
    ASSERT_TRUE(LoadPreset("Invert.qtz"));
    // Top left, top right, bottom left, bottom right.
    const std::array<Colour, 4> quarters = {Colour{0, 0, 255, 255}, Colour{0, 255, 0, 255}, Colour{255, 0, 0, 255},
                                            Colour{64, 128, 192, 255}};
    quartered_.quarters = quarters;
    UseVisuals({&quartered_});
    Layer& layer = *Project::Instance()->GetLayer(0);
    EngineTest::Show(layer, 1);
    FixtureEffectTest::SelectPreset(layer, 1);

    RunFrames(5);
    const std::vector<Colour> out = MainOut();
    ASSERT_EQ(out.size(), static_cast<size_t>(kWidth * kHeight));
    // Memory row 0 is the bottom of the picture.
    struct Corner {
        int x;
        int y;
        Colour expected;
    };
    const Corner corners[] = {{kWidth / 4, kHeight * 3 / 4, Inverted(quarters[0])},
                              {kWidth * 3 / 4, kHeight * 3 / 4, Inverted(quarters[1])},
                              {kWidth / 4, kHeight / 4, Inverted(quarters[2])},
                              {kWidth * 3 / 4, kHeight / 4, Inverted(quarters[3])}};
    for (const Corner& c : corners) {
        EXPECT_EQ(At(out, c.x, c.y), c.expected) << c.x << ", " << c.y;
    }
}

TEST_F(EngineCompositionTest, APlayerOpenedBeforeTheEngineGetsItsRendererAndShowsItsFrames)
{
    // Blue, green, red and alpha bytes of the helper's picture.
    const std::filesystem::path composition = helper_->WriteComposition("Glow.qtz", "fill 32 64 128 255\n");
    QuartzComposerLoader loader;
    std::unique_ptr<VisualSource> player(loader.CreateSource(Path(composition.wstring()), {}));
    ASSERT_NE(player, nullptr);
    // Registered with the service while no renderer is known.
    ASSERT_TRUE(player->Open());
    EXPECT_EQ(player->GetWidth(), 0);
    UseVisuals({player.get()});
    EngineTest::Show(*Project::Instance()->GetLayer(0), 1);

    StartAndRun();
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        const std::vector<Colour> out = MainOut();
        return !out.empty() && At(out, kWidth / 2, kHeight / 2).a != 0;
    }));
    EXPECT_EQ(player->GetWidth(), kWidth);
    EXPECT_EQ(player->GetHeight(), kHeight);
    engine_->StopEngine();
    executer_->Join();
    const std::vector<Colour> out = MainOut();
    ASSERT_EQ(out.size(), static_cast<size_t>(kWidth * kHeight));
    const Colour fill{32, 64, 128, 255};
    EXPECT_EQ(At(out, kWidth / 2, kHeight / 2), fill);
    // Upright: the helper's first row, which starts with its data pixels, is
    // the bottom of the picture.
    EXPECT_NE(At(out, 0, 0), fill);
    EXPECT_EQ(At(out, 0, kHeight - 1), fill);
    // The engine's end takes the renderer back.
    EXPECT_EQ(player->GetWidth(), 0);
    library_.reset();
    player->Close();
}

// The built-in effects registered as start-up registers them, and preset 1
// of library 1: the contrast effect, its values from FXPARAM1 and 2.
class EngineFixtureContrastTest : public EngineCompositionTest {
protected:
    void SetUp() override
    {
        EngineCompositionTest::SetUp();
        AddBuiltInEffects(*EffectLibrary::GetInstance());
        TiXmlDocument document;
        document.Parse("<FIXTURE_EFFECT_LIBRARIES><FIXTURE_EFFECT_LIBRARY ID=\"1\" NAME=\"Looks\">"
                       "<PRESET ID=\"1\" NAME=\"Lifted\"><EFFECT NAME=\"Contrast\" />"
                       "<PARAMETER NAME=\"Brightness\" VALUE=\"LAYER:FXPARAM1\" />"
                       "<PARAMETER NAME=\"Contrast\" VALUE=\"LAYER:FXPARAM2\" />"
                       "</PRESET></FIXTURE_EFFECT_LIBRARY></FIXTURE_EFFECT_LIBRARIES>",
                       nullptr, TIXML_ENCODING_UTF8);
        const TiXmlElement* libraries = document.FirstChildElement();
        ASSERT_NE(libraries, nullptr);
        ASSERT_TRUE(FixtureEffectLibraryService::GetInstance()->Load(*libraries));
    }
};

TEST_F(EngineFixtureContrastTest, TwoLayersThroughOneContrastPresetEachShowTheirOwnValues)
{
    const Colour grey{64, 128, 192, 255};
    quartered_.quarters = std::array<Colour, 4>{grey, grey, grey, grey};
    UseVisuals({&quartered_});
    struct Side {
        float position;
        float brightness;
        float contrast;
        int x;
        Colour expected;
    };
    // (input + k) x (1 + c) per channel, k = (b - 0.5) - 0.5 c, clamped. Layer
    // 0 is moved left by half the output's width, layer 1 right by half.
    const Side sides[] = {{0.25F, 0.7F, 0.0F, kWidth / 4, Colour{115, 179, 243, 255}},
                          {0.75F, 0.3F, 0.5F, kWidth * 3 / 4, Colour{0, 20, 116, 255}}};
    for (int i = 0; i < 2; ++i) {
        Layer& layer = *Project::Instance()->GetLayer(i);
        EngineTest::Show(layer, 1);
        layer.GetVariable(Layer::kPositionX).SetValue(sides[i].position);
        FixtureEffectTest::SelectPreset(layer, 1);
        layer.GetVariable(Layer::kFxParam1).SetValue(sides[i].brightness);
        layer.GetVariable(Layer::kFxParam2).SetValue(sides[i].contrast);
    }

    RunFrames(5);
    const std::vector<Colour> out = MainOut();
    ASSERT_EQ(out.size(), static_cast<size_t>(kWidth * kHeight));
    for (const Side& side : sides) {
        const Colour got = At(out, side.x, kHeight / 2);
        EXPECT_NEAR(got.b, side.expected.b, 3) << side.x << ": " << got;
        EXPECT_NEAR(got.g, side.expected.g, 3) << side.x << ": " << got;
        EXPECT_NEAR(got.r, side.expected.r, 3) << side.x << ": " << got;
    }
}

// Two fixture layers through the contrast preset in the running engine,
// held between frames: layer 1 over layer 0 with its blend mode and
// transparency, with either a visual of its own or, without one, layer 0's
// finished picture as the input of its effect. A change of layer 0 shows in
// the very frame that follows it, through layer 1 too.
struct ContrastBlendCase {
    const char* name;
    bool ownVisual;
    int32_t mode;
    float transparency;
    float brightness;
    float contrast;
};

void PrintTo(const ContrastBlendCase& blend, std::ostream* out)
{
    *out << blend.name;
}

class EngineFixtureContrastBlendTest : public EngineFixtureContrastTest,
                                       public ::testing::WithParamInterface<ContrastBlendCase> {
protected:
    using Rgb = std::array<double, 3>;

    // The preset's program: (input + k) x (1 + c), k = (b - 0.5) - 0.5 c,
    // the sum clamped first and the product after.
    static Rgb Contrast(const Rgb& input, double brightness, double contrast)
    {
        const double k = (brightness - 0.5) - 0.5 * contrast;
        Rgb out{};
        for (size_t i = 0; i < 3; ++i) {
            out[i] = std::clamp(std::clamp(input[i] + k, 0.0, 1.0) * (1.0 + contrast), 0.0, 1.0);
        }
        return out;
    }
    // An opaque B over A at transparency t: A (1 - t) + m t, m by the mode.
    static Rgb Blend(int32_t mode, const Rgb& a, const Rgb& b, double t)
    {
        Rgb out{};
        for (size_t i = 0; i < 3; ++i) {
            double m = b[i];
            if (mode == 2) {
                m = a[i] * b[i];
            } else if (mode == 3) {
                m = a[i] + b[i];
            } else if (mode == 4) {
                m = a[i] - b[i];
            }
            out[i] = a[i] * (1.0 - t) + std::clamp(m, 0.0, 1.0) * t;
        }
        return out;
    }
    static Rgb Of(Colour c) { return {c.b / 255.0, c.g / 255.0, c.r / 255.0}; }
};

TEST_P(EngineFixtureContrastBlendTest, TheUpperLayerBlendsItsOwnEffectPictureOverTheLowerOnesInTheSameFrame)
{
    const ContrastBlendCase& blend = GetParam();
    const Colour lower{64, 128, 192, 255};
    quartered_.quarters = std::array<Colour, 4>{lower, lower, lower, lower};
    UseVisuals({&quartered_, &picture_});
    Layer& layer0 = *Project::Instance()->GetLayer(0);
    EngineTest::Show(layer0, 1);
    FixtureEffectTest::SelectPreset(layer0, 1);
    layer0.GetVariable(Layer::kFxParam1).SetValue(0.6F);
    layer0.GetVariable(Layer::kFxParam2).SetValue(0.0F);
    Layer& layer1 = *Project::Instance()->GetLayer(1);
    EngineTest::Show(layer1, blend.ownVisual ? 2 : 0);
    FixtureEffectTest::SelectPreset(layer1, 1);
    layer1.GetVariable(Layer::kFxParam1).SetValue(blend.brightness);
    layer1.GetVariable(Layer::kFxParam2).SetValue(blend.contrast);
    layer1.SetCopyMode(blend.mode);
    layer1.SetTransparency(blend.transparency);
    ASSERT_EQ(layer1.GetCopyMode(), blend.mode);
    ASSERT_NO_FATAL_FAILURE(StartHeldPastItsFirstState());

    layer0.GetVariable(Layer::kFxParam1).SetValue(0.7F);
    ASSERT_TRUE(lockstep_.RunFrames(1));
    const std::vector<Colour> out = heldOutput_;
    ASSERT_EQ(out.size(), static_cast<size_t>(kWidth * kHeight));
    const Rgb below = Contrast(Of(lower), 0.7, 0.0);
    const Rgb upper = Contrast(blend.ownVisual ? Of(Colour{0, 0, 255, 255}) : below, blend.brightness, blend.contrast);
    const Rgb expected = Blend(blend.mode, below, upper, blend.transparency);
    const Colour got = At(out, kWidth / 2, kHeight / 2);
    const std::array<uint8_t, 3> channels{got.b, got.g, got.r};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(channels[i], expected[i] * 255.0, 3.0) << "channel " << i << " of " << got;
    }
    EXPECT_EQ(got.a, 255);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineFixtureContrastBlendTest,
    ::testing::Values(ContrastBlendCase{"SubtractOpaque", true, 4, 1.0F, 0.6F, 0.5F},
                      ContrastBlendCase{"MultiplyHalf", true, 2, 0.5F, 0.4F, 0.2F},
                      ContrastBlendCase{"OverTheLowerPictureHalf", false, 0, 0.5F, 0.5F, 1.0F}),
    [](const ::testing::TestParamInfo<ContrastBlendCase>& info) { return std::string(info.param.name); });

} // namespace
