#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application/InterProcess/QoxIPCData.h"

// The editor's side of the shared memory: it creates the segment (this
// user's only) with its five named objects, publishes the zones and the
// canvas, writes one message at a time into the media server's mailbox and
// takes the media server's messages. Used from one thread.
class IPCSegmentServer {
public:
    explicit IPCSegmentServer(std::string segmentName = QOX_IPC_DATA::kSegmentName);
    ~IPCSegmentServer();
    IPCSegmentServer(const IPCSegmentServer&) = delete;
    IPCSegmentServer& operator=(const IPCSegmentServer&) = delete;

    // Replaces any segment of that name left by an earlier run and marks this
    // process as the server; false (logged) when the segment cannot be built
    // or another editor, still running, made the name again meanwhile.
    bool Init();
    // Marks the server gone, removes the name and unmaps. Also at destruction.
    void Leave();
    bool IsReady() const noexcept { return segment_ != nullptr; }

    // Publishes the zones and the canvas size at once, waiting for the mutex;
    // the canvas record as it then stands (the client's flag included).
    QOX_IPC_DATA::CanvasInfo Publish(const std::vector<QOX_IPC_DATA::RenderZoneInfo>& zones, int32_t canvasWidth,
                                     int32_t canvasHeight);
    // One queued message: kind 1 replaces the zones, kind 2 the canvas
    // record but the client's full-screen flag, kind 3 the name of every zone of id value (names of at most 255
    // characters); kinds 0 and 4 carry nothing. False when the mutex is busy
    // or the media server has not taken the previous message yet.
    bool WriteMessage(uint32_t kind, uint32_t value, const std::vector<QOX_IPC_DATA::RenderZoneInfo>& zones,
                      const QOX_IPC_DATA::CanvasInfo& canvas, const std::wstring& name);
    // The media server's message, emptying its slot; none when the slot is
    // empty or the mutex busy.
    std::optional<QOX_IPC_DATA::ClientUpdate> TakeClientUpdate();
    // Whether the connected media server shows its output full screen; none
    // when no client is connected or the mutex is busy.
    std::optional<bool> ReadClientFullscreen();

    // The records in the segment; null before Init.
    QOX_IPC_DATA::SharedConnectionInfo* GetConnectionInfo() noexcept { return records_.connectionInfo; }
    QOX_IPC_DATA::Update* GetUpdate() noexcept { return records_.update; }
    QOX_IPC_DATA::ClientUpdate* GetClientUpdate() noexcept { return records_.clientUpdate; }
    QOX_IPC_DATA::CanvasInfo* GetCanvas() noexcept { return records_.canvas; }
    QOX_IPC_DATA::ZoneVector* GetZones() noexcept { return records_.zones; }
    const std::string& GetSegmentName() const noexcept { return segmentName_; }

private:
    void Unmap() noexcept;

    const std::string segmentName_;
    std::unique_ptr<boost::interprocess::managed_shared_memory> segment_;
    QOX_IPC_DATA::SegmentRecords records_;
};
