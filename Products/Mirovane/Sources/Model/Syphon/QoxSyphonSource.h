#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "FrameSharing/SharedFrameSegment.h"
#include "GPU/Renderer/Texture.h"
#include "Model/QoxExternalSource.h"

class SourceManagementNotifier;

// One frame-sharing server as the directory lists it. The process and zone
// come from a name "_<pid>_<zone>"; any other name gives 0 for both.
struct QoxSyphonServerDesc {
    std::string applicationName;
    std::string serverName;
    std::string serverId;
    bool valid = true;
    uint64_t processId = 0;
    int32_t zoneId = 0;

    static QoxSyphonServerDesc FromListing(const FrameSharing::ChannelListing& listing);
    // False unless the name is "_", digits, "_", digits, with both numbers in range.
    static bool ParseServerName(const std::string& name, uint64_t& processId, int32_t& zoneId);
};

// A frame-sharing server of another program. Silent: the pool keeps it
// without announcing it; it reaches the user through the live media-server
// source.
class QoxSyphonSource final : public QoxExternalSource {
public:
    enum Status : uint32_t {
        kNotConnected = 0,
        kConnected = 1,
        kFailed = 0x200,
        kRefused = 0x202,
    };

    QoxSyphonSource(uint64_t id, const std::wstring& path, SourceManagementNotifier* notifier);

    bool Init(const QoxSyphonServerDesc& server);
    void Trigger() override;
    QoxSourceController* GetSourceController(SSourceControllerParams& params) override;
    void Print() const override;

    // Written by the controller, announced at the next Trigger.
    void SetStatus(uint32_t status) { status_.exchange(status); }
    uint32_t GetStatus() const { return status_.load(); }
    const QoxSyphonServerDesc& GetServer() const { return server_; }
    bool IsSeen() const { return seen_; }
    void SetSeen(bool seen) { seen_ = seen; }

private:
    using QoxSource::Init;

    std::atomic<uint32_t> status_{kNotConnected};
    uint32_t reportedStatus_ = kNotConnected;
    QoxSyphonServerDesc server_;
    SourceManagementNotifier* notifier_;
    bool seen_ = true;
};

// Attached to the source's server while it lives; each new frame is read
// from the segment and uploaded into the texture of its own that the graph
// samples.
class QoxSyphonSourceController final : public QoxSourceController {
public:
    explicit QoxSyphonSourceController(QoxSyphonSource* source);
    ~QoxSyphonSourceController() override;

    void Destroy() override;
    // 0; -10 for a wrong renderer or source or a server not found; -3 when
    // the server refuses the client.
    int32_t Init(SSourceControllerParams& params) override;
    // The copy of the newest frame; null before the first and once the
    // server has stopped.
    GPU::Texture2D* GetTexture() override;

private:
    void ReleaseTargets();
    void Upload();

    QoxSyphonServerDesc server_;
    std::unique_ptr<FrameSharing::SharedFrameClient> client_;
    GPU::Texture2D* frameTexture_ = nullptr;
    GPU::ZEL_GPU_DESC_TEXTURE frameDesc_;
    GPU::RendererPtr renderer_;
    FrameSharing::SharedFrame frame_;
};
