#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "GPU/Renderer/Texture.h"

namespace AweSome {

class DebugPerfMonitor;
class DebugTextureMonitor;
class FontPool;
class ShaderProgramPool;
class TexturePool;

// The drawing layer of one renderer: its pools and overlays, and the bracket
// around each frame of drawing. The parts are readable by the layer's classes.
class AweSomeRenderer {
public:
    AweSomeRenderer();
    ~AweSomeRenderer();
    AweSomeRenderer(const AweSomeRenderer&) = delete;
    AweSomeRenderer& operator=(const AweSomeRenderer&) = delete;

    // 0, or -10 when a part could not be initialised. The resource folder
    // holds the shader archive and ends with a separator.
    int32_t Init(const GPU::RendererPtr& renderer, const std::wstring& resourceFolder);
    void EnableDebugTools(bool enabled);
    int32_t BeginAweSomeFrame();
    int32_t EndAweSomeFrame();
    void Destroy();

    bool AreDebugToolsEnabled() const { return debugToolsEnabled; }

    GPU::RendererPtr renderer;
    std::unique_ptr<ShaderProgramPool> shaderProgramPool;
    std::unique_ptr<FontPool> fontPool;
    std::unique_ptr<TexturePool> texturePool;
    std::unique_ptr<DebugTextureMonitor> textureMonitor;
    std::unique_ptr<DebugPerfMonitor> perfMonitor;

private:
    bool debugToolsEnabled = false;
};

} // namespace AweSome
