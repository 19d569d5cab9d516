/*
 * Runs the render engine from a Qt timer: Start builds windows, renderer, graph data and graph in
 * that order, each timer tick runs one frame, and Stop takes it all down again. Thread messages
 * enter through PushThreadMessage, which either restarts the engine at once or queues them in
 * inbox_ for the next frame to drain. A frame that fails sets failed_, which stops the timer until
 * Trigger restarts the engine, up to a limit. The state_ value ties these together: messages are
 * queued and frames drawn only while it is kRunning.
 */
#include "Engine/EngineAdapter.h"

#include <utility>

#include <QTimer>
#include <QSignalBlocker>

#include "AweSome/AweSomeRenderer.h"
#include "Breakpad/Breakpad.h"
#include "Engine/Graph/Graph.h"
#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphSelection.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_General.h"
#include "GPU/GPUService.h"
#include "Log/ZelLog.h"
#include "Model/QoxOutputManager.h"
#include "Services/TimeService.h"

namespace {

// The selection the graph data reads while the application has set none.
class NoSelection : public GraphSelection {
public:
    std::vector<VGAItem> GetSelectedOutputSurfaces() const override { return {}; }
    std::vector<VGAItem> GetSelectedSamplingSurfaces() const override { return {}; }
    // Never changes.
    Observable& GetSelectionChangeNotifier() override { return notifier_; }

private:
    Observable notifier_;
};

std::wstring AdapterName(const GPU::GPUAdapter& adapter)
{
    // Widens byte by byte up to the first zero, or to the end of the array when it holds none, so
    // an unterminated description is not read past its end.
    const auto& bytes = adapter.description;
    std::wstring name;
    for (uint8_t byte : bytes) {
        if (byte == 0)
            break;
        name.push_back(wchar_t(byte));
    }
    return name;
}

} // namespace

EngineAdapter::EngineAdapter(GPU::GPUService& service, QoxOutputManager& outputManager, QoxInputSourcePool& pool,
                             std::wstring_view resourcePath)
    : service_(service), outputManager_(outputManager), pool_(pool),
      dispatcher_(std::make_unique<EngineAdapterMessageDispatcher>()),
      windows_(std::make_unique<GPU::FullscreenWindowManager>()), resourcePath_(resourcePath),
      frameTimer_(std::make_unique<QTimer>()), noSelection_(std::make_unique<NoSelection>()),
      clock_([] { return T_StaticSingleton<TimeService>::Instance()->GetElapsedTime(); }),
      exposures_(std::make_unique<ViewExposureFilter>([this] { redraw_ = true; }))
{
    QObject::connect(frameTimer_.get(), &QTimer::timeout, this, [this] { run(); });
}

EngineAdapter::~EngineAdapter()
{
    Destroy();
    frameTimer_.reset();
}

void EngineAdapter::Destroy()
{
    // The destructor calls this too, so an earlier explicit call makes the second one do nothing.
    if (destroyed_)
        return;
    destroyed_ = true;
    // Observers go first, so that nothing in the teardown below can call them.
    notifier_.RemoveAllCallbacks();
    masterAdapter_.RemoveAllCallbacks();
    // Has to come before the dispatcher is destroyed, because doStop still unregisters the
    // dispatcher from the inbox queue.
    Stop();
    dispatcher_->Destroy();
    inbox_.Discard();
    windows_->DestroyFullScreenWindows();
}

void EngineAdapter::setMode(EENGINEADAPTERMODE mode)
{
    // The exchange returns the old mode, so observers hear of a change only, not of the same mode
    // set again.
    if (mode_.exchange(mode) == mode)
        return;
    EngineAdapterNotifier::Data data;
    data.mode = mode;
    notifier_.NotifyObservers(&data);
}

void EngineAdapter::notifyStartFailure(EENGINEADAPTERMODE mode, int32_t result)
{
    EngineAdapterNotifier::Data data;
    data.mode = mode;
    data.result = result;
    data.errorText = rendererError_;
    notifier_.NotifyObservers(&data);
}

// Tries the given mode and, if that was FULLSCREEN and failed, tries once more in PREVIEW.
// Observers are told of each failed attempt. A result of 0 or more is success, which includes
// having nothing to display.
int32_t EngineAdapter::Start(const GPU::GPULayoutPtr& layout, const GPU::DisplaySettingsPtr& displaySettings,
                             EENGINEADAPTERMODE mode)
{
    failed_ = false;
    requestedMode_ = mode;
    setMode(mode);
    int32_t result = internalStart(layout, displaySettings);
    if (result >= 0)
        return result;
    Stop();
    const EENGINEADAPTERMODE failedMode = mode_.load();
    // Has to precede a second attempt, because internalStart clears rendererError_, the text sent
    // with this notice.
    notifyStartFailure(failedMode, result);
    switch (failedMode) {
    case EENGINEADAPTERMODE_PREVIEW:
        ZEL_LOG_INFO("EngineAdapter: Restart: Failed to start engine (PREVIEW mode!)");
        return result;
    case EENGINEADAPTERMODE_PERFORMANCE:
        ZEL_LOG_INFO("EngineAdapter: Restart: Failed to start engine (PERFORMANCE mode!)");
        return result;
    case EENGINEADAPTERMODE_FULLSCREEN:
        break;
    }
    ZEL_LOG_INFO("EngineAdapter: Restart: Failed to start engine (FULLSCREEN mode, will try PREVIEW mode now)!");
    // Changes mode_ but not requestedMode_, so a later Restart tries FULLSCREEN again.
    setMode(EENGINEADAPTERMODE_PREVIEW);
    result = internalStart(layout, displaySettings);
    if (result < 0) {
        ZEL_LOG_INFO("EngineAdapter: Restart: Failed to start engine (PREVIEW mode!)");
        Stop();
        notifyStartFailure(failedMode, result);
    }
    return result;
}

int32_t EngineAdapter::failStart()
{
    RequestCrashReport();
    Stop();
    state_.exchange(kFailedToStart);
    return -10;
}

// Returns 0 when the engine runs and also when there is nothing to show; in the second case no
// renderer or timer is started and the state stays kStarting, so pushed messages are dropped.
int32_t EngineAdapter::internalStart(const GPU::GPULayoutPtr& layout, const GPU::DisplaySettingsPtr& displaySettings)
{
    failed_ = false;
    if (state_.load() != kStopped)
        Stop();
    rendererError_.clear();
    ZEL_LOG_INFO("Engine:: Launching!");
    state_.exchange(kStarting);

    // Works on a clone because the loop below switches outputs off; the caller's settings stay
    // whole for the next start or another mode.
    displaySettings_ = displaySettings ? displaySettings->clone() : nullptr;
    if (!displaySettings_) {
        ZEL_LOG_INFO("Engine:: no pDisplaySettings_ -> return");
        return 0;
    }
    const EENGINEADAPTERMODE mode = mode_.load();
    bool anyEnabled = false;
    for (const auto& output : displaySettings_->outputs_) {
        if (!output)
            continue;
        const bool view = output->usageType_ == GPU::DisplaySettingsOutputUsage::GUIView;
        // PREVIEW keeps only the views and PERFORMANCE only the other outputs, while FULLSCREEN
        // leaves both kinds as they are. With one enabled view and one enabled fullscreen output,
        // PREVIEW disables the second and PERFORMANCE the first.
        if ((mode == EENGINEADAPTERMODE_PREVIEW && !view) || (mode == EENGINEADAPTERMODE_PERFORMANCE && view))
            output->enabled_ = false;
        anyEnabled = anyEnabled || output->enabled_;
    }
    layout_ = layout;
    if (!anyEnabled) {
        ZEL_LOG_INFO("EngineAdapter: Engine did not start because there are no outputs enabled!");
        return 0;
    }
    // The null check comes first since the call dereferences layout_; a null layout counts as a
    // failed start.
    if (!layout_ || windows_->CreateFullScreenWindows(*layout_, *displaySettings_, windowProperties_, nullptr) < 0) {
        ZEL_LOG_INFO("Engine:: FAILED to create fullscreen windows! Something wrong with your configuration?!");
        return failStart();
    }
    inbox_.Discard();
    rendererDescription_ = GPU::ZEL_GPU_DESC_RENDERER{-1, 4, 0, 1, nullptr, true};
    windowsCreatedOnce_ = true;

    // A service with this demand gets its renderer here, before observers are told of the adapter;
    // for the others doStart creates it.
    if (service_.EngineNeedsToBeCreatedInMessagePumpThread()) {
        ZEL_LOG_INFO("Engine:: Create renderer");
        if (!createRenderer()) {
            ZEL_LOG_INFO("Engine:: Failed to create renderer! Something wrong with your configuration or directx/opengl?");
            return failStart();
        }
    }

    if (renderer_) {
        GPU::GPUAdapter* adapter = renderer_->GetMasterGPUAdapter();
        GPU::GPUAdapterOutput* output = renderer_->GetMasterGPUAdapterOutput();
        if (adapter && output && renderer_->GetLayout()) {
            ZEL_LOG_INFO("Preferred GPU Adapter: %ls", AdapterName(*adapter).c_str());
            EngineAdapterCurrentMasterAdapter::Data data;
            data.adapter = adapter;
            data.adapterOutput = output;
            data.layout = renderer_->GetLayout();
            data.fullScreen = mode == EENGINEADAPTERMODE_FULLSCREEN;
            masterAdapter_.NotifyObservers(&data);
        }
    } else {
        // With no renderer yet, the notice carries only the fullscreen flag and leaves the adapter
        // fields at their defaults.
        EngineAdapterCurrentMasterAdapter::Data data;
        data.fullScreen = mode == EENGINEADAPTERMODE_FULLSCREEN;
        masterAdapter_.NotifyObservers(&data);
    }

    ZEL_LOG_INFO("Engine:: start engine");
    const bool started = doStart();
    ZEL_LOG_INFO("Engine:: engine thread");
    if (started && state_.load() == kRunning)
        return 0;
    ZEL_LOG_INFO("Engine failed to start! Error when creating renderer!");
    return failStart();
}

bool EngineAdapter::createRenderer()
{
    GPU::RendererPtr renderer;
    const int32_t result =
        service_.CreateRenderer(layout_, displaySettings_, rendererDescription_, renderer, &rendererError_);
    if (result < 0 || !renderer)
        return false;
    // Assigned on success only, so a failed creation leaves renderer_ untouched.
    renderer_ = renderer;
    return true;
}

// Builds the parts in order of dependence: drawing renderer, graph data, then the graph that is
// initialised from that data. A failed step is noted in failure and the building goes on; doStop
// then clears everything in one place.
bool EngineAdapter::doStart()
{
    ZEL_LOG_INFO("EngineAdapter: enter run function");
    if (!service_.EngineNeedsToBeCreatedInMessagePumpThread() && !createRenderer()) {
        ZEL_LOG_INFO("EngineAdapter::Failed to create renderer! Something wrong with your configuration or directx/opengl?");
        Stop();
        return false;
    }
    if (!renderer_) {
        ZEL_LOG_INFO("Failed to start engine! Renderer=NULL at start of thread!");
        return false;
    }
    bool failure = false;
    drawingRenderer_ = std::make_unique<AweSome::AweSomeRenderer>();
    if (drawingRenderer_->Init(renderer_, resourcePath_) < 0) {
        ZEL_LOG_ERROR("Init failed");
        failure = true;
    }
    drawingRenderer_->EnableDebugTools(debugHUD_);

    // The selection is passed by reference, so NoSelection stands in when the application has set
    // none.
    graphData_ = MakeGraphData<GraphData>(GraphDataInitParams{renderer_, drawingRenderer_.get()}, outputManager_,
                                          selection_ ? *selection_ : *noSelection_, displaySettings_, layout_);
    if (graphData_->Init(&pool_) < 0) {
        ZEL_LOG_INFO("EngineAdapter: FATAL ERROR: Failed to initialize graph data!");
        failure = true;
    }
    // Empties the queue before kRunning lets PushThreadMessage fill it, so the new graph data does
    // not receive leftovers.
    inbox_.Discard();
    state_.exchange(kRunning);

    graph_ = MakeGraphObject<Graph>(GraphCoreInitParams{renderer_, drawingRenderer_.get()});
    if (graph_->Init(*graphData_) < 0) {
        ZEL_LOG_INFO("EngineAdapter: FATAL ERROR: Failed to initialize graph!");
        failure = true;
    }
    // The graph was just built from this data; a change flag left set would make the first frame
    // rebuild it.
    graphData_->ClearGraphChanged();
    graphData_->RegisterToMessageQueue(inbox_.GetQueue());
    dispatcher_->RegisterToMessageQueue(inbox_.GetQueue());
    ZEL_LOG_INFO("EngineAdapter: start engine loop ");
    if (failure) {
        doStop();
        return false;
    }
    // Forces the first frame to draw even if nothing has changed, since the new outputs have no
    // picture yet.
    redraw_ = true;
    exposures_->Watch(viewWindows());
    frameTimer_->start(kFrameIntervalMs);
    return true;
}

// Gathers the window ids of the enabled GUI views for the exposure filter; an output whose
// identifier is of another type is passed over.
std::vector<unsigned long> EngineAdapter::viewWindows() const
{
    std::vector<unsigned long> windows;
    if (!displaySettings_)
        return windows;
    for (const auto& output : displaySettings_->outputs_)
        if (output && output->enabled_ && output->usageType_ == GPU::DisplaySettingsOutputUsage::GUIView)
            if (const auto* view = dynamic_cast<const GPU::DispSet_UniqueIdentifier_GUIView*>(output->uniqueIdentifier_.get()))
                windows.push_back(view->window);
    return windows;
}

void EngineAdapter::Stop()
{
    // The timer stops first, so no further tick starts a frame on parts being taken down.
    frameTimer_->stop();
    exposures_->Stop();
    // Remembered because state_ is overwritten below, while doStop at the end depends on whether
    // the engine was stopped before this call.
    const int32_t previous = state_.load();
    const bool pumpThread = service_.EngineNeedsToBeCreatedInMessagePumpThread();
    if (previous != kStopped) {
        state_.exchange(kStopping);
        if (!pumpThread)
            displaySettings_.reset();
    }
    // For these services the renderer goes here; for the others doStop shuts it down after the
    // graph and drawing renderer are gone.
    if (pumpThread && renderer_) {
        renderer_->Shutdown();
        renderer_.reset();
        displaySettings_.reset();
    }
    windows_->DestroyFullScreenWindows();
    state_.exchange(kStopped);
    inbox_.Discard();
    if (previous != kStopped)
        doStop();
}

// Undoes doStart in reverse. The pointer checks matter: after a failed start it runs here once
// from doStart and again through failStart and Stop, when most members are already null.
void EngineAdapter::doStop()
{
    // Receivers leave the queue before they are destroyed, so that it keeps no pointer to a dead
    // one.
    dispatcher_->UnregisterToMessageQueue(inbox_.GetQueue());
    if (graphData_)
        graphData_->UnregisterToMessageQueue(inbox_.GetQueue());
    if (graph_) {
        graph_->Destroy();
        graph_.reset();
    }
    if (graphData_) {
        graphData_->Destroy();
        graphData_.reset();
    }
    if (drawingRenderer_) {
        drawingRenderer_->Destroy();
        drawingRenderer_.reset();
    }
    if (renderer_) {
        renderer_->UnBindAll();
        if (!service_.EngineNeedsToBeCreatedInMessagePumpThread()) {
            renderer_->Shutdown();
            renderer_.reset();
        }
    }
}

void EngineAdapter::Restart()
{
    ZEL_LOG_INFO("EngineAdapter: Restarting Engine!");
    Stop();
    // Takes layout and settings afresh from the output manager, which is how changed outputs reach
    // the engine; the copies held here may be out of date or already reset.
    Start(outputManager_.GetGPULayout(), outputManager_.GetDisplaySettings(), requestedMode_);
}

void EngineAdapter::StopFullscreen()
{
    ZEL_LOG_INFO("EngineAdapter: Stopping Fullscreen!");
    // Set before Restart, which reads it, and kept for later restarts as well.
    requestedMode_ = EENGINEADAPTERMODE_PREVIEW;
    Restart();
}

void EngineAdapter::RepositionFullscreenWindows()
{
    ++repositions_;
    if (layout_ && displaySettings_)
        windows_->RepositionFullscreenWindows(*layout_, *displaySettings_);
}

// Recovers from a failed frame, and does nothing unless failed_ is set. The flag is cleared first,
// so one failure leads to at most one restart, and Start does not reset the count, so the limit
// holds across restarts.
void EngineAdapter::Trigger()
{
    if (!failed_)
        return;
    failed_ = false;
    if (failureCount_ < kRestartLimit) {
        ++failureCount_;
        ZEL_LOG_INFO("Engine: Trying to restart the engine because the engine failed! (engine failure count %d)",
                     failureCount_);
        Restart();
    } else if (failureCount_ == kRestartLimit) {
        ZEL_LOG_INFO("Engine: Engine failed too many times, not trying to restart!");
    }
}

// Takes over the caller's reference and nulls the pointer on every path. Returns true when there
// was no message or the engine is not running, and false when the message was acted on or queued.
bool EngineAdapter::PushThreadMessage(ThreadMessage*& message)
{
    if (!message)
        return true;
    if (state_.load() != kRunning) {
        message->Release();
        message = nullptr;
        return true;
    }
    if (message->GetCategory() == ETHM_CATEGORY_GENERAL) {
        // A change of the output group is not queued: the restart reads the new group from the
        // output manager.
        if (message->GetType() == ETHM_GENERAL_OUTPUTGROUPUPDATE) {
            message->Release();
            message = nullptr;
            Restart();
            return false;
        }
        if (message->GetType() == ETHM_GENERAL_OUTPUTGROUPDISPLAYSETTINGSUPDATE) {
            auto* update = static_cast<ThreadMessage_General_OutputGroupDisplaySettingsUpdate*>(message);
            // An update without outputs restarts straight away; otherwise the handler decides, and
            // a negative result asks for a restart.
            const bool restart = update->outputs.empty() || handleDisplaySettingsOutputUpdate(*update) < 0;
            message->Release();
            message = nullptr;
            if (restart)
                Restart();
            return false;
        }
    }
    inbox_.Push(message);
    message = nullptr;
    return false;
}

// Sorts an update into one the running engine can absorb, which is queued, and one that needs a
// restart, which returns -3. A new size for an enabled FullscreenDesktopMode output is queued and
// its window resized, while the same change in FullscreenOwnMode restarts.
int32_t EngineAdapter::handleDisplaySettingsOutputUpdate(ThreadMessage_General_OutputGroupDisplaySettingsUpdate& message)
{
    if (!displaySettings_)
        return -3;
    bool restart = false;
    bool matched = false;
    bool change = false;
    std::vector<std::pair<GPU::DisplaySettingsOutputPtr, GPU::DisplaySettingsOutputPtr>> pairs;
    for (const auto& output : message.outputs) {
        if (!output)
            continue;
        GPU::DisplaySettingsOutputPtr held = displaySettings_->GetDisplaySettingsOutputWithSameUniqueId(*output);
        if (!held) {
            // An output the engine does not hold matters only if it is enabled, as it then needs a
            // window and a place in the settings.
            if (output->enabled_) {
                restart = true;
                break;
            }
            continue;
        }
        matched = true;
        pairs.emplace_back(held, output);
        // Disabled before and after: the message is still queued because the output matched, but
        // this output alone causes no resize.
        if (!held->enabled_ && !output->enabled_)
            continue;
        if (held->enabled_ != output->enabled_ || held->usageType_ != output->usageType_) {
            restart = true;
            break;
        }
        if (output->usageType_ == GPU::DisplaySettingsOutputUsage::FullscreenOwnMode &&
            (held->width_ != output->width_ || held->height_ != output->height_ ||
             held->refreshRate_ != output->refreshRate_)) {
            restart = true;
            break;
        }
        change = true;
    }
    if (restart)
        return -3;
    if (matched) {
        // The inbox takes over one reference and PushThreadMessage releases its own after this
        // call, so the message needs a second one to survive.
        message.AddRef();
        ThreadMessage* queued = &message;
        inbox_.Push(queued);
        if (change)
            for (const auto& [held, output] : pairs)
                if (held->usageType_ == GPU::DisplaySettingsOutputUsage::FullscreenDesktopMode)
                    windows_->ResizeFullScreenWindow(*held, output->width_, output->height_);
    }
    return 0;
}

void EngineAdapter::run()
{
    // Keeps timeouts from starting a second frame inside this one if events are handled while it
    // runs.
    const QSignalBlocker blocker(frameTimer_.get());
    frame();
    if (failed_)
        frameTimer_->stop();
}

void EngineAdapter::frame()
{
    windows_->PumpEvents();
    if (windows_->TakeExposure())
        redraw_ = true;
    // Restarts the engine in the middle of the tick, before any engine part is used by this frame.
    if (windows_->TakeLeaveFullScreenRequest())
        StopFullscreen();
    // The restart above may have failed or found nothing to show, so the parts are checked only
    // after it.
    if (state_.load() != kRunning || !renderer_ || !graphData_ || !graph_)
        return;
    ++frames_;
    // Draining comes before the update checks because it hands the messages to the dispatcher and
    // graph data, whose pending work is then handled in this same frame.
    if (inbox_.Drain())
        redraw_ = true;
    if (dispatcher_->HasDisplayOutputUpdates()) {
        redraw_ = true;
        try {
            if (dispatcher_->ProcessDisplayOutputUpdates(renderer_) < 0) {
                ZEL_LOG_INFO("EngineAdapter: Resize Failed!");
                failed_ = true;
                return;
            }
        } catch (...) {
        }
    }
    if (dispatcher_->HasDisplayGroupOutputUpdates()) {
        redraw_ = true;
        try {
            if (dispatcher_->ProcessDisplayGroupOutputUpdates(renderer_) < 0) {
                ZEL_LOG_INFO("EngineAdapter: Resize Failed!");
                failed_ = true;
                return;
            }
        } catch (...) {
            failed_ = true;
            return;
        }
    }
    // Rebuilt before BeginFrame, so a frame is never drawn from an outdated graph; the flag is
    // cleared only once the rebuild has succeeded.
    if (graphData_->IsGraphChanged()) {
        if (graph_->ReconstructGraph(*graphData_) < 0) {
            ZEL_LOG_INFO("EngineAdapter: Graph: FATAL ERROR: Failed to reconstruct graph!");
            failed_ = true;
            return;
        }
        graphData_->ClearGraphChanged();
        redraw_ = true;
    }
    renderer_->BeginFrame();
    // The engine's copy moves on with the clock in every frame, so that an
    // animation starting after a quiet while starts from its beginning.
    const bool moved = graphData_->ProcessFrame(clock_());
    // When nothing they draw from changed the views and outputs keep their
    // pictures; the debug overlay, which shows the frames' timings, does not.
    if (!std::exchange(redraw_, false) && !moved && !graph_->IsAnimating() && !debugHUD_) {
        // Closes the frame opened above but skips Present, so the last picture stays. Such a frame
        // counts in frames_ but not in drawnFrames_. The exchange stands first in the condition,
        // so redraw_ is cleared whichever way the test goes.
        renderer_->EndFrame();
        return;
    }
    ++drawnFrames_;
    drawingRenderer_->BeginAweSomeFrame();
    graph_->ProcessFrame(clock_());
    drawingRenderer_->EndAweSomeFrame();
    renderer_->EndFrame();
    if (renderer_->Present() < 0) {
        ZEL_LOG_INFO("EngineAdapter: Present Failed!");
        // run sees the flag after this frame and stops the timer; drawing resumes once Trigger has
        // restarted the engine.
        failed_ = true;
    }
}
