/*
 * Ties the pool of input sources to the two managers that feed it and saves and restores its
 * loaded images. Init creates the Syphon manager first, because the media-server manager is given
 * a pointer to it, and Destroy takes them down in the opposite order. Connection notices are
 * passed on to the media-server manager. Either manager may be null after a failed start, so each
 * use tests for it.
 */
#include "Model/QoxInputSourcePool.h"

#include "Persistency/PersistentWriter.h"

#include <tinyxml2.h>

#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Model/Pravion/QoxPravionSource.h"
#include "Model/Pravion/QoxPravionSourceManager.h"
#include "Model/Syphon/QoxSyphonManager.h"
#include "Model/VisualSources/Image/QoxImageSource.h"

QoxInputSourcePool::QoxInputSourcePool() : Persistent("SOURCE_POOL") {}

QoxInputSourcePool::~QoxInputSourcePool() { QoxInputSourcePool::Destroy(); }

bool QoxInputSourcePool::Init(GPU::GPUService* service, QoxOutputManager* outputManager, IPCManager* ipcManager,
                              std::string hostName)
{
    // The host name must be set before the Syphon manager starts, since its Init copies the name
    // as its filter.
    hostName_ = std::move(hostName);
    outputManager_ = outputManager;
    QoxSourcePool::Init(service);
    syphonManager_ = std::make_unique<QoxSyphonManager>(*this);
    if (!syphonManager_->Init(service)) {
        ZEL_LOG_INFO("Failed to initialize Syphon! You won't be able to use external sources in Mac");
        syphonManager_.reset();
    }
    // After a failed Syphon start this is null; the media-server manager is still created, but its
    // sources find no zones.
    externalManager_ = syphonManager_.get();
    pravionManager_ = std::make_unique<QoxPravionSourceManager>(*this, ipcManager);
    if (!pravionManager_->Init(service, externalManager_)) {
        ZEL_LOG_INFO("Failed to initialize Pravion Source! You won't be able to use Pravion external sources in Windows");
        pravionManager_.reset();
    }
    return true;
}

void QoxInputSourcePool::Destroy()
{
    QoxSourcePool::Destroy();
    externalManager_ = nullptr;
    // Media-server sources hold a plain pointer to the Syphon manager, so their manager goes
    // first.
    if (pravionManager_) {
        pravionManager_->Destroy();
        pravionManager_.reset();
    }
    if (syphonManager_) {
        syphonManager_->Destroy();
        syphonManager_.reset();
    }
}

void QoxInputSourcePool::Trigger()
{
    QoxSourcePool::Trigger();
    if (syphonManager_) {
        syphonManager_->Trigger();
    }
    if (pravionManager_) {
        pravionManager_->Trigger();
    }
}

void QoxInputSourcePool::ipcManagementUpdate(const QOX_IPC_DATA::ConnectionInfo& info)
{
    if (pravionManager_) {
        pravionManager_->ipcManagementUpdate(info);
    }
}

bool QoxInputSourcePool::SelectPravionSource()
{
    QoxPravionSource* source = pravionManager_ ? pravionManager_->GetFirstPravionSource() : nullptr;
    if (source == nullptr) {
        return false;
    }
    SelectSource(source->GetId());
    // GetFirstPravionSource added a reference for this call; it is given back once the id has been
    // used.
    source->Release();
    return true;
}

void QoxInputSourcePool::saveContent(PersistentWriter& writer) const
{
    writer.OpenElement("SOURCES");
    for (const auto& [id, source] : GetSources()) {
        // Only loaded images are saved; live sources are made again by their managers. When a live
        // source is current, every saved entry therefore has "selected" false.
        if (source == nullptr || source->GetType() != ESOURCE_TYPE_IMAGE) {
            continue;
        }
        // As the file system holds the name: a byte outside UTF-8 stays itself.
        writer.OpenElement("IMAGE");
        WriteFileNameAttribute(writer, "path", source->GetPath().GetPath());
        writer.Attribute("selected", id == GetCurrentSourceId());
        writer.CloseElement();
    }
    writer.CloseElement();
}

bool QoxInputSourcePool::restoreContent(const tinyxml2::XMLElement* element)
{
    const tinyxml2::XMLElement* list = element->FirstChildElement("SOURCES");
    // A list without entries also returns false, which is how a pool saved without images reads
    // back.
    if (list == nullptr || list->FirstChildElement() == nullptr) {
        ZEL_LOG_INFO("empty node");
        return false;
    }
    uint64_t selected = 0;
    bool anySelected = false;
    for (const tinyxml2::XMLElement* entry = list->FirstChildElement(); entry != nullptr;
         entry = entry->NextSiblingElement()) {
        const char* path = entry->Attribute("path");
        bool isSelected = false;
        // Images loaded from earlier entries stay in the pool, but the return comes before any
        // selection: if the second of three entries fails here, the first is loaded, the third is
        // not, and the current source is left alone.
        if (!restoreAttribute(entry, "selected", isSelected)) {
            ZEL_LOG_INFO("The source list stops at an entry without its selection: %s", path != nullptr ? path : "");
            return false;
        }
        if (path == nullptr) {
            continue;
        }
        QoxSource* image = LoadSourceImage(ReadFileNameAttribute(*entry, "path"));
        if (image != nullptr && isSelected) {
            selected = image->GetId();
            anySelected = true;
        }
    }
    // Selection waits until the whole list is loaded; if several entries are marked, the last one
    // that loaded wins.
    if (anySelected) {
        SelectSource(selected);
    }
    return true;
}
