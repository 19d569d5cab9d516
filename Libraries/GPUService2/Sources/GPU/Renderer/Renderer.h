/*
 * Declares the drawing interface that each graphics API's renderer implements, along with its
 * creation description and memory counters. Operations tied to an API are pure virtual, while
 * those with shared logic or a harmless default have a body that can be overridden. Current state
 * is kept in one RenderState record, which the base creates, snapshots and drops, and which
 * drawing reads to find the active program. Resources report their sizes through the
 * internal_memory methods, which keep running totals.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/smart_ptr/intrusive_ptr.hpp>
#include <boost/utility/string_ref.hpp>
#include <gsl/pointers>
#include <gsl/span>

#include "GPU/DisplaySettings.h"
#include "GPU/GPUObject.h"
#include "GPU/Renderer/Mesh.h"
#include "GPU/Renderer/RenderState.h"
#include "GPU/Renderer/Texture.h"
#include "GPU/Service/GPULayout.h"

// The abstract drawing device of the video-mapping programs.
namespace GPU {

class GPUService;

// The base class does not interpret these fields: Create stores a copy and GetDescription returns
// it, so their effect depends on the derived renderer.
struct ZEL_GPU_DESC_RENDERER {
    int32_t value0 = -1;
    uint8_t value1 = 4;
    uint8_t value2 = 0;
    uint8_t value3 = 1;
    // The context whose objects the renderer's contexts share; may be null.
    void* shareContext = nullptr;
    uint8_t value4 = 1;
};

// Both fields are unsigned 32-bit, so a byte total past 4,294,967,295 wraps to 0; matching
// removals still bring it back exactly, since the arithmetic is modular.
struct RendererMemoryCounter {
    uint32_t count = 0;
    uint32_t bytes = 0;
};

struct RendererMemory {
    RendererMemoryCounter indexBuffers;
    RendererMemoryCounter vertexBuffers;
    RendererMemoryCounter textures;
    // Has no public add and remove pair below, unlike the other four; a derived class can reach it
    // through the protected memory_.
    RendererMemoryCounter depthBuffers;
    RendererMemoryCounter swapChains;
};

// Reference counted through GPUObject. Usable for drawing only after Create, and Shutdown has to
// come before destruction so that overridden cleanup still runs.
class Renderer : public GPUObjectNew {
public:
    Renderer(SZELGPUAPI api, GPUService* service);
    ~Renderer() override;

    // An override still needs this version to run, because it is what creates the current state
    // record and stores the settings, layout and description.
    virtual int32_t Create(const ZEL_GPU_DESC_RENDERER& desc, const GPULayoutPtr& layout,
                           const DisplaySettingsPtr& displaySettings);
    virtual std::string GetCreationErrorString() const { return creationError_; }
    // An override should likewise end up here, since this releases the record, the pools, the
    // settings and the layout.
    virtual void Shutdown();
    virtual GPUAdapter* GetMasterGPUAdapter() const { return masterAdapter_; }
    virtual GPUAdapterOutput* GetMasterGPUAdapterOutput() const { return masterAdapterOutput_; }
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual int32_t Present() = 0;
    // Pairs with SetRenderState to save and restore around a piece of drawing. Passing 0x1FF and
    // 0x1, for example, saves everything except the output binding.
    virtual int32_t CreateRenderState(uint64_t include, uint64_t exclude, std::unique_ptr<RenderState>& out);
    virtual int32_t SetRenderState(const RenderState* state);
    virtual void Clear(uint64_t flags, const Zel::Vector4D<float>& colour, float depth) = 0;
    virtual void SetShaderProgram(const std::shared_ptr<ShaderProgram>& program) = 0;
    // Acts on the program in the current record and does nothing if there is none, so the program
    // has to be set first.
    virtual void ApplyShaderParameters();
    virtual int32_t DrawMesh(gsl::not_null<GPUMesh*> mesh, int count);
    virtual int32_t DrawMesh(gsl::not_null<GPUMesh*> mesh, int first, int count);
    virtual int32_t CreateMesh(InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER vertexDesc,
                               std::shared_ptr<GPUMesh>& out) = 0;
    virtual int32_t CreateMesh(InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER vertexDesc,
                               ZEL_GPU_DESC_INDEXBUFFER indexDesc, std::shared_ptr<GPUMesh>& out) = 0;
    virtual int32_t CreateShaderProgram(boost::string_ref vertexSource, boost::string_ref pixelSource,
                                        boost::string_ref name, const std::vector<std::string>& defines,
                                        std::shared_ptr<ShaderProgram>& out);
    // The span holds borrowed raw pointers, so the targets must stay alive at least for the
    // duration of the call.
    virtual int32_t SetRenderTarget(gsl::span<RenderTarget2D* const> targets,
                                    const std::shared_ptr<DepthBuffer>& depthBuffer) = 0;
    virtual int32_t SetRenderTarget(const std::shared_ptr<SwapChain>& swapChain) = 0;
    virtual void UnBindRenderTargets() = 0;
    virtual std::shared_ptr<SwapChain> GetSwapChain(const DispSet_UniqueIdentifier& display) = 0;
    virtual std::shared_ptr<SwapChain> GetFirstActiveSwapChain() = 0;
    // This and the next method answer 0 by default, so a renderer with nothing to do for them need
    // not override them.
    virtual int32_t ResizeSwapChain(const DisplaySettingsOutputPtr& /*output*/) { return 0; }
    virtual int32_t IsSwapchainReadyForDrawing(const DisplaySettingsOutputPtr& /*output*/) { return 0; }
    virtual int32_t SetResource(int slot, Texture* texture) = 0;
    // Returns -3 for a null output pointer. On success the caller owns a reference and must
    // release it; on failure the pointer is not written. CreateRenderTarget follows the same
    // rules, whereas the shared pointer outputs manage themselves.
    virtual int32_t CreateTexture2D(ZEL_GPU_DESC_TEXTURE desc, const ZEL_GPU_DESC_TEXTURE_DATA* data,
                                    Texture2D** out);
    virtual int32_t CreateRenderTarget(ZEL_GPU_DESC_TEXTURE desc, RenderTarget2D** out);
    virtual int32_t CreateDepthBuffer(ZEL_GPU_DESC_TEXTURE desc, std::shared_ptr<DepthBuffer>& out);
    virtual int32_t CreateVertexBuffer(InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER desc,
                                       std::shared_ptr<VertexBuffer>& out) = 0;
    virtual int32_t CreateIndexBuffer(ZEL_GPU_DESC_INDEXBUFFER desc, std::shared_ptr<IndexBuffer>& out) = 0;
    // The default ignores its arguments and still reports 0, so a result of 0 from a renderer
    // without an override does not mean that data was uploaded.
    virtual int32_t UpdateResource(const ZEL_GPU_DESC_TEXTURE_DATA& /*data*/, Texture* /*texture*/) { return 0; }
    virtual int32_t ResolveResource(Texture* destination, Texture* source) = 0;
    virtual int32_t UnBindResources() = 0;
    virtual int32_t SetSamplerState(int slot, SamplerState state) = 0;
    virtual void SetDepthStencilState(DepthStencilState state) = 0;
    virtual void SetBlendState(BlendState state) = 0;
    virtual void SetRasterizerState(RasterizerState state) = 0;
    virtual int32_t SetViewport(const GPURect& viewport) = 0;
    // Optional markers: the empty bodies let callers bracket their drawing on any renderer without
    // asking whether it supports them.
    virtual void PerfBeginEvent(boost::string_ref /*name*/, const Zel::Vector4D<float>& /*colour*/) {}
    virtual void PerfEndEvent() {}
    // Built from the pure virtual setters and the three Reset methods, so a derived class gets a
    // working version by implementing those.
    virtual int32_t UnBindAll();
    virtual void internalEraseRenderTarget(RenderTarget2D* target) = 0;
    virtual void internalEraseDepthBuffer(DepthBuffer* depthBuffer) = 0;
    // Not called by the base Create, as it needs working setters.
    virtual int32_t initializePools();
    // Called by Shutdown once the current state has been dropped, so an override must not rely on
    // that record.
    virtual void destroyPools() {}
    virtual void ResetDepthStencilState() = 0;
    virtual void ResetBlendState() = 0;
    virtual void ResetRasterizerState() = 0;

    // Each add needs one remove with the same byte count. A resource whose size changes has to
    // remove the old figure before adding the new one.
    void internal_memory_IndexBufferAdd(uint32_t bytes) { Add(memory_.indexBuffers, bytes); }
    void internal_memory_IndexBufferRemove(uint32_t bytes) { Remove(memory_.indexBuffers, bytes); }
    void internal_memory_VertexBufferAdd(uint32_t bytes) { Add(memory_.vertexBuffers, bytes); }
    void internal_memory_VertexBufferRemove(uint32_t bytes) { Remove(memory_.vertexBuffers, bytes); }
    void internal_memory_TextureAdd(uint32_t bytes) { Add(memory_.textures, bytes); }
    void internal_memory_TextureRemove(uint32_t bytes) { Remove(memory_.textures, bytes); }
    void internal_memory_DepthBufferAdd(uint32_t bytes) { Add(memory_.depthBuffers, bytes); }
    void internal_memory_DepthBufferRemove(uint32_t bytes) { Remove(memory_.depthBuffers, bytes); }

    const RendererMemory& GetMemory() const { return memory_; }
    const GPUAdapterCapabilities* GetCapabilities() const { return capabilities_.get(); }
    GPUService* GetService() const { return service_; }
    const DisplaySettingsPtr& GetDisplaySettings() const { return displaySettings_; }
    const GPULayoutPtr& GetLayout() const { return layout_; }
    const ZEL_GPU_DESC_RENDERER& GetDescription() const { return description_; }
    // The pointer is null before Create and after Shutdown. It refers to the live record, so
    // changes made through it alter the renderer's state without any call to the API.
    const std::shared_ptr<RenderState>& GetCurrentRenderState() const { return currentRenderState_; }

protected:
    // Adding 4096 bytes and then 1024 leaves a count of 2 and a total of 5120.
    static void Add(RendererMemoryCounter& counter, uint32_t bytes)
    {
        ++counter.count;
        counter.bytes += bytes;
    }
    static void Remove(RendererMemoryCounter& counter, uint32_t bytes)
    {
        // There is no check for zero: a removal without its add would wrap the unsigned count to
        // 4,294,967,295.
        --counter.count;
        counter.bytes -= bytes;
    }

    // Held as a plain pointer and never deleted here, so the service has to outlive any use of it
    // through the renderer.
    GPUService* service_;
    DisplaySettingsPtr displaySettings_;
    GPULayoutPtr layout_;
    ZEL_GPU_DESC_RENDERER description_;
    RendererMemory memory_;
    std::shared_ptr<RenderState> currentRenderState_;
    // Emptied at the start of each Create, so the text never carries over from an earlier attempt.
    std::string creationError_;
    std::unique_ptr<GPUAdapterCapabilities> capabilities_;
    // The base class only initialises and returns these two; they stay null unless a derived
    // renderer sets them.
    GPUAdapter* masterAdapter_ = nullptr;
    GPUAdapterOutput* masterAdapterOutput_ = nullptr;
};

} // namespace GPU
