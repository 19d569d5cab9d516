/*
 * Builds the drawing layer's pools and debug overlays on one GPU renderer and brackets each frame
 * with them. Init creates the parts in dependency order: the overlays take their shader programs
 * and font from the pools, so the pools come first. BeginAweSomeFrame resets the overlays'
 * per-frame data, and EndAweSomeFrame draws them over the finished frame. Destroy takes the parts
 * down in reverse order.
 */
#include "AweSome/AweSomeRenderer.h"

#include "AweSome/Debug/DebugPerfMonitor.h"
#include "AweSome/Debug/DebugTextureMonitor.h"
#include "AweSome/Fonts/FontBMFont.h"
#include "AweSome/Shaders/ShaderProgramPool.h"
#include "AweSome/Textures/TexturePool.h"
#include "GPU/Renderer/Renderer.h"
#include "Log/ZelLog.h"
#include "Services/TimeService.h"

namespace AweSome {

// Defined here because the header only forward-declares the types its unique_ptr members hold, and
// destroying those members needs the complete types.
AweSomeRenderer::AweSomeRenderer() = default;

AweSomeRenderer::~AweSomeRenderer()
{
    Destroy();
    renderer.reset();
}

// A failure returns at once and leaves the parts made so far in place, so the other methods test
// each pointer before using it.
int32_t AweSomeRenderer::Init(const GPU::RendererPtr& rendererToUse, const std::wstring& resourceFolder)
{
    renderer = rendererToUse;

    if (shaderProgramPool) {
        shaderProgramPool->Destroy();
    }
    shaderProgramPool = std::make_unique<ShaderProgramPool>();
    if (shaderProgramPool->init(renderer, resourceFolder) < 0) {
        ZEL_LOG_INFO("AweSomeRenderer: Error: Failed to initialize shader pool!");
        return -10;
    }

    if (texturePool) {
        texturePool->Destroy();
    }
    texturePool = std::make_unique<TexturePool>();
    if (texturePool->init(renderer) < 0) {
        ZEL_LOG_INFO("AweSomeRenderer: Error: Failed to initialize texture pool!");
        return -10;
    }

    // A font that cannot be loaded is reported by the pool and leaves it without one.
    fontPool = std::make_unique<FontPool>();
    fontPool->Init(this, renderer);

    textureMonitor = std::make_unique<DebugTextureMonitor>();
    if (textureMonitor->Init(*this, renderer) < 0) {
        ZEL_LOG_INFO("AweSomeRenderer: Error: Failure initializing debug texture monitor!");
        return -10;
    }

    perfMonitor = std::make_unique<DebugPerfMonitor>();
    if (perfMonitor->Init(*this, renderer, *T_StaticSingleton<TimeService>::Instance()) < 0) {
        ZEL_LOG_INFO("AweSomeRenderer: Error: Failure initializing debug perf monitor!");
        return -10;
    }
    return 0;
}

// The flag is kept here as well as in the overlays, so it can be set before Init; until it is,
// EndAweSomeFrame draws neither overlay.
void AweSomeRenderer::EnableDebugTools(bool enabled)
{
    debugToolsEnabled = enabled;
    if (perfMonitor) {
        perfMonitor->enabled = enabled;
    }
    if (textureMonitor) {
        textureMonitor->enabled = enabled;
    }
}

int32_t AweSomeRenderer::BeginAweSomeFrame()
{
    if (textureMonitor) {
        textureMonitor->StartFrame();
    }
    if (perfMonitor) {
        perfMonitor->StartFrame();
    }
    return 0;
}

int32_t AweSomeRenderer::EndAweSomeFrame()
{
    if (!renderer) {
        return -10;
    }
    renderer->SetDepthStencilState(GPU::DepthStencilState{0});
    renderer->SetRasterizerState(GPU::RasterizerState{0});
    if (debugToolsEnabled && textureMonitor) {
        textureMonitor->Render(renderer);
    }
    if (debugToolsEnabled && perfMonitor) {
        // Stamped after the thumbnails and before the monitor's own text, so the frame time
        // includes the former but not the latter.
        perfMonitor->EndFrame();
        perfMonitor->Render(renderer);
    }
    return 0;
}

// The overlays hold a plain pointer to the font owned by fontPool, so they must go before it. Each
// pointer is reset, which lets the destructor call this again after an explicit Destroy.
void AweSomeRenderer::Destroy()
{
    if (perfMonitor) {
        perfMonitor->Destroy();
        perfMonitor.reset();
    }
    if (textureMonitor) {
        textureMonitor->Destroy();
        textureMonitor.reset();
    }
    if (fontPool) {
        fontPool->Destroy();
        fontPool.reset();
    }
    if (texturePool) {
        texturePool->Destroy();
        texturePool.reset();
    }
    if (shaderProgramPool) {
        shaderProgramPool->Destroy();
        shaderProgramPool.reset();
    }
    renderer.reset();
}

} // namespace AweSome
