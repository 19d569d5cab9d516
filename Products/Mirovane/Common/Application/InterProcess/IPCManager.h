#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Application/InterProcess/QoxIPCData.h"
#include "System/T_CallbackObserver.h"
#include "System/T_KindNotifier.h"

// The media server's client of the video-mapping editor's shared memory: it
// registers with the editor, copies the zones and the canvas the editor
// publishes, posts blackout requests back and notices an editor that left or
// died. The editor's segment is never created here. Used on the
// user-interface thread only; every access to the segment takes its mutex
// with one try-lock and is skipped when the editor holds it, so the thread
// never waits for the editor.
class IPCManager : public T_CallbackObserver<IPCManager> {
public:
    class IPCManagerNotifier : public T_KindNotifier<IPCManagerNotifier> {
    public:
        enum Kind : int32_t { kZones = 1, kCanvas = 2, kZoneNameChanged = 3, kNewMapping = 4 };
    };

    explicit IPCManager(std::string segmentName = QOX_IPC_DATA::kSegmentName);
    ~IPCManager() override;

    // On: when not connected, wants the link and tries to connect at once
    // (whether the segment was found). Off: drops the link.
    bool Enable(bool on);
    // The heartbeat: connects while the editor is not found, then processes
    // its updates at most every 30 ms. Throws the interprocess library's lock
    // exception for a lock error other than busy.
    void Poll(const double* now);
    void SendBlackout(bool on);
    // Published to the editor as the client's full-screen flag: at once
    // while connected (at the next poll when the editor holds the mutex),
    // else at the next registration.
    void SetEngineMode(int32_t mode);

    bool IsConnected() const noexcept { return connected_; }
    bool IsFirstUpdatePending() const noexcept { return firstUpdatePending_; }
    double GetLastPollTime() const noexcept { return lastPollTime_; }
    const std::vector<QOX_IPC_DATA::RenderZoneInfo>& GetZones() const noexcept { return zones_; }
    const QOX_IPC_DATA::CanvasInfo& GetCanvas() const noexcept { return canvas_; }
    IPCManagerNotifier& GetNotifier() noexcept { return notifier_; }

private:
    bool Connect();
    // Opens the segment when it is an initialised one of this user's and
    // open to nobody else.
    bool OpenSegment();
    void Register();
    void Disconnect();
    void Unmap() noexcept;
    void CopyZones();
    void CopyZonesLocked();
    void ProcessUpdates(bool force);
    void PublishEngineMode();
    // False when the link went or is going.
    bool CheckEditor();
    // Only the segment this client mapped, not a newer editor's of that name.
    void RemoveSegmentName() const;
    void LogRefusal(const char* reason);

    const std::string segmentName_;
    double lastPollTime_ = 0.0;
    bool enabled_ = false;
    bool connected_ = false;
    bool firstUpdatePending_ = true;
    std::unique_ptr<boost::interprocess::managed_shared_memory> segment_;
    QOX_IPC_DATA::SegmentRecords shared_;
    std::vector<QOX_IPC_DATA::RenderZoneInfo> zones_;
    QOX_IPC_DATA::CanvasInfo canvas_{999, 999, 0, 0, 0, {0, 0}};
    IPCManagerNotifier notifier_;
    int32_t engineMode_ = 0;
    // The engine mode was changed since it was last written.
    bool engineModePending_ = false;
    // The identity of the mapped segment's file.
    dev_t segmentDevice_ = 0;
    ino_t segmentInode_ = 0;
    bool refusalLogged_ = false;
};
