/*
 * Presents one media-server process as a source made of zones, where each zone entry holds a
 * reference to the Syphon source that carries it. Init looks the zones up once, and Trigger looks
 * again when the Syphon manager's list revision has moved. A request for a zone's picture goes
 * through its entry to the Syphon source's controller. The Syphon manager is held as a plain
 * pointer, so it must stay alive until Destroy clears it.
 */
#include "Model/Pravion/QoxPravionSource.h"

#include "Log/ZelLog.h"
#include "Model/Syphon/QoxSyphonManager.h"
#include "Model/Syphon/QoxSyphonSource.h"
#include "Model/VisualSources/QoxSourcePool.h"

QoxPravionSourceVirtScreenSource::QoxPravionSourceVirtScreenSource(QoxSyphonSource* source) { SetSource(source); }

void QoxPravionSourceVirtScreenSource::Destroy()
{
    if (QoxSyphonSource* source = source_) {
        source_ = nullptr;
        source->Release();
    }
}

void QoxPravionSourceVirtScreenSource::SetSource(QoxSyphonSource* source)
{
    // The new reference is taken before the old one is dropped, so setting the source that is
    // already held cannot free it in between.
    if (source != nullptr) {
        source->AddRef();
    }
    Destroy();
    source_ = source;
}

QoxPravionSource::QoxPravionSource(uint64_t id, const std::wstring& path, SourceManagementNotifier* notifier,
                                   const std::wstring& name)
    : QoxSource(id, ESOURCE_TYPE_MEDIA_SERVER, path)
    , notifier_(notifier)
{
    name_ = name;
}

QoxPravionSource::~QoxPravionSource() { QoxPravionSource::Destroy(); }

bool QoxPravionSource::Init(QoxExternalSourceManager* manager, uint64_t processId)
{
    externalManager_ = manager;
    processId_ = processId;
    return QoxSource::Init();
}

void QoxPravionSource::Destroy()
{
    externalManager_ = nullptr;
    QoxSource::Destroy();
}

QoxSourceController* QoxPravionSource::GetVirtScreenSourceController(ZoneMap::const_iterator entry,
                                                                     SSourceControllerParams& params,
                                                                     Qoxuid& zoneId) const
{
    zoneId = Qoxuid();
    if (entry == zones_.end() || entry->second == nullptr || entry->second->GetSource() == nullptr) {
        return nullptr;
    }
    zoneId = Qoxuid(static_cast<uint32_t>(entry->first));
    return entry->second->GetSource()->GetSourceController(params);
}

void QoxPravionSource::Print() const
{
    ZEL_LOG_INFO("Info: QoxSource: %llu: %ls %llu", static_cast<unsigned long long>(GetId()), name_.c_str(),
                 static_cast<unsigned long long>(processId_));
}

QoxPravionSourceOSX::~QoxPravionSourceOSX() { QoxPravionSourceOSX::Destroy(); }

bool QoxPravionSourceOSX::Init(QoxExternalSourceManager* manager, uint64_t processId)
{
    if (!QoxPravionSource::Init(manager, processId)) {
        return false;
    }
    // A null manager, as after a failed Syphon start, gives null here; Init still succeeds, and
    // the source simply has no zones.
    syphonManager_ = dynamic_cast<QoxSyphonManager*>(manager);
    updateExternalSource();
    return true;
}

void QoxPravionSourceOSX::Trigger()
{
    if (syphonManager_ != nullptr && syphonManager_->GetListRevision() != listRevision_) {
        updateExternalSource();
    }
}

// The destructor calls this again after an explicit Destroy, so it leaves an empty map and a null
// pointer for the second pass.
void QoxPravionSourceOSX::Destroy()
{
    for (auto& [zone, entry] : zones_) {
        delete entry;
    }
    zones_.clear();
    syphonManager_ = nullptr;
    QoxPravionSource::Destroy();
}

void QoxPravionSourceOSX::updateExternalSource()
{
    if (syphonManager_ == nullptr) {
        return;
    }
    listRevision_ = syphonManager_->GetListRevision();
    QoxSyphonManager::ZoneSources servers;
    syphonManager_->GetVirtualScreenSyphonSourceWithPID(processId_, servers);
    bool changed = false;
    for (auto& [zone, entry] : zones_) {
        entry->SetSeen(false);
    }
    for (const auto& [zone, server] : servers) {
        const auto found = zones_.find(zone);
        if (found == zones_.end()) {
            // A new entry starts out as seen, so the sweep below keeps it.
            zones_.emplace(zone, new QoxPravionSourceVirtScreenSource(server));
            changed = true;
            continue;
        }
        found->second->SetSeen(true);
        if (found->second->GetSource() != server) {
            found->second->SetSource(server);
            changed = true;
        }
    }
    // With zones 3 and 5 held and servers listed for 5 and 8, zone 5 stays, 8 was added above and
    // 3 is deleted here.
    for (auto it = zones_.begin(); it != zones_.end();) {
        if (it->second->IsSeen()) {
            ++it;
            continue;
        }
        delete it->second;
        it = zones_.erase(it);
        changed = true;
    }
    // One notice covers the whole pass, sent last so that observers find the finished map.
    if (changed && notifier_ != nullptr) {
        SourceManagementNotifier::Data data;
        data.kind = SourceManagementNotifier::kPictureChanged;
        data.sourceId = GetId();
        notifier_->NotifyObservers(&data);
    }
}
