/*
 * Keeps the sources in a map ordered by id, holds one reference to each and tells observers about
 * additions, removals and selections. Adding hands the caller's reference to the pool, and
 * removing releases it before the announcement goes out. When the current source is removed, the
 * first active one takes its place. Lookups return borrowed pointers without adding a reference.
 */
#include "Model/VisualSources/QoxSourcePool.h"

#include "Log/ZelLog.h"
#include "Model/VisualSources/Image/QoxImageSource.h"

bool QoxSourcePool::Init(GPU::GPUService* /*service*/) { return true; }

void QoxSourcePool::Destroy()
{
    for (auto& [id, source] : sources_) {
        if (QoxSource* held = source) {
            // Emptied before the release. The entry itself stays, so the other methods have to
            // expect null sources and the source count does not drop.
            source = nullptr;
            held->Release();
        }
    }
}

void QoxSourcePool::Trigger()
{
    // Walks the live map, so a source must not remove itself from the pool while it is triggered.
    for (const auto& [id, source] : sources_) {
        if (source != nullptr) {
            source->Trigger();
        }
    }
}

void QoxSourcePool::Notify(int32_t kind, uint64_t id, const std::wstring& name)
{
    SourceManagementNotifier::Data data;
    data.kind = kind;
    data.sourceId = id;
    data.name = name;
    notifier_.NotifyObservers(&data);
}

void QoxSourcePool::AddSource(QoxSource* source)
{
    if (source == nullptr) {
        return;
    }
    sources_.try_emplace(source->GetId(), source);
    const ESOURCE_TYPE type = source->GetType();
    // Types 2 and 3 count as live inputs and pictures have their own kind; a media server falls
    // through to kOtherAdded.
    const int32_t kind = (type == ESOURCE_TYPE_TYPE2 || type == ESOURCE_TYPE_FRAME_SHARING)
                             ? SourceManagementNotifier::kLiveInputAdded
                             : (type == ESOURCE_TYPE_IMAGE ? SourceManagementNotifier::kImageAdded
                                                           : SourceManagementNotifier::kOtherAdded);
    // Under its path's file name, by which the sources panel finds it again.
    if (source->IsActive()) {
        Notify(kind, source->GetId(), source->GetPath().GetName());
    }
}

void QoxSourcePool::RemoveSource(uint64_t id)
{
    const uint64_t current = currentId_;
    const auto found = sources_.find(id);
    if (found == sources_.end()) {
        ZEL_LOG_ERROR("No such source in the list");
        return;
    }
    QoxSource* source = found->second;
    sources_.erase(found);
    if (source != nullptr) {
        // The source may be deleted here, so the code below works with the id alone.
        source->Release();
    }
    Notify(SourceManagementNotifier::kRemoved, id);
    if (id == current) {
        SelectFirstSource();
    }
}

void QoxSourcePool::RemoveAllSources()
{
    if (sources_.empty()) {
        return;
    }
    bool currentRemoved = false;
    while (!sources_.empty()) {
        // Starts again from the beginning each round, so no iterator is held while observers run.
        const auto first = sources_.begin();
        const uint64_t id = first->first;
        currentRemoved = currentRemoved || id == currentId_;
        QoxSource* source = first->second;
        sources_.erase(first);
        if (source != nullptr) {
            source->Release();
        }
        Notify(SourceManagementNotifier::kRemoved, id);
    }
    // Selection waits until the loop ends, so observers get one selection change and not one for
    // each source removed.
    if (currentRemoved) {
        SelectFirstSource();
    }
}

void QoxSourcePool::SelectSource(uint64_t id)
{
    currentId_ = id;
    Notify(SourceManagementNotifier::kSelected, id);
}

void QoxSourcePool::SelectFirstSource()
{
    // Stays 0 if no source is active, and the selection is announced even then.
    currentId_ = 0;
    for (const auto& [id, source] : sources_) {
        if (source != nullptr && source->IsActive()) {
            currentId_ = id;
            break;
        }
    }
    Notify(SourceManagementNotifier::kSelected, currentId_);
}

QoxSource* QoxSourcePool::GetSource(const Path& path) const
{
    for (const auto& [id, source] : sources_) {
        if (source != nullptr && source->GetPath() == path) {
            return source;
        }
    }
    return nullptr;
}

QoxSource* QoxSourcePool::GetCurrentSource() const
{
    const auto found = sources_.find(currentId_);
    // Null when the current id has no entry, and also when its entry was emptied by Destroy.
    return found != sources_.end() ? found->second : nullptr;
}

QoxImageSource* QoxSourcePool::LoadSourceImage(const std::wstring& path)
{
    if (QoxSource* existing = GetSource(Path(path))) {
        // The earlier source leaves the pool before the new picture is read, and the replacement
        // gets a new id. Ids remembered from before no longer find it.
        RemoveSource(existing->GetId());
    }
    auto* source = new QoxImageSource(GenerateNewID(), path);
    if (!source->Init()) {
        // The source is not in the pool yet, so this drops the only reference and deletes it.
        source->Release();
        return nullptr;
    }
    AddSource(source);
    Notify(SourceManagementNotifier::kSelected, source->GetId());
    return source;
}
