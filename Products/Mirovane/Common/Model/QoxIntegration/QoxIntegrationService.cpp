/*
 * Supplies the render zones and the canvas from one of two sources: a mapping file loaded through
 * the integration library, or a running editor reached through an IPCManager client. Create
 * obtains the library service and applies the preferred output mode; mode 1 connects the client
 * and loads the file, other modes drop both. Poll then follows the connection and switches
 * linkState_, which decides what the getters return and where a blackout goes. Listeners are told
 * through notifiers and read the data back through the getters. QoxIntegrationServiceEngine
 * forwards the rendering calls to the library and holds its own references while it does.
 */
#include "Model/QoxIntegration/QoxIntegrationService.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "Breakpad/ReportingGuard.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Model/QoxIntegration/QoxHostPreferences.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/MonitorService.h"
#include "System/Path.h"
#include "SystemAdapters/Linux/LinuxDisplayProperties.h"

QoxIntegrationServiceEngine::QoxIntegrationServiceEngine(IQoxIntegrationService* service, IQoxMappingObject* mapping)
{
    // The caller keeps its own reference, so one is added before the owning pointer takes charge.
    // Either pointer may be null; the methods that need it then fail or do nothing.
    if (service != nullptr) {
        service->AddRef();
        service_.reset(service);
    }
    if (mapping != nullptr) {
        mapping->AddRef();
        mapping_.reset(mapping);
    }
}

QoxIntegrationServiceEngine::~QoxIntegrationServiceEngine()
{
    // The engine is shut down while the mapping is still referenced, because it was initialised
    // with that mapping.
    if (service_) {
        service_->UninitEngine();
    }
    // The mapping belongs to the service: it goes first.
    mapping_.reset();
    service_.reset();
}

int32_t QoxIntegrationServiceEngine::LaunchEngine(uint64_t context)
{
    if (!service_ || !mapping_) {
        return -1;
    }
    renderer_.sharedContext = context;
    // The library gets the address of a member, which stays valid as long as this object lives.
    // Any negative result is reported as -1.
    if (service_->LaunchEngine(&renderer_) < 0) {
        ZEL_LOG_ERROR("QoxIntegrationServiceEngine: LaunchEngine: Failed to launch the DLL engine.");
        return -1;
    }
    return 0;
}

void QoxIntegrationServiceEngine::CreateCanvasDisplay(std::unique_ptr<DisplayProperties>& out, wxWindow* display)
{
    QOX_IPC_DATA::CanvasInfo canvas{};
    if (!mapping_ || mapping_->GetCanvasInfo(canvas) != 0) {
        ZEL_LOG_ERROR("QoxIntegrationServiceEngine: Failed to get CanvasInfo");
        // out is left as it was, so the caller has to check whether it received a display.
        return;
    }
    auto properties = std::make_unique<LinuxDisplayProperties>(0, canvas.width, canvas.height);
    // Without a monitor service the properties carry just the canvas size.
    if (MonitorService* monitors = MonitorService::Get()) {
        monitors->FillDisplayProperties(*properties, display);
    }
    out = std::move(properties);
}

bool QoxIntegrationServiceEngine::EngineNeedsToBeCreatedInMessagePumpThread()
{
    return service_ && service_->EngineNeedsToBeCreatedInMessagePumpThread();
}

int32_t QoxIntegrationServiceEngine::InitQoxGraph()
{
    return service_ ? service_->InitQoxGraph() : -1;
}

int32_t QoxIntegrationServiceEngine::BeginFrame()
{
    return service_ ? service_->BeginFrame() : -1;
}

void QoxIntegrationServiceEngine::ResetRenderZoneTextures()
{
    if (service_) {
        service_->ResetRenderZoneTextures();
    }
}

void QoxIntegrationServiceEngine::SetRenderZoneTexture(uint32_t zoneId, uint64_t textureName, uint32_t width,
                                                       uint32_t height)
{
    if (service_) {
        QOXINTEGRATION_RENDERZONE_TEXTURE texture{textureName, width, height};
        service_->SetRenderZoneTexture(zoneId, &texture);
    }
}

int32_t QoxIntegrationServiceEngine::EndFrameAndPresent()
{
    return service_ ? service_->EndFrameAndPresent() : -1;
}

void QoxIntegrationServiceEngine::DestroyQoxGraph()
{
    if (service_) {
        service_->DestroyQoxGraph();
    }
}

void QoxIntegrationServiceEngine::StopEngine()
{
    if (service_) {
        service_->StopEngine();
    }
}

QoxIntegrationService::QoxIntegrationService(QoxIntegrationEntry entry, std::shared_ptr<QoxHostPreferences> preferences)
    : entry_(entry)
    , preferences_(std::move(preferences))
    , mappingStamp_(NowMilliseconds())
{
}

QoxIntegrationService::~QoxIntegrationService()
{
    Destroy();
}

int16_t QoxIntegrationService::Create(std::shared_ptr<Zel::Log> log, std::shared_ptr<Zel::StringService> strings,
                                      std::shared_ptr<System> system, std::shared_ptr<Breakpad> crashReporter,
                                      int32_t defaultWidth, int32_t defaultHeight, int32_t hostWindowX,
                                      int32_t hostWindowY, bool* unusedDiscreteGpu, bool* invalidDriver,
                                      bool* thirdDriverFlag)
{
    // Makes a repeated Create start from nothing: the old client, mapping and service are gone
    // before the library is entered again.
    Destroy();

    defaultWidth_ = defaultWidth;
    defaultHeight_ = defaultHeight;
    hostWindowX_ = hostWindowX;
    hostWindowY_ = hostWindowY;
    const std::wstring resources = Path(L"res:").GetPath();

    // Starting from failure lets a missing entry function take the same error path as a failed
    // call.
    int32_t result = kFailed;
    IQoxIntegrationService* created = nullptr;
    if (entry_ != nullptr) {
        result = entry_(&log, &strings, &system, &crashReporter, resources.c_str(), &created, unusedDiscreteGpu,
                        invalidDriver, thirdDriverFlag);
    }
    // A service handed out with a failure is still ours to release.
    std::unique_ptr<IQoxIntegrationService, QoxReleaser> service(created);
    // These two codes reach the caller unchanged so that it can tell a graphics driver problem
    // from the other failures, which all become kFailed.
    if (result == kGraphicsDriverInvalid || result == kGraphicsRuntimeMissing) {
        return static_cast<int16_t>(result);
    }
    if (result != 0 || !service) {
        ZEL_LOG_ERROR("QoxIntegrationService:: FATAL ERROR: Failed to initalize Qox Integration service!");
        return kFailed;
    }
    // Must be stored before SetMode: mode 1 leads through Connect to LoadMapping, which gives up
    // without a service.
    service_ = std::move(service);

    // mode_ is 2 after Destroy, so a preference of 0 or 1 always counts as a change and is
    // applied.
    SetMode(preferences_ ? preferences_->GetDisplayOutputMode() : 0);
    UpdateLinkState();
    return 0;
}

void QoxIntegrationService::Destroy()
{
    // Drops the client and the mapping first, since the mapping must not outlive the service
    // released next.
    Disconnect();
    service_.reset();
    // As constructed, so that the next Create follows the preference again.
    mode_ = 2;
    linkState_ = kLinkFile;
}

void QoxIntegrationService::SetMode(uint8_t mode)
{
    if (mode == mode_) {
        return;
    }
    mode_ = mode;
    if (mode_ == 1) {
        Connect();
    } else {
        Disconnect();
    }
    UpdateLinkState();
}

void QoxIntegrationService::Connect()
{
    if (client_) {
        // The callback is taken off while the old client's notifier still exists.
        UnregisterCallback(&client_->GetNotifier());
        client_.reset();
    }
    client_ = std::make_unique<IPCManager>(preferences_ ? preferences_->GetSharedMemoryName()
                                                        : std::string(QOX_IPC_DATA::kSegmentName));
    // The engine mode and the callback are in place before Enable, so the first connection attempt
    // already uses the mode and its notices are not missed.
    client_->SetEngineMode(engineMode_);
    RegisterCallback(&client_->GetNotifier(), &QoxIntegrationService::OnEditorNotice);
    // Its first attempt to find the editor happens here.
    client_->Enable(true);
    if (mode_ == 1) {
        // The file is loaded even if the editor was found, because CreateEngine needs a mapping
        // object whichever source supplies the zones.
        LoadMapping();
    }
    UpdateLinkState();
}

void QoxIntegrationService::Disconnect()
{
    if (client_) {
        client_->Enable(false);
        UnregisterCallback(&client_->GetNotifier());
        client_.reset();
    }
    fileZones_.clear();
    // The mapping belongs to the service: it goes first.
    mapping_.reset();
    mappingStamp_ = NowMilliseconds();
}

void QoxIntegrationService::UpdateLinkState()
{
    linkState_ = mode_ == 1 && client_ && client_->IsConnected() ? kLinkEditor : kLinkFile;
    // Announced on every call, changed or not, unlike PollClient, which notifies only when the
    // connection has switched.
    linkNotifier_.Notify();
}

void QoxIntegrationService::Poll(const double* now)
{
    if (!client_) {
        return;
    }
    // A lock error of the segment must not end the heartbeat.
    RunReportingExceptions([&] { PollClient(now); });
}

void QoxIntegrationService::PollClient(const double* now)
{
    client_->Poll(now);
    const bool connected = client_->IsConnected();
    // True when the state already matches: connected and kLinkEditor, or not connected and
    // kLinkFile. Only a switch goes on.
    if (connected == (linkState_ == kLinkEditor)) {
        return;
    }
    linkState_ = connected ? kLinkEditor : kLinkFile;
    // Back to the file: loaded once the engine has stopped, not beside its frame.
    reloadPending_ = !connected;
    linkNotifier_.Notify();
}

void QoxIntegrationService::ReloadMappingAfterEditor()
{
    if (!reloadPending_) {
        return;
    }
    // An unchanged file is not loaded again, but its canvas and zones take
    // over from the editor's all the same.
    const int64_t loaded = mappingStamp_;
    // LoadMapping sends both notices itself after a real load. If the stamp was 1000 and still is,
    // it returned early without them, so they are sent here; if it moved to 2000, they have
    // already gone out.
    if (LoadMapping() && mappingStamp_ == loaded) {
        zoneNotifier_.Notify(ZoneNotifier::kCanvas);
        zoneNotifier_.Notify(ZoneNotifier::kZones);
    }
}

void QoxIntegrationService::OnEditorNotice(Observable* /*source*/, ObservableData* data)
{
    if (mode_ != 1) {
        return;
    }
    const auto* notice = dynamic_cast<const ZoneNotifier::Data*>(data);
    // Data of another type is ignored; the cast gives null for it.
    if (notice == nullptr) {
        return;
    }
    if (notice->GetKind() == ZoneNotifier::kCanvas) {
        const QOX_IPC_DATA::CanvasInfo& canvas =
            client_ && client_->IsConnected() ? client_->GetCanvas() : fileCanvas_;
        // Only the lowest bit counts: 1 and 3 mean full screen, 0 and 2 do not.
        editorFullscreen_ = (canvas.editorFullscreen & 1U) != 0;
    }
    // Passed on under the same kind, after editorFullscreen_ is up to date for the listeners.
    zoneNotifier_.Notify(notice->GetKind());
}

bool QoxIntegrationService::LoadMapping()
{
    if (!service_ || !preferences_) {
        return false;
    }
    // Cleared before the outcome is known, so a file that fails to load is not tried again by
    // ReloadMappingAfterEditor until the editor is lost once more.
    reloadPending_ = false;
    const std::wstring path =
        Path(preferences_->GetLibraryRootFolder() + L"/" + std::wstring(kMappingFile)).GetPath();

    const std::optional<int64_t> stamp = FileMilliseconds(path);
    // True without loading means that the present mapping is still current. A file whose time
    // cannot be read never matches, so it goes through a full load.
    if (stamp && mapping_ && *stamp == mappingStamp_) {
        return true;
    }
    mapping_.reset();
    // Recorded before the load, yet a failure does not block a later try: mapping_ is null then,
    // and the test above requires one.
    mappingStamp_ = stamp.value_or(NowMilliseconds());

    // The library opens the file by these bytes: a byte outside UTF-8 stays itself.
    const std::string bytes = Zel::FileNameBytes(path);
    // Zero-filled, so the bytes copied into the path field need no terminator of their own.
    QOXINTEGRATION_MAPPING_DESC desc{};
    // The field keeps its terminating zero.
    if (bytes.empty() || bytes.size() >= sizeof(desc.mappingPath)) {
        return false;
    }
    std::memcpy(desc.mappingPath, bytes.data(), bytes.size());
    fileZones_.clear();

    IQoxMappingObject* created = nullptr;
    const int32_t result = service_->CreateQoxMapping(desc, &created, hostWindowX_, hostWindowY_);
    // Owned before the result is checked, so an object handed out along with an error is released
    // too.
    std::unique_ptr<IQoxMappingObject, QoxReleaser> mapping(created);
    if (result < 0 || !mapping) {
        ZEL_LOG_ERROR("QoxIntegrationService:: Failed to load Qox Mapping file: %s", bytes.c_str());
        return false;
    }
    mapping_ = std::move(mapping);

    // A negative count becomes 0; converted directly to an unsigned size, -1 would ask for an
    // enormous vector.
    fileZones_.resize(static_cast<std::size_t>(std::max(mapping_->GetRenderZoneCount(), 0)));
    // The vector already has its final size for the library to fill. A failure is only logged, and
    // the mapping stays in use.
    if (mapping_->GetRenderZones(fileZones_) != 0) {
        ZEL_LOG_ERROR("QoxIntegrationService:: Failed to get render zones from Qox Mapping file: %s", bytes.c_str());
    }
    for (QOX_IPC_DATA::RenderZoneInfo& zone : fileZones_) {
        // The library's records are not trusted further than the editor's.
        zone.name[QOX_IPC_DATA::RenderZoneInfo::kNameLength - 1] = L'\0';
    }
    if (mapping_->GetCanvasInfo(fileCanvas_) != 0) {
        ZEL_LOG_ERROR("QoxIntegrationService:: Failed to get canvas info from Qox Mapping file: %s", bytes.c_str());
        // No size: a canvas the mapping cannot give must not become the
        // video-mapping resolution of the preferences.
        fileCanvas_ = {};
    }
    // Sent last, when mapping, zones and canvas are all in place, because a listener may call the
    // getters from inside the notice.
    zoneNotifier_.Notify(ZoneNotifier::kCanvas);
    zoneNotifier_.Notify(ZoneNotifier::kZones);
    return true;
}

bool QoxIntegrationService::IsLinkedToEditor() const noexcept
{
    // Both the recorded state and the live connection must agree. If the connection drops between
    // two polls, the getters return the file's data at once; a new connection counts only after
    // linkState_ has followed.
    return linkState_ == kLinkEditor && client_ && client_->IsConnected();
}

const QOX_IPC_DATA::CanvasInfo& QoxIntegrationService::GetCanvasInfo() const noexcept
{
    // The reference points into the client or into this object. Connect and Disconnect destroy the
    // client, so a caller that keeps the data across them needs a copy.
    return IsLinkedToEditor() ? client_->GetCanvas() : fileCanvas_;
}

const std::vector<QOX_IPC_DATA::RenderZoneInfo>& QoxIntegrationService::GetRenderZones() const noexcept
{
    return IsLinkedToEditor() ? client_->GetZones() : fileZones_;
}

bool QoxIntegrationService::HasZoneSource() const noexcept
{
    // Either source is enough here, even one that has not delivered yet; IsOutputReady is the
    // stricter test.
    return mode_ == 1 && (mapping_ || (client_ && client_->IsConnected()));
}

bool QoxIntegrationService::IsOutputReady() const noexcept
{
    if (mode_ != 1) {
        return false;
    }
    if (linkState_ == kLinkFile) {
        return mapping_ != nullptr;
    }
    // In the editor state a lost connection means not ready, even with a mapping loaded, until
    // PollClient switches to the file. A new connection must also have been polled and have
    // received its first update.
    return client_ && client_->IsConnected() && client_->GetLastPollTime() > 0.0 && !client_->IsFirstUpdatePending();
}

void QoxIntegrationService::RegenerateGPULayout()
{
    if (mapping_) {
        mapping_->RegenerateGPULayout();
    }
}

bool QoxIntegrationService::AreThereAnyFullscreenWindowsEnabled()
{
    return mapping_ && mapping_->AreThereAnyFullscreenWindowsEnabled();
}

std::unique_ptr<QoxIntegrationServiceEngine>
QoxIntegrationService::CreateEngine(QOXINTEGRATION_INTEGRATION_OPTIONS& options)
{
    if (!service_ || !mapping_) {
        return nullptr;
    }
    // These two fields are overwritten whatever the caller put in them; the rest of the options
    // goes to the library as given.
    options.enableDebugTools = 0;
    options.sampleCount = 8;
    // Initialised before the wrapper is made, whose destructor calls UninitEngine; a failed start
    // therefore creates no wrapper.
    if (service_->InitEngine(options, mapping_.get()) < 0) {
        ZEL_LOG_ERROR("IntGrService: FAILED to init engine");
        return nullptr;
    }
    return std::make_unique<QoxIntegrationJyrServiceEngine>(service_.get(), mapping_.get());
}

void QoxIntegrationService::SetEngineMode(int32_t mode)
{
    // Remembered as well as forwarded, so that a client made later by Connect starts with the same
    // mode.
    engineMode_ = mode;
    if (client_) {
        client_->SetEngineMode(mode);
    }
}

void QoxIntegrationService::Blackout(bool on)
{
    if (mode_ != 1) {
        return;
    }
    // The request goes to the active source: the library for a file, a message for the editor. In
    // the editor state without a live connection it is dropped.
    if (linkState_ == kLinkFile) {
        if (service_) {
            service_->Blackout(on);
        }
    } else if (client_ && client_->IsConnected()) {
        client_->SendBlackout(on);
    }
}

int64_t QoxIntegrationService::NowMilliseconds() noexcept
{
    try {
        const auto now = std::chrono::system_clock::now();
        return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    } catch (...) {
        // Keeps the noexcept promise with a value no real clock reading would give.
        return std::numeric_limits<int64_t>::min();
    }
}

std::optional<int64_t> QoxIntegrationService::FileMilliseconds(const std::wstring& path) noexcept
{
    // The error code covers the file query, but building the path can still throw, and that too
    // becomes "no time".
    try {
        std::error_code error;
        const auto written = std::filesystem::last_write_time(Zel::FileSystemPath(path), error);
        if (error) {
            return std::nullopt;
        }
        // The file clock may count from another epoch, so the time is converted to the system
        // clock that NowMilliseconds uses. Fractions are cut off: 1.2349 seconds gives 1234.
        const auto system = std::chrono::file_clock::to_sys(written);
        return std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count();
    } catch (...) {
        return std::nullopt;
    }
}
