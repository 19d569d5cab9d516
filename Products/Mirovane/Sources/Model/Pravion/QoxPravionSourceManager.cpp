/*
 * Turns connection notices into media-server sources, keyed by process id. Each notice clears the
 * keep marks, marks or creates the source of the connected process, and then drops those left
 * unmarked, so at most one source remains afterwards. The map holds a reference of its own, apart
 * from the one given to the pool. After Destroy the IPC manager pointer is null, which turns later
 * notices away.
 */
#include "Model/Pravion/QoxPravionSourceManager.h"

#include <string>

#include "Log/ZelLog.h"
#include "Model/Pravion/QoxPravionSource.h"
#include "Model/QoxExternalSource.h"
#include "Model/QoxInputSourcePool.h"
#include "StringService/ZelStringService.h"

QoxPravionSourceManager::QoxPravionSourceManager(QoxInputSourcePool& pool, IPCManager* ipcManager)
    : pool_(&pool)
    , ipcManager_(ipcManager)
{
}

QoxPravionSourceManager::~QoxPravionSourceManager() { Destroy(); }

bool QoxPravionSourceManager::Init(GPU::GPUService* /*service*/, QoxExternalSourceManager* externalManager)
{
    externalManager_ = externalManager;
    return true;
}

void QoxPravionSourceManager::Destroy()
{
    ipcManager_ = nullptr;
    releaseAllSources();
}

void QoxPravionSourceManager::releaseAllSources() { ReleaseManagedSources(pool_, sources_); }

// The caller must release the result, as the pool's SelectPravionSource does.
QoxPravionSource* QoxPravionSourceManager::GetFirstPravionSource() const
{
    if (sources_.empty()) {
        return nullptr;
    }
    QoxPravionSource* source = sources_.begin()->second;
    source->AddRef();
    return source;
}

void QoxPravionSourceManager::updatePravionSourceList(const QOX_IPC_DATA::ConnectionInfo& info)
{
    if (ipcManager_ == nullptr) {
        return;
    }
    for (auto& [pid, source] : sources_) {
        source->SetKeep(false);
    }
    const uint64_t pid = info.clientPid;
    // A notice without a usable client creates and marks nothing, so the last loop removes every
    // source. All bits set is also the id a source has before Init.
    if (info.clientConnected != 0 && pid != 0 && pid != ~uint64_t{0}) {
        const auto existing = sources_.find(pid);
        if (existing != sources_.end()) {
            // The same media server still: its source stays as it is.
            existing->second->SetKeep(true);
        } else {
            auto* source = new QoxPravionSourceOSX(QoxSourcePool::GenerateNewID(), L"pravion@" + std::to_wstring(pid),
                                                   &pool_->GetNotifier(), Zel::StringService().Convert(pool_->GetHostName()));
            if (source->Init(externalManager_, pid)) {
                sources_.emplace(pid, source);
                // The map keeps the first reference; this second one is for the pool.
                source->AddRef();
                pool_->AddSource(source);
                pool_->SelectPravionSource();
            } else {
                ZEL_LOG_INFO("QoxPravionSourceManager: Failed to initialize Pravion source with PID id %llu",
                             static_cast<unsigned long long>(pid));
                source->Release();
            }
        }
    }
    for (auto it = sources_.begin(); it != sources_.end();) {
        if (it->second->GetKeep()) {
            ++it;
            continue;
        }
        QoxPravionSource* source = it->second;
        // The entry leaves the map before its source is released, so the map never holds a dead
        // pointer.
        it = sources_.erase(it);
        ReleaseManagedSource(pool_, source);
    }
}
