#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "Pointers/ZelTrackable.h"
#include "Renderer/GPUObject.h"
#include "Renderer/GPUTypes.h"

class DisplayProperties;

namespace GPU_OLD {

class GraphicalObject;
class Mapping;
class MappingImpl;
class Mesh;
class Renderer;
class ShaderProgram;
class Texture;
class Texture2D;
class TextureImpl;
class TransformationMatrix;
struct VertexFormat;

// A pass put off by whoever draws it, to be joined with the passes after it.
class PendingPass {
public:
    virtual ~PendingPass() = default;
    // Draws what was put off, through the renderer's own passes.
    virtual void DrawPending(Renderer& renderer) = 0;
};

// One drawing context: runs frames and render passes into its own surface or
// into render targets, binds mappings, programs and meshes, and presents.
// A frame is BeginFrame, passes between BeginRender (or
// BeginRenderToTexture) and EndRender that never nest, Present, EndFrame.
class Renderer : public Object, public Zel::Trackable {
public:
    static constexpr int kMaxTextureUnits = 8;

    Renderer(DisplayProperties* display, Int2 size, const RendererOptions& options, Renderer* share);
    ~Renderer() override;

    GPUResultCode Init();

    GPUResultCode BeginFrame();
    GPUResultCode EndFrame();
    // -1 for the renderer's own surface, else an output index.
    GPUResultCode BeginRender(int32_t output);
    GPUResultCode BeginRenderToTexture(Texture2D* texture);
    GPUResultCode EndRender();
    GPUResultCode Present();

    // The pass put off (null: none) is drawn before the next pass begins,
    // before a draw outside passes, before a present and at the frame's end:
    // nothing reads its target before it is drawn.
    void SetPendingPass(PendingPass* pass) noexcept { pending_ = pass; }
    void DrawPendingPass();

    GPUResultCode SetMapping(Mapping* mapping);
    GPUResultCode UnbindMapping();
    GPUResultCode SetShaderProgram(ShaderProgram* program, bool skipOwnerCheck = false);
    GPUResultCode UnbindShaderProgram();
    // For a program deleted while bound: forgets it without calling it.
    void ForgetShaderProgram(const ShaderProgram* program);
    GPUResultCode Draw(GraphicalObject* object);
    GPUResultCode Render(GraphicalObject* object);
    GPUResultCode DrawMesh(Mesh* mesh, int32_t vertexCount = -1);

    // Origins are given from the top.
    GPUResultCode SetViewport(Int2 origin, Int2 size);
    float GetDisplayRefreshRate() { return MeasureDisplayRefreshRate(); }
    GPUResultCode SetDisplayProperties(DisplayProperties* display);

    TransformationMatrix* GetModelViewMatrix() const noexcept { return modelView_.get(); }
    TransformationMatrix* GetProjectionMatrix() const noexcept { return projection_.get(); }
    void GetCapabilities(RendererCapabilities& capabilities) const { capabilities = capabilities_; }
    const RendererCapabilities& GetCapabilities() const noexcept { return capabilities_; }

    // Expires when the renderer goes: objects that outlive it must not touch
    // its context then.
    std::weak_ptr<const void> GetLifetime() const noexcept { return lifetime_; }

    DisplayProperties* GetDisplay() const noexcept { return display_; }
    Texture2D* GetCurrentTarget() const noexcept { return target_; }
    ShaderProgram* GetCurrentShaderProgram() const noexcept { return program_; }
    Mapping* GetCurrentMapping() const noexcept { return mapping_; }
    Renderer* GetShareRenderer() const noexcept { return share_; }
    const RendererOptions& GetOptions() const noexcept { return options_; }
    Int2 GetSize() const noexcept { return size_; }
    Int2 GetViewportOrigin() const noexcept { return viewportOrigin_; }
    Int2 GetViewportSize() const noexcept { return viewportSize_; }
    bool IsInFrame() const noexcept { return inFrame_; }
    bool IsRendering() const noexcept { return rendering_; }
    int32_t GetFrameCount() const noexcept { return frameCount_; }
    int32_t GetApiKind() const noexcept { return apiKind_; }
    // Made on an ATI (AMD) graphics card.
    bool IsATI() const noexcept { return capabilities_.atiGraphics; }

    virtual void ClearDepth(float depth) = 0;
    virtual void Clear(const Float4& colour) = 0;
    virtual std::array<float, 16> GetModelViewProjectionMatrix() = 0;
    virtual void SetRenderState(int32_t state, bool enable) = 0;
    virtual void SetBlendMode(const BlendMode& mode) = 0;
    virtual void SetBlendModeSeparate(const BlendModeSeparate& mode) = 0;
    virtual void SetFillMode(int32_t mode) = 0;
    virtual void SetCullMode(int32_t mode) = 0;
    // The shift that puts pixel centres on texel centres, in device units of
    // the current target; none on OpenGL.
    virtual Float2 GetPixelCenterCorrection(Int2 /*area*/) const { return {}; }

    // The graphics API's sides of the objects made for this renderer.
    virtual std::unique_ptr<TextureImpl> CreateTextureImplementation(Texture* texture) = 0;
    virtual std::unique_ptr<MappingImpl> CreateMappingImplementation(Mapping* mapping) = 0;
    virtual std::unique_ptr<Mesh> CreateMesh(int32_t vertexCount, int32_t indexCount, int32_t primitive,
                                             const VertexFormat& format) = 0;

protected:
    virtual GPUResultCode OnInitialized() { return Result::kOK; }
    virtual GPUResultCode OnBeginDefaultTarget() { return Result::kOK; }
    virtual GPUResultCode OnBeginOutput(int32_t) { return Result::kOK; }
    // Before a draw that goes to the surface (in a surface pass or outside passes).
    virtual void OnDrawToSurface() {}
    virtual GPUResultCode SetRenderTarget(Texture2D* texture, TextureImpl* implementation) = 0;
    virtual GPUResultCode RestoreDefaultTarget() = 0;
    virtual GPUResultCode MakeCurrentAndLockMain() = 0;
    virtual void UnlockCurrent() = 0;
    virtual GPUResultCode BindMapping(Mapping* mapping, MappingImpl* implementation) = 0;
    virtual GPUResultCode UnbindMappingImpl() = 0;
    virtual GPUResultCode OnShaderProgramBound() { return Result::kOK; }
    virtual GPUResultCode OnShaderProgramUnbound() = 0;
    virtual GPUResultCode PresentImpl() = 0;
    virtual void ApplyViewport(Int2 origin, Int2 size) = 0;
    virtual void DetectCapabilities() = 0;
    virtual float MeasureDisplayRefreshRate() = 0;
    virtual std::unique_ptr<TransformationMatrix> CreateMatrix(int32_t mode) = 0;

    // The reset at the start of every pass.
    void ResetRenderStates();

    RendererCapabilities capabilities_;
    DisplayProperties* display_;
    Texture2D* target_ = nullptr;
    ShaderProgram* program_ = nullptr;
    bool inFrame_ = false;
    bool rendering_ = false;
    Int2 size_;
    Mapping* mapping_ = nullptr;
    std::unique_ptr<TransformationMatrix> modelView_;
    std::unique_ptr<TransformationMatrix> projection_;
    Renderer* share_;
    RendererOptions options_;
    Int2 viewportOrigin_;
    Int2 viewportSize_;
    int32_t frameCount_ = 0;
    int32_t apiKind_ = 3;

private:
    PendingPass* pending_ = nullptr;
    std::shared_ptr<const void> lifetime_ = std::make_shared<int>(0);
};

} // namespace GPU_OLD
