#pragma once

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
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
#include "Service/GPULevelService.h"
#include "Services/Controllers/ControllerSource.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerService.h"
#include "System/MonitorService.h"
#include "System/SingletonRegistry.h"
#include "System/SysThread.h"
#include "System/SysThreadExecuter.h"
#include "System/SysTime.h"
#include "System/System.h"
#include "System/TimeService.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/Linux/LinuxDisplayProperties.h"
#include "SystemAdapters/Linux/LinuxSystem.h"
#include "Transitions/TransitionLibrary.h"
#include "Transitions/TransitionTransparency.h"
#include "ZelTest/Journal.h"
#include "ZelTest/OffscreenGPU.h"
#include "ZelTest/TextSearch.h"
#include "ZelTest/TexturePixels.h"
#include "ZelTest/WaitUntil.h"

// The engine of the program on the software renderer with its services: a
// fake clock that sleeping moves on, displayers that record presents and a
// thread executer that holds the engine thread until the test lets it run.
namespace EngineAdapterTesting {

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

// Sleeping moves the fake clock on, then holds the engine thread between two
// frames until the test lets it run more: what the test changes while the
// engine is held, the next frame is the first to see. At every sleep, on the
// engine thread, atSleep runs first (before the engine is held), and never
// once the engine is free: what it captured may be gone by then.
class LockstepSleeper final : public EngineFrameSleeper {
public:
    explicit LockstepSleeper(FakeClock& clock)
        : clock_(clock)
    {
    }
    void Sleep(int milliseconds) override
    {
        clock_.milliseconds += milliseconds;
        std::unique_lock lock(mutex_);
        if (free_) {
            return;
        }
        if (atSleep) {
            atSleep();
        }
        ++slept_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return free_ || allowed_ > slept_; });
    }
    // Lets the engine run that many frames and waits until it is held again;
    // false when it did not come back within 20 s.
    bool RunFrames(int frames)
    {
        std::unique_lock lock(mutex_);
        allowed_ = slept_ + frames;
        changed_.notify_all();
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return slept_ >= allowed_; });
    }
    // Waits for the first frame to end.
    bool WaitForFirstFrame()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return slept_ >= 1; });
    }
    // The engine runs freely from now on (before it stops).
    void Free()
    {
        const std::lock_guard lock(mutex_);
        free_ = true;
        changed_.notify_all();
    }
    std::function<void()> atSleep;

private:
    FakeClock& clock_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int64_t slept_ = 0;
    int64_t allowed_ = 1;
    bool free_ = false;
};

// The main frame's master preview: every picture it is given is read back
// on the engine thread, and a draw takes the redraw request, as the panel's does.
class RecordingMaster final : public MasterDisplayer {
public:
    RecordingMaster()
        : MasterDisplayer(nullptr)
    {
    }
    int32_t Draw(GPU_OLD::Texture2D* texture) override
    {
        redrawRequested_.store(0);
        std::vector<Colour> pixels = texture != nullptr && renderer_ != nullptr
                                         ? ZelTest::ReadTexturePixels(*renderer_, *texture)
                                         : std::vector<Colour>{};
        const std::lock_guard lock(mutex_);
        picture_ = std::move(pixels);
        ++draws_;
        return 0;
    }
    // The last picture drawn, and how many draws there were.
    std::vector<Colour> Picture() const
    {
        const std::lock_guard lock(mutex_);
        return picture_;
    }
    int Draws() const
    {
        const std::lock_guard lock(mutex_);
        return draws_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Colour> picture_;
    int draws_ = 0;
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
        if (onPresent) {
            onPresent();
        }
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
    // The layer previews present with the main renderer, on its own surface.
    GPU_OLD::Renderer* GetRenderer() override { return GetMainRenderer(); }
    std::function<void()> onDestroyRenderer;
    // On the engine thread, at every present.
    std::function<void()> onPresent;
    std::atomic<int32_t> presentResult{0};
    std::atomic<int> presents{0};

protected:
    std::unique_ptr<MasterDisplayer> MakeMasterDisplayer(wxWindow* /*view*/) override
    {
        return std::make_unique<RecordingMaster>();
    }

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

// The main output of the last presented frame of one size, read back on the
// engine thread when the displayers present.
class MainOutKeeper {
public:
    MainOutKeeper(int width, int height)
        : width_(width)
        , height_(height)
    {
    }
    // From the displayers' present; after reading, then is called on the engine thread.
    void Keep(EngineAdapter& engine, const std::function<void()>& then = {})
    {
        GPU_OLD::Texture2D* out = engine.GetGraph()->GetMainOutTexture();
        if (out == nullptr || out->GetWidth() != width_ || out->GetHeight() != height_) {
            return;
        }
        std::vector<Colour> pixels = ZelTest::ReadTexturePixels(*engine.GetRenderer(), *out);
        const std::lock_guard lock(mutex_);
        pixels_ = std::move(pixels);
        if (then) {
            then();
        }
        drawn_.fetch_add(1);
    }
    // Its bottom row first.
    std::vector<Colour> Get() const
    {
        const std::lock_guard lock(mutex_);
        return pixels_;
    }
    int Drawn() const noexcept { return drawn_.load(); }
    Colour At(const std::vector<Colour>& picture, int x, int y) const
    {
        return picture[static_cast<size_t>(y * width_ + x)];
    }

private:
    int width_;
    int height_;
    mutable std::mutex mutex_;
    std::vector<Colour> pixels_;
    std::atomic<int> drawn_{0};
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
            lockstep_.Free();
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
        System::Release();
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
    // What start-up installs before the engine runs and the layers need to
    // show: the system, the machine's GPU level, the composition sources and
    // the first transition, through which the blenders draw.
    void InstallStartUpServices()
    {
        System::Install(std::make_shared<LinuxSystem>());
        const std::unique_ptr<DisplayProperties> display = MonitorService::Get()->GetDisplayProperties(nullptr);
        ASSERT_TRUE(GPULevelService::Instance()->DetectLevel(display.get()));
        QuartzComposerService::Instance()->Install();
        std::unique_ptr<Transition> fade = std::make_unique<TransitionTransparency>(0);
        TransitionLibrary::GetInstance()->AddTransition(fade, L"Fade");
    }
    // Starts the engine held between frames, past the frames that draw its
    // first state; heldOutput_ takes the main output read back at every
    // sleep, heldPreviews_ the layer previews' picture when there are
    // previews. The fixture owns them: the engine runs on until TearDown stops it.
    void StartHeldPastItsFirstState()
    {
        lockstep_.atSleep = [this] {
            GPU_OLD::Texture2D* out = engine_->GetGraph() != nullptr ? engine_->GetGraph()->GetMainOutTexture() : nullptr;
            heldOutput_ = out != nullptr ? ZelTest::ReadTexturePixels(*engine_->GetRenderer(), *out) : std::vector<Colour>{};
            FastPreviewDisplayer* previews = displayers_->GetFastPreviewDisplayer();
            GPU_OLD::RenderTarget2D* grid = previews != nullptr ? previews->GetPreviewTarget() : nullptr;
            heldPreviews_ =
                grid != nullptr ? ZelTest::ReadTexturePixels(*engine_->GetRenderer(), *grid) : std::vector<Colour>{};
        };
        engine_->SetFrameSleeper(&lockstep_);
        StartAndRun();
        ASSERT_TRUE(lockstep_.WaitForFirstFrame());
        ASSERT_TRUE(lockstep_.RunFrames(FrameChangeDetector::kSettleFrames + 2));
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
    LockstepSleeper lockstep_{*clock_};
    // Written on the engine thread while it runs; read while it is held.
    std::vector<Colour> heldOutput_;
    std::vector<Colour> heldPreviews_;
    std::shared_ptr<RecordingDisplayers> displayers_ = std::make_shared<RecordingDisplayers>(journal_);
    std::shared_ptr<HeldExecuter> executer_ = std::make_shared<HeldExecuter>();
    PollRecorder poller_{journal_};
    EventCounter events_;
    FrameRecorder frames_{journal_};
    TestVisual picture_{0, 0.0, Colour{0, 0, 255, 255}};
    std::unique_ptr<EngineTest::ScopedMediaLibrary> library_;
    EngineAdapter* engine_ = nullptr;
};

} // namespace EngineAdapterTesting
