#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "GPU/Renderer/Renderer.h"

namespace GPU {

// The renderer interface on whatever OpenGL context is current: a state call
// reaches OpenGL only when its value changes, and render-target combinations
// are bound through framebuffer objects made once each.
class OGLRenderer : public Renderer {
public:
    OGLRenderer(SZELGPUAPI api, GPUService* service);
    ~OGLRenderer() override;

    int32_t Create(const ZEL_GPU_DESC_RENDERER& desc, const GPULayoutPtr& layout,
                   const DisplaySettingsPtr& displaySettings) override;
    virtual void fillInGPUCapabilities();
    void Shutdown() override;
    void BeginFrame() override {}
    void EndFrame() override {}
    int32_t Present() override { return 0; }
    std::shared_ptr<SwapChain> GetSwapChain(const DispSet_UniqueIdentifier& display) override;
    int32_t SetRenderTarget(gsl::span<RenderTarget2D* const> targets,
                            const std::shared_ptr<DepthBuffer>& depthBuffer) override;
    int32_t SetRenderTarget(const std::shared_ptr<SwapChain>& swapChain) override;
    void UnBindRenderTargets() override;
    void internalEraseRenderTarget(RenderTarget2D* target) override;
    void internalEraseDepthBuffer(DepthBuffer* depthBuffer) override;
    void Clear(uint64_t flags, const Zel::Vector4D<float>& colour, float depth) override;
    void SetShaderProgram(const std::shared_ptr<ShaderProgram>& program) override;
    int32_t CreateVertexBuffer(InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER desc,
                               std::shared_ptr<VertexBuffer>& out) override;
    int32_t CreateIndexBuffer(ZEL_GPU_DESC_INDEXBUFFER desc, std::shared_ptr<IndexBuffer>& out) override;
    int32_t CreateMesh(InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER vertexDesc,
                       std::shared_ptr<GPUMesh>& out) override;
    int32_t CreateMesh(InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER vertexDesc, ZEL_GPU_DESC_INDEXBUFFER indexDesc,
                       std::shared_ptr<GPUMesh>& out) override;
    int32_t SetResource(int slot, Texture* texture) override;
    int32_t SetSamplerState(int slot, SamplerState state) override;
    int32_t UnBindResources() override;
    int32_t ResolveResource(Texture* destination, Texture* source) override;
    int32_t SetViewport(const GPURect& viewport) override;
    void SetDepthStencilState(DepthStencilState state) override;
    void ResetDepthStencilState() override;
    void SetBlendState(BlendState state) override;
    void ResetBlendState() override;
    void SetRasterizerState(RasterizerState state) override;
    void ResetRasterizerState() override;
    // On the given OpenGL target, for example the rectangle one.
    virtual int32_t CreateTexture2DOGL(ZEL_GPU_DESC_TEXTURE desc, const ZEL_GPU_DESC_TEXTURE_DATA* data,
                                       uint32_t target, Texture2D** out);
    // Wraps a texture made elsewhere without owning it.
    int32_t CreateOGLTexture2DShell(ZEL_GPU_DESC_TEXTURE desc, uint32_t name, uint32_t target, Texture2D** out);

    // No reference is added to the answer; the cache keeps the framebuffer.
    OGLFBO* getCorrespondingFBO(uint32_t count, RenderTarget2D* const* targets, DepthBuffer* depthBuffer);

    int32_t GetMaxSamples() const { return maxSamples_; }
    size_t GetFramebufferCount() const { return fboCache_.size(); }
    const OGLFBO* GetCurrentFBO() const { return currentFBO_; }
    bool IsBlendingEnabled() const { return blendingEnabled_; }

protected:
    // The texture is handed out only when create succeeds.
    int32_t MakeTexture(Texture2D** out, const std::function<int32_t(Texture2D&)>& create);
    void SetBlendingEnabled(bool enabled);
    void ReleaseCurrentFBO();
    void destroyCorrespondingFBOWithCertainRenderTarget(RenderTarget2D* target);
    void destroyCorrespondingFBOWithCertainDepthBuffer(DepthBuffer* depthBuffer);
    // The OpenGL context current on this thread, or null when the renderer
    // cannot tell: then every default-target bind and clear value is sent.
    virtual const void* CurrentContextKey() const { return nullptr; }
    // Contexts came or went: a new one may reuse a gone one's handle.
    void ForgetContextState();

    OGLFBO* currentFBO_ = nullptr;
    std::vector<OGLFBO*> fboCache_;
    std::array<uint32_t, 4> drawBuffers_;
    int32_t maxSamples_ = 0;
    bool blendingEnabled_ = false;
    std::shared_ptr<SwapChain> defaultSwapChain_;

private:
    // What is known to be set in one context, so that a frame like the one
    // before it sends no call that changes nothing.
    const void* defaultTargetBoundIn_ = nullptr;
    const void* clearValuesIn_ = nullptr;
    Zel::Vector4D<float> clearColour_{};
    float clearDepth_ = 0.0f;
};

} // namespace GPU
