#pragma once

#include <memory>
#include <string>

#include "Application/InterProcess/QoxIPCData.h"
#include "Model/VisualSources/QoxSourcePool.h"
#include "Persistency/Persistent.h"

class IPCManager;
class QoxExternalSourceManager;
class QoxOutputManager;
class QoxPravionSourceManager;
class QoxSyphonManager;

// The editor's one pool of input sources: the pictures the user loaded, the
// frame-sharing servers of other programs and the live media-server source.
// The engine takes the current source's pictures from it; the mapping keeps
// the loaded pictures under "SOURCES".
class QoxInputSourcePool : public QoxSourcePool, public Persistent {
public:
    QoxInputSourcePool();
    ~QoxInputSourcePool() override;

    // Always true; the host names the application whose frame-sharing servers
    // are the media server's. Without an IPC manager no live media-server
    // source is made.
    bool Init(GPU::GPUService* service, QoxOutputManager* outputManager, IPCManager* ipcManager,
              std::string hostName);
    void Destroy() override;
    // Every application tick: the sources, then the frame-sharing list, then
    // the live media-server sources.
    void Trigger() override;
    void ipcManagementUpdate(const QOX_IPC_DATA::ConnectionInfo& info);
    // Makes the live media-server source of the lowest process id current.
    bool SelectPravionSource();

    void saveContent(tinyxml2::XMLElement* element) const override;
    bool restoreContent(const tinyxml2::XMLElement* element) override;

    const std::string& GetHostName() const { return hostName_; }
    QoxOutputManager* GetOutputManager() const { return outputManager_; }
    QoxSyphonManager* GetSyphonManager() const { return syphonManager_.get(); }
    QoxPravionSourceManager* GetPravionSourceManager() const { return pravionManager_.get(); }

private:
    using QoxSourcePool::Init;

    QoxExternalSourceManager* externalManager_ = nullptr;
    std::unique_ptr<QoxSyphonManager> syphonManager_;
    std::unique_ptr<QoxPravionSourceManager> pravionManager_;
    QoxOutputManager* outputManager_ = nullptr;
    std::string hostName_;
};
