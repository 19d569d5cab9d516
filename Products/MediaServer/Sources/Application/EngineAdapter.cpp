/*
 * Runs the rendering engine on a thread of its own and ties it to the windows, monitors, LED
 * outputs and mapping library that show its pictures. StartEngine prepares the output on the
 * calling thread, then Run builds the GPU side in SetUp, repeats RunFrame until asked to stop, and
 * releases it in TearDown. StopEngine waits for that thread and destroys the renderer after it.
 * The two threads meet in state_, which stays kStarting until the set-up has succeeded or failed.
 * A frame takes in controls and cues, decides whether anything needs drawing, runs the graph,
 * feeds the displays and sleeps for the rest of its period.
 */
#include "Application/EngineAdapter.h"

#include <chrono>
#include <exception>
#include <thread>
#include <utility>

#include <wx/toplevel.h>

#include "System/MainThreadTasks.h"
#include "Breakpad/Breakpad.h"
#include "DebugVariables/ZelDebugVariables.h"
#include "Effects/EffectLibrary.h"
#include "Generators/GeneratorLibrary.h"
#include "Engine/GPU/DisplayerService.h"
#include "Engine/GPU/platform_specific/OGL/TextureToBitmapManager.h"
#include "Model/Layer.h"
#include "Services/VisualSources/MoviePlayers/MoviePlayer.h"
#include "GPU/GPUResourceService.h"
#include "Model/RenderLayers/GraphRenderLayers.h"
#include "Engine/Graph/XevGraph.h"
#include "Engine/Graph/XevMappingElement.h"
#include "LED/LEDOutputDLLService.h"
#include "Transitions/TransitionLibrary.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerService.h"
#include "GPU/RenderTargetPool.h"
#include "Log/ZelLog.h"
#include "Controllers/ControlRoom.h"
#include "Model/LayerDispatcher.h"
#include "Model/TextLibrary.h"
#include "Model/TimeCodeLibrary.h"
#include "Model/MasterControl.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "Pointers/ZelSingleton.h"
#include "Renderer/Renderer.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"
#include "Service/GPUService.h"
#include "Services/Audio/AudioMixer.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/Tempo/TempoService.h"
#include "Services/TimeCode/TimeCode.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "SourceController/SourceController.h"
#include "System/ApplicationBase.h"
#include "System/MonitorService.h"
#include "System/Path.h"
#include "System/TimeService.h"
#include "SystemAdapters/Linux/LinuxDisplayProperties.h"
#include "Tracing/ZelTraceScope.h"
#include "Tracing/ZelTracingManager.h"

namespace {

// A steady clock never runs backwards, so the difference of two readings is a valid duration even
// when the system time is changed in between.
int64_t SteadyMicroseconds() noexcept
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double NowSeconds()
{
    return TimeService::Instance()->GetElapsedSeconds();
}

// Null stands for something thrown that is not a std::exception, which has no text to log. Both
// cases ask for a crash report.
void LogException(const std::exception* exception) noexcept
{
    if (exception != nullptr) {
        ZEL_LOG_ERROR("Exception [%s]", exception->what());
    } else {
        ZEL_LOG_ERROR("Unknown exception");
    }
    RequestCrashReport();
}

// Runs a step; an exception is logged, reported once and the caller goes on.
template <typename Step>
bool Guarded(Step&& step) noexcept
{
    // An exception abandons the rest of the step, and nothing done before it is undone. The result
    // is true only when the step ran to its end, and callers that go on in either case may ignore
    // it.
    try {
        step();
        return true;
    } catch (const std::exception& exception) {
        LogException(&exception);
    } catch (...) {
        LogException(nullptr);
    }
    return false;
}

// Reads the singleton's pointer as it stands and makes nothing, so the result can be null and
// callers test it before use. Variables() works the same way.
Zel::TracingManager* Tracing() noexcept
{
    return Zel::Singleton<Zel::TracingManager>::instance_.get();
}

Zel::DebugVariables* Variables() noexcept
{
    return Zel::Singleton<Zel::DebugVariables>::instance_.get();
}

// The full-screen window carries a title of its own, so that window lists
// and screen readers tell it from the main window.
void NameOutputWindow(DisplayProperties* display)
{
    // The cast gives null for a null display as well as for one of another type, so neither case
    // needs a test of its own.
    const auto* properties = dynamic_cast<const LinuxDisplayProperties*>(display);
    if (properties != nullptr && properties->nativeView != nullptr) {
        if (wxWindow* top = wxGetTopLevelParent(properties->nativeView)) {
            top->SetLabel(EngineAdapter::kOutputWindowTitle);
        }
    }
}

// Width and height must match within one and the same mode. With modes 1920x1080 and 1280x720,
// asking for 1920x720 gives false. An empty list of modes gives false too.
bool OffersMode(Monitor& monitor, int width, int height)
{
    for (auto it = monitor.GetResolutions().CreateIterator(); !it->IsDone(); it->Next()) {
        if (it->Current()->width == width && it->Current()->height == height) {
            return true;
        }
    }
    return false;
}

bool IsBlackout()
{
    // A missing variable counts as no blackout. The value must exceed one half: 0.5 leaves the
    // picture on, 0.6 blacks it out.
    const ControlVariable* blackout = MasterControl::Instance()->FindVariable(MakeFourCharCode("MBLK"));
    return blackout != nullptr && blackout->GetValue() > 0.5F;
}

} // namespace

// Once the ring is full, next points at the oldest value, which is overwritten, and count stays at
// the ring's size. In a ring of four, the fifth value lands in slot 0.
void EngineAdapter::Ring::Push(int64_t value) noexcept
{
    values[next] = value;
    next = (next + 1) % kRingSize;
    if (count < kRingSize) {
        ++count;
    }
}

// Works out average, minimum and maximum over the stored values. Their order in the ring does not
// matter, so the loop reads the first count slots without looking for the oldest. RunFrame pushes
// a value just before it publishes, so there is at least one. The values 16000, 17000 and 18000
// give 17000, 16000 and 18000.
void EngineAdapter::Ring::Publish(bool frameTimes) const noexcept
{
    int64_t sum = 0;
    int64_t maximum = 0;
    // A billion microseconds is 1000 seconds: the first value shorter than that replaces it.
    int64_t minimum = 1000000000;
    for (size_t i = 0; i < count; ++i) {
        sum += values[i];
        maximum = std::max(maximum, values[i]);
        minimum = std::min(minimum, values[i]);
    }
    // The test keeps an empty ring from dividing by zero. The cast keeps the division signed, as
    // size_t would turn it unsigned. Fractions are dropped: 10 and 11 average to 10.
    const int64_t average = count > 0 ? sum / static_cast<int64_t>(count) : 0;
    Zel::DebugVariables* variables = Variables();
    if (variables == nullptr) {
        return;
    }
    using Duration = Zel::DebugVariables::Duration;
    // 32 bits hold a little under 4295 seconds in microseconds.
    const Duration avg(static_cast<uint32_t>(average));
    const Duration max(static_cast<uint32_t>(maximum));
    const Duration min(static_cast<uint32_t>(minimum));
    if (frameTimes) {
        variables->SetValue("frameTime.avg", avg);
        variables->SetValue("frameTime.min", min);
        variables->SetValue("frameTime.max", max);
    } else {
        variables->SetValue("renderingTime.avg", avg);
        variables->SetValue("renderingTime.max", max);
        variables->SetValue("renderingTime.min", min);
    }
}

EngineAdapter::EngineAdapter()
    : SysThread("Engine")
{
    // The result is not needed here: StartEngine calls it again, and a project that has no layers
    // yet is no error at this point.
    EnsureGraph();
    EffectLibrary::GetInstance();
    TransitionLibrary::GetInstance();
    GeneratorLibrary::GetInstance();
    // Singletons are made without a lock: the ones the engine thread uses
    // are made here, on the user-interface thread.
    MasterControl::Instance();
    AudioMixer::Instance();
    LayerDispatcher::Instance();
    ControllerService::Instance();
    ControlRoom::Instance();
    TextLibrary::Instance();
    TimeCodeLibrary::Instance();
    QuartzComposerService::Instance();
    // The names get a zero value here, before the first frame publishes a real one.
    if (Zel::DebugVariables* variables = Variables()) {
        const Zel::DebugVariables::Duration zero(0);
        variables->SetDefaultValue("frameTime.avg", zero);
        variables->SetDefaultValue("frameTime.max", zero);
        variables->SetDefaultValue("frameTime.min", zero);
        variables->SetDefaultValue("renderingTime.avg", zero);
        variables->SetDefaultValue("renderingTime.max", zero);
        variables->SetDefaultValue("renderingTime.min", zero);
    }
}

// The engine thread works on this object's members, so it must have ended before they are
// destroyed.
EngineAdapter::~EngineAdapter()
{
    StopEngine();
    StopObservingPreferences();
}

// Tells whether there is a graph that fits the current project, making one if needed. It may
// destroy the present graph, which the engine thread uses without a lock, so it must not run while
// that thread draws.
bool EngineAdapter::EnsureGraph()
{
    Project* project = Project::Instance();
    if (graph_ && graph_->IsBuiltFor(*project)) {
        return true;
    }
    // The project's layers were made again since: the graph follows them.
    graph_.reset();
    // A project without layers gets no graph; the next start tries again.
    if (project->GetLayerCount() <= 0) {
        return false;
    }
    graph_ = std::make_unique<XevGraph>();
    // A time code set before this graph existed is passed on here. SetTimeCode covers the opposite
    // order.
    graph_->SetTimeCode(timeCode_);
    return true;
}

// Keeps a plain pointer and takes no ownership: the object must live as long as the engine may
// read it, which RunFrame does while it runs. Null is allowed and makes RunFrame pass kNoTimecode
// to the cue player.
void EngineAdapter::SetTimeCode(TimeCode* timeCode) noexcept
{
    timeCode_ = timeCode;
    if (graph_) {
        graph_->SetTimeCode(timeCode);
    }
}

// A null pointer skips that rate. The three are loaded one after the other while the engine thread
// stores them, so they may belong to neighbouring frames.
void EngineAdapter::GetFrameRates(float* graphRate, float* engineRate, float* refreshRate) const noexcept
{
    if (graphRate != nullptr) {
        *graphRate = graphRate_.load();
    }
    if (engineRate != nullptr) {
        *engineRate = engineRate_.load();
    }
    if (refreshRate != nullptr) {
        *refreshRate = refreshRate_.load();
    }
}

// True means that the thread was started, not that the engine draws. SetUp runs later on that
// thread, and its failure shows as kSetupFailed in state_ and as a surface-lost notice to the
// observers. False means that no thread runs.
bool EngineAdapter::StartEngine()
{
    try {
        // CreateRenderer prefers fullscreenDisplay_ whenever it is set, so a pointer from an
        // earlier run would send a windowed start to the wrong display.
        fullscreenMonitor_ = nullptr;
        fullscreenDisplay_ = nullptr;
        integration_.reset();
        if (!EnsureGraph()) {
            ZEL_LOG_ERROR("The project has no layers: the engine does not start");
            return false;
        }
        const auto preferences = Preferences::Instance();
        // Made here, before the engine thread registers into it, so that the
        // user-interface thread's searches never race its creation.
        TextureToBitmapManagerPool::Instance();
        // The engine works with this copy until the next start, so a change of the preference
        // cannot switch a running engine from one output path to the other.
        displayOutputMode_ = preferences->GetDisplayOutputMode();
        MonitorService* monitors = MonitorService::Get();
        if (displayOutputMode_ == 1) {
            // Success has two forms. With integration_ set, CreateRenderer later gets the canvas
            // display from the library. Without it, the engine draws into the host window, which
            // is prepared here.
            if (!StartIntegrationEngine()) {
                return false;
            }
            if (!integration_) {
                // The engine draws the canvas into the host window.
                displayProperties_ = monitors != nullptr ? monitors->GetDisplayProperties(host_) : nullptr;
                const auto resolution = preferences->GetVideoMappingResolution();
                outputWidth_ = resolution.first;
                outputHeight_ = resolution.second;
                gpuAdapter_ = preferences->GetVideoMappingGpuAdapterPreference();
            }
        } else {
            outputWidth_ = preferences->GetWidth();
            outputHeight_ = preferences->GetHeight();
            Monitor* monitor = monitors != nullptr ? monitors->FindMonitor(preferences->GetSelectedMonitor()) : nullptr;
            // A size the display offers no mode of is a custom size, which
            // never runs exclusive: the preferences show it so.
            exclusiveMode_ = preferences->GetExclusiveMode() && monitor != nullptr &&
                             OffersMode(*monitor, outputWidth_, outputHeight_);
            outputKind_ = 2;
            gpuAdapter_ = -1;
            // Full screen needs a monitor. When the selected one is not found, the output goes to
            // the host window instead of failing the start.
            if (fullscreen_ && monitor != nullptr) {
                // A borderless window over the monitor, on top of the others.
                MonitorCaptureRequest request;
                request.width = preferences->GetWidth();
                request.height = preferences->GetHeight();
                request.capture = exclusiveMode_;
                request.fitToScreen = preferences->GetFitToScreen();
                request.hideDockAndMenuBar = true;
                request.hidePointer = preferences->GetHideMenuBarCursor();
                request.fallbackExcluded = monitor->GetDescription().fallbackExcluded;
                // A failed capture returns before fullscreenMonitor_ is set, so no later Release
                // is made for it.
                if (!monitor->Capture(request)) {
                    return false;
                }
                fullscreenMonitor_ = monitor;
                // A plain pointer to an object obtained from the monitor. ReleaseFullscreenMonitor
                // clears it together with the monitor.
                fullscreenDisplay_ = monitor->GetDisplayProperties();
                NameOutputWindow(fullscreenDisplay_);
            } else {
                displayProperties_ = monitors != nullptr ? monitors->GetDisplayProperties(host_) : nullptr;
            }
        }
        // CreateRenderer reads its size back from these properties, so this makes the output size
        // win over the window's own. With 1280x720 in the preferences and a window of 800x600, the
        // renderer is made at 1280x720. When a monitor was captured, this start sets no host
        // properties and the cast gives null.
        if (auto* properties = dynamic_cast<LinuxDisplayProperties*>(displayProperties_.get())) {
            properties->fullScreen = false;
            properties->width = outputWidth_;
            properties->height = outputHeight_;
        }
        // Must come before Start(). The new thread may reach kRunning at once, and storing
        // kStarting after that would leave StopEngine waiting for a set-up that is already over.
        state_.exchange(kStarting);
        engineCounter_.Init();
        // Reset while no engine thread exists, because RunFrame uses the counter and the change
        // detector without a lock.
        changes_.Reset();
        WatchDisplayWindows();
        // A thread that does not start leaves no one to run TearDown, so the window watch, the
        // captured monitor and the display objects are given back here.
        if (!Start()) {
            ZEL_LOG_ERROR("Could not start the engine thread");
            exposures_.Stop();
            state_.exchange(kStopped);
            displayProperties_.reset();
            ReleaseFullscreenMonitor();
            integration_.reset();
            return false;
        }
        // StopEngine reads this to choose between waiting for a thread and merely dropping the
        // objects of a failed start.
        threadStarted_ = true;
        return true;
    } catch (const std::exception& exception) {
        LogException(&exception);
    } catch (...) {
        LogException(nullptr);
    }
    // Reached only through the catch clauses above, as the paths inside the try block return by
    // themselves.
    state_.exchange(kStopped);
    return false;
}

// True lets the start go on, with or without integration_. False comes only when full screen was
// wanted and the library gave no engine; the state is then kSetupFailed and the observers have
// been told. Two outcomes clear fullscreen_: no full-screen window enabled in the mapping, and no
// engine from the library. The next start is then a windowed one.
bool EngineAdapter::StartIntegrationEngine()
{
    QoxIntegrationService* link = QoxIntegrationService::Get();
    outputKind_ = link != nullptr ? link->GetEngineMode() : 1;
    exclusiveMode_ = false;
    // The engine mode says whether the output is full screen, which is
    // decided below: it never keeps a full-screen mapping in the host window.
    if (link == nullptr) {
        return true;
    }
    link->RegenerateGPULayout();
    if (!fullscreen_) {
        return true;
    }
    if (!link->AreThereAnyFullscreenWindowsEnabled()) {
        ZEL_LOG_INFO("Warning there are no fullscreen displays enabled in the mapping file!");
        fullscreen_ = false;
        return true;
    }
    // The braces set to zero whatever is not assigned below. The preference says hide and the
    // option says show, so the value is inverted: hiding on gives 0.
    QOXINTEGRATION_INTEGRATION_OPTIONS options{};
    options.showCursor = Preferences::Instance()->GetHideMenuBarCursor() ? 0 : 1;
    integration_ = link->CreateEngine(options);
    if (!integration_) {
        ZEL_LOG_ERROR("Integrated mode could not get dll functions.");
        fullscreen_ = false;
        RequestCrashReport();
        displayProperties_.reset();
        state_.exchange(kSetupFailed);
        NotifySurfaceLost();
        return false;
    }
    // The renderer asks the integration engine for its surface.
    displayProperties_.reset();
    return true;
}

// Ends the engine and returns once its thread is gone and its objects are released. While it waits
// it runs the work queued for the main thread, so it belongs on that thread. Calling it again on a
// stopped engine does no more than end the window watch.
void EngineAdapter::StopEngine()
{
    ApplicationBase* application = ApplicationBase::Get();
    // A set-up under way is left to finish. Run stores kRunning or kSetupFailed without looking at
    // the old state, so a kStopping stored earlier would be overwritten. Main-thread work goes on
    // meanwhile, in case the set-up depends on it.
    while (state_.load() == kStarting) {
        if (application != nullptr) {
            application->ProcessMainThreadWork();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Placed before the early returns, so that the watch on the windows ends whatever state the
    // engine is in.
    exposures_.Stop();
    if (state_.load() == kStopped) {
        return;
    }
    // StartIntegrationEngine, for one, leaves kSetupFailed behind without a thread.
    if (!threadStarted_) {
        // The start failed before the thread ran: only its objects are left.
        state_.exchange(kStopped);
        displayProperties_.reset();
        integration_.reset();
        return;
    }
    // Also reached after a set-up that failed on the engine thread, which may still be in
    // TearDown. The wait below covers it as well.
    state_.exchange(kStopping);
    DisplayerService* displays = DisplayerService::Get();
    if (displays != nullptr) {
        displays->SetEngineRunning(false);
    }
    // Run looks at the request between frames, so the current frame is completed first, its sleep
    // included, and TearDown follows on the engine thread.
    RequestStop();
    const auto waitStart = std::chrono::steady_clock::now();
    bool logged = false;
    // There is no time limit, because the thread still uses this object and the renderer. A wait
    // of more than five seconds is logged once and then goes on.
    while (!IsFinished()) {
        if (application != nullptr) {
            application->ProcessMainThreadWork();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!logged && std::chrono::steady_clock::now() - waitStart > std::chrono::seconds(5)) {
            ZEL_LOG_INFO("Still waiting for the engine thread to finish");
            logged = true;
        }
    }
    // TearDown leaves the renderer alive, and it goes here once no thread draws with it. Those who
    // were given its pointer let go first: the displays, then the memory-managed sources, then
    // renderer_ itself.
    if (displays != nullptr) {
        displays->DestroyRenderer();
    }
    if (MemoryManagedSourceService* memory = MemoryManagedSourceService::Get()) {
        memory->SetRenderer(nullptr);
    }
    renderer_.reset();
    threadStarted_ = false;
    state_.exchange(kStopped);
    // The display objects and the monitor go after the renderer, which was made on one of them.
    displayProperties_.reset();
    ReleaseFullscreenMonitor();
    if (integration_) {
        // The library may require its engine to be handled on the message-pump thread. TearDown
        // makes the opposite test, so the stop is made on one of the two threads, not on both.
        if (integration_->EngineNeedsToBeCreatedInMessagePumpThread()) {
            integration_->StopEngine();
        }
        integration_.reset();
    }
}

// Each window has a fixed slot: 0 the full-screen window, 1 the host window, 2 the master preview,
// 3 the layer previews. A window that does not exist leaves its slot null.
void EngineAdapter::WatchDisplayWindows()
{
    std::array<wxWindow*, DisplayExposureFilter::kMaxWindows> windows{};
    for (DisplayProperties* display : {fullscreenDisplay_, displayProperties_.get()}) {
        if (const auto* properties = dynamic_cast<const LinuxDisplayProperties*>(display)) {
            // A null display never gets here, so with no full-screen display the host's properties
            // cannot be mistaken for it and take slot 1.
            windows[display == fullscreenDisplay_ ? 0 : 1] = properties->nativeView;
        }
    }
    if (const DisplayerService* displays = DisplayerService::Get()) {
        windows[2] = displays->GetMasterDisplayer() != nullptr ? displays->GetMasterDisplayer()->GetView() : nullptr;
        windows[3] = displays->GetFastPreviewDisplayer() != nullptr ? displays->GetFastPreviewDisplayer()->GetView()
                                                                    : nullptr;
    }
    exposures_.Watch(windows);
}

// Does nothing without a captured monitor, and clearing both pointers makes a second call
// harmless.
void EngineAdapter::ReleaseFullscreenMonitor()
{
    if (fullscreenMonitor_ != nullptr) {
        fullscreenMonitor_->Release();
    }
    fullscreenMonitor_ = nullptr;
    fullscreenDisplay_ = nullptr;
}

// The body of the engine thread. Set-up, frames and release run on this one thread, and a failed
// set-up goes through TearDown too, which has to cope with parts that were never made. The return
// value is 0 either way: the outcome is in state_.
int EngineAdapter::Run()
{
    double period = kWindowPeriod;
    if (!SetUp(period)) {
        state_.exchange(kSetupFailed);
        NotifySurfaceLost();
        TearDown();
        return 0;
    }
    // In milliseconds: RunFrame compares it with the elapsed time in that unit.
    period_ = period;
    state_.exchange(kRunning);
    MasterControl::Instance();
    AudioMixer::Instance();
    LayerDispatcher::Instance();
    const auto preferences = Preferences::Instance();
    // The edition of this run, which a command-line option may have chosen over the preference.
    brisaMode_ = ControlRoom::Instance()->GetApplicationMode(preferences->GetApplicationMode()) == 1;
    previewLatency_ = TextureToBitmapManager::LatencyOfPreference(preferences->GetMasterPreviewLatency());
    if (Zel::TracingManager* tracing = Tracing()) {
        tracing->AddInstantEvent("Start", 5, Zel::kTraceEngine, false);
    }
    // Taken after the set-up, so that the first frame's times do not include it. The rings are
    // cleared for the same reason: they may hold values of an earlier run.
    previousFrameEnd_ = SteadyMicroseconds();
    renderingTimes_.Clear();
    frameTimes_.Clear();
    while (!IsStopRequested()) {
        RunFrame();
    }
    if (Zel::TracingManager* tracing = Tracing()) {
        tracing->AddInstantEvent("Stop", 4, Zel::kTraceEngine, false);
    }
    TearDown();
    return 0;
}

// One pass of the engine. The outer Guarded covers the work from reading the controls to the
// sleep; the LED sending, the frame time and the rates come after it and so run even when that
// part threw. Rendering time and frame time both count from the end of the previous frame, but the
// first is taken before the sleep and the second after it.
void EngineAdapter::RunFrame()
{
    const double period = period_;
    Guarded([&] {
        engineCounter_.Begin();
        const double now = NowSeconds();
        frameNotifier_.Notify();
        AudioMixer::Instance()->SetVolume(MasterControl::Instance()->GetMasterVolume());
        ControllerService::Instance()->Update(now);
        double timecode = kNoTimecode;
        // A time code counts only if it was updated within the last second. At 100.0 seconds an
        // update at 99.2 is used, while one at 98.9 is stale and the cue player gets kNoTimecode.
        if (timeCode_ != nullptr && timeCode_->GetLastUpdateTime() > now - 1.0) {
            double speed = 1.0;
            timecode = timeCode_->GetTime(speed);
        }
        // Cues, and the layer controls after them, act before the facts are gathered and the graph
        // runs, so what they change can be seen in this same frame.
        cuePlayer_->Process(now, timecode);
        if (brisaMode_) {
            LayerDispatcher::Instance()->ApplyToLayers();
        }
        // A frame that would draw what the last ones drew leaves the graph
        // and the displays out: the screens keep what they show.
        FrameChangeDetector::EngineFacts facts = GetEngineFacts();
        facts.displaysExposed = TakeDisplayExposures();
        const bool draw = changes_.NeedsDrawing(facts);
        {
            Zel::TraceScope scope("Frame", 5, Zel::kTraceEngine);
            if (integration_) {
                integration_->BeginFrame();
            }
            if (draw) {
                renderer_->BeginFrame();
            }
            // An exception from the tempo, the graph or the sources stops here, so that the
            // renderer's EndFrame below still closes the frame that BeginFrame opened.
            Guarded([&] {
                if (TempoService* tempo = TempoService::Get()) {
                    tempo->Tick();
                }
                if (draw) {
                    graph_->ProcessFrame();
                } else {
                    graph_->SkipFrame();
                }
                if (VisualSourceService* sources = VisualSourceService::Get()) {
                    sources->NotifyFrameDone();
                }
            });
            if (draw) {
                renderer_->EndFrame();
                drawnFrameCount_.fetch_add(1);
            }
        }
        // The graph has finished its textures by now, and ShowFrame, which presents through the
        // library, comes next. The library must know the textures in between.
        if (integration_) {
            Zel::TraceScope scope("RenderZones", 11, Zel::kTraceEngine);
            HandRenderZones();
        }
        // When nothing is drawn, ShowFrame is not called at all, and such a frame cannot report a
        // lost surface.
        const bool surfaceLost = draw && ShowFrame();
        {
            Zel::TraceScope scope("End", 3, Zel::kTraceEngine);
            if (surfaceLost) {
                // Ends the loop in Run after this frame. The state remains kRunning until
                // StopEngine is called, so the observers are told that the picture is gone.
                RequestStop();
                NotifySurfaceLost();
            }
            renderTargetPool_->Recycle();
            // Taken before the sleep, so it shows the work and not the waiting.
            renderingTimes_.Push(SteadyMicroseconds() - previousFrameEnd_);
            renderingTimes_.Publish(false);
            const double elapsed = (NowSeconds() - now) * 1000.0;
            if (elapsed > 500.0) {
                ZEL_LOG_INFO("warning, frame stalling %fms", elapsed);
            }
            if (Zel::TracingManager* tracing = Tracing()) {
                tracing->AddInstantEvent("Display", 7, "time", 4, Zel::kTraceEngine, elapsed, false);
            }
            if (period > elapsed) {
                // The cast drops the fraction: with a period of 16 ms and 5.4 ms elapsed, 10.6
                // becomes a sleep of 10 ms. A frame that has used up its period does not sleep.
                SleepFor(static_cast<int>(period - elapsed));
            }
            engineCounter_.End();
        }
    });
    {
        Zel::TraceScope scope("LEDOutputs", 10, Zel::kTraceEngine);
        // Sends what UpdateLedFrames read back. It runs after the sleep, and also for frames that
        // were not drawn.
        SendLedOutputs();
    }
    const int64_t end = SteadyMicroseconds();
    frameTimes_.Push(end - previousFrameEnd_);
    frameTimes_.Publish(true);
    previousFrameEnd_ = end;
    engineRate_.exchange(engineCounter_.GetRate());
    graphRate_.exchange(static_cast<float>(graph_->GetFrameRate()));
    refreshRate_.exchange(renderer_ ? renderer_->GetDisplayRefreshRate() : 0.0F);
    frameCount_.fetch_add(1);
}

// Feeds the outputs and returns true only when one of the displays lost its surface, which makes
// RunFrame stop the engine. Another non-zero result is taken as a passing failure and just has the
// next frame drawn again.
bool EngineAdapter::ShowFrame()
{
    Zel::TraceScope scope("Preview", 7, Zel::kTraceEngine);
    int32_t fullscreen = 0;
    int32_t previews = 0;
    // Order 0 serves the full-screen output before the previews and the LED read-back, order 1
    // after them.
    const int32_t order = Preferences::Instance()->GetDisplayOrder();
    if (order == 0) {
        fullscreen = UpdateFullscreenDisplay();
        previews = UpdatePreviews();
        UpdateLedFrames();
    } else if (order == 1) {
        previews = UpdatePreviews();
        UpdateLedFrames();
        fullscreen = UpdateFullscreenDisplay();
    }
    // Comes after the drawing above. A negative result is logged and does not count as a lost
    // surface.
    if (integration_ && integration_->EndFrameAndPresent() < 0) {
        ZEL_LOG_ERROR("Qox Integration failed to present!");
    }
    DisplayerService* displays = DisplayerService::Get();
    const int32_t presented = displays != nullptr ? displays->Present() : 0;
    // A display that could not draw tries again next frame.
    if (fullscreen != 0 || previews != 0 || presented != 0) {
        changes_.DrawingFailed();
    }
    return fullscreen == DisplayResult::kSurfaceLost || previews == DisplayResult::kSurfaceLost ||
           presented == DisplayResult::kSurfaceLost;
}

// Gathers what the change detector has to know about the engine's outputs. Exposed windows are not
// looked up here: RunFrame adds them, because taking those notices cannot be done in a const
// method.
FrameChangeDetector::EngineFacts EngineAdapter::GetEngineFacts() const
{
    FrameChangeDetector::EngineFacts facts;
    facts.displayOutputMode = displayOutputMode_;
    facts.previewsHidden = PreviewsHidden();
    const DisplayerService* displays = DisplayerService::Get();
    VirtualFullscreenDisplayer* shared = displays != nullptr ? displays->GetVirtualFullscreenDisplayer() : nullptr;
    VirtualMirovaneEditDisplayer* zones = displays != nullptr ? displays->GetVirtualEditDisplayer() : nullptr;
    const LEDOutputDLLService* led = LEDOutputDLLService::Get();
    // True when someone beyond the engine's own windows takes the frames: an enabled LED output, a
    // receiver of the shared output or, in output mode 1, of the zones, or the mapping library.
    // Both displayer pointers are null when there is no service, so testing shared first also
    // protects the use of displays.
    facts.continuousOutputs = (led != nullptr && led->IsAnyOutputEnabled()) ||
                              (shared != nullptr && displays->IsVirtualOutputActive() && shared->HasReceivers()) ||
                              (zones != nullptr && displayOutputMode_ == 1 && zones->HasReceivers()) ||
                              integration_ != nullptr;
    return facts;
}

bool EngineAdapter::TakeDisplayExposures()
{
    // The server tells an uncovered window to the connection that made it,
    // the renderers' own, not to the toolkit: each renderer's notices are
    // taken, whatever the others'.
    auto* main = dynamic_cast<GPU_OLD::RendererOGL*>(renderer_.get());
    const bool output = main != nullptr && main->TakeExposure();
    DisplayerService* displays = DisplayerService::Get();
    // Asked in a statement of its own: joined to the first call by ||, it would be skipped
    // whenever the main output had been exposed.
    const bool previews = displays != nullptr && displays->TakePreviewExposures();
    return output || previews;
}

// A wait below one millisecond arrives here as 0 after the cast in RunFrame and returns at once. A
// sleeper_, when there is one, does the waiting in place of the standard library.
void EngineAdapter::SleepFor(int milliseconds)
{
    if (milliseconds <= 0) {
        return;
    }
    if (sleeper_ != nullptr) {
        sleeper_->Sleep(milliseconds);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

// Returns 0 when there is no active full-screen output, so that ShowFrame does not take its
// absence for a failure. Blackout swaps the picture at the display and leaves the graph running.
int32_t EngineAdapter::UpdateFullscreenDisplay()
{
    DisplayerService* displays = DisplayerService::Get();
    FullscreenDisplayer* fullscreen = displays != nullptr ? displays->GetFullscreenDisplayer() : nullptr;
    if (fullscreen == nullptr || !displays->HasActiveFullscreenOutput()) {
        return 0;
    }
    GPUResourceService* resources = GPUResourceService::Get();
    GPU_OLD::Texture2D* black = resources != nullptr ? resources->GetBlackTexture() : nullptr;
    return fullscreen->Draw(IsBlackout() ? black : graph_->GetMainOutTexture());
}

// Black stands in for the picture during a blackout and when the layer or its texture is missing,
// so that a strip does not keep an old image. The result is null only if the black texture itself
// is.
GPU_OLD::Texture2D* EngineAdapter::LedPicture(int32_t id, GPU_OLD::Texture2D* black) const
{
    if (IsBlackout()) {
        return black;
    }
    const GraphRenderLayers* copy = graph_->GetRenderLayerCopy();
    const GraphRenderLayer* layer = copy != nullptr ? copy->FindLayer(id) : nullptr;
    GPU_OLD::Texture2D* texture = layer != nullptr ? layer->GetTexture() : nullptr;
    return texture != nullptr ? texture : black;
}

// First half of the LED path: the pictures are read back from the GPU here, while SendLedOutputs
// passes them on later in the frame. A failed read-back is logged and does not keep the other
// output from its turn.
void EngineAdapter::UpdateLedFrames()
{
    LEDOutputDLLService* led = LEDOutputDLLService::Get();
    if (led == nullptr) {
        return;
    }
    GPUResourceService* resources = GPUResourceService::Get();
    GPU_OLD::Texture2D* black = resources != nullptr ? resources->GetBlackTexture() : nullptr;
    // The shared pointers hold both loaders for the length of the loop, even if the service lets
    // go of one meanwhile.
    const std::pair<std::shared_ptr<LEDOutputDLLLoader>, int32_t> outputs[] = {
        {led->GetPrimaryLoader(), GraphRenderLayers::kStrandelId},
        {led->GetSecondaryLoader(), GraphRenderLayers::kQuorlNetId},
    };
    for (const auto& [loader, id] : outputs) {
        if (!loader || !loader->IsStarted()) {
            continue;
        }
        GPU_OLD::Texture2D* picture = LedPicture(id, black);
        if (picture != nullptr && !loader->ReadBackFrame(picture)) {
            ZEL_LOG_ERROR("Error updating frame!");
        }
    }
}

// Second half of the LED path. The primary loader has work in both states, sending when started
// and serving its trigger otherwise, while the secondary one is left alone until it is started.
void EngineAdapter::SendLedOutputs()
{
    LEDOutputDLLService* led = LEDOutputDLLService::Get();
    if (led == nullptr) {
        return;
    }
    if (const std::shared_ptr<LEDOutputDLLLoader> primary = led->GetPrimaryLoader()) {
        if (primary->IsStarted()) {
            primary->SendFrame();
        } else {
            // The plug-in serves its trigger channel while it sends nothing.
            primary->ProcessArtNetTrigger();
        }
    }
    if (const std::shared_ptr<LEDOutputDLLLoader> secondary = led->GetSecondaryLoader();
        secondary && secondary->IsStarted()) {
        secondary->SendFrame();
    }
}

// Gives the mapping library the texture name and size of the mapping zones, but only when the list
// differs from the one handed over last. A new texture, a new size or a zone that has come or gone
// makes the lists differ. RunFrame ignores the result, and -10 means that there is no library
// engine.
int32_t EngineAdapter::HandRenderZones()
{
    if (!integration_) {
        return -10;
    }
    frameZones_.clear();
    // The zone entries of the graph's render layers, in id order.
    if (const GraphRenderLayers* copy = graph_->GetRenderLayerCopy()) {
        for (const auto& [id, layer] : copy->GetLayers()) {
            const GPU_OLD::Texture2D* texture = layer->GetTexture();
            if (layer->GetKind() != RenderZoneEntry::kMappingZone || texture == nullptr) {
                continue;
            }
            const auto* gl = static_cast<const GPU_OLD::TextureImplOGL*>(texture->GetImplementation());
            frameZones_.push_back({static_cast<uint32_t>(id), gl != nullptr ? gl->GetName() : 0,
                                   static_cast<uint32_t>(texture->GetWidth()),
                                   static_cast<uint32_t>(texture->GetHeight())});
        }
    }
    // Fifty zones cost a lock and two searches each in the library, every
    // frame, for the same pictures.
    if (zonesHanded_ && frameZones_ == handedZones_) {
        return 0;
    }
    // Without the reset, a zone that has left the list could keep its old texture in the library.
    integration_->ResetRenderZoneTextures();
    for (const HandedZone& zone : frameZones_) {
        integration_->SetRenderZoneTexture(zone.id, zone.name, zone.width, zone.height);
    }
    // Swapping keeps the storage of both vectors, so that the list built each frame reuses memory
    // instead of allocating it. The old content is cleared on the next call.
    std::swap(handedZones_, frameZones_);
    // Tells an empty list that was handed over from none at all: before the first hand-over the
    // two lists may be equal although the library has been given nothing.
    zonesHanded_ = true;
    return 0;
}

// Rebuilds the list that the shared outputs read. Unlike HandRenderZones it also takes the whole
// output, and it keeps entries whose texture is null.
void EngineAdapter::UpdateRenderZones()
{
    renderZones_.Begin();
    if (const GraphRenderLayers* copy = graph_->GetRenderLayerCopy()) {
        for (const auto& [id, layer] : copy->GetLayers()) {
            if (layer->GetKind() == RenderZoneEntry::kWholeOutput || layer->GetKind() == RenderZoneEntry::kMappingZone) {
                renderZones_.Add(id, layer->GetKind(), layer->GetName(), layer->GetTexture());
            }
        }
    }
    renderZones_.End();
}

// True when no one could see the previews: an exclusive full-screen output is active on the only
// monitor and covers it. With a second monitor the user interface may be in view there, so they go
// on being drawn.
bool EngineAdapter::PreviewsHidden() const
{
    const DisplayerService* displays = DisplayerService::Get();
    const MonitorService* monitors = MonitorService::Get();
    return exclusiveMode_ && displays != nullptr && displays->HasActiveFullscreenOutput() && monitors != nullptr &&
           monitors->GetCount() == 1 && FullscreenCoversItsDisplay();
}

bool EngineAdapter::FullscreenCoversItsDisplay() const
{
    // The full-screen window covers the output's size, or the whole display
    // when the output is fitted to it: a smaller one leaves the rest of the
    // display, and the user interface on it, in sight.
    const auto* window = dynamic_cast<const LinuxDisplayProperties*>(fullscreenDisplay_);
    // Without a known window and monitor there is no size to compare, and the other conditions in
    // PreviewsHidden decide alone.
    if (window == nullptr || fullscreenMonitor_ == nullptr) {
        return true;
    }
    // A window size above zero means that the output is fitted. An output of 1280x720 on a
    // 1920x1080 display does not cover it, but fitted to a window of 1920x1080 it does.
    const bool scaled = window->windowWidth > 0 && window->windowHeight > 0;
    const int width = scaled ? window->windowWidth : window->width;
    const int height = scaled ? window->windowHeight : window->height;
    const MonitorDescription& display = fullscreenMonitor_->GetDescription();
    return width >= display.width && height >= display.height;
}

// Makes one record for each layer and draws them together. A layer without a visual source still
// gets its record, so the previews keep their places.
int32_t EngineAdapter::DrawLayerPreviews()
{
    DisplayerService* displays = DisplayerService::Get();
    FastPreviewDisplayer* previews = displays != nullptr ? displays->GetFastPreviewDisplayer() : nullptr;
    if (previews == nullptr) {
        return 0;
    }
    LayerPreviewRecords records;
    Project* project = Project::Instance();
    // The project may have gained or lost layers since the graph was built, and an index must be
    // valid in both. Six layers in the graph and four in the project give four records.
    const size_t count = std::min(graph_->GetLayerCount(), static_cast<size_t>(project->GetLayerCount()));
    for (size_t i = 0; i < count; ++i) {
        LayerPreviewRecord record;
        record.layerIndex = i;
        const Layer* layer = project->GetLayer(static_cast<int32_t>(i));
        VisualSource* visual = layer != nullptr ? layer->GetCurrentVisual() : nullptr;
        record.texture = graph_->GetLayerPreviewPin(i)->GetTexture();
        record.showAlphaBackground = visual != nullptr && visual->HasAlpha();
        // The cast also gives null when there is no source. The two times then keep the record's
        // own defaults.
        if (auto* movie = dynamic_cast<MoviePlayer*>(visual)) {
            record.elapsedSeconds = static_cast<float>(movie->GetPosition());
            // A position past the end would give a negative rest: 12.1 seconds of 12.0 shows 0 and
            // not -0.1.
            record.remainingSeconds = static_cast<float>(std::max(movie->GetDuration() - movie->GetPosition(), 0.0));
        }
        record.level = layer != nullptr ? layer->GetTransparency() : 0.0F;
        records.Add(record);
    }
    return previews->Draw(records);
}

// Prepares the output picture, serves the shared outputs, then draws the master preview, its
// read-back and the layer previews. The first non-zero result ends the sequence and goes to
// ShowFrame, which has the next frame drawn again.
int32_t EngineAdapter::UpdatePreviews()
{
    GPUResourceService* resources = GPUResourceService::Get();
    GPU_OLD::Texture2D* black = resources != nullptr ? resources->GetBlackTexture() : nullptr;
    const bool blackout = IsBlackout();
    // Set ahead of the early returns, so it follows the current frame even when no preview is
    // drawn.
    currentOutputTexture_ = blackout ? black : graph_->GetPreviewTexture();
    DisplayerService* displays = DisplayerService::Get();
    if (displays == nullptr) {
        return 0;
    }
    // Both branches below read renderZones_, so it has to be brought up to this frame first.
    UpdateRenderZones();
    if (displayOutputMode_ != 1) {
        VirtualFullscreenDisplayer* shared = displays->GetVirtualFullscreenDisplayer();
        if (shared != nullptr && displays->IsVirtualOutputActive() && shared->HasClients()) {
            GPU_OLD::Texture2D* whole = nullptr;
            // If no zone carries the full-screen id, whole stays null and black is published.
            for (const RenderZoneEntry& zone : renderZones_.zones) {
                whole = zone.id == GraphRenderLayers::kFullscreenDisplayId ? zone.texture : whole;
            }
            shared->Publish(blackout || whole == nullptr ? black : whole, 0);
        }
    } else if (VirtualMirovaneEditDisplayer* zones = displays->GetVirtualEditDisplayer()) {
        zones->UpdateOutputs(renderZones_);
        zones->Publish(renderZones_, &blackout);
    }
    // Tested after the shared outputs, whose receivers need their frames even while the previews
    // on the screen are covered.
    if (PreviewsHidden()) {
        return 0;
    }
    MasterDisplayer* master = displays->GetMasterDisplayer();
    // Style 0 leaves out the master preview and the read-back that goes with it, but not the layer
    // previews.
    if (master != nullptr && Preferences::Instance()->GetLayerPreviewStyle() != 0) {
        const int32_t result = master->Draw(currentOutputTexture_);
        if (result != 0) {
            return result;
        }
        if (outputReadBack_ && currentOutputTexture_ != nullptr) {
            const int32_t readBack = outputReadBack_->ReadBack(currentOutputTexture_, previewLatency_, {1.0F, 1.0F},
                                                               {0.0F, 0.0F});
            if (readBack != 0) {
                return readBack;
            }
        }
    }
    return DrawLayerPreviews();
}

// The event lives on the stack, so an observer must not keep its address. This is called from the
// engine thread and, when the integration fails to start, from the thread that called StartEngine.
void EngineAdapter::NotifySurfaceLost()
{
    SurfaceLostEvent event;
    SetChanged();
    NotifyObservers(&event);
}

// Only logs. The caller then returns false from SetUp, and Run sets the state and tells the
// observers.
void EngineAdapter::SetupFailed(const char* message)
{
    ZEL_LOG_ERROR("%s", message);
}

// Chooses the display, makes the main renderer on it, and then starts what depends on that
// renderer: the mapping library's engine and the preview renderer. It is the first step of SetUp,
// as the later ones need renderer_.
bool EngineAdapter::CreateRenderer()
{
    GPU_OLD::Service* service = GPU_OLD::Service::Get();
    // The old renderer goes before another is made, possibly on the same window, and before the
    // display properties it may have been made on are replaced.
    renderer_.reset();
    if (displayOutputMode_ == 1 && integration_) {
        // A surface of the mapping canvas's size in the host window.
        displayProperties_.reset();
        integration_->CreateCanvasDisplay(displayProperties_, host_);
        if (auto* canvas = dynamic_cast<LinuxDisplayProperties*>(displayProperties_.get())) {
            canvas->fullScreen = false;
        }
    }
    // The preferred size is only a fallback: a Linux display brings its own, which for the
    // library's canvas is not known before this point.
    int32_t width = outputWidth_;
    int32_t height = outputHeight_;
    bool fullScreen = false;
    DisplayProperties* display = fullscreenDisplay_ != nullptr ? fullscreenDisplay_ : displayProperties_.get();
    if (const auto* properties = dynamic_cast<const LinuxDisplayProperties*>(display)) {
        width = properties->width;
        height = properties->height;
        fullScreen = properties->fullScreen;
    }
    // A size of zero or less makes no renderer and so ends in the failure branch below.
    if (display != nullptr && service != nullptr && width > 0 && height > 0) {
        GPU_OLD::RendererOptions options;
        options.firstFlag = fullScreen;
        options.verticalSync = false;
        renderer_ = service->CreateRenderer(display, {width, height}, options);
    }
    if (display == nullptr || !renderer_ || renderer_->GetStatus() != 0) {
        renderer_.reset();
        ZEL_LOG_ERROR("Could not create renderer");
        RequestCrashReport();
        state_.exchange(kSetupFailed);
        NotifySurfaceLost();
        return false;
    }
    // The size actually used. SetUp dimensions the render targets by it, and OnPreferencesChanged
    // compares new settings with it.
    renderWidth_ = width;
    renderHeight_ = height;
    if (integration_ && !LaunchIntegrationEngine()) {
        ZEL_LOG_ERROR("Failed to launch the DLL engine.");
        RequestCrashReport();
        displayProperties_.reset();
        state_.exchange(kSetupFailed);
        NotifySurfaceLost();
        return false;
    }
    DisplayerService* displays = DisplayerService::Get();
    return displays == nullptr || displays->CreateFastPreviewRenderer(renderer_.get());
}

// Passes the main context to the library as a 64-bit number, which is 0 if the renderer is not an
// OpenGL one. A negative answer means failure.
bool EngineAdapter::LaunchIntegrationEngine()
{
    auto* renderer = dynamic_cast<GPU_OLD::RendererOGL*>(renderer_.get());
    const GPU_OLD::GLContext* context = renderer != nullptr ? renderer->GetMainContext() : nullptr;
    const auto handle = reinterpret_cast<uintptr_t>(context != nullptr ? context->GetNativeContext() : nullptr);
    // The library makes its contexts on the display of the context current
    // on this thread, sharing objects with it: the main context must be it.
    const GPU_OLD::ScopedCurrentContext current(const_cast<GPU_OLD::GLContext*>(context));
    // The scoped context is given up only after the call has been evaluated, so it is current
    // throughout.
    return integration_->LaunchEngine(static_cast<uint64_t>(handle)) >= 0;
}

// Builds the GPU side from the bottom up: renderer, common resources, displays, LED outputs,
// render targets, libraries and, last, the graph that uses them. The first failure or exception
// returns false and leaves what was made for TearDown. The period is changed only if the steps
// before its choice succeed.
bool EngineAdapter::SetUp(double& period)
{
    try {
        if (!CreateRenderer()) {
            return false;
        }
        if (!renderer_ || renderer_->GetStatus() != 0) {
            return false;
        }
        // A new library graph has been given no zone textures, so the first frame must hand them
        // over even if the list is the same as in the last run.
        zonesHanded_ = false;
        if (integration_ && integration_->InitQoxGraph() < 0) {
            SetupFailed("Failed to init the dll engine graph");
            return false;
        }
        GPUResourceService* resources = GPUResourceService::Get();
        if (resources != nullptr) {
            resources->CreateResources(renderer_.get());
        }
        if (resources == nullptr || resources->GetBlackTexture() == nullptr) {
            SetupFailed("Failed initializing GPU resource service");
            return false;
        }
        outputReadBack_ = std::make_shared<TextureToBitmapManager>(renderer_.get());
        TextureToBitmapManagerPool::Instance()->Register("output", outputReadBack_);
        DisplayerService* displays = DisplayerService::Get();
        if (displays != nullptr) {
            if (!displays->CreateDisplayers(renderer_.get())) {
                SetupFailed("Failed to start displayer service");
                return false;
            }
            displays->SetEngineRunning(true);
            displays->EnableMasterPreview(true);
        }
        LEDOutputDLLService* led = LEDOutputDLLService::Get();
        int strandel = 0;
        int quorlNet = 0;
        if (led != nullptr) {
            led->OnEngineStart(renderer_.get(), &strandel, &quorlNet);
        }
        // Turns the two start results into one code for ShowLEDOutputLoadError, keeping a code not
        // shown yet if neither reports a fault. QuorlNet is looked at second and wins: strandel 1
        // gives 3, and quorlNet 2 then makes it 2.
        int32_t loadError = ledOutputLoadError_.load();
        loadError = strandel == 2 ? 1 : strandel == 1 ? 3 : loadError;
        loadError = quorlNet == 2 ? 2 : quorlNet == 1 ? 4 : quorlNet == LEDOutputDLLService::kPortsTaken ? 5 : loadError;
        ledOutputLoadError_.exchange(loadError);
        const bool ledOutputs = led != nullptr && led->IsAnyOutputEnabled();
        // LED outputs set the pace even when the picture is also full screen, so they are tested
        // first.
        if (ledOutputs) {
            period = kLedPeriod;
        } else if (fullscreenMonitor_ != nullptr || (displayOutputMode_ == 1 && outputKind_ == 2 && fullscreen_)) {
            period = kFullscreenPeriod;
        } else {
            period = kWindowPeriod;
        }
        // Grown in each direction on its own, so that the largest output fits. A picture of
        // 1920x1080 and LED outputs of 2048x512 give targets of 2048x1080.
        GPU_OLD::Int2 renderSize{renderWidth_, renderHeight_};
        if (ledOutputs) {
            const auto size = led->GetStrandelOutputSize();
            renderSize = {std::max(renderSize.x, size.width), std::max(renderSize.y, size.height)};
        }
        if (led != nullptr && led->IsQuorlNetOutputEnabled()) {
            const auto size = led->GetQuorlNetOutputSize();
            renderSize = {std::max(renderSize.x, size.width), std::max(renderSize.y, size.height)};
        }
        // The old service was given the old pool, so it goes before the pool is replaced.
        sourceControllerService_.reset();
        renderTargetPool_ = std::make_unique<RenderTargetPool>(renderer_.get(), renderSize);
        sourceControllerService_ =
            std::make_unique<SourceControllerService>(renderer_.get(), renderTargetPool_.get());
        if (!XevMappingElement::InitSharedResources(renderer_.get())) {
            SetupFailed("Failed initializing mapping element commons");
            return false;
        }
        // Holds plain pointers. Those who receive it have to be shut down before TearDown frees
        // the pool and the controllers, as its order ensures.
        const EngineContext context{renderer_.get(), renderTargetPool_.get(), sourceControllerService_.get(),
                                    displayOutputMode_};
        if (!EffectLibrary::GetInstance()->InitializeAll(context)) {
            SetupFailed("Failed initializing effect library");
            return false;
        }
        if (!TransitionLibrary::GetInstance()->InitializeAll(context)) {
            SetupFailed("Failed initializing transition library");
            return false;
        }
        GeneratorLibrary::GetInstance()->CreateResources(context);
        QuartzComposerService::Instance()->SetRenderer(renderer_.get());
        if (MemoryManagedSourceService* memory = MemoryManagedSourceService::Get()) {
            memory->SetRenderer(renderer_.get());
        }
        if (!graph_->Init(context)) {
            SetupFailed("Failed initializing the graph");
            return false;
        }
        if (!graph_->Start()) {
            SetupFailed("Failed starting the graph");
            return false;
        }
        noSurfaceTexture_ = resources->GetTexture(Path(L"res:bitmaps/miscs/no_surface.jpg"));
        if (VisualSourceService* sources = VisualSourceService::Get()) {
            sources->SetDisplayRefreshRate(renderer_->GetDisplayRefreshRate());
            sources->SetFlashFrameOption(Preferences::Instance()->GetFlashRateDivider());
        }
        return true;
    } catch (const std::exception& exception) {
        LogException(&exception);
    } catch (...) {
        LogException(nullptr);
    }
    return false;
}

// Releases on the engine thread what SetUp made there. It also follows a set-up that stopped
// half-way, hence the tests for null. The renderer itself is left for StopEngine, and graph_ is
// there because StartEngine does not start the thread without it.
void EngineAdapter::TearDown()
{
    if (renderer_) {
        renderer_->BeginFrame();
        renderer_->EndFrame();
    }
    noSurfaceTexture_ = nullptr;
    currentOutputTexture_ = nullptr;
    if (renderer_) {
        // Elements release GPU objects: the context must be current.
        renderer_->BeginFrame();
    }
    // In the reverse order of the set-up: nothing goes while a part made
    // after it may still hold it.
    graph_->Stop();
    graph_->Uninit();
    QuartzComposerService::Instance()->ReleaseRenderer();
    GeneratorLibrary::GetInstance()->ReleaseResources();
    TransitionLibrary::GetInstance()->UninitializeAll();
    EffectLibrary::GetInstance()->UninitializeAll();
    XevMappingElement::ReleaseSharedResources();
    // Before the pool, to which the service was given a pointer.
    sourceControllerService_.reset();
    renderTargetPool_.reset();
    if (LEDOutputDLLService* led = LEDOutputDLLService::Get()) {
        led->OnEngineStop();
    }
    if (DisplayerService* displays = DisplayerService::Get()) {
        displays->DestroyDisplayers();
    }
    if (outputReadBack_) {
        TextureToBitmapManagerPool::Instance()->Unregister("output");
        // Its converters go while the context is current; a reader that
        // still holds the manager keeps only its pictures.
        outputReadBack_->Shutdown();
        outputReadBack_.reset();
    }
    if (GPUResourceService* resources = GPUResourceService::Get()) {
        resources->ReleaseResources();
    }
    zonesHanded_ = false;
    if (integration_) {
        integration_->DestroyQoxGraph();
        // The other case is left to StopEngine, which runs on the thread the library asks for.
        if (!integration_->EngineNeedsToBeCreatedInMessagePumpThread()) {
            integration_->StopEngine();
        }
    }
    if (renderer_) {
        // Closes the frame opened above for the release, once nothing more has to be freed under
        // its context.
        renderer_->EndFrame();
    }
}

// The flag keeps a repeated call from registering the callback twice.
void EngineAdapter::ObservePreferences()
{
    if (preferencesObserved_) {
        return;
    }
    RegisterCallback(&Preferences::Instance()->GetNotifier(), &EngineAdapter::OnPreferencesChanged);
    preferencesObserved_ = true;
}

void EngineAdapter::StopObservingPreferences()
{
    if (!preferencesObserved_) {
        return;
    }
    // Takes the preferences only if they still exist, since making them anew just to unregister
    // would serve nothing. The flag is cleared either way.
    if (Preferences* preferences = Preferences::Existing()) {
        UnregisterCallback(&preferences->GetNotifier());
    }
    preferencesObserved_ = false;
}

// Restarts the engine when the mapping resolution or its GPU has changed. Both the running engine
// and the preferences must be in output mode 1, as these two settings do not concern the other
// path.
void EngineAdapter::OnPreferencesChanged(Observable* /*source*/, ObservableData* data)
{
    const auto* change = dynamic_cast<const PreferencesNotifier::Data*>(data);
    if (change == nullptr) {
        return;
    }
    const int32_t kind = change->GetKind();
    const auto preferences = Preferences::Instance();
    if ((kind != PreferencesNotifier::kVideoMappingResolution && kind != PreferencesNotifier::kVideoMappingGpuAdapter) ||
        displayOutputMode_ != 1 || preferences->GetDisplayOutputMode() != 1) {
        return;
    }
    bool restart = false;
    const auto resolution = preferences->GetVideoMappingResolution();
    // Compared with the size in use, so storing the same resolution again restarts nothing. At
    // 1920x1080, a change to 3840x2160 does.
    if (resolution.first != renderWidth_ || resolution.second != renderHeight_) {
        ZEL_LOG_INFO("Restarting because resolution changed");
        restart = true;
    }
    const int32_t adapter = preferences->GetVideoMappingGpuAdapterPreference();
    // A preference of -1 never forces a restart. On adapter 0, choosing 1 restarts the engine,
    // while choosing -1 leaves it where it is.
    if (adapter != gpuAdapter_ && adapter != -1) {
        ZEL_LOG_INFO("Restarting because needs to run on another GPU HEAD");
        restart = true;
    }
    if (restart) {
        // Start and stop belong to the user-interface thread. The engine may
        // be gone, or its frames closed, before the task runs.
        MainThreadTasks::Instance()->Post([] {
            // The task captures nothing and looks the engine up when it runs, so it holds no
            // pointer that could outlive the object.
            EngineAdapter* engine = Existing();
            if (engine != nullptr && engine->preferencesObserved_ && engine->GetState() != kStopped) {
                engine->StopEngine();
                engine->StartEngine();
            }
        });
    }
}

// Taking the code and setting 0 in one step shows a failure once, even if the engine thread stores
// a new one at that moment. Codes without a message here show nothing. Without an application
// object the title is empty.
void EngineAdapter::ShowLEDOutputLoadError(const MessageShower& show)
{
    const int32_t code = ledOutputLoadError_.exchange(0);
    const wchar_t* message = nullptr;
    switch (code) {
    case 2:
        message = L"Failed to load QuorlNet output mapping file. QuorlNet output will be disabled.";
        break;
    case 3:
        message = L"Failed to load Strandel output library. LED output will be disabled.";
        break;
    case 4:
        message = L"Failed to load QuorlNet output library. QuorlNet output will be disabled.";
        break;
    case 5:
        message = L"QuorlNet output cannot start: a Quorl-Net port is taken by another program (QuorlNetOutput.txt "
                  L"names the port and the program). QuorlNet output will be disabled.";
        break;
    default:
        return;
    }
    ApplicationBase* application = ApplicationBase::Get();
    show(message, application != nullptr ? application->GetVersionTitle(true) : std::wstring());
}
