#pragma once

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Renderer/Renderer.h"
#include "Renderer/platform_specific/OGL/CgRuntime.h"

namespace GPU_OLD {

class GLContext;
class GLPlatform;
class RefreshTickSource;
struct CgSamplerTables;

// The display refresh a measured rate stands for: the nearest multiple of 25
// or 30 Hz (59.94 reads as 60, 24 as 25, 144 as 150).
float SnapRefreshRate(double measured);

// The OpenGL renderer: one context with its own surface (a window surface
// for a display with a view, else an off-screen buffer).
class RendererOGL final : public Renderer {
public:
    // Longest wait for two refresh ticks before 60 Hz is taken.
    static constexpr int kRefreshWaitMilliseconds = 250;
    static constexpr float kDefaultRefreshRate = 60.0F;

    // An OpenGL vendor text of an ATI (AMD) card.
    static bool IsATIVendor(std::string_view vendor);

    RendererOGL(std::shared_ptr<GLPlatform> platform, std::shared_ptr<CgSamplerTables> tables,
                DisplayProperties* display, Int2 size, const RendererOptions& options, Renderer* share);
    ~RendererOGL() override;

    void ClearDepth(float depth) override;
    void Clear(const Float4& colour) override;
    std::array<float, 16> GetModelViewProjectionMatrix() override;
    void SetRenderState(int32_t state, bool enable) override;
    void SetBlendMode(const BlendMode& mode) override;
    void SetBlendModeSeparate(const BlendModeSeparate& mode) override;
    void SetFillMode(int32_t mode) override;
    void SetCullMode(int32_t mode) override;

    std::unique_ptr<TextureImpl> CreateTextureImplementation(Texture* texture) override;
    std::unique_ptr<MappingImpl> CreateMappingImplementation(Mapping* mapping) override;
    std::unique_ptr<Mesh> CreateMesh(int32_t vertexCount, int32_t indexCount, int32_t primitive,
                                     const VertexFormat& format) override;

    // The view object of the renderer's window, null off screen.
    void* GetNativeView() const;
    GLContext* GetMainContext() const noexcept { return mainContext_.get(); }
    // The size of the window the renderer presents into (larger than the
    // renderer's when its picture is scaled to fill the window); the
    // renderer's size off screen.
    Int2 GetSurfaceSize() const;
    // The context made current by the open frame; null outside frames.
    GLContext* GetCurrentContext() const noexcept { return currentContext_; }
    // Where objects of this renderer are made: the current context, else the main one.
    GLContext* GetObjectContext() const noexcept
    {
        return currentContext_ != nullptr ? currentContext_ : mainContext_.get();
    }
    // For a synchronous wait on a thread that takes the main context while
    // this thread holds it in an open frame: lets the frame's hold go (false
    // when the calling thread holds none) and takes it back.
    bool ReleaseFrameContext();
    void RetakeFrameContext() { MakeCurrentAndLock(mainContext_.get()); }
    bool IsExtensionSupported(const std::string& name) const;
    // Whether the window lost part of its picture since the last call (it
    // was uncovered): the next frame must draw it again. False off screen.
    bool TakeExposure();
    // The shader context of the GPU service.
    CGcontext GetCgContext() const noexcept;
    const std::wstring& GetExtensions() const noexcept { return extensions_; }

    // Replaces the display's refresh ticks (tests inject their own).
    void SetRefreshTickSource(std::unique_ptr<RefreshTickSource> source);

protected:
    GPUResultCode SetRenderTarget(Texture2D* texture, TextureImpl* implementation) override;
    GPUResultCode RestoreDefaultTarget() override;
    GPUResultCode MakeCurrentAndLockMain() override { return MakeCurrentAndLock(mainContext_.get()); }
    void UnlockCurrent() override;
    GPUResultCode BindMapping(Mapping* mapping, MappingImpl* implementation) override;
    GPUResultCode UnbindMappingImpl() override;
    GPUResultCode OnShaderProgramUnbound() override;
    GPUResultCode PresentImpl() override;
    void ApplyViewport(Int2 origin, Int2 size) override;
    void DetectCapabilities() override;
    float MeasureDisplayRefreshRate() override;
    std::unique_ptr<TransformationMatrix> CreateMatrix(int32_t mode) override;

    GPUResultCode OnBeginDefaultTarget() override;
    GPUResultCode OnBeginOutput(int32_t output) override;
    void OnDrawToSurface() override { BindSurfaceFrameBuffer(); }

private:
    // The fixed states a pass has set since it began: a pass sets some of
    // them again (its reset, then its own choice), and every call costs the
    // driver a check. Known only inside a pass, and forgotten when a pass
    // begins or ends, so code that sets GL state between passes is followed.
    struct PassStates {
        std::array<int8_t, 4> enabled{-1, -1, -1, -1};
        bool blendKnown = false;
        std::array<uint32_t, 5> blend{};
        uint32_t polygonMode = 0;
        int32_t cullMode = -1;
        bool viewportKnown = false;
        std::array<int32_t, 4> viewport{};
    };

    GPUResultCode MakeCurrentAndLock(GLContext* context);
    void ForgetPassStates() noexcept { passStates_ = PassStates(); }
    void SetBlend(uint32_t equation, uint32_t colourSource, uint32_t colourDestination, uint32_t alphaSource,
                  uint32_t alphaDestination, bool separate);
    void ForgetSamplers();
    // Binds the surface's frame buffer back, with its viewport, after
    // texture passes; nothing when it is bound.
    void BindSurfaceFrameBuffer();
    void OnRefreshTick(double seconds);

    PassStates passStates_;
    // A texture pass leaves its frame buffer bound when it ends: the next
    // texture pass binds its own, and binding the surface's in between costs
    // the driver a switch each time. It is bound back before anything else
    // uses the context: a pass on the surface or an output, a clear or a
    // draw outside passes, a present, and before the context is let go or
    // another is made current. The context the target's frame buffer is
    // still bound in (null when the surface's is bound) and the viewport the
    // surface had.
    GLContext* surfaceUnbound_ = nullptr;
    std::array<int32_t, 4> surfaceViewport_{};
    // The texture target BindMapping enabled on each unit, 0 for none: the
    // unbind turns off that one without asking the driver which is on. A
    // unit a pixel program samples is left disabled (kSampledByProgram).
    static constexpr uint32_t kSampledByProgram = 1;
    std::array<uint32_t, kMaxTextureUnits> enabledTargets_{};
    std::shared_ptr<GLPlatform> platform_;
    std::shared_ptr<CgSamplerTables> tables_;
    std::unique_ptr<GLContext> mainContext_;
    GLContext* currentContext_ = nullptr;
    std::wstring extensions_;
    std::wstring extensionsSecond_;
    float refreshRate_ = 0.0F;
    std::unique_ptr<RefreshTickSource> tickSource_;
    std::mutex measureMutex_;
    std::condition_variable measured_;
    bool measuring_ = false;
    double lastTick_ = 0.0;
};

} // namespace GPU_OLD
