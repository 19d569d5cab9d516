#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Application/InterProcess/QoxIPCData.h"
#include "System/T_CallbackObserver.h"
#include "System/T_KindNotifier.h"

// The media server's client of the video-mapping editor's shared memory.
// This least form never finds the editor: it stays disconnected, and the
// integration client keeps to the mapping file.
class IPCManager : public T_CallbackObserver<IPCManager> {
public:
    class IPCManagerNotifier : public T_KindNotifier<IPCManagerNotifier> {
    public:
        enum Kind : int32_t {
            kZones = 1,
            kCanvas = 2,
            kZoneNameChanged = 3,
            kNewMapping = 4,
        };
    };

    explicit IPCManager(std::string segmentName = QOX_IPC_DATA::kSegmentName);
    ~IPCManager() override;

    bool Enable(bool on);
    void Poll(const double* now);
    void SendBlackout(bool on);
    void SetEngineMode(int32_t mode) noexcept { engineMode_ = mode; }

    bool IsConnected() const noexcept { return false; }
    bool IsFirstUpdatePending() const noexcept { return false; }
    double GetLastPollTime() const noexcept { return lastPoll_; }
    const std::vector<QOX_IPC_DATA::RenderZoneInfo>& GetZones() const noexcept { return zones_; }
    const QOX_IPC_DATA::CanvasInfo& GetCanvas() const noexcept { return canvas_; }
    IPCManagerNotifier& GetNotifier() noexcept { return notifier_; }

private:
    std::string segmentName_;
    bool enabled_ = false;
    int32_t engineMode_ = 0;
    double lastPoll_ = 0.0;
    std::vector<QOX_IPC_DATA::RenderZoneInfo> zones_;
    QOX_IPC_DATA::CanvasInfo canvas_{};
    IPCManagerNotifier notifier_;
};
