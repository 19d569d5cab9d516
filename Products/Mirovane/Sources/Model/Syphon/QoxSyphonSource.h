#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "FrameSharing/SharedFrameSegment.h"
#include "GPU/Renderer/Mesh.h"
#include "GPU/Renderer/Texture.h"
#include "Model/QoxExternalSource.h"

namespace AweSome {
class AweSomeRenderer;
}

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

// The two triangles that copy a frame into the controller's target, with
// texture coordinates in pixels of the frame.
class SyphonMeshQuadRect {
public:
    static std::unique_ptr<SyphonMeshQuadRect> Create(const GPU::RendererPtr& renderer);
    void UpdateTextureSize(float width, float height);
    GPU::GPUMesh* GetMesh() const { return mesh_.get(); }

private:
    std::shared_ptr<GPU::GPUMesh> mesh_;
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
// from the segment, uploaded into a texture of its own and drawn into the
// render target that the graph samples.
class QoxSyphonSourceController final : public QoxSourceController {
public:
    explicit QoxSyphonSourceController(QoxSyphonSource* source);
    ~QoxSyphonSourceController() override;

    void Destroy() override;
    // 0; -10 for a wrong renderer, source, mesh or a server not found; -3
    // when the server refuses the client.
    int32_t Init(SSourceControllerParams& params) override;
    // The copy of the newest frame; null before the first.
    GPU::Texture2D* GetTexture() override;

private:
    void ReleaseTargets();
    bool Upload();
    void Draw();

    QoxSyphonServerDesc server_;
    std::unique_ptr<FrameSharing::SharedFrameClient> client_;
    GPU::Texture2D* frameTexture_ = nullptr;
    GPU::ZEL_GPU_DESC_TEXTURE frameDesc_;
    GPU::RendererPtr renderer_;
    AweSome::AweSomeRenderer* drawing_ = nullptr;
    GPU::RenderTarget2D* renderTarget_ = nullptr;
    std::unique_ptr<SyphonMeshQuadRect> quad_;
    FrameSharing::SharedFrame frame_;
};
