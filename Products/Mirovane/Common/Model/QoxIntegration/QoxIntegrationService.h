#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application/InterProcess/IPCManager.h"
#include "Model/QoxIntegration/QoxIntegration.h"
#include "Pointers/T_Installable.h"
#include "System/ObservableBase.h"
#include "System/ObserverStorage.h"
#include "System/T_CallbackObserver.h"

class DisplayProperties;
class QoxHostPreferences;
class wxWindow;

// Tells observers that the link switched between the running editor and the
// mapping file. No payload.
class QoxIntegrationServiceNotifier : public ObservableBase<ObserverSmallVector<16>> {
public:
    void Notify()
    {
        SetChanged();
        NotifyObservers(nullptr);
    }
};

// Releases one reference of a library object.
struct QoxReleaser {
    void operator()(QoxUnknown* object) const noexcept { object->Release(); }
};

// One started integration engine for one engine run: holds a reference to
// the library's service and to the mapping the engine draws; its destruction
// lets the library close the engine. Used on the engine thread, made and
// destroyed on the user-interface thread.
class QoxIntegrationServiceEngine {
public:
    // Takes a reference on each.
    QoxIntegrationServiceEngine(IQoxIntegrationService* service, IQoxMappingObject* mapping);
    virtual ~QoxIntegrationServiceEngine();

    QoxIntegrationServiceEngine(const QoxIntegrationServiceEngine&) = delete;
    QoxIntegrationServiceEngine& operator=(const QoxIntegrationServiceEngine&) = delete;

    // Starts the library's engine on the host's OpenGL context: 0 or -1.
    int32_t LaunchEngine(uint64_t context);
    // A surface of the mapping canvas's size, without window of its own,
    // pointed at the display argument's window by the monitor service. out
    // stays as it was when the canvas cannot be read.
    void CreateCanvasDisplay(std::unique_ptr<DisplayProperties>& out, wxWindow* display);

    // The per-frame and teardown calls, passed to the library.
    bool EngineNeedsToBeCreatedInMessagePumpThread();
    int32_t InitQoxGraph();
    int32_t BeginFrame();
    void ResetRenderZoneTextures();
    void SetRenderZoneTexture(uint32_t zoneId, uint64_t textureName, uint32_t width, uint32_t height);
    int32_t EndFrameAndPresent();
    void DestroyQoxGraph();
    void StopEngine();

    const QOXINTEGRATION_RENDERER_INFO& GetRendererInfo() const noexcept { return renderer_; }

private:
    std::unique_ptr<IQoxIntegrationService, QoxReleaser> service_;
    std::unique_ptr<IQoxMappingObject, QoxReleaser> mapping_;
    QOXINTEGRATION_RENDERER_INFO renderer_{};
};

// The engine as the service makes it.
class QoxIntegrationJyrServiceEngine final : public QoxIntegrationServiceEngine {
public:
    using QoxIntegrationServiceEngine::QoxIntegrationServiceEngine;
    ~QoxIntegrationJyrServiceEngine() override = default;
};

// The media server's client of the video-mapping integration library:
// creates the library's service, loads the saved mapping, keeps its zones
// and canvas, and takes them from the running editor instead while the
// shared-memory link to it is up. Used on the user-interface thread only.
class QoxIntegrationService : public T_CallbackObserver<QoxIntegrationService>,
                              public T_Installable<QoxIntegrationService> {
public:
    // Kinds: 1 zones, 2 canvas, 3 zone name changed, 4 new mapping.
    using ZoneNotifier = IPCManager::IPCManagerNotifier;

    // Results of Create besides 0.
    static constexpr int16_t kFailed = -2;
    static constexpr int16_t kGraphicsRuntimeMissing = -200;
    static constexpr int16_t kGraphicsDriverInvalid = -201;

    static constexpr int32_t kLinkEditor = 1;
    static constexpr int32_t kLinkFile = 2;

    // Where the mapping file lies below the library root.
    static constexpr const wchar_t* kMappingFile = L"Mirovane/Mapping.xml";

    // entry: the library's exported function (null when it is not linked);
    // preferences: the program's, read on every call.
    QoxIntegrationService(QoxIntegrationEntry entry, std::shared_ptr<QoxHostPreferences> preferences);
    ~QoxIntegrationService() override;

    QoxIntegrationService(const QoxIntegrationService&) = delete;
    QoxIntegrationService& operator=(const QoxIntegrationService&) = delete;

    // Starts the library's service with the host's services. defaultWidth
    // and defaultHeight size the mapping the library makes when no file
    // loads; hostWindowX and hostWindowY are the screen position of the
    // start-up window, whose display that mapping leaves out. 0; -200 and
    // -201 from the library; -2 for any other failure (logged). The three
    // flags are the library's graphics check.
    int16_t Create(std::shared_ptr<Zel::Log> log, std::shared_ptr<Zel::StringService> strings,
                   std::shared_ptr<System> system, std::shared_ptr<Breakpad> crashReporter, int32_t defaultWidth,
                   int32_t defaultHeight, int32_t hostWindowX, int32_t hostWindowY, bool* unusedDiscreteGpu,
                   bool* invalidDriver, bool* thirdDriverFlag);
    // Leaves the editor and lets go of the mapping and the service.
    void Destroy();

    // 1: the video-mapping output is on.
    void SetMode(uint8_t mode);
    uint8_t GetMode() const noexcept { return mode_; }
    void UpdateLinkState();
    int32_t GetLinkState() const noexcept { return linkState_; }

    // Every user-interface heartbeat, with the time in seconds.
    void Poll(const double* now);

    // Loads "Mirovane/Mapping.xml" of the library root unless the loaded one
    // has the file's time stamp; whether a mapping is held afterwards.
    bool LoadMapping();
    // Back on the file after the editor left: the file, which the editor may
    // have saved, is loaded by whoever has stopped the engine (the main
    // frame); its canvas and zones take over even when it is unchanged.
    // Nothing when no editor left since the last load.
    void ReloadMappingAfterEditor();
    bool IsMappingReloadPending() const noexcept { return reloadPending_; }

    // The editor's while linked to it, else the mapping file's.
    const QOX_IPC_DATA::CanvasInfo& GetCanvasInfo() const noexcept;
    const std::vector<QOX_IPC_DATA::RenderZoneInfo>& GetRenderZones() const noexcept;

    bool HasZoneSource() const noexcept;
    bool IsOutputReady() const noexcept;
    void RegenerateGPULayout();
    bool AreThereAnyFullscreenWindowsEnabled();
    // Null without service or mapping, or when the library refuses.
    std::unique_ptr<QoxIntegrationServiceEngine> CreateEngine(QOXINTEGRATION_INTEGRATION_OPTIONS& options);

    // Kept for the main frame, not owned.
    void SetFrameLink(void* link) noexcept { frameLink_ = link; }
    void* GetFrameLink() const noexcept { return frameLink_; }
    // 1 when the output is, or while linked would be, full screen; the
    // editor follows it as the client-fullscreen byte.
    void SetEngineMode(int32_t mode);
    int32_t GetEngineMode() const noexcept { return engineMode_; }
    // To the library while on the file, to the editor while linked.
    void Blackout(bool on);

    bool IsEditorFullscreen() const noexcept { return editorFullscreen_; }
    bool HasService() const noexcept { return service_ != nullptr; }
    bool HasMapping() const noexcept { return mapping_ != nullptr; }
    // The shared-memory client while the mode is 1, else null.
    const IPCManager* GetSharedMemoryClient() const noexcept { return client_.get(); }

    ZoneNotifier& GetZoneNotifier() noexcept { return zoneNotifier_; }
    QoxIntegrationServiceNotifier& GetLinkNotifier() noexcept { return linkNotifier_; }

private:
    void Connect();
    void Disconnect();
    void PollClient(const double* now);
    void OnEditorNotice(Observable* source, ObservableData* data);
    bool IsLinkedToEditor() const noexcept;
    static int64_t NowMilliseconds() noexcept;
    static std::optional<int64_t> FileMilliseconds(const std::wstring& path) noexcept;

    QoxIntegrationEntry entry_;
    std::shared_ptr<QoxHostPreferences> preferences_;
    uint8_t mode_ = 2;
    int32_t linkState_ = kLinkFile;
    std::unique_ptr<IQoxIntegrationService, QoxReleaser> service_;
    std::unique_ptr<IQoxMappingObject, QoxReleaser> mapping_;
    int64_t mappingStamp_;
    std::vector<QOX_IPC_DATA::RenderZoneInfo> fileZones_;
    QOX_IPC_DATA::CanvasInfo fileCanvas_{1, 1, 0, 0, 0, {0, 0}};
    std::unique_ptr<IPCManager> client_;
    ZoneNotifier zoneNotifier_;
    QoxIntegrationServiceNotifier linkNotifier_;
    void* frameLink_ = nullptr;
    int32_t defaultWidth_ = 1;
    int32_t defaultHeight_ = 1;
    int32_t hostWindowX_ = 0;
    int32_t hostWindowY_ = 0;
    int32_t engineMode_ = 0;
    bool editorFullscreen_ = false;
    bool reloadPending_ = false;
};

// The service as the project creates it.
class QoxIntegrationJyrService final : public QoxIntegrationService {
public:
    using QoxIntegrationService::QoxIntegrationService;
    ~QoxIntegrationJyrService() override = default;
};
