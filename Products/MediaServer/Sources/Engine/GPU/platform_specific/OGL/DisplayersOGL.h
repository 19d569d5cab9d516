#pragma once

#include <map>
#include <memory>

#include "Engine/GPU/Displayer.h"
#include "Engine/GPU/platform_specific/OGL/DisplayerImplOGL.h"
#include "FrameSharing/syphon_server.h"

class NDIVideoSender;
namespace GPU_OLD {
class GPUSurface;
}

// The program's name on its frame-sharing servers: the product's name, which
// the video-mapping editor looks for.
inline constexpr const char* kPublisherName = "Pravion";

// Draws into the engine's full-screen window, on the main renderer.
class FullscreenDisplayerOGL final : public FullscreenDisplayer, public DisplayerImplOGL {
public:
    bool Init(GPU_OLD::Renderer* renderer) override;
    void Uninit() override;
    int32_t Draw(GPU_OLD::Texture2D* texture) override;
};

// Draws into the master-preview panel with a renderer of its own, made at
// the first enabled draw and sharing objects with the main renderer.
class MasterDisplayerOGL final : public MasterDisplayer, public DisplayerImplOGL {
public:
    explicit MasterDisplayerOGL(wxWindow* view)
        : MasterDisplayer(view)
    {
    }
    ~MasterDisplayerOGL() override;

    void Uninit() override;
    int32_t Draw(GPU_OLD::Texture2D* texture) override;
};

// The whole output to other programs of this machine: the server "Main
// Output" and the sender "Pravion output".
class VirtualFullscreenDisplayerOGL final : public VirtualFullscreenDisplayer, public DisplayerImplOGL {
public:
    static constexpr const char* kServerName = "Main Output";
    static constexpr const char* kSenderName = "Pravion output";

    VirtualFullscreenDisplayerOGL();
    ~VirtualFullscreenDisplayerOGL() override;

    bool Init(GPU_OLD::Renderer* renderer) override;
    void Uninit() override;
    bool HasClients() override;
    bool HasReceivers() override;
    int32_t Publish(GPU_OLD::Texture2D* texture, int32_t unused) override;

    syphon_server* GetServer() const noexcept { return server_.get(); }
    NDIVideoSender* GetSender() const noexcept { return sender_.get(); }

private:
    SyphonServerHandle server_;
    std::unique_ptr<NDIVideoSender> sender_;
    uint8_t supported_ = 1;
};

// One server "_<process id>_<zone id>" and one sender named after the zone
// for each render zone of the video mapping.
class VirtualMirovaneEditDisplayerOGL final : public VirtualMirovaneEditDisplayer, public DisplayerImplOGL {
public:
    struct Output {
        SyphonServerHandle server;
        std::unique_ptr<GPU_OLD::GPUSurface> surface;
        std::unique_ptr<NDIVideoSender> sender;
        uint8_t used = 0;
    };

    // "_512_3" for zone 3 of process 512.
    static std::string ServerName(int32_t processId, int32_t zoneId);

    VirtualMirovaneEditDisplayerOGL();
    ~VirtualMirovaneEditDisplayerOGL() override;

    bool Init(GPU_OLD::Renderer* renderer) override;
    void Uninit() override;
    bool HasClients() override;
    bool HasReceivers() override;
    int32_t Publish(const RenderZoneList& zones, const bool* blackout) override;
    void UpdateOutputs(const RenderZoneList& zones) override;

    const std::map<int32_t, Output>& GetOutputs() const noexcept { return outputs_; }

private:
    void RemoveUnused();

    uint8_t supported_ = 1;
    uint8_t ready_ = 0;
    std::map<int32_t, Output> outputs_;
    int32_t lastVersion_ = -1;
    int32_t processId_ = 0;
};
