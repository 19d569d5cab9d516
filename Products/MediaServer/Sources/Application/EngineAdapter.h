#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Application/DisplayExposureFilter.h"
#include "Application/FrameChangeDetector.h"
#include "Engine/GPU/RenderZoneList.h"
#include "Graph/Base/FrameRateCounter.h"
#include "Model/CuePlayer.h"
#include "System/ObservableBase.h"
#include "System/ObserverStorage.h"
#include "System/SysThread.h"
#include "System/T_CallbackObserver.h"
#include "System/T_Singleton.h"

class DisplayProperties;
class Monitor;
class QoxIntegrationServiceEngine;
class RenderTargetPool;
class SourceControllerService;
class TextureToBitmapManager;
class TimeCode;
class XevGraph;
class wxWindow;
namespace GPU_OLD {
class Renderer;
class Texture2D;
}

// The engine's one event: set-up failed or a drawing surface was lost.
class EngineAdapterEvent : public ObservableData {};
class SurfaceLostEvent : public EngineAdapterEvent {};

// Notified on the engine thread at the start of every frame, with no data.
class FrameNotifier : public ObservableBase<ObserverSmallVector<16>> {
public:
    // Any thread; a removal waits for a notification in flight, so the
    // observer is not called once it has returned. Not from an observer.
    void AddObserver(Observer* observer) override
    {
        std::lock_guard lock(mutex_);
        ObservableBase::AddObserver(observer);
    }
    void RemoveObserver(Observer* observer) override
    {
        std::lock_guard lock(mutex_);
        ObservableBase::RemoveObserver(observer);
    }

    void Notify()
    {
        std::lock_guard lock(mutex_);
        SetChanged();
        NotifyObservers(nullptr);
    }

private:
    std::mutex mutex_;
};

// Sleeps the rest of a frame period; tests give a clock of their own.
class EngineFrameSleeper {
public:
    virtual ~EngineFrameSleeper() = default;
    virtual void Sleep(int milliseconds) = 0;
};

// The render engine as one object: the engine thread "Engine" sets the
// renderer and every per-run resource up, runs one frame per period and
// tears down again. Started and stopped on the user-interface thread only.
class EngineAdapter : public T_Singleton<EngineAdapter>,
                      public ObservableBase<ObserverSmallVector<16>>,
                      public T_CallbackObserver<EngineAdapter>,
                      public SysThread {
public:
    // The title of the full-screen output window.
    static constexpr const char* kOutputWindowTitle = "Pravion Output";

    enum State : int32_t {
        kStopped = 0,
        kStarting = 1,
        kRunning = 2,
        kStopping = 3,
        kSetupFailed = 4,
    };
    static constexpr size_t kRingSize = 120;
    static constexpr double kLedPeriod = static_cast<double>(1000.0F / 44.0F);
    static constexpr double kFullscreenPeriod = static_cast<double>(8.333F);
    static constexpr double kWindowPeriod = static_cast<double>(16.666F);
    static constexpr double kNoTimecode = -9223372036854775808.0;

    ~EngineAdapter() override;

    // False, with the state left at 0, when the thread cannot start or the
    // project has no layers.
    bool StartEngine();
    // Returns once the thread has finished and the renderer is gone.
    void StopEngine();
    int32_t GetState() const noexcept { return state_.load(); }
    void GetFrameRates(float* graphRate, float* engineRate, float* refreshRate) const noexcept;

    // Whether the engine renders, or renders from its next start, into its
    // own full-screen window.
    bool IsFullscreen() const noexcept { return fullscreen_; }
    // The engine runs it every frame; the user interface holds it weakly.
    const std::shared_ptr<CuePlayer>& GetCuePlayer() const noexcept { return cuePlayer_; }
    // Read at the next start; the host window, when given, takes the
    // windowed renderer (not owned).
    void SetFullscreen(bool fullscreen, wxWindow* host) noexcept
    {
        fullscreen_ = fullscreen;
        if (host != nullptr) {
            host_ = host;
        }
    }
    // Whether the running engine was started with a display output mode
    // other than 0 or in exclusive mode.
    bool UsesOwnDisplays() const noexcept { return displayOutputMode_ != 0 || exclusiveMode_; }
    bool UsesExclusiveOutput() const noexcept { return UsesOwnDisplays(); }

    // A change of the video-mapping resolution or adapter restarts the
    // engine on the user-interface thread.
    void ObservePreferences();
    void StopObservingPreferences();
    // Shows the message of the current LED output load error, when it has
    // one, through show (text, caption), and clears the error.
    using MessageShower = std::function<void(const std::wstring& text, const std::wstring& caption)>;
    void ShowLEDOutputLoadError(const MessageShower& show);
    int32_t GetLedOutputLoadError() const noexcept { return ledOutputLoadError_.load(); }

    FrameNotifier& GetFrameNotifier() noexcept { return frameNotifier_; }
    XevGraph* GetGraph() const noexcept { return graph_.get(); }
    GPU_OLD::Renderer* GetRenderer() const noexcept { return renderer_.get(); }
    // The application's time-code reader (not owned); set before a start.
    void SetTimeCode(TimeCode* timeCode) noexcept;
    // Null restores the real sleep.
    void SetFrameSleeper(EngineFrameSleeper* sleeper) noexcept { sleeper_ = sleeper; }
    double GetFramePeriod() const noexcept { return period_; }
    uint64_t GetFrameCount() const noexcept { return frameCount_.load(); }
    // Frames whose graph and displays were drawn; the others kept what the
    // screens show.
    uint64_t GetDrawnFrameCount() const noexcept { return drawnFrameCount_.load(); }
    // Any thread: the next frame draws even when nothing changed.
    void RequestRedraw() noexcept { changes_.RequestDrawing(); }

    int Run() override;

private:
    friend class T_Singleton<EngineAdapter>;
    EngineAdapter();

    struct Ring {
        std::array<int64_t, kRingSize> values{};
        size_t count = 0;
        size_t next = 0;
        void Clear() noexcept { count = next = 0; }
        void Push(int64_t value) noexcept;
        void Publish(bool frameTimes) const noexcept;
    };

    bool EnsureGraph();
    bool SetUp(double& period);
    bool CreateRenderer();
    void TearDown();
    void RunFrame();
    void SetupFailed(const char* message);
    void ReleaseFullscreenMonitor();
    void NotifySurfaceLost();
    int32_t UpdateFullscreenDisplay();
    int32_t UpdatePreviews();
    void UpdateRenderZones();
    // Gives the integration engine the picture of each video-mapping zone
    // of the graph's render layers; -10 without an integration engine.
    // The library keeps what it was handed: a frame whose zone pictures are
    // those of the last one hands nothing.
    int32_t HandRenderZones();
    // Video-mapping mode on the integration library's own outputs: the
    // engine for this run, or false after a failure it reported.
    bool StartIntegrationEngine();
    // The library's shared context from the renderer's own.
    bool LaunchIntegrationEngine();
    int32_t DrawLayerPreviews();
    // A full-screen output covering the only monitor in exclusive mode hides the previews.
    bool PreviewsHidden() const;
    // Whether the full-screen output window covers the whole of its display.
    bool FullscreenCoversItsDisplay() const;
    // The LED step: each started loader reads its LED layer's picture back
    // (black under blackout or without a picture).
    void UpdateLedFrames();
    GPU_OLD::Texture2D* LedPicture(int32_t id, GPU_OLD::Texture2D* black) const;
    // After the frame: the started loaders send, a loaded primary one that is
    // not started serves its trigger channel.
    void SendLedOutputs();
    void SleepFor(int milliseconds);
    // The output steps of a drawn frame: whether a surface was lost.
    bool ShowFrame();
    FrameChangeDetector::EngineFacts GetEngineFacts() const;
    // Whether a window the engine draws into lost part of its picture since
    // the last call (it was uncovered): the output's and the previews'.
    bool TakeDisplayExposures();
    // The windows the engine draws into, exposures of which redraw them.
    void WatchDisplayWindows();
    void OnPreferencesChanged(Observable* source, ObservableData* data);

    GPU_OLD::Texture2D* currentOutputTexture_ = nullptr;
    std::atomic<int32_t> state_{kStopped};
    uint8_t displayOutputMode_ = 0;
    int32_t outputKind_ = 2;
    std::unique_ptr<XevGraph> graph_;
    std::unique_ptr<GPU_OLD::Renderer> renderer_;
    std::unique_ptr<RenderTargetPool> renderTargetPool_;
    std::unique_ptr<SourceControllerService> sourceControllerService_;
    // Registered as "output" for the run; readers may hold it past the run.
    std::shared_ptr<TextureToBitmapManager> outputReadBack_;
    std::unique_ptr<DisplayProperties> displayProperties_;
    // Present while the run draws a video mapping on the library's outputs.
    std::unique_ptr<QoxIntegrationServiceEngine> integration_;
    // A zone picture as last handed to the integration library's graph, and
    // this frame's, swapped: their room stays from frame to frame.
    struct HandedZone {
        uint32_t id = 0;
        uint64_t name = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        bool operator==(const HandedZone&) const = default;
    };
    std::vector<HandedZone> handedZones_;
    std::vector<HandedZone> frameZones_;
    // Whether the library's graph holds handedZones_; a new graph holds none.
    bool zonesHanded_ = false;
    // Whether the engine thread of this run was started; a start that failed
    // before it leaves nothing to wait for.
    bool threadStarted_ = false;
    int32_t renderWidth_ = 0;
    int32_t renderHeight_ = 0;
    FrameRateCounter engineCounter_;
    Monitor* fullscreenMonitor_ = nullptr;
    // The captured monitor's surface while there is one (the monitor keeps it).
    DisplayProperties* fullscreenDisplay_ = nullptr;
    RenderZoneList renderZones_;
    bool fullscreen_ = false;
    bool exclusiveMode_ = false;
    int32_t outputWidth_ = 0;
    int32_t outputHeight_ = 0;
    wxWindow* host_ = nullptr;
    int32_t previewLatency_ = 0;
    bool preferencesObserved_ = false;
    FrameNotifier frameNotifier_;
    int32_t gpuAdapter_ = -1;
    GPU_OLD::Texture2D* noSurfaceTexture_ = nullptr;
    std::atomic<int32_t> ledOutputLoadError_{0};
    std::shared_ptr<CuePlayer> cuePlayer_ = std::make_shared<CuePlayer>();
    int64_t previousFrameEnd_ = 0;
    Ring renderingTimes_;
    Ring frameTimes_;
    std::atomic<float> engineRate_{0.0F};
    std::atomic<float> graphRate_{0.0F};
    std::atomic<float> refreshRate_{0.0F};
    double period_ = kWindowPeriod;
    TimeCode* timeCode_ = nullptr;
    EngineFrameSleeper* sleeper_ = nullptr;
    std::atomic<uint64_t> frameCount_{0};
    std::atomic<uint64_t> drawnFrameCount_{0};
    FrameChangeDetector changes_;
    DisplayExposureFilter exposures_{[this] { RequestRedraw(); }};
    bool brisaMode_ = true;
};
