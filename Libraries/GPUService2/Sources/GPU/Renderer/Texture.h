/*
 * Declares image resources in two layers: public objects that hold the description, the renderer
 * reference and the memory figure, and implementation classes that hold the GL names. A public
 * object builds its implementation in its constructor, but nothing exists in GL until one of the
 * creation methods runs. These return 0 on success and a negative code on failure. Framebuffer
 * objects stand apart: they point at finished targets without owning them, so the targets must
 * outlive their use there.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "GPU/GPUObject.h"
#include "GPU/Renderer/RenderState.h"

// The GPU image resources: textures, render targets, depth buffers and the
// framebuffer objects that bind them together.
namespace GPU {

// The forward declarations let the intrusive pointer to Renderer be used here without its full
// definition.
class Renderer;
void intrusive_ptr_add_ref(const Renderer* renderer);
void intrusive_ptr_release(const Renderer* renderer);
using RendererPtr = boost::intrusive_ptr<Renderer>;

// The numbers are positions in the format table of the implementation, so they must stay
// contiguous and in step with its rows.
enum ZEL_GPU_FORMAT : uint8_t {
    FORMAT_UNKNOWN = 0,
    FORMAT_R32G32B32A32_FLOAT = 1,
    FORMAT_R32G32B32_FLOAT = 2,
    FORMAT_R32G32_FLOAT = 3,
    FORMAT_R32_FLOAT = 4,
    FORMAT_R8G8B8A8_UNORM = 5,
    FORMAT_R8G8B8A8_UNORM_SRGB = 6,
    FORMAT_D24_UNORM_S8_UINT = 7,
    FORMAT_D32 = 8,
    FORMAT_D16_UNORM = 9,
};

// 0 for an unknown format.
uint32_t FormatComponents(uint8_t format);
uint32_t FormatComponentBytes(uint8_t format);

// Initialized by position in the classes below, so reordering or inserting fields would silently
// change what those initializers mean.
struct ZEL_GPU_DESC_TEXTURE {
    // Compared as unsigned numbers.
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t format = FORMAT_R8G8B8A8_UNORM;
    // Depth buffer creation rejects a nonzero value; texture creation does not look at it.
    uint8_t dynamic = 0;
    // Nonzero makes a texture generate its smaller levels after the upload, while a depth buffer
    // refuses it.
    uint8_t mipmapped = 0;
    // For a texture, only its memory figure changes.
    uint8_t multisampled = 0;
    // Set by the creation operation, whatever the caller passed.
    uint8_t renderTarget = 0;
};

struct ZEL_GPU_DESC_TEXTURE_DATA {
    // Bytes from the start of one source row to the next, which may exceed the width times four
    // when rows are padded.
    int32_t rowPitch = 0;
    // Blue, green, red, alpha for a plain texture.
    const void* pixels = nullptr;
};

// Bytes an image resource of the description takes, mipmaps and samples included.
uint32_t TextureMemorySize(const ZEL_GPU_DESC_TEXTURE& desc, int32_t maxSamples);

// The out description is separate from the request because the size actually created can be
// smaller than the one asked for.
class TextureImpl {
public:
    virtual ~TextureImpl() = default;
    virtual int32_t create(Renderer* renderer, const ZEL_GPU_DESC_TEXTURE& desc, const ZEL_GPU_DESC_TEXTURE_DATA* data,
                           ZEL_GPU_DESC_TEXTURE* out) = 0;
    virtual int32_t createRenderTarget(Renderer* renderer, const ZEL_GPU_DESC_TEXTURE& desc,
                                       ZEL_GPU_DESC_TEXTURE* out) = 0;
};

class Texture2DImpl : public TextureImpl {};

class OGLTexture2DImpl final : public Texture2DImpl {
public:
    ~OGLTexture2DImpl() override;
    int32_t create(Renderer* renderer, const ZEL_GPU_DESC_TEXTURE& desc, const ZEL_GPU_DESC_TEXTURE_DATA* data,
                   ZEL_GPU_DESC_TEXTURE* out) override;
    int32_t createRenderTarget(Renderer* renderer, const ZEL_GPU_DESC_TEXTURE& desc,
                               ZEL_GPU_DESC_TEXTURE* out) override;
    // Uploads the pixels unchanged onto the given target.
    int32_t createOGL(Renderer* renderer, const ZEL_GPU_DESC_TEXTURE& desc, const ZEL_GPU_DESC_TEXTURE_DATA* data,
                      uint32_t target, ZEL_GPU_DESC_TEXTURE* out);
    int32_t createFromExistingTexture(const ZEL_GPU_DESC_TEXTURE& desc, uint32_t name, uint32_t target,
                                      ZEL_GPU_DESC_TEXTURE* out, bool ownsTexture);

    // Zero until a creation or wrapping call; the destructor deletes only a nonzero name.
    uint32_t glTexture = 0;
    uint32_t glTarget = 0;
    // Turned off when wrapping a texture whose maker remains responsible for deleting it.
    bool ownsTexture = true;

private:
    int32_t createOn(Renderer* renderer, const ZEL_GPU_DESC_TEXTURE& desc, const ZEL_GPU_DESC_TEXTURE_DATA* data,
                     uint32_t target, bool exchangeRedBlue, ZEL_GPU_DESC_TEXTURE* out);
};

// Ties the GL object's life to the memory accounting. Creation adds the bytes once and Destroy
// subtracts them once, so each successful creation needs its own Destroy before the object is used
// for another.
class Texture : public GPUObject {
public:
    Texture(SZELGPUAPI api);
    ~Texture() override;
    void Destroy() override;

    SamplerState GetTextureSamplerState() const { return samplerState; }
    void SetTextureSamplerState(SamplerState state) { samplerState = state; }
    const ZEL_GPU_DESC_TEXTURE& GetDesc() const { return desc; }
    uint32_t GetMemorySize() const { return memorySize; }
    // Null for another API or after Destroy.
    OGLTexture2DImpl* GetOGLImpl() const { return dynamic_cast<OGLTexture2DImpl*>(impl.get()); }

protected:
    void internal_memory_Add();

    SamplerState samplerState;
    std::unique_ptr<TextureImpl> impl;
    uint8_t dimension = 2;
    // The zero size matters: a failed first creation leaves it in place, and the memory figure
    // then comes out as 0.
    ZEL_GPU_DESC_TEXTURE desc{0, 0, FORMAT_R8G8B8A8_UNORM, 0, 0, 0, 0};
    // Keeps the renderer alive while the texture exists. Null means not created or already
    // destroyed, and no accounting is done then.
    RendererPtr renderer;
    uint32_t memorySize = 0;
};

class Texture2D : public Texture {
public:
    Texture2D(SZELGPUAPI api, bool renderTarget);

    int32_t create(const RendererPtr& renderer, ZEL_GPU_DESC_TEXTURE desc, const ZEL_GPU_DESC_TEXTURE_DATA* data);
    // Stands for a texture made elsewhere, which it never deletes.
    int32_t createOGLTextureShell(const RendererPtr& renderer, ZEL_GPU_DESC_TEXTURE desc, uint32_t name,
                                  uint32_t target);
    int32_t createOGL(const RendererPtr& renderer, ZEL_GPU_DESC_TEXTURE desc, const ZEL_GPU_DESC_TEXTURE_DATA* data,
                      uint32_t target);
};

class RenderTarget2D final : public Texture2D {
public:
    explicit RenderTarget2D(SZELGPUAPI api) : Texture2D(api, true) {}
    // Calls its own Destroy because, by the time the base destructor runs, virtual calls no longer
    // reach this class.
    ~RenderTarget2D() override;
    // Lets the renderer drop the framebuffer objects that draw into it first.
    void Destroy() override;

    int32_t createRenderTarget(const RendererPtr& renderer, ZEL_GPU_DESC_TEXTURE desc);
};

void intrusive_ptr_add_ref(const Texture2D* texture);
void intrusive_ptr_release(const Texture2D* texture);

class DepthBufferImpl {
public:
    virtual ~DepthBufferImpl() = default;
    virtual int32_t createDepthBuffer(Renderer* renderer, const ZEL_GPU_DESC_TEXTURE& desc,
                                      ZEL_GPU_DESC_TEXTURE* out) = 0;
};

class OGLDepthBufferImpl final : public DepthBufferImpl {
public:
    ~OGLDepthBufferImpl() override;
    int32_t createDepthBuffer(Renderer* renderer, const ZEL_GPU_DESC_TEXTURE& desc, ZEL_GPU_DESC_TEXTURE* out) override;

    // Attached by name when a framebuffer is built; zero means that no renderbuffer was generated.
    uint32_t glRenderbuffer = 0;
};

class DepthBuffer {
public:
    explicit DepthBuffer(SZELGPUAPI api);
    ~DepthBuffer();
    // A copy would subtract the same bytes from the renderer a second time on destruction, and the
    // renderer is told to erase the buffer by its address.
    DepthBuffer(const DepthBuffer&) = delete;
    DepthBuffer& operator=(const DepthBuffer&) = delete;

    int32_t createDepthBuffer(const RendererPtr& renderer, ZEL_GPU_DESC_TEXTURE desc);

    const ZEL_GPU_DESC_TEXTURE& GetDesc() const { return desc; }
    uint32_t GetMemorySize() const { return memorySize; }
    OGLDepthBufferImpl* GetOGLImpl() const { return dynamic_cast<OGLDepthBufferImpl*>(impl.get()); }

private:
    std::unique_ptr<DepthBufferImpl> impl;
    // Format 0 has no bytes per pixel and the size is zero, so a failed creation is counted as
    // nothing.
    ZEL_GPU_DESC_TEXTURE desc{0, 0, 0, 0, 0, 0, 0};
    RendererPtr renderer;
    uint32_t memorySize = 0;
};

class OGLFBO final : public GPUObject {
public:
    OGLFBO() : GPUObject(kApiOpenGL, 1) {}
    ~OGLFBO() override;
    void Destroy() override;
    // Leaves the framebuffer bound when it is complete.
    int32_t Create();

    // Says how many leading entries of colorTargets to attach. Destroy resets it to 0 but leaves
    // the pointers, so it must be set again before another Create.
    uint32_t colorTargetCount = 0;
    // Not owned. Null entries are allowed and leave their attachment point empty.
    std::array<RenderTarget2D*, 4> colorTargets{};
    // Optional and not owned; null gives a framebuffer without depth.
    DepthBuffer* depthBuffer = nullptr;
    uint32_t glFramebuffer = 0;
};

// The message for an incomplete framebuffer's status, formatted.
std::string FramebufferStatusText(uint32_t status);

} // namespace GPU
