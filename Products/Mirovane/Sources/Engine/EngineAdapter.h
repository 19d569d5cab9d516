#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "Engine/EngineAdapterMessageDispatcher.h"
#include "Engine/ViewExposureFilter.h"
#include "Engine/ThreadMessage/ThreadMessageInbox.h"
#include "Framework/Observable.h"
#include "GPU/DisplaySettings.h"
#include "GPU/FullscreenWindowManager.h"
#include "GPU/Renderer/Renderer.h"
#include "GPU/Service/GPULayout.h"

class QTimer;
class Graph;
class GraphData;
class GraphSelection;
class QoxInputSourcePool;
class QoxOutputManager;
class ThreadMessage;
class ThreadMessage_General_OutputGroupDisplaySettingsUpdate;

namespace AweSome {
class AweSomeRenderer;
}
namespace GPU {
class GPUService;
}

enum EENGINEADAPTERMODE : int32_t {
    // Only the editor's own views.
    EENGINEADAPTERMODE_PREVIEW = 0,
    // The views and the full-screen outputs.
    EENGINEADAPTERMODE_FULLSCREEN = 1,
    // Only the full-screen outputs.
    EENGINEADAPTERMODE_PERFORMANCE = 2,
};

// Mode changes and start failures.
class EngineAdapterNotifier : public Observable {
public:
    class Data : public ObservableData {
    public:
        EENGINEADAPTERMODE mode = EENGINEADAPTERMODE_PREVIEW;
        // 0 for a plain mode change, else the failed start's result.
        int32_t result = 0;
        std::string errorText;
    };
};

// The GPU adapter and output the renderer uses.
class EngineAdapterCurrentMasterAdapter : public Observable {
public:
    class Data : public ObservableData {
    public:
        GPU::GPUAdapter* adapter = nullptr;
        GPU::GPUAdapterOutput* adapterOutput = nullptr;
        GPU::GPULayoutPtr layout;
        bool fullScreen = false;
    };
};

// The editor's render engine: it owns the message ring, the renderer, the
// drawing layer, the engine's copy of the mapping and the render graph, and
// runs one frame per tick of its 16 ms timer on the user-interface thread.
// A frame draws the views and outputs only when what they draw from changed
// (a message from the model, a new picture from a source, an animation, an
// exposed window); otherwise they keep the picture they show.
class EngineAdapter : public QObject {
public:
    enum State : int32_t { kStopped = 0, kStarting = 1, kRunning = 2, kStopping = 3, kFailedToStart = 4 };
    static constexpr int kFrameIntervalMs = 16;
    static constexpr int32_t kRestartLimit = 10;

    EngineAdapter(GPU::GPUService& service, QoxOutputManager& outputManager, QoxInputSourcePool& pool,
                  std::wstring_view resourcePath);
    ~EngineAdapter() override;
    EngineAdapter(const EngineAdapter&) = delete;
    EngineAdapter& operator=(const EngineAdapter&) = delete;

    // 0 when started (or when there was nothing to start), negative on failure.
    int32_t Start(const GPU::GPULayoutPtr& layout, const GPU::DisplaySettingsPtr& displaySettings,
                  EENGINEADAPTERMODE mode);
    void Stop();
    void Restart();
    // The watchdog: restarts a failed engine, at most kRestartLimit times.
    void Trigger();
    // Takes over the caller's reference; true when the message was dropped
    // because the engine is not running.
    bool PushThreadMessage(ThreadMessage*& message);
    void RepositionFullscreenWindows();
    // How often the full-screen windows were placed again.
    uint64_t GetRepositionCount() const { return repositions_; }
    void SetSelectionController(GraphSelection& selection) { selection_ = &selection; }
    // Graphs made later show nothing selected.
    void ClearSelectionController() { selection_ = nullptr; }
    void Destroy();

    void SetDebugHUD(bool on) { debugHUD_ = on; }
    // The clock that times the frames; the process clock by default.
    void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }

    EngineAdapterNotifier& GetNotifier() { return notifier_; }
    EngineAdapterCurrentMasterAdapter& GetCurrentMasterAdapter() { return masterAdapter_; }
    EENGINEADAPTERMODE GetMode() const { return mode_.load(); }
    int32_t GetState() const { return state_.load(); }
    bool IsFailed() const { return failed_; }
    int32_t GetFailureCount() const { return failureCount_; }
    uint64_t GetFrameCount() const { return frames_; }
    // The frames that drew the views and outputs.
    uint64_t GetDrawnFrameCount() const { return drawnFrames_; }
    const GPU::DisplaySettingsPtr& GetDisplaySettings() const { return displaySettings_; }
    const GPU::RendererPtr& GetRenderer() const { return renderer_; }
    GraphData* GetGraphData() const { return graphData_.get(); }
    Graph* GetGraph() const { return graph_.get(); }
    QTimer& GetFrameTimer() const { return *frameTimer_; }
    // The ring the frames drain, for receivers of their own.
    ThreadMessageQueue& GetMessageQueue() { return inbox_.GetQueue(); }

private:
    void setMode(EENGINEADAPTERMODE mode);
    void notifyStartFailure(EENGINEADAPTERMODE mode, int32_t result);
    int32_t internalStart(const GPU::GPULayoutPtr& layout, const GPU::DisplaySettingsPtr& displaySettings);
    int32_t failStart();
    bool createRenderer();
    bool doStart();
    void doStop();
    void StopFullscreen();
    int32_t handleDisplaySettingsOutputUpdate(ThreadMessage_General_OutputGroupDisplaySettingsUpdate& message);
    void run();
    void frame();
    // The native windows of the views the engine draws into.
    std::vector<unsigned long> viewWindows() const;

    boost::intrusive_ptr<Graph> graph_;
    boost::intrusive_ptr<GraphData> graphData_;
    std::unique_ptr<AweSome::AweSomeRenderer> drawingRenderer_;
    GPU::ZEL_GPU_DESC_RENDERER rendererDescription_{};
    GPU::ZEL_OUTPUTWINDOW_PROPS windowProperties_{};
    bool windowsCreatedOnce_ = false;
    ThreadMessageInbox inbox_{256};
    GPU::RendererPtr renderer_;
    GPU::DisplaySettingsPtr displaySettings_;
    GPU::GPULayoutPtr layout_;
    GPU::GPUService& service_;
    QoxOutputManager& outputManager_;
    QoxInputSourcePool& pool_;
    GraphSelection* selection_ = nullptr;
    std::unique_ptr<EngineAdapterMessageDispatcher> dispatcher_;
    bool failed_ = false;
    int32_t failureCount_ = 0;
    std::unique_ptr<GPU::FullscreenWindowManager> windows_;
    std::atomic<int32_t> state_{kStopped};
    std::atomic<EENGINEADAPTERMODE> mode_{EENGINEADAPTERMODE_FULLSCREEN};
    EENGINEADAPTERMODE requestedMode_ = EENGINEADAPTERMODE_FULLSCREEN;
    std::string rendererError_;
    bool debugHUD_ = false;
    EngineAdapterNotifier notifier_;
    EngineAdapterCurrentMasterAdapter masterAdapter_;
    std::wstring resourcePath_;
    std::unique_ptr<QTimer> frameTimer_;
    // What the graph data reads until the application sets its selection.
    std::unique_ptr<GraphSelection> noSelection_;
    std::function<double()> clock_;
    uint64_t frames_ = 0;
    uint64_t drawnFrames_ = 0;
    // The next frame draws even when nothing it draws from changed.
    bool redraw_ = true;
    std::unique_ptr<ViewExposureFilter> exposures_;
    uint64_t repositions_ = 0;
    bool destroyed_ = false;
};
