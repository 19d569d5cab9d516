#pragma once

#include <cstdint>
#include <map>

#include "Application/InterProcess/QoxIPCData.h"
#include "Framework/T_CallbackObserver.h"

namespace GPU {
class GPUService;
}

class IPCManager;
class QoxExternalSourceManager;
class QoxInputSourcePool;
class QoxPravionSource;

// Keeps one live source per media server connected through the shared
// memory, made and dropped with the connection notices.
class QoxPravionSourceManager : public T_CallbackObserver<QoxPravionSourceManager> {
public:
    // Without an IPC manager connection notices are ignored.
    QoxPravionSourceManager(QoxInputSourcePool& pool, IPCManager* ipcManager);
    virtual ~QoxPravionSourceManager();

    bool Init(GPU::GPUService* service, QoxExternalSourceManager* externalManager);
    // Connection notices are ignored from then on.
    void Destroy();
    void releaseAllSources();
    void Trigger() {}
    void ipcManagementUpdate(const QOX_IPC_DATA::ConnectionInfo& info) { updatePravionSourceList(info); }
    // The source of the lowest process id with a reference for the caller.
    QoxPravionSource* GetFirstPravionSource() const;

    const std::map<uint64_t, QoxPravionSource*>& GetSources() const { return sources_; }

private:
    void updatePravionSourceList(const QOX_IPC_DATA::ConnectionInfo& info);

    std::map<uint64_t, QoxPravionSource*> sources_;
    QoxInputSourcePool* pool_;
    IPCManager* ipcManager_;
    QoxExternalSourceManager* externalManager_ = nullptr;
};
