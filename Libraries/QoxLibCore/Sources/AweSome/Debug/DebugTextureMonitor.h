#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AweSome/Meshes/MeshQuad.h"
#include "GPU/Renderer/ShaderProgram.h"
#include "GPU/Renderer/Texture.h"

namespace AweSome {

class AweSomeRenderer;
class FontBMFont;

// Thumbnails of watched textures, each with its label, in a column at the top
// right of the first active swap chain.
class DebugTextureMonitor {
public:
    static constexpr int kThumbnailWidth = 160;
    static constexpr int kThumbnailHeight = 100;

    DebugTextureMonitor() = default;
    ~DebugTextureMonitor() { Destroy(); }
    DebugTextureMonitor(const DebugTextureMonitor&) = delete;
    DebugTextureMonitor& operator=(const DebugTextureMonitor&) = delete;

    int32_t Init(AweSomeRenderer& facade, const GPU::RendererPtr& renderer);
    void StartFrame();
    int32_t Render(const GPU::RendererPtr& renderer);
    void Destroy();

    // A thumbnail of the monitor's own with its label, not yet shown; takes
    // the target's one reference.
    void AddThumbnail(GPU::RenderTarget2D* target, std::string label);

    std::vector<GPU::RenderTarget2D*> thumbnails;
    std::vector<bool> shown;
    std::vector<int32_t> frames;
    std::vector<std::string> labels;
    bool visible = true;
    bool enabled = true;

    int GetCopySlot() const { return copySlot_; }
    int GetDisplaySlot() const { return displaySlot_; }
    const std::shared_ptr<GPU::ShaderProgram>& GetCopyProgram() const { return copyProgram_; }

private:
    std::shared_ptr<GPU::ShaderProgram> copyProgram_;
    int copySlot_ = -1;
    std::shared_ptr<GPU::ShaderProgram> displayProgram_;
    int displaySlot_ = -1;
    FontBMFont* font_ = nullptr;
    std::shared_ptr<GPU::ShaderProgram> labelProgram_;
    MeshQuad quad_;
    GPU::RendererPtr renderer_;
};

} // namespace AweSome
