/*
 * Turns canvas, engine and mapping changes into queued messages and exchanges them with the media
 * server through shared memory. Init creates the queue and the segment; changes that arrive
 * earlier are not queued. Trigger then does one tick's work: it clears away a dead client, writes
 * at most one message, reads the client's state and mailbox, and reports connection changes.
 * canvasInfoCache_ holds the canvas state that goes out, while connectionInfo_ is the last
 * connection record seen, against which a change is found.
 */
#include "InterProcess/IPCManager.h"

#include <cstring>

#include "Application/InterProcess/SharedMutex.h"
#include "Engine/EngineAdapter.h"
#include "Log/ZelLog.h"
#include "Model/QoxCanvas.h"
#include "Model/QoxOutputManager.h"

using namespace QOX_IPC_DATA;

IPCManager::IPCManager() = default;

IPCManager::~IPCManager()
{
    // Leave has to run here, since segment_ itself is freed only after this body.
    if (segment_)
        segment_->Leave();
    sharedMemoryReady_ = false;
    queue_.reset();
}

void IPCManager::Init(IPCApplication* application)
{
    application_ = application;
    queue_ = std::make_unique<IPCMessageQueue>();
    ConstructSharedMemory();
    if (application_)
        RegisterCallback(application_->GetApplicationNotifier(), &IPCManager::NewMappingLoaded);
}

void IPCManager::ConstructSharedMemory()
{
    sharedMemoryReady_ = false;
    segment_ = std::make_unique<IPCSegmentServer>();
    if (!segment_->Init())
        return;
    SharedConnectionInfo* shared = segment_->GetConnectionInfo();
    {
        // The lock spans the whole copy, so the cached record cannot be half of an update by the
        // peer.
        SharedLock lock(shared->mutex);
        std::memcpy(&connectionInfo_, shared, sizeof connectionInfo_);
        serverPid_ = shared->serverPid;
    }
    // A failed Init returned above with the flag still false, which makes Trigger and
    // SyncSharedMemWithCanvasVariables return at once.
    sharedMemoryReady_ = recordsPresent();
}

bool IPCManager::recordsPresent()
{
    return segment_ && segment_->GetConnectionInfo() && segment_->GetUpdate() && segment_->GetClientUpdate() &&
        segment_->GetCanvas() && segment_->GetZones();
}

void IPCManager::RegisterOutputManager(QoxOutputManager* manager)
{
    // The earlier canvas is let go before the argument is checked, so passing null works as a
    // plain unregister.
    UnregisterOutputManager();
    if (!manager || !manager->GetCanvas())
        return;
    outputManager_ = manager;
    canvas_ = manager->GetCanvas();
    RegisterCallback(canvas_->GetNotifier(), &IPCManager::CanvasHasChanged);
}

void IPCManager::UnregisterOutputManager()
{
    // The canvas must still be alive here, as its notifier is reached through the stored pointer.
    if (canvas_)
        UnregisterCallback(canvas_->GetNotifier());
    canvas_ = nullptr;
    outputManager_ = nullptr;
}

void IPCManager::RegisterEngineAdapter(EngineAdapter* adapter)
{
    // The first adapter stays until UnregisterEngineAdapter clears it; a second is ignored,
    // whereas RegisterOutputManager replaces the old one.
    if (engineAdapter_ || !adapter)
        return;
    engineAdapter_ = adapter;
    RegisterCallback(adapter->GetCurrentMasterAdapter(), &IPCManager::EngineAdapterHasChanged);
}

void IPCManager::UnregisterEngineAdapter()
{
    if (engineAdapter_)
        UnregisterCallback(engineAdapter_->GetCurrentMasterAdapter());
    engineAdapter_ = nullptr;
}

void IPCManager::push(uint32_t kind)
{
    if (!queue_)
        return;
    auto message = std::make_unique<IPCMessage>();
    message->kind = kind;
    queue_->PushMessage(std::move(message));
}

void IPCManager::pushZones()
{
    if (!queue_)
        return;
    auto message = std::make_unique<IPCMessage>();
    message->kind = kZonesChanged;
    if (canvas_)
        message->zones = canvas_->GetZones();
    queue_->PushMessage(std::move(message));
}

void IPCManager::pushCanvas()
{
    if (!queue_)
        return;
    auto message = std::make_unique<IPCMessage>();
    message->kind = kCanvasChanged;
    message->canvas = canvasInfoCache_;
    queue_->PushMessage(std::move(message));
}

void IPCManager::CanvasHasChanged(Observable&, ObservableData* data)
{
    // Notices that arrive while blockCanvasChanges is set are dropped, not kept for later.
    // SyncSharedMemWithCanvasVariables catches up by reading the canvas afresh.
    if (blockCanvasChanges || !segment_ || !segment_->GetUpdate() || !segment_->GetCanvas() || !data)
        return;
    const auto& notice = *static_cast<QoxCanvas::CanvasNotifier::Data*>(data);
    switch (notice.kind) {
    case QoxCanvas::kResolutionChanged:
        canvasInfoCache_.width = notice.canvasResolution.x;
        canvasInfoCache_.height = notice.canvasResolution.y;
        pushCanvas();
        break;
    case QoxCanvas::kZonesRegenerated:
        pushZones();
        break;
    case QoxCanvas::kZoneNameChanged:
        if (!canvas_)
            break;
        for (const RenderZoneInfo& zone : canvas_->GetZones()) {
            if (zone.zoneId != notice.samplingId.value)
                continue;
            auto message = std::make_unique<IPCMessage>();
            message->kind = kZoneRenamed;
            message->value = message->zoneId = zone.zoneId;
            // wcsnlen stops at kNameLength, so a name that fills its array without a terminator is
            // not read past the end.
            message->name.assign(zone.name, wcsnlen(zone.name, RenderZoneInfo::kNameLength));
            queue_->PushMessage(std::move(message));
            break;
        }
        break;
    default:
        break;
    }
}

void IPCManager::EngineAdapterHasChanged(Observable&, ObservableData* data)
{
    // The message carries the canvas size along with the full-screen flag, and the cached size may
    // be old if notices were blocked, so it is read again.
    if (canvas_) {
        canvasInfoCache_.width = canvas_->GetCanvasResolution().x;
        canvasInfoCache_.height = canvas_->GetCanvasResolution().y;
    }
    canvasInfoCache_.editorFullscreen = data && static_cast<EngineAdapterCurrentMasterAdapter::Data*>(data)->fullScreen;
    pushCanvas();
}

void IPCManager::NewMappingLoaded(Observable&, ObservableData* data)
{
    if (data && static_cast<IPCApplicationNotifier::Data*>(data)->kind == IPCApplicationNotifier::kMappingLoading)
        push(kNewMapping);
}

void IPCManager::SyncSharedMemWithCanvasVariables()
{
    if (!sharedMemoryReady_ || !recordsPresent())
        return;
    bool published = false;
    {
        SharedTryLock lock(segment_->GetConnectionInfo()->mutex);
        published = lock.Acquired() && segment_->GetConnectionInfo()->canvasPublished != 0;
    }
    // Once the canvas is published and messages are waiting, the current state is queued behind
    // them. Published directly, it would be followed by older messages: a waiting 1920 x 1080
    // change would undo a new 3840 x 2160.
    if (queue_ && !queue_->IsEmpty() && published) {
        pushZones();
        if (canvas_) {
            canvasInfoCache_.width = canvas_->GetCanvasResolution().x;
            canvasInfoCache_.height = canvas_->GetCanvasResolution().y;
        }
        pushCanvas();
        return;
    }
    // Otherwise the segment is written directly, and the record that Publish returns becomes the
    // cache.
    if (canvas_) {
        const auto size = canvas_->GetCanvasResolution();
        canvasInfoCache_ = segment_->Publish(canvas_->GetZones(), size.x, size.y);
    } else {
        canvasInfoCache_ = segment_->Publish({}, canvasInfoCache_.width, canvasInfoCache_.height);
    }
}

void IPCManager::Trigger()
{
    if (!sharedMemoryReady_)
        return;
    // Comes first so that checkConnection can report a dead client within the same tick.
    checkClient();
    writeMessage();
    // Before the mailbox: a connection message is answered with the state
    // the media server has now.
    const bool fullscreenChanged = readClientFullscreen();
    readClientMailbox();
    checkConnection();
    // Told last, after any connection notice; by then IsClientFullScreen already answers with the
    // current state.
    if (fullscreenChanged) {
        IPCManagerNotifier::Data notice;
        notice.changeCode = IPCManagerNotifier::kClientFullscreenChanged;
        notifier_.NotifyObservers(&notice);
    }
}

bool IPCManager::readClientFullscreen()
{
    const std::optional<bool> fullscreen = segment_->ReadClientFullscreen();
    // An empty result counts as no change, so the cached state stands until a later tick reads a
    // value.
    if (!fullscreen || *fullscreen == (canvasInfoCache_.clientFullscreen != 0))
        return false;
    canvasInfoCache_.clientFullscreen = *fullscreen ? 1 : 0;
    return true;
}

void IPCManager::checkClient()
{
    SharedConnectionInfo& shared = *segment_->GetConnectionInfo();
    // Only tried: if the peer holds the lock, the tick goes on and the check waits for the next
    // one.
    SharedTryLock lock(shared.mutex);
    if (!lock.Acquired() || shared.clientConnected == 0)
        return;
    // Only under the lock, and only while the record still names the dead peer.
    const uint64_t pid = shared.clientPid;
    if (IsPeerRunning(int64_t(pid)))
        return;
    ZEL_LOG_INFO("Client was not closed properly -> cleanup");
    // These zeros now differ from the cached copy, say 0 and 0 against 1 and process 4120, and
    // that difference is what checkConnection reports.
    shared.clientConnected = 0;
    shared.clientPid = 0;
}

void IPCManager::writeMessage()
{
    if (!queue_ || queue_->IsEmpty() || !recordsPresent())
        return;
    const IPCMessage& oldest = *queue_->GetMessages().front();
    // A message leaves the queue only after it was written. A refused one stays at the front and
    // is tried again next tick, which keeps the order.
    if (segment_->WriteMessage(oldest.kind, oldest.value, oldest.zones, oldest.canvas, oldest.name))
        queue_->PopMessage();
}

void IPCManager::readClientMailbox()
{
    std::optional<ClientUpdate> taken = segment_->TakeClientUpdate();
    if (!taken)
        return;
    // Peer input: only its two kinds are acted on.
    if (taken->kind >= 2)
        return;
    IPCManagerNotifier::Data notice;
    // changeCode stays 0 here, the same number as in a connection notice, so an observer has to
    // test clientUpdate first to tell the two apart.
    notice.clientUpdate = *taken;
    notifier_.NotifyObservers(&notice);
}

void IPCManager::checkConnection()
{
    SharedConnectionInfo& shared = *segment_->GetConnectionInfo();
    bool changed = false;
    {
        SharedTryLock lock(shared.mutex);
        if (!lock.Acquired())
            return;
        // The process id is compared too, so a client replaced by another between two ticks is
        // noticed although the flag reads 1 both times.
        if (shared.clientConnected != connectionInfo_.clientConnected || shared.clientPid != connectionInfo_.clientPid) {
            serverPid_ = shared.serverPid;
            std::memcpy(&connectionInfo_, &shared, sizeof connectionInfo_);
            changed = true;
            // The next media server's state is new, whatever this one's was.
            if (shared.clientConnected == 0)
                canvasInfoCache_.clientFullscreen = 0;
        }
    }
    if (!changed)
        return;
    // Observers run after the lock's block has ended, so they can use the segment without meeting
    // a lock held by this method.
    IPCManagerNotifier::Data notice;
    notice.changeCode = 0;
    notifier_.NotifyObservers(&notice);
}
