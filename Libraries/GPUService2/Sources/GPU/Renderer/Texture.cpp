/*
 * Creates, accounts for and frees OpenGL textures, render targets, depth buffers and framebuffer
 * objects. The public objects keep a reference to the renderer, let an API-specific implementation
 * make the GL object, and then report the resulting byte count to the renderer. The implementation
 * writes back a description with the size really used, and the byte count is computed from that.
 * Teardown reverses this: the bytes are subtracted and the GL name deleted while the renderer
 * reference is still held. Framebuffers come last, since they attach render targets and depth
 * buffers that already exist.
 */
#include "GPU/Renderer/Texture.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "GPU/Renderer/OGL/GLHeaders.h"
#include <GL/glu.h>

#include "Log/ZelLog.h"
#include "GPU/Renderer/Renderer.h"

namespace GPU {

namespace {

// The first two numbers feed the memory accounting, and the last three go to glTexImage2D. Depth
// buffers take only internalFormat from here, as renderbuffer storage has no pixel layout.
struct FormatInfo {
    uint32_t components;
    uint32_t componentBytes;
    GLint internalFormat;
    GLenum pixelFormat;
    GLenum pixelType;
};

// Indexed directly by the ZEL_GPU_FORMAT value, so the rows must stay in the order of that enum.
// Row 0 doubles as the fallback.
constexpr FormatInfo kFormats[] = {
    {0, 0, GL_RGBA8, GL_RED, GL_UNSIGNED_BYTE},
    {4, 4, GL_RGBA8, GL_RED, GL_FLOAT},
    {3, 4, GL_RGBA8, GL_RED, GL_FLOAT},
    {2, 4, GL_RGBA8, GL_RED, GL_FLOAT},
    {1, 4, GL_RGBA8, GL_RED, GL_FLOAT},
    {4, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {4, 1, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {1, 4, GL_DEPTH24_STENCIL8, GL_RED, GL_UNSIGNED_BYTE},
    {1, 4, GL_DEPTH_COMPONENT32, GL_RED, GL_UNSIGNED_BYTE},
    {1, 2, GL_DEPTH_COMPONENT16, GL_RED, GL_UNSIGNED_BYTE},
};

// A value above FORMAT_D16_UNORM, such as 10, falls back to row 0 and so counts as zero bytes per
// pixel. A format added after the last one needs both a new row and a new bound here.
const FormatInfo& InfoOf(uint8_t format) { return format <= FORMAT_D16_UNORM ? kFormats[format] : kFormats[0]; }

const char* ErrorText(GLenum error) { return reinterpret_cast<const char*>(gluErrorString(error)); }

// An error left by earlier, unrelated calls must not fail this creation.
void DrainErrors()
{
    // glGetError hands back one recorded error per call, hence the loop. The limit of 16 stops it
    // from spinning forever when the call keeps reporting an error, as can happen without a
    // current context.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

const GPUAdapterCapabilities* CapabilitiesOf(const Renderer* renderer)
{
    return renderer != nullptr ? renderer->GetCapabilities() : nullptr;
}

// Crops to the adapter's largest size; false on a zero size.
bool CropToMaximum(const char* who, const Renderer* renderer, const ZEL_GPU_DESC_TEXTURE& desc, uint32_t& width,
                   uint32_t& height)
{
    // Tested before the outputs are assigned, so on false the caller's width and height keep their
    // earlier values.
    if (desc.width == 0 || desc.height == 0) {
        ZEL_LOG_INFO("%s: Error: You have passed invalid parameters (width or height) (equal to 0)", who);
        return false;
    }
    width = desc.width;
    height = desc.height;
    const GPUAdapterCapabilities* caps = CapabilitiesOf(renderer);
    // Without a renderer or its capabilities, 4096 is the limit in each direction.
    const uint32_t maxWidth = caps != nullptr ? static_cast<uint32_t>(caps->maxTextureWidth) : 4096;
    const uint32_t maxHeight = caps != nullptr ? static_cast<uint32_t>(caps->maxTextureHeight) : 4096;
    // Each side is cropped by itself, so the proportions can change: 5000 by 1000 with a limit of
    // 4096 becomes 4096 by 1000. Cropping is logged but does not fail the creation.
    if (width > maxWidth) {
        ZEL_LOG_INFO("%s: Error: You have passed invalid parameters, cropping (width > maxWidth) (%d > %d)", who,
                     static_cast<int>(width), static_cast<int>(maxWidth));
        width = maxWidth;
    }
    if (height > maxHeight) {
        ZEL_LOG_INFO("%s: Error: You have passed invalid parameters, cropping (height > maxHeight) (%d > %d)", who,
                     static_cast<int>(height), static_cast<int>(maxHeight));
        height = maxHeight;
    }
    return true;
}

} // namespace

uint32_t FormatComponents(uint8_t format) { return InfoOf(format).components; }
uint32_t FormatComponentBytes(uint8_t format) { return InfoOf(format).componentBytes; }

uint32_t TextureMemorySize(const ZEL_GPU_DESC_TEXTURE& desc, int32_t maxSamples)
{
    // A 4 by 4 RGBA8 image takes 64 bytes; with mipmaps, 2 by 2 adds 16 and 1 by 1 adds 4, giving
    // 84. Four samples multiply every level, giving 336.
    const uint32_t pixelSize = FormatComponents(desc.format) * FormatComponentBytes(desc.format);
    uint32_t size = pixelSize * desc.width * desc.height;
    uint32_t samples = 1;
    if (desc.multisampled != 0) {
        samples = static_cast<uint32_t>(maxSamples);
        size *= samples;
    }
    if (desc.mipmapped != 0) {
        uint32_t width = desc.width;
        uint32_t height = desc.height;
        // Runs until both sides are 1, and a side that gets there first stays at 1: 8 by 2 is
        // followed by 4 by 1, 2 by 1 and 1 by 1.
        while (width > 1 || height > 1) {
            width = width <= 3 ? 1 : width / 2;
            height = height <= 3 ? 1 : height / 2;
            size += pixelSize * samples * width * height;
        }
    }
    return size;
}

// The cast selects the GPUObject overload. Without it each of these functions would pick itself
// again and recurse endlessly.
void intrusive_ptr_add_ref(const Texture* texture) { intrusive_ptr_add_ref(static_cast<const GPUObject*>(texture)); }
void intrusive_ptr_release(const Texture* texture) { intrusive_ptr_release(static_cast<const GPUObject*>(texture)); }
void intrusive_ptr_add_ref(const Texture2D* texture) { intrusive_ptr_add_ref(static_cast<const GPUObject*>(texture)); }
void intrusive_ptr_release(const Texture2D* texture) { intrusive_ptr_release(static_cast<const GPUObject*>(texture)); }
void intrusive_ptr_add_ref(const RenderTarget2D* target) { intrusive_ptr_add_ref(static_cast<const GPUObject*>(target)); }
void intrusive_ptr_release(const RenderTarget2D* target) { intrusive_ptr_release(static_cast<const GPUObject*>(target)); }

OGLTexture2DImpl::~OGLTexture2DImpl()
{
    // A wrapped foreign texture has ownsTexture false and must survive this object. A zero name
    // means that nothing was generated.
    if (ownsTexture && glTexture != 0) {
        glDeleteTextures(1, &glTexture);
    }
}

// Shared path of the three creating operations. It returns 0 on success and -3 on failure, and
// writes out only on success, so a failed call leaves the caller's description as it was.
int32_t OGLTexture2DImpl::createOn(Renderer* renderer, const ZEL_GPU_DESC_TEXTURE& desc,
                                   const ZEL_GPU_DESC_TEXTURE_DATA* data, uint32_t target, bool exchangeRedBlue,
                                   ZEL_GPU_DESC_TEXTURE* out)
{
    uint32_t width = 0;
    uint32_t height = 0;
    if (!CropToMaximum("Texture2D", renderer, desc, width, height)) {
        return -3;
    }
    DrainErrors();
    glTarget = target;
    // The name goes straight into the member, so the destructor frees it even when a later step
    // fails.
    glGenTextures(1, &glTexture);
    glBindTexture(glTarget, glTexture);
    // Rectangle textures do not accept GL_REPEAT. The error it raises would be picked up by the
    // check after glTexImage2D and fail the creation.
    if (glTarget != GL_TEXTURE_RECTANGLE) {
        glTexParameteri(glTarget, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(glTarget, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(glTarget, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // GL's default minification filter expects mipmaps, and a texture with only level 0 would
        // be incomplete under it.
        glTexParameteri(glTarget, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    // Staging rows are packed at the cropped width, so a cropped texture is
    // not sheared.
    std::vector<uint8_t> staging;
    const void* upload = nullptr;
    if (data != nullptr && data->pixels != nullptr) {
        if (exchangeRedBlue) {
            staging.resize(static_cast<size_t>(width) * 4 * height);
            for (uint32_t row = 0; row < height; ++row) {
                // Source rows advance by rowPitch and destination rows by the packed width. With
                // width 2 and a pitch of 12, row 1 is read from byte 12 and written at byte 8,
                // dropping 4 bytes of padding.
                const auto* source = static_cast<const uint8_t*>(data->pixels) + static_cast<size_t>(data->rowPitch) * row;
                uint8_t* destination = staging.data() + static_cast<size_t>(width) * 4 * row;
                for (uint32_t x = 0; x < width; ++x) {
                    // Swaps bytes 0 and 2 of each four-byte pixel: blue 10, green 20, red 30,
                    // alpha 255 is stored as 30, 20, 10, 255, the order GL_RGBA expects.
                    destination[x * 4 + 0] = source[x * 4 + 2];
                    destination[x * 4 + 1] = source[x * 4 + 1];
                    destination[x * 4 + 2] = source[x * 4 + 0];
                    destination[x * 4 + 3] = source[x * 4 + 3];
                }
            }
            upload = staging.data();
        } else {
            // The caller's buffer goes to GL as it is, so rowPitch plays no part on this path.
            upload = data->pixels;
        }
    }
    const FormatInfo& format = InfoOf(desc.format);
    // GL's default alignment of 4 would expect padding after rows whose byte length is not a
    // multiple of four. The setting stays in the context after this call.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // When upload is null this reserves storage without giving it defined contents, which is how
    // render targets are made.
    glTexImage2D(glTarget, 0, format.internalFormat, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 format.pixelFormat, format.pixelType, upload);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        ZEL_LOG_INFO("Texture2D: glTexImage2D: error: %s", ErrorText(error));
        return -3;
    }
    if (desc.mipmapped != 0) {
        glGenerateMipmap(glTarget);
        // A mipmap failure is only logged; level 0 is already in place and the call still returns
        // 0.
        if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
            ZEL_LOG_INFO("Texture2D: Failed to generate mipmaps glGenerateMipmap: error: %s", ErrorText(error));
        }
    }
    if (out != nullptr) {
        *out = desc;
        // The cropped size replaces the requested one, so that GetDesc and the memory figure
        // describe the real texture.
        out->width = width;
        out->height = height;
    }
    return 0;
}

int32_t OGLTexture2DImpl::create(Renderer* renderer, const ZEL_GPU_DESC_TEXTURE& desc,
                                 const ZEL_GPU_DESC_TEXTURE_DATA* data, ZEL_GPU_DESC_TEXTURE* out)
{
    return createOn(renderer, desc, data, GL_TEXTURE_2D, true, out);
}

int32_t OGLTexture2DImpl::createRenderTarget(Renderer* renderer, const ZEL_GPU_DESC_TEXTURE& desc,
                                             ZEL_GPU_DESC_TEXTURE* out)
{
    // Works on a copy because desc is const and the flag has to be set in the description that is
    // handed back.
    ZEL_GPU_DESC_TEXTURE target = desc;
    target.renderTarget = 1;
    return createOn(renderer, target, nullptr, GL_TEXTURE_2D, true, out);
}

int32_t OGLTexture2DImpl::createOGL(Renderer* renderer, const ZEL_GPU_DESC_TEXTURE& desc,
                                    const ZEL_GPU_DESC_TEXTURE_DATA* data, uint32_t target, ZEL_GPU_DESC_TEXTURE* out)
{
    return createOn(renderer, desc, data, target, false, out);
}

// Makes no GL call and only records the name, target and ownership. The size in desc is taken on
// the caller's word, without a check against the adapter's limits.
int32_t OGLTexture2DImpl::createFromExistingTexture(const ZEL_GPU_DESC_TEXTURE& desc, uint32_t name, uint32_t target,
                                                    ZEL_GPU_DESC_TEXTURE* out, bool owns)
{
    glTexture = name;
    glTarget = target;
    ownsTexture = owns;
    if (out != nullptr) {
        *out = desc;
    }
    return 0;
}

Texture::Texture(SZELGPUAPI api) : GPUObject(api, 1)
{
    // For another API impl stays null, and the creation methods then report an error code.
    if (api == kApiOpenGL) {
        impl = std::make_unique<OGLTexture2DImpl>();
    }
}

Texture::~Texture() { Texture::Destroy(); }

// Can run twice, once explicitly and once from the destructor: dropping the renderer reference
// makes the second pass skip the subtraction.
void Texture::Destroy()
{
    if (renderer) {
        renderer->internal_memory_TextureRemove(memorySize);
    }
    // The GL texture is deleted while the renderer reference is still held, so this object cannot
    // let the renderer go before its texture.
    impl.reset();
    samplerState = SamplerState{};
    renderer.reset();
}

// Relies on renderer and desc being set already. After a failed first creation desc is still 0 by
// 0, so zero bytes are added. Destroy later subtracts the same stored figure, which keeps the
// renderer's total balanced.
void Texture::internal_memory_Add()
{
    if (!renderer) {
        return;
    }
    const GPUAdapterCapabilities* caps = renderer->GetCapabilities();
    memorySize = TextureMemorySize(desc, caps != nullptr ? caps->maxMultisampleCount : 1);
    renderer->internal_memory_TextureAdd(memorySize);
}

Texture2D::Texture2D(SZELGPUAPI api, bool /*renderTarget*/) : Texture(api) {}

int32_t Texture2D::create(const RendererPtr& owner, ZEL_GPU_DESC_TEXTURE description,
                          const ZEL_GPU_DESC_TEXTURE_DATA* data)
{
    renderer = owner;
    description.renderTarget = 0;
    // The implementation writes the final description straight into desc. Without an
    // implementation the result is -10.
    const int32_t result = impl ? impl->create(owner.get(), description, data, &desc) : -10;
    internal_memory_Add();
    return result;
}

int32_t Texture2D::createOGLTextureShell(const RendererPtr& owner, ZEL_GPU_DESC_TEXTURE description, uint32_t name,
                                         uint32_t target)
{
    OGLTexture2DImpl* ogl = GetOGLImpl();
    // Checked before any member changes, so a refused call leaves the object as it was.
    if (GetAPI() != kApiOpenGL || ogl == nullptr) {
        return -10;
    }
    renderer = owner;
    description.renderTarget = 0;
    // The final false keeps ownership with whoever made the texture, though its bytes are still
    // counted for this object.
    ogl->createFromExistingTexture(description, name, target, &desc, false);
    internal_memory_Add();
    return 0;
}

int32_t Texture2D::createOGL(const RendererPtr& owner, ZEL_GPU_DESC_TEXTURE description,
                             const ZEL_GPU_DESC_TEXTURE_DATA* data, uint32_t target)
{
    OGLTexture2DImpl* ogl = GetOGLImpl();
    if (GetAPI() != kApiOpenGL || ogl == nullptr) {
        return -3;
    }
    renderer = owner;
    description.renderTarget = 0;
    const int32_t result = ogl->createOGL(owner.get(), description, data, target, &desc);
    internal_memory_Add();
    return result;
}

RenderTarget2D::~RenderTarget2D() { RenderTarget2D::Destroy(); }

void RenderTarget2D::Destroy()
{
    // Has to come before Texture::Destroy, which drops the renderer reference and deletes the
    // texture. On a second pass the reference is null and the erase is skipped.
    if (renderer) {
        renderer->internalEraseRenderTarget(this);
    }
    Texture::Destroy();
}

int32_t RenderTarget2D::createRenderTarget(const RendererPtr& owner, ZEL_GPU_DESC_TEXTURE description)
{
    renderer = owner;
    // The renderTarget flag is not set here, as the implementation sets it in the description it
    // returns.
    const int32_t result = impl ? impl->createRenderTarget(owner.get(), description, &desc) : -10;
    internal_memory_Add();
    return result;
}

OGLDepthBufferImpl::~OGLDepthBufferImpl()
{
    if (glRenderbuffer != 0) {
        glDeleteRenderbuffers(1, &glRenderbuffer);
    }
}

int32_t OGLDepthBufferImpl::createDepthBuffer(Renderer* renderer, const ZEL_GPU_DESC_TEXTURE& desc,
                                              ZEL_GPU_DESC_TEXTURE* out)
{
    uint32_t width = 0;
    uint32_t height = 0;
    if (!CropToMaximum("DepthBuffer", renderer, desc, width, height)) {
        return -3;
    }
    // Mipmapped and dynamic requests are refused before any GL object is generated, so these exits
    // leave nothing to free.
    if (desc.mipmapped != 0) {
        ZEL_LOG_INFO("DepthBuffer: A Depth Buffer can not be mipmapped!");
        return -3;
    }
    if (desc.dynamic != 0) {
        ZEL_LOG_INFO("DepthBuffer: A Depth Buffer can not be dynamic!");
        return -3;
    }
    DrainErrors();
    glGenRenderbuffers(1, &glRenderbuffer);
    if (glRenderbuffer == 0) {
        ZEL_LOG_INFO("DepthBuffer: Failed to create rbo for depth buffer glGenRenderbuffers failed!");
        return -3;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, glRenderbuffer);
    const GLint internalFormat = InfoOf(desc.format).internalFormat;
    if (desc.multisampled != 0) {
        const GPUAdapterCapabilities* caps = CapabilitiesOf(renderer);
        // Uses the adapter's largest sample count. Without capabilities it passes 0, which gives
        // single-sampled storage.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, caps != nullptr ? caps->maxMultisampleCount : 0,
                                         static_cast<GLenum>(internalFormat), static_cast<GLsizei>(width),
                                         static_cast<GLsizei>(height));
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, static_cast<GLenum>(internalFormat), static_cast<GLsizei>(width),
                              static_cast<GLsizei>(height));
    }
    // The result is held instead of returned at once, so that the renderbuffer is unbound on
    // success and on failure alike.
    int32_t result = 0;
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        ZEL_LOG_INFO("DepthBuffer: glRenderbufferStorage: error: %s", ErrorText(error));
        result = -3;
    } else if (out != nullptr) {
        *out = desc;
        out->width = width;
        out->height = height;
        out->renderTarget = 0;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return result;
}

DepthBuffer::DepthBuffer(SZELGPUAPI api)
{
    if (api == kApiOpenGL) {
        impl = std::make_unique<OGLDepthBufferImpl>();
    }
}

DepthBuffer::~DepthBuffer()
{
    // The GL renderbuffer goes first, so GetOGLImpl already returns null while the renderer erases
    // its entries for this buffer.
    impl.reset();
    if (renderer) {
        renderer->internalEraseDepthBuffer(this);
        renderer->internal_memory_DepthBufferRemove(memorySize);
    }
    renderer.reset();
}

int32_t DepthBuffer::createDepthBuffer(const RendererPtr& owner, ZEL_GPU_DESC_TEXTURE description)
{
    renderer = owner;
    description.renderTarget = 0;
    const int32_t result = impl ? impl->createDepthBuffer(owner.get(), description, &desc) : -10;
    // Runs after a failed creation too; desc then still has its initial zero size, and zero bytes
    // are added.
    if (renderer) {
        const GPUAdapterCapabilities* caps = renderer->GetCapabilities();
        memorySize = TextureMemorySize(desc, caps != nullptr ? caps->maxMultisampleCount : 1);
        renderer->internal_memory_DepthBufferAdd(memorySize);
    }
    return result;
}

OGLFBO::~OGLFBO() { OGLFBO::Destroy(); }

void OGLFBO::Destroy()
{
    colorTargetCount = 0;
    if (glFramebuffer != 0) {
        glDeleteFramebuffers(1, &glFramebuffer);
        // Zeroing the name lets the destructor call Destroy again without a second deletion.
        glFramebuffer = 0;
    }
}

std::string FramebufferStatusText(uint32_t status)
{
    // Each text must contain exactly one conversion that takes an unsigned number, since snprintf
    // below passes only status. For 0x8CDD the message ends in "Unsupported (0x8CDD)".
    const char* format = "ERROR: FBO: error generating FBO (0x%04X)";
    switch (status) {
    case 0x8CD6:
        format = "ERROR: FBO: Check the status of each attachment (0x%04X)";
        break;
    case 0x8CD7:
        format = "ERROR: FBO: Attach at least one buffer to the FBO (0x%04X)";
        break;
    case 0x8CDA:
        format = "ERROR: FBO: Incomplete format (0x%04X)";
        break;
    case 0x8CDB:
        format = "ERROR: FBO: Check that all attachments enabled via glDrawBuffers exist in FBO (0x%04X)";
        break;
    case 0x8CDC:
        format = "ERROR: FBO: Check that the buffer specified via glReadBuffer exists in FBO (0x%04X)";
        break;
    case 0x8CDD:
        format = "ERROR: FBO: Unsupported (0x%04X)";
        break;
    case 0x8D56:
        format = "ERROR: FBO: Reconsider formats used for attached buffers (0x%04X)";
        break;
    case 0x8DA9:
        format = "ERROR: FBO: Make sure the number of samples for each attachment is the same (0x%04X)";
        break;
    default:
        break;
    }
    char text[160];
    std::snprintf(text, sizeof(text), format, status);
    return text;
}

// The depth buffer, color targets and their count must be filled in beforehand. Returns 0 or -3;
// after a failure the name stays in glFramebuffer for Destroy to delete.
int32_t OGLFBO::Create()
{
    DrainErrors();
    glGenFramebuffers(1, &glFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, glFramebuffer);
    if (depthBuffer != nullptr && depthBuffer->GetOGLImpl() != nullptr) {
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  depthBuffer->GetOGLImpl()->glRenderbuffer);
    }
    // The second bound protects the four-element array from a larger count. The attachment number
    // follows the array index, so targets A, null, B with a count of 3 fill attachments 0 and 2.
    for (uint32_t i = 0; i < colorTargetCount && i < colorTargets.size(); ++i) {
        if (colorTargets[i] != nullptr && colorTargets[i]->GetOGLImpl() != nullptr) {
            // GL_TEXTURE_2D can be fixed here because createRenderTarget makes its textures on
            // that target; the final 0 is the mipmap level.
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D,
                                   colorTargets[i]->GetOGLImpl()->glTexture, 0);
        }
    }
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        ZEL_LOG_INFO("Renderer: FBO Creation: error: %s", ErrorText(error));
        return -3;
    }
    // Completeness is a separate question from GL errors: each attach call can succeed and the
    // combination still be unusable. GL_FRAMEBUFFER here means the draw binding set above.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        ZEL_LOG_INFO("%s", FramebufferStatusText(status).c_str());
        return -3;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, glFramebuffer);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        ZEL_LOG_INFO("Renderer: FBO Creation: error: %s", ErrorText(error));
        return -3;
    }
    return 0;
}

} // namespace GPU
