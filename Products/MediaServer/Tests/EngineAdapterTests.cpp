#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Application/EngineAdapter.h"
#include "DebugVariables/ZelDebugVariables.h"
#include "EngineTestSupport.h"
#include "Effects/EffectLibrary.h"
#include "FixtureEffectTestSupport.h"
#include "Engine/GPU/DisplayerService.h"
#include "GPU/GPUResourceService.h"
#include "Engine/Graph/XevGraph.h"
#include "ProjectTestFixture.h"
#include "Service/GPUService.h"
#include "Services/Controllers/ControllerSource.h"
#include "System/MonitorService.h"
#include "System/SingletonRegistry.h"
#include "System/SysThread.h"
#include "System/SysThreadExecuter.h"
#include "System/SysTime.h"
#include "System/TimeService.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/Linux/LinuxDisplayProperties.h"
#include "ZelTest/Journal.h"
#include "ZelTest/OffscreenGPU.h"
#include "ZelTest/TextSearch.h"
#include "ZelTest/WaitUntil.h"

namespace {

using EngineTest::Colour;
using EngineTest::TestVisual;

// What happened on the engine thread, in order.
using ZelTest::Journal;

class FakeClock final : public SysTime {
public:
    int64_t GetMilliseconds() override { return milliseconds.load(); }
    std::atomic<int64_t> milliseconds{10000};
};

// Sleeping moves the fake clock on.
class ClockSleeper final : public EngineFrameSleeper {
public:
    ClockSleeper(FakeClock& clock, Journal& journal)
        : clock_(clock)
        , journal_(journal)
    {
    }
    void Sleep(int milliseconds) override
    {
        journal_.Add("sleep " + std::to_string(milliseconds));
        clock_.milliseconds += milliseconds;
    }

private:
    FakeClock& clock_;
    Journal& journal_;
};

class RecordingDisplayers final : public DisplayerService {
public:
    explicit RecordingDisplayers(Journal& journal)
        : journal_(journal)
    {
    }
    int32_t Present() override
    {
        journal_.Add("present");
        presents.fetch_add(1);
        return presentResult.load();
    }
    // The visuals' textures go while the renderer still exists.
    void DestroyRenderer() override
    {
        if (onDestroyRenderer) {
            onDestroyRenderer();
        }
    }
    std::function<void()> onDestroyRenderer;
    std::atomic<int32_t> presentResult{0};
    std::atomic<int> presents{0};

private:
    Journal& journal_;
};

class OffscreenMonitors final : public MonitorService {
public:
    bool Init() override { return true; }
    void Refresh() override {}
    std::unique_ptr<DisplayProperties> GetDisplayProperties(wxWindow* /*window*/) override
    {
        return std::make_unique<LinuxDisplayProperties>(60);
    }
};

class PollRecorder final : public ControllerSource {
public:
    explicit PollRecorder(Journal& journal)
        : ControllerSource(L"test", L"recorder")
        , journal_(journal)
    {
        SetOpen(true);
    }
    ~PollRecorder() override { SetOpen(false); }
    Channel* GetChannel(std::wstring_view) override { return nullptr; }
    void Poll(double) override { journal_.Add("poll"); }

private:
    Journal& journal_;
};

// Keeps the started thread until the test lets it run on a thread of its own.
class HeldExecuter final : public SysThreadExecuter {
public:
    bool Execute(SysThread* thread) override
    {
        if (refuse) {
            return false;
        }
        names.emplace_back(thread->GetName());
        held = thread;
        return true;
    }
    void Release()
    {
        SysThread* thread = held;
        held = nullptr;
        runner = std::thread([thread] {
            pthread_setname_np(pthread_self(), thread->GetName());
            thread->ThreadMain();
        });
    }
    void Join()
    {
        if (runner.joinable()) {
            runner.join();
        }
    }
    bool refuse = false;
    SysThread* held = nullptr;
    std::vector<std::string> names;
    std::thread runner;
};

class EventCounter final : public Observer {
public:
    std::atomic<int> surfaceLost{0};

protected:
    void Update(Observable*, ObservableData* data) override
    {
        if (dynamic_cast<SurfaceLostEvent*>(data) != nullptr) {
            surfaceLost.fetch_add(1);
        }
    }
};

class FrameRecorder final : public Observer {
public:
    explicit FrameRecorder(Journal& journal)
        : journal_(journal)
    {
    }
    std::string threadName;

protected:
    void Update(Observable*, ObservableData*) override
    {
        if (threadName.empty()) {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof(name));
            threadName = name;
        }
        journal_.Add("notify");
    }

private:
    Journal& journal_;
};

class EngineAdapterTest : public ProjectTestBase {
protected:
    void SetUp() override
    {
        ProjectTestBase::SetUp();
        Preferences::Record record = Preferences::Instance()->GetSettings();
        record.width = 64;
        record.height = 32;
        record.displayOrder = 0;
        Preferences::Instance()->SetSettings(record);
        // The engine's set-up compiles the program's shader files.
        Path::SetAlias(L"shaders", Utf8ToWide(std::string(ZEL_PRAVION_RESOURCES_DIR) + "/Shaders/CG"));
        ZelResourcesService::Install(std::make_shared<ZelResourcesService>());
        SysTime::Install(clock_);
        TimeService::Instance();
        Zel::Singleton<Zel::DebugVariables>::Create();
        ASSERT_TRUE(ZelTest::StartGPUService());
        GPUResourceService::Install(std::make_shared<GPUResourceService>());
        DisplayerService::Install(displayers_);
        MonitorService::Install(std::make_shared<OffscreenMonitors>());
        SysThreadExecuter::Install(executer_);
        ASSERT_TRUE(Project::Instance()->Initialize(2, true, 0, 0));
        library_ = std::make_unique<EngineTest::ScopedMediaLibrary>(std::vector<VisualSource*>{&picture_});
        engine_ = EngineAdapter::Instance();
        engine_->SetFrameSleeper(&sleeper_);
        engine_->AddObserver(&events_);
        engine_->GetFrameNotifier().AddObserver(&frames_);
        displayers_->onDestroyRenderer = [this] { picture_.DropTexture(); };
    }
    void TearDown() override
    {
        if (engine_ != nullptr) {
            if (executer_->held != nullptr) {
                executer_->Release();
            }
            engine_->StopEngine();
            executer_->Join();
            engine_->RemoveObserver(&events_);
            engine_->GetFrameNotifier().RemoveObserver(&frames_);
            delete engine_;
        }
        library_.reset();
        SysThreadExecuter::Release();
        MonitorService::Release();
        DisplayerService::Release();
        GPUResourceService::Release();
        ZelResourcesService::Release();
        GPU_OLD::Service::Release();
        Zel::Singleton<Zel::DebugVariables>::instance_.reset();
        SysTime::Release();
        ProjectTestBase::TearDown();
        SingletonRegistry::GetInstance()->RemoveAll(true);
    }

    void StartAndRun()
    {
        ASSERT_TRUE(engine_->StartEngine());
        EXPECT_EQ(engine_->GetState(), EngineAdapter::kStarting);
        ASSERT_EQ(executer_->names, (std::vector<std::string>{"Engine"}));
        executer_->Release();
    }
    uint32_t Variable(uint32_t key) const
    {
        const uint64_t word = Zel::Singleton<Zel::DebugVariables>::instance_->GetValueFromKey(key);
        EXPECT_EQ((word >> 32) & 0xFF, static_cast<uint64_t>(Zel::DebugVariables::Type::Duration));
        return static_cast<uint32_t>(word);
    }

    Journal journal_;
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    ClockSleeper sleeper_{*clock_, journal_};
    std::shared_ptr<RecordingDisplayers> displayers_ = std::make_shared<RecordingDisplayers>(journal_);
    std::shared_ptr<HeldExecuter> executer_ = std::make_shared<HeldExecuter>();
    PollRecorder poller_{journal_};
    EventCounter events_;
    FrameRecorder frames_{journal_};
    TestVisual picture_{0, 0.0, Colour{0, 0, 255, 255}};
    std::unique_ptr<EngineTest::ScopedMediaLibrary> library_;
    EngineAdapter* engine_ = nullptr;
};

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

TEST_F(EngineAdapterTest, AFixtureLayersEffectIsMadeOnceARunAndMadeAgainWhenTheEngineStartsAgain)
{
    FixtureEffectTest::EffectJournal journal;
    FixtureEffectTest::ProcessorBehaviour behaviour;
    EffectLibrary::GetInstance()->AddEffect(
        std::make_unique<FixtureEffectTest::PaintingEffect>(L"Green", Colour{0, 255, 0, 255}, journal, behaviour),
        L"Test");
    ASSERT_TRUE(FixtureEffectTest::LoadPaintingPresets());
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

        // Each frame: the library's frame opens before the graph, takes
        // both zones' pictures after it and presents before the displays.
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
        const std::vector<std::string> frame{"poll",
                                             "BeginFrame",
                                             "graph",
                                             "graph",
                                             "ResetRenderZoneTextures",
                                             "SetRenderZoneTexture",
                                             "SetRenderZoneTexture",
                                             "EndFrameAndPresent",
                                             "present"};
        for (size_t i = 1; i + 1 < frames.size(); ++i) {
            EXPECT_EQ(frames[i], frame) << "frame " << i;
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

} // namespace
