/*
 * Drives fixed-function OpenGL and Cg programs through a main context that the renderer creates,
 * sets up and finally destroys. The context in use is held locked in currentContext_, which
 * changes hands in MakeCurrentAndLock and UnlockCurrent. During a pass the state setters compare
 * each request with passStates_ and skip what the driver already has; starting or changing a
 * target drops that record. A render target's frame buffer stays bound after its pass, with
 * surfaceUnbound_ naming the context concerned, until BindSurfaceFrameBuffer puts the surface
 * back. BindMapping records what it enabled so that UnbindMappingImpl and ForgetSamplers can undo
 * it.
 */
#include "Renderer/platform_specific/OGL/RendererOGL.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "Log/ZelLog.h"
#include "Renderer/Mapping.h"
#include "Renderer/ShaderProgram.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/CgSamplerTables.h"
#include "Renderer/platform_specific/OGL/FrameBufferObject.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/platform_specific/OGL/MappingImplOGL.h"
#include "Renderer/platform_specific/OGL/MeshOGL.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"
#include "Renderer/platform_specific/OGL/TransformationMatrixOGL.h"
#include "SystemAdapters/Linux/LinuxDisplayProperties.h"

namespace GPU_OLD {

namespace {

// A blend code is an index into these tables, so the order of the entries is what gives the codes
// their meaning: equation 2 is reverse subtract.
constexpr GLenum kEquations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
constexpr GLenum kSourceFactors[] = {GL_ZERO,      GL_ONE,       GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                                     GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
// Differs from the source table in entries 2 and 3, which take the source colour here and the
// destination colour there.
constexpr GLenum kDestinationFactors[] = {GL_ZERO,      GL_ONE,       GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                          GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA,
                                          GL_ONE_MINUS_DST_ALPHA};

// Codes outside the tables take the first entry (add, zero).
template <size_t N>
GLenum Lookup(const GLenum (&table)[N], int32_t code)
{
    return code >= 0 && static_cast<size_t>(code) < N ? table[code] : table[0];
}

// A unit's texture matrix, loaded as values: the driver finds a matrix
// loaded again unchanged and has nothing to redo at the next draw. Flipped
// is the identity translated by (0, 1, 0) and scaled by (1, -1, 1), to the
// bit (the scale turns the zeros of its column negative).
constexpr std::array<GLfloat, 16> kUpright = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Stored column by column. A coordinate t becomes 1 - t, so 0.25 samples at 0.75.
constexpr std::array<GLfloat, 16> kFlipped = {1, 0, 0, 0, -0.0F, -1, -0.0F, -0.0F, 0, 0, 1, 0, 0, 1, 0, 1};

std::string Text(GLenum name)
{
    // glGetString gives null on an error, and a std::string must not be built from null.
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text != nullptr ? std::string(text) : std::string();
}

GLint Integer(GLenum name)
{
    // Starts at 0 because a failed query leaves the variable untouched.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

} // namespace

float SnapRefreshRate(double measured)
{
    const auto r = static_cast<int64_t>(measured);
    int64_t best = 30;
    int64_t distance = std::llabs(30 - r);
    {
        // 25 has to be tried apart, as the loop starts at twice the base rates. It wins up to 27;
        // from 28 on 30 is closer.
        const int64_t d25 = std::llabs(25 - r);
        if (d25 < distance) {
            best = 25;
            distance = d25;
        }
    }
    for (int64_t k = 2;; ++k) {
        const int64_t d25 = std::llabs(25 * k - r);
        const int64_t d30 = std::llabs(30 * k - r);
        // A tie goes to the multiple of 30: 55 lies 5 from both 50 and 60 and gives 60.
        const int64_t candidate = d25 < d30 ? 25 * k : 30 * k;
        const int64_t d = std::min(d25, d30);
        if (d >= distance) {
            break;
        }
        best = candidate;
        distance = d;
    }
    return static_cast<float>(best);
}

// A failed step sets the status and returns early, leaving the later set-up undone, so the status
// has to be checked before the renderer is used.
RendererOGL::RendererOGL(std::shared_ptr<GLPlatform> platform, std::shared_ptr<CgSamplerTables> tables,
                         DisplayProperties* display, Int2 size, const RendererOptions& options, Renderer* share)
    : Renderer(display, size, options, share)
    , platform_(std::move(platform))
    , tables_(std::move(tables))
{
    // A null share, or one that is not an OpenGL renderer, gives null here and a context that
    // shares nothing.
    auto* shareOGL = dynamic_cast<RendererOGL*>(share);
    if (platform_ != nullptr) {
        mainContext_ = platform_->CreateContext(display, size.x, size.y,
                                                shareOGL != nullptr ? shareOGL->GetMainContext() : nullptr);
    }
    if (!mainContext_) {
        SetStatus(Result::kPlatform);
        return;
    }
    ZEL_LOG_INFO("Created Context : %p", static_cast<void*>(mainContext_.get()));
    // The swap interval concerns a window's buffer swaps, so an off-screen context is not asked
    // for it. A refusal fails the whole renderer.
    if (options.verticalSync && mainContext_->HasWindow() && !mainContext_->SetSwapInterval(1)) {
        SetStatus(Result::kPlatform);
        return;
    }
    // The OpenGL calls below act on whichever context is current, hence the check before the first
    // of them.
    const ScopedCurrentContext current(mainContext_.get());
    if (!current.IsCurrent()) {
        SetStatus(Result::kPlatform);
        return;
    }
    glFrontFace(GL_CCW);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_COLOR_MATERIAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // With an alignment of 4 each pixel row starts on a multiple of four bytes: a row of 5 bytes
    // takes up 8.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glShadeModel(GL_SMOOTH);
    glPolygonOffset(1.0F, 1.0F);
    glPixelTransferf(GL_ALPHA_BIAS, 0.0F);
    const std::string extensions = Text(GL_EXTENSIONS);
    // Widened character by character; IsExtensionSupported widens the name it looks for in the
    // same way.
    extensions_.assign(extensions.begin(), extensions.end());
    ZEL_LOG_INFO("Graphics Renderer : %s", Text(GL_RENDERER).c_str());
    ZEL_LOG_INFO("Graphics Vendor : %s", Text(GL_VENDOR).c_str());
    ZEL_LOG_INFO("Graphics Version : %s", Text(GL_VERSION).c_str());
    // A non-zero rate from the display makes MeasureDisplayRefreshRate return it without
    // measuring; 0 leaves the measurement to be done.
    if (const auto* properties = dynamic_cast<const LinuxDisplayProperties*>(display)) {
        refreshRate_ = static_cast<float>(properties->refreshRate);
    }
}

RendererOGL::~RendererOGL()
{
    // The tick callback holds a plain pointer to this renderer, so the ticks have to end before
    // its members go.
    if (tickSource_) {
        tickSource_->Stop();
    }
    // The matrices and everything else go before the context.
    modelView_.reset();
    projection_.reset();
    // The lock is given back while the context still exists; UnlockCurrent may also need the
    // context to put the surface's frame buffer back.
    if (mainContext_ && currentContext_ == mainContext_.get()) {
        UnlockCurrent();
    }
    mainContext_.reset();
}

// Asks the window system first, as a window may have been resized. Without a context, after a
// failed query or for an empty surface, the answer is the size held in size_.
Int2 RendererOGL::GetSurfaceSize() const
{
    int width = 0;
    int height = 0;
    if (mainContext_ && mainContext_->GetSurfaceSize(width, height) && width > 0 && height > 0) {
        return {width, height};
    }
    return size_;
}

CGcontext RendererOGL::GetCgContext() const noexcept
{
    return tables_ ? tables_->context : nullptr;
}

bool RendererOGL::IsExtensionSupported(const std::string& name) const
{
    // One character for one is enough, since OpenGL extension names are plain ASCII.
    const std::wstring wide(name.begin(), name.end());
    return extensions_.find(wide) != std::wstring::npos || extensionsSecond_.find(wide) != std::wstring::npos;
}

// Fills the capabilities from the main context, which has to be current for the string and integer
// queries.
void RendererOGL::DetectCapabilities()
{
    const ScopedCurrentContext current(mainContext_.get());
    RendererCapabilities& c = capabilities_;
    c.textureEnvAdd = IsExtensionSupported("GL_ARB_texture_env_add");
    c.dot3 = IsExtensionSupported("GL_ARB_texture_env_dot3");
    c.blendSubtract = IsExtensionSupported("GL_EXT_blend_subtract");
    c.blendMinMax = IsExtensionSupported("GL_EXT_blend_minmax");
    c.rectangleTextures = IsExtensionSupported("GL_ARB_texture_rectangle");
    c.depthTextures = IsExtensionSupported("GL_ARB_depth_texture");
    // Uploads are plain on this platform; the buffer extension only answers the question.
    c.pixelBuffers = IsExtensionSupported("GL_ARB_pixel_buffer_object");
    // Either extension name counts, as it does for the texture swizzle below.
    c.frameBufferObjects =
        IsExtensionSupported("GL_EXT_framebuffer_object") || IsExtensionSupported("GL_ARB_framebuffer_object");
    c.nonPowerOfTwoTextures = IsExtensionSupported("GL_ARB_texture_non_power_of_two");
    c.textureSwizzle =
        IsExtensionSupported("GL_ARB_texture_swizzle") || IsExtensionSupported("GL_EXT_texture_swizzle");
    c.maxTextureSize = Integer(GL_MAX_TEXTURE_SIZE);
    c.textureUnits = Integer(GL_MAX_TEXTURE_UNITS);
    // The shader version is not read from the driver: it is 2.0 when Cg supports the ARB program
    // profile and 0.0 otherwise.
    c.pixelShaderMajor = cgGLIsProfileSupported(CG_PROFILE_ARBFP1) ? 2 : 0;
    c.pixelShaderMinor = 0;
    c.value512 = 512;
    c.vertexShaderMajor = cgGLIsProfileSupported(CG_PROFILE_ARBVP1) ? 2 : 0;
    c.vertexShaderMinor = 0;
    c.last = 0;
    const auto* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    // A null vendor string becomes an empty one, which matches neither name.
    c.atiGraphics = IsATIVendor(vendor != nullptr ? vendor : "");
}

// Case counts: a vendor string with the word "Corporation" holds "ati" in small letters and does
// not match.
bool RendererOGL::IsATIVendor(std::string_view vendor)
{
    return vendor.find("ATI") != std::string_view::npos || vendor.find("AMD") != std::string_view::npos;
}

// SetRenderTarget and BindMapping cast implementations back to TextureImplOGL unchecked, so this
// has to go on returning that type.
std::unique_ptr<TextureImpl> RendererOGL::CreateTextureImplementation(Texture* texture)
{
    return std::make_unique<TextureImplOGL>(texture, this);
}

std::unique_ptr<MappingImpl> RendererOGL::CreateMappingImplementation(Mapping* mapping)
{
    return std::make_unique<MappingImplOGL>(mapping, this);
}

std::unique_ptr<Mesh> RendererOGL::CreateMesh(int32_t vertexCount, int32_t indexCount, int32_t primitive,
                                              const VertexFormat& format)
{
    return std::make_unique<MeshOGL>(this, vertexCount, indexCount, primitive, format);
}

std::unique_ptr<TransformationMatrix> RendererOGL::CreateMatrix(int32_t mode)
{
    return std::make_unique<TransformationMatrixOGL>(this, mode);
}

void* RendererOGL::GetNativeView() const
{
    return mainContext_ ? mainContext_->GetNativeView() : nullptr;
}

bool RendererOGL::TakeExposure()
{
    return mainContext_ && mainContext_->TakeExposure();
}

// Hands the renderer over from the context it holds to another one, or to none for null. The new
// lock is taken before the old one is dropped; passing the context already held therefore locks it
// twice for a moment, which the lock has to allow on one thread. After a failure no context is
// held, the previous one included.
GPUResultCode RendererOGL::MakeCurrentAndLock(GLContext* context)
{
    // Leaving a context whose surface is unbound restores the surface first. When the same context
    // is asked for again, the target's frame buffer stays bound.
    if (surfaceUnbound_ != nullptr && context != surfaceUnbound_) {
        BindSurfaceFrameBuffer();
    }
    GLContext* previous = currentContext_;
    // Cleared up front, so a failed MakeCurrent leaves null here and not a context whose lock is
    // about to be dropped.
    currentContext_ = nullptr;
    GPUResultCode result = Result::kOK;
    if (context != nullptr) {
        context->Lock();
        if (context->MakeCurrent()) {
            currentContext_ = context;
        } else {
            context->Unlock();
            result = Result::kPlatform;
        }
    } else {
        GLContext::ReleaseCurrent();
    }
    if (previous != nullptr) {
        previous->Unlock();
    }
    return result;
}

// Gives up the main context's lock in the middle of a frame; true means that it was held by this
// thread and has been released.
bool RendererOGL::ReleaseFrameContext()
{
    // The main context is current only on the thread that holds its lock:
    // asked on any other thread, the frame's state is not read.
    GLContext* main = mainContext_.get();
    if (main == nullptr || !main->IsCurrent() || !inFrame_ || currentContext_ != main) {
        return false;
    }
    UnlockCurrent();
    return true;
}

void RendererOGL::UnlockCurrent()
{
    // Done while the lock is still held, so the next holder finds the surface's frame buffer
    // bound.
    BindSurfaceFrameBuffer();
    if (currentContext_ != nullptr) {
        GLContext* context = currentContext_;
        // The member is cleared before the unlock, because another thread may take the context the
        // moment the lock is free.
        currentContext_ = nullptr;
        context->Unlock();
    }
}

void RendererOGL::ClearDepth(float depth)
{
    glClearDepth(depth);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void RendererOGL::Clear(const Float4& colour)
{
    if (currentContext_ == nullptr) {
        return;
    }
    // A render target is already bound by SetRenderTarget, so its buffer is cleared directly.
    if (target_ != nullptr) {
        glClearColor(colour.x, colour.y, colour.z, colour.w);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // The last target's frame buffer may still be bound after its pass; without this call the
    // clear would land in that target and not on the surface.
    BindSurfaceFrameBuffer();
    const ScopedCurrentContext current(currentContext_);
    // Clearing an incomplete frame buffer is an OpenGL error, so such a clear is left out.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glClearColor(colour.x, colour.y, colour.z, colour.w);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

// Uses the driver's model-view stack to do the multiplication. The product comes back column by
// column, as OpenGL stores matrices, and the matrix mode is left at GL_MODELVIEW.
std::array<float, 16> RendererOGL::GetModelViewProjectionMatrix()
{
    std::array<float, 16> projection{};
    std::array<float, 16> product{};
    glMatrixMode(GL_MODELVIEW);
    // The pop at the end brings back the caller's model-view matrix, which the load below
    // overwrites.
    glPushMatrix();
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
    // P x MV: load P, then multiply MV onto it.
    std::array<float, 16> modelView{};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView.data());
    glLoadMatrixf(projection.data());
    glMultMatrixf(modelView.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, product.data());
    glPopMatrix();
    return product;
}

// State codes 0 to 3 stand for blending, depth test, lighting and normalizing, in the order of the
// table; others are ignored.
void RendererOGL::SetRenderState(int32_t state, bool enable)
{
    static constexpr GLenum kStates[] = {GL_BLEND, GL_DEPTH_TEST, GL_LIGHTING, GL_NORMALIZE};
    if (state < 0 || state > 3) {
        return;
    }
    // The record is 1 for on, 0 for off and -1 for unknown, which equals neither request and so
    // lets the next one through.
    int8_t& known = passStates_.enabled[static_cast<size_t>(state)];
    const int8_t wanted = enable ? 1 : 0;
    if (rendering_ && known == wanted) {
        return;
    }
    // Outside a pass the driver is called but nothing is remembered, so the first request inside a
    // pass is sent again.
    known = rendering_ ? wanted : int8_t{-1};
    if (enable) {
        glEnable(kStates[state]);
    } else {
        glDisable(kStates[state]);
    }
}

// Expects OpenGL enumerants, not blend codes; SetBlendMode and SetBlendModeSeparate translate
// first.
void RendererOGL::SetBlend(uint32_t equation, uint32_t colourSource, uint32_t colourDestination,
                           uint32_t alphaSource, uint32_t alphaDestination, bool separate)
{
    const std::array<uint32_t, 5> wanted = {equation, colourSource, colourDestination, alphaSource, alphaDestination};
    // The separate flag need not be compared: SetBlendMode passes its two factors again for alpha,
    // so five equal values blend alike through either OpenGL call.
    if (rendering_ && passStates_.blendKnown && passStates_.blend == wanted) {
        return;
    }
    passStates_.blendKnown = rendering_;
    passStates_.blend = wanted;
    glBlendEquation(equation);
    if (separate) {
        glBlendFuncSeparate(colourSource, colourDestination, alphaSource, alphaDestination);
    } else {
        glBlendFunc(colourSource, colourDestination);
    }
}

// Equation 0, source 4 and destination 5 give add, GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA, the
// usual transparency. The alpha channel takes the same factors.
void RendererOGL::SetBlendMode(const BlendMode& mode)
{
    const GLenum source = Lookup(kSourceFactors, mode.source);
    const GLenum destination = Lookup(kDestinationFactors, mode.destination);
    SetBlend(Lookup(kEquations, mode.equation), source, destination, source, destination, false);
}

void RendererOGL::SetBlendModeSeparate(const BlendModeSeparate& mode)
{
    SetBlend(Lookup(kEquations, mode.equation), Lookup(kSourceFactors, mode.colorSource),
             Lookup(kDestinationFactors, mode.colorDestination), Lookup(kSourceFactors, mode.alphaSource),
             Lookup(kDestinationFactors, mode.alphaDestination), true);
}

void RendererOGL::SetFillMode(int32_t mode)
{
    // Mode 1 draws lines and 2 points; other values fill.
    const GLenum polygonMode = mode == 1 ? GL_LINE : (mode == 2 ? GL_POINT : GL_FILL);
    if (rendering_ && passStates_.polygonMode == polygonMode) {
        return;
    }
    // 0 is none of the three polygon modes, so it serves as the unknown mark.
    passStates_.polygonMode = rendering_ ? polygonMode : 0;
    glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
}

// Mode 0 culls back faces, 1 front faces, and other values turn culling off. Which faces are front
// follows from the counter-clockwise winding set in the constructor.
void RendererOGL::SetCullMode(int32_t mode)
{
    // The codes that mean no culling are folded into 2, so that 2 followed by 5 is seen as no
    // change.
    const int32_t cullMode = mode == 0 || mode == 1 ? mode : 2;
    if (rendering_ && passStates_.cullMode == cullMode) {
        return;
    }
    passStates_.cullMode = rendering_ ? cullMode : -1;
    if (mode == 0 || mode == 1) {
        glCullFace(mode == 0 ? GL_BACK : GL_FRONT);
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

GPUResultCode RendererOGL::OnBeginDefaultTarget()
{
    ForgetPassStates();
    BindSurfaceFrameBuffer();
    return Result::kOK;
}

GPUResultCode RendererOGL::OnBeginOutput(int32_t)
{
    ForgetPassStates();
    BindSurfaceFrameBuffer();
    return Result::kOK;
}

// Puts back the surface's frame buffer and viewport in the context where a render target replaced
// them, and does nothing when the surface is already bound. Clear, PresentImpl and the starts of
// surface passes rely on it.
void RendererOGL::BindSurfaceFrameBuffer()
{
    // Emptied at once, so a second call has nothing left to do.
    GLContext* context = std::exchange(surfaceUnbound_, nullptr);
    if (context == nullptr) {
        return;
    }
    const ScopedCurrentContext current(context);
    if (current.IsCurrent()) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(surfaceViewport_[0], surfaceViewport_[1], surfaceViewport_[2], surfaceViewport_[3]);
    }
}

// Binds the target's frame buffer and then locks its context. The surface is not restored when the
// pass ends, which saves rebinding between successive targets of one context.
GPUResultCode RendererOGL::SetRenderTarget(Texture2D*, TextureImpl* implementation)
{
    ForgetPassStates();
    // The target is this renderer's (BeginRenderToTexture checks): its implementation is the OpenGL one.
    auto* textureOGL = static_cast<TextureImplOGL*>(implementation);
    FrameBufferObject* frameBuffer = textureOGL != nullptr ? textureOGL->GetFrameBuffer() : nullptr;
    if (frameBuffer == nullptr) {
        return Result::kPlatform;
    }
    GLContext* context = frameBuffer->GetContext();
    // Name 0 means there is no frame-buffer object to bind: switching to the context is enough.
    if (frameBuffer->GetFrameBufferName() != 0) {
        // If the surface is already unbound in this context, the current viewport belongs to the
        // previous target. Saving it again would later give the surface the wrong viewport.
        if (surfaceUnbound_ != context) {
            BindSurfaceFrameBuffer();
            // The surface's viewport, put back with the surface's frame buffer.
            const ScopedCurrentContext current(context);
            if (current.IsCurrent()) {
                glGetIntegerv(GL_VIEWPORT, surfaceViewport_.data());
            }
        }
        if (frameBuffer->BindForPass(textureOGL->GetName()) == Result::kOK) {
            // The binding set the whole target's viewport: a pass that asks
            // for the same sets nothing again.
            const Int2 size = frameBuffer->GetSize();
            // For a 512 x 256 target the record is 0, 0, 512, 256, and ApplyViewport returns early
            // when the pass asks for just that.
            passStates_.viewportKnown = true;
            passStates_.viewport = {0, 0, size.x, size.y};
        }
        // Noted even when the binding failed, so the surface's frame buffer and viewport are put
        // back in that case too.
        surfaceUnbound_ = context;
    }
    return MakeCurrentAndLock(context);
}

// Goes back to the main context after a render target. If the target used another context,
// MakeCurrentAndLock restores the surface on the way.
GPUResultCode RendererOGL::RestoreDefaultTarget()
{
    ForgetPassStates();
    if (target_ == nullptr) {
        return Result::kOK;
    }
    // The target's frame buffer stays bound until something needs the surface's.
    MakeCurrentAndLock(mainContext_.get());
    return Result::kOK;
}

// Disables the Cg samplers that BindMapping enabled and empties their table entries, so that no
// handle is kept for a program no longer bound.
void RendererOGL::ForgetSamplers()
{
    if (!tables_) {
        return;
    }
    const int units = std::min(capabilities_.textureUnits, CgSamplerTables::kUnits);
    // One bit per unit. With units 0 and 2 in use the value is 5: unit 1 is passed over and the
    // loop ends at 3, where 5 >> 3 is 0.
    const uint32_t set = std::exchange(tables_->samplerUnits, 0U);
    for (int i = 0; i < units && (set >> i) != 0; ++i) {
        if (((set >> i) & 1U) == 0) {
            continue;
        }
        auto& vertex = tables_->vertexSamplers[static_cast<size_t>(i)];
        auto& pixel = tables_->pixelSamplers[static_cast<size_t>(i)];
        if (vertex != nullptr) {
            cgGLDisableTextureParameter(vertex);
            vertex = nullptr;
        }
        if (pixel != nullptr) {
            cgGLDisableTextureParameter(pixel);
            pixel = nullptr;
        }
    }
}

// Sets up each unit that has a texture: binding, sampling and texture matrix first, then either
// the program's parameters or the fixed-function combiners.
GPUResultCode RendererOGL::BindMapping(Mapping* mapping, MappingImpl* implementation)
{
    // Has to come before the loop, which overwrites the sampler handles of the previous binding.
    ForgetSamplers();
    enabledTargets_.fill(0);
    // The mapping's own renderer made its implementation (SetMapping checks).
    auto* mappingOGL = static_cast<MappingImplOGL*>(implementation);
    if (mappingOGL == nullptr) {
        return Result::kBadMapping;
    }
    // The bound program's stages, looked up once for every unit.
    const bool programmed = program_ != nullptr && tables_;
    CGprogram pixelProgram = programmed ? program_->GetPixelProgram() : nullptr;
    CGprogram vertexProgram = programmed ? program_->GetVertexProgram() : nullptr;
    for (int i = 0; i < mapping->GetUnitCount(); ++i) {
        const MappingUnitOGL& unit = mappingOGL->GetUnit(i);
        Texture* texture = mapping->GetTexture(i);
        if (texture == nullptr || unit.texture == 0) {
            continue;
        }
        // The enable, binding, matrix and combiner calls below all act on the active unit, so it
        // is chosen first.
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        // A pixel program samples what is bound whatever the unit's enable:
        // toggled every pass, the enable costs the driver a revalidation of
        // its fixed-function texturing at each draw.
        const bool sampledByProgram = pixelProgram != nullptr;
        if (!sampledByProgram) {
            glEnable(unit.target);
        }
        if (static_cast<size_t>(i) < enabledTargets_.size()) {
            // Tells UnbindMappingImpl what to undo: a target to disable, or a mark that nothing
            // was enabled.
            enabledTargets_[static_cast<size_t>(i)] = sampledByProgram ? kSampledByProgram : unit.target;
        }
        glBindTexture(unit.target, unit.texture);
        const int32_t dimension = texture->GetDimension();
        // Every texture of an OpenGL renderer has the OpenGL implementation.
        auto* textureOGL = static_cast<TextureImplOGL*>(texture->GetImplementation());
        // Wrap modes beyond the texture's dimensions are compared as 0, so a changed wrapR on a
        // flat texture does not count as a difference.
        const TextureImplOGL::Sampling sampling = {unit.minFilter, unit.magFilter, unit.wrapS,
                                                   dimension >= 2 ? unit.wrapT : 0, dimension >= 3 ? unit.wrapR : 0};
        // Filters and wraps belong to the texture object and outlast the binding, so they are sent
        // again only when they differ or cannot be compared.
        if (textureOGL == nullptr || textureOGL->NeedsSampling(unit.texture, sampling)) {
            glTexParameteri(unit.target, GL_TEXTURE_MIN_FILTER, unit.minFilter);
            glTexParameteri(unit.target, GL_TEXTURE_MAG_FILTER, unit.magFilter);
            glTexParameteri(unit.target, GL_TEXTURE_WRAP_S, unit.wrapS);
            if (dimension >= 2) {
                glTexParameteri(unit.target, GL_TEXTURE_WRAP_T, unit.wrapT);
            }
            if (dimension >= 3) {
                glTexParameteri(unit.target, GL_TEXTURE_WRAP_R, unit.wrapR);
            }
        }
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(texture->HasFlag(TEXTURE_FLIP_VERTICAL) ? kFlipped.data() : kUpright.data());
        // Model-view is the mode the renderer leaves selected after its own matrix work.
        glMatrixMode(GL_MODELVIEW);
        if (programmed) {
            const auto slot = static_cast<size_t>(i);
            const char* samplerName = tables_->samplerNames[slot].c_str();
            if (CGparameter sampler = cgGetUnitParameter(pixelProgram, CgUnitParameter::kSampler, i, samplerName)) {
                // The bit is what makes ForgetSamplers visit this unit.
                tables_->samplerUnits |= 1U << slot;
                tables_->pixelSamplers[slot] = sampler;
                cgGLSetTextureParameter(sampler, unit.texture);
                cgGLEnableTextureParameter(sampler);
            }
            if (CGparameter sampler = cgGetUnitParameter(vertexProgram, CgUnitParameter::kSampler, i, samplerName)) {
                tables_->samplerUnits |= 1U << slot;
                tables_->vertexSamplers[slot] = sampler;
                cgGLSetTextureParameter(sampler, unit.texture);
                cgGLEnableTextureParameter(sampler);
            }
            if (CGparameter matrix = cgGetUnitParameter(vertexProgram, CgUnitParameter::kMatrix, i,
                                                        tables_->matrixNames[slot].c_str())) {
                // A vertex program bypasses the fixed-function texture transform, so it gets the
                // matrix loaded above, flip included, as a parameter.
                cgGLSetStateMatrixParameter(matrix, CG_GL_TEXTURE_MATRIX, CG_GL_MATRIX_IDENTITY);
            }
            // The texture's size in texels, for programs that read it and for rectangle lookups.
            // Only Texture2D makes textures of two dimensions.
            if (dimension == 2) {
                const auto* flat = static_cast<const Texture2D*>(texture);
                const char* extent = tables_->extentNames[slot].c_str();
                for (CGprogram stage : {pixelProgram, vertexProgram}) {
                    if (CGparameter size = cgGetUnitParameter(stage, CgUnitParameter::kExtent, i, extent)) {
                        cgGLSetParameter2f(size, static_cast<float>(flat->GetWidth()),
                                           static_cast<float>(flat->GetHeight()));
                    }
                }
            }
            continue;
        }
        // Fixed-function path: the combine mode is what brings the functions, sources and operands
        // below into effect.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, unit.colorFunction);
        for (int n = unit.colorOperandCount - 1; n >= 0; --n) {
            // The source and operand enumerants are consecutive, so n picks the argument: a count
            // of 2 sets argument 1, then argument 0.
            glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB + static_cast<GLenum>(n), unit.colorSources[n]);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB + static_cast<GLenum>(n), unit.colorOperands[n]);
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, unit.alphaFunction);
        for (int n = unit.alphaOperandCount - 1; n >= 0; --n) {
            glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA + static_cast<GLenum>(n), unit.alphaSources[n]);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA + static_cast<GLenum>(n), unit.alphaOperands[n]);
        }
    }
    return Result::kOK;
}

GPUResultCode RendererOGL::UnbindMappingImpl()
{
    if (mapping_ == nullptr) {
        return Result::kOK;
    }
    for (int i = 0; i < mapping_->GetUnitCount(); ++i) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        const auto slot = static_cast<size_t>(i);
        // A recorded unit is undone without asking the driver.
        if (slot < enabledTargets_.size() && enabledTargets_[slot] != 0) {
            if (enabledTargets_[slot] != kSampledByProgram) {
                glDisable(enabledTargets_[slot]);
            }
            enabledTargets_[slot] = 0;
            continue;
        }
        // With no record the driver is asked instead. The search stops at the first enabled
        // target.
        for (const GLenum target : {GLenum{GL_TEXTURE_2D}, GLenum{GL_TEXTURE_RECTANGLE_ARB}, GLenum{GL_TEXTURE_3D}}) {
            if (glIsEnabled(target)) {
                glDisable(target);
                break;
            }
        }
    }
    glActiveTexture(GL_TEXTURE0);
    return Result::kOK;
}

GPUResultCode RendererOGL::OnShaderProgramUnbound()
{
    ForgetSamplers();
    return Result::kOK;
}

GPUResultCode RendererOGL::PresentImpl()
{
    BindSurfaceFrameBuffer();
    if (mainContext_ && mainContext_->HasWindow()) {
        return mainContext_->SwapBuffers() ? Result::kOK : Result::kPresentFailed;
    }
    // Without a window there is nothing to swap; waiting for the commands to finish completes the
    // picture instead.
    glFinish();
    return Result::kOK;
}

void RendererOGL::ApplyViewport(Int2 origin, Int2 size)
{
    // Inside a render target y is counted from the other edge: with a height of 600, an origin of
    // 100 and a size of 200 it becomes 600 - 100 - 200 = 300. On the surface it is passed on
    // unchanged.
    const int32_t y = target_ != nullptr ? target_->GetHeight() - origin.y - size.y : origin.y;
    const std::array<int32_t, 4> viewport = {origin.x, y, size.x, size.y};
    if (rendering_ && passStates_.viewportKnown && passStates_.viewport == viewport) {
        return;
    }
    passStates_.viewportKnown = rendering_;
    passStates_.viewport = viewport;
    glViewport(origin.x, y, size.x, size.y);
}

void RendererOGL::SetRefreshTickSource(std::unique_ptr<RefreshTickSource> source)
{
    tickSource_ = std::move(source);
}

// Measures the time between two display ticks, blocking the caller for at most the wait limit. The
// result, or the default after a timeout, is kept in refreshRate_, so later calls return at once.
float RendererOGL::MeasureDisplayRefreshRate()
{
    if (refreshRate_ != 0.0F) {
        return refreshRate_;
    }
    if (!tickSource_ && mainContext_ && mainContext_->HasWindow() && platform_) {
        tickSource_ = platform_->CreateTickSource(*mainContext_);
    }
    // Off screen, or without ticks, nothing can be measured.
    if (!tickSource_ || !mainContext_ || !mainContext_->HasWindow()) {
        refreshRate_ = kDefaultRefreshRate;
        return refreshRate_;
    }
    {
        const std::lock_guard lock(measureMutex_);
        // Armed before Start, because OnRefreshTick drops ticks that arrive while this is false.
        measuring_ = true;
        lastTick_ = 0.0;
    }
    tickSource_->Start([this](double seconds) { OnRefreshTick(seconds); });
    {
        std::unique_lock lock(measureMutex_);
        // The condition is tested before sleeping, so a measurement that finished before the wait
        // began is not missed.
        measured_.wait_for(lock, std::chrono::milliseconds(kRefreshWaitMilliseconds), [this] { return !measuring_; });
        // After a timeout this makes a late tick leave the rate alone.
        measuring_ = false;
    }
    // Called without the mutex, which the tick callback takes: stopping under it could block
    // against a callback still running.
    tickSource_->Stop();
    const std::lock_guard lock(measureMutex_);
    if (refreshRate_ == 0.0F) {
        refreshRate_ = kDefaultRefreshRate;
    }
    return refreshRate_;
}

void RendererOGL::OnRefreshTick(double seconds)
{
    bool done = false;
    {
        const std::lock_guard lock(measureMutex_);
        if (!measuring_) {
            return;
        }
        // A lastTick_ of 0 means no tick yet. Requiring a later time also keeps the division away
        // from zero and negative intervals.
        if (lastTick_ > 0.0 && seconds > lastTick_) {
            refreshRate_ = SnapRefreshRate(1.0 / (seconds - lastTick_));
            measuring_ = false;
            done = true;
        }
        lastTick_ = seconds;
    }
    // Notified after the mutex is released, so the woken thread does not run straight into a held
    // lock.
    if (done) {
        measured_.notify_all();
    }
}

} // namespace GPU_OLD
