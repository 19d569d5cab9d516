#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Application/InterProcess/IPCSegmentServer.h"
#include "Application/InterProcess/QoxIPCData.h"
#include "Framework/T_CallbackObserver.h"
#include "InterProcess/IPCApplication.h"
#include "InterProcess/IPCMessageQueue.h"

class EngineAdapter;
class QoxCanvas;
class QoxOutputManager;

// The editor's side of the link with the media server: it owns the shared
// segment, keeps it in step with the canvas (size and render zones) and the
// engine's full-screen state, one message per 35 ms tick, hands on the media
// server's messages and notices a media server that connects or dies.
class IPCManager : public T_CallbackObserver<IPCManager> {
public:
    class IPCManagerNotifier : public Observable {
    public:
        // The change codes of notices without a mailbox message.
        static constexpr uint32_t kConnectionChanged = 0;
        static constexpr uint32_t kClientFullscreenChanged = 1;
        class Data : public ObservableData {
        public:
            // 0 in a connection notice, 1 when the connected media server's
            // full-screen state changed; not set in a mailbox notice.
            uint32_t changeCode = 0;
            std::optional<QOX_IPC_DATA::ClientUpdate> clientUpdate;
        };
    };

    IPCManager();
    ~IPCManager() override;
    IPCManager(const IPCManager&) = delete;
    IPCManager& operator=(const IPCManager&) = delete;

    void Init(IPCApplication* application);
    void ConstructSharedMemory();
    void RegisterOutputManager(QoxOutputManager* manager);
    void UnregisterOutputManager();
    void RegisterEngineAdapter(EngineAdapter* adapter);
    void UnregisterEngineAdapter();
    // The exchange of one tick.
    void Trigger();
    void SyncSharedMemWithCanvasVariables();
    bool IsClientFullScreen() const { return canvasInfoCache_.clientFullscreen != 0; }

    bool IsSharedMemoryReady() const { return sharedMemoryReady_; }
    const QOX_IPC_DATA::ConnectionInfo& GetConnectionInfo() const { return connectionInfo_; }
    const QOX_IPC_DATA::CanvasInfo& GetCanvasInfoCache() const { return canvasInfoCache_; }
    const IPCMessageQueue* GetQueue() const { return queue_.get(); }
    IPCManagerNotifier& GetNotifier() { return notifier_; }

    // Set by the application while a mapping loads: canvas notices are ignored.
    bool blockCanvasChanges = false;

private:
    void CanvasHasChanged(Observable& observable, ObservableData* data);
    void EngineAdapterHasChanged(Observable& observable, ObservableData* data);
    void NewMappingLoaded(Observable& observable, ObservableData* data);
    void push(uint32_t kind);
    void pushZones();
    void pushCanvas();
    bool recordsPresent();
    void checkClient();
    void writeMessage();
    // True when the connected media server's full-screen state changed.
    bool readClientFullscreen();
    void readClientMailbox();
    void checkConnection();

    std::unique_ptr<IPCMessageQueue> queue_;
    QoxCanvas* canvas_ = nullptr;
    QoxOutputManager* outputManager_ = nullptr;
    EngineAdapter* engineAdapter_ = nullptr;
    IPCApplication* application_ = nullptr;
    std::unique_ptr<IPCSegmentServer> segment_;
    QOX_IPC_DATA::ConnectionInfo connectionInfo_{};
    int64_t serverPid_ = 0;
    QOX_IPC_DATA::CanvasInfo canvasInfoCache_{1, 1, 0, 0, 0, {0, 0}};
    IPCManagerNotifier notifier_;
    bool sharedMemoryReady_ = false;
};
