/*
 * Turns renderer calls into OpenGL calls and leaves out those that would change nothing. Setters
 * compare the new value with the current render state, store it and then send it, so OpenGL and
 * that state must change together. Offscreen targets go through framebuffer objects kept in
 * fboCache_, where currentFBO_ holds one more reference to the bound one. The default framebuffer
 * and the clear values are remembered per context instead, and are sent again whenever the context
 * is unknown or different. Before a render target or depth buffer goes away, its cached
 * framebuffers have to be erased through the internalErase calls.
 */
#include "GPU/Renderer/OGL/OGLRenderer.h"

#include <algorithm>
#include <functional>

#include "GPU/Renderer/OGL/GLHeaders.h"
// After the extension prototypes.
#include <GL/glu.h>

#include "GPU/Renderer/OGL/OGLMesh.h"
#include "GPU/Renderer/OGL/OGLShaderProgramImpl.h"
#include "GPU/Renderer/ShaderProgram.h"
#include "Log/ZelLog.h"

namespace GPU {
namespace {

const char* ErrorText(GLenum error) { return reinterpret_cast<const char*>(gluErrorString(error)); }

// Position counts as well as identity: targets {A, B} and {B, A} are two bindings, because shader
// output 0 would land in a different texture. A null depth buffer matches only a framebuffer made
// without one.
bool SameBinding(const OGLFBO& fbo, uint32_t count, RenderTarget2D* const* targets, DepthBuffer* depthBuffer)
{
    if (fbo.colorTargetCount != count || fbo.depthBuffer != depthBuffer) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (fbo.colorTargets[i] != targets[i]) {
            return false;
        }
    }
    return true;
}

// Gives 0, OpenGL's name for no texture, when the texture is null or has no OpenGL part.
GLuint TextureName(const Texture* texture)
{
    const OGLTexture2DImpl* impl = texture != nullptr ? texture->GetOGLImpl() : nullptr;
    return impl != nullptr ? impl->glTexture : 0;
}

// Falls back to GL_TEXTURE_2D because 0 is not a target that glBindTexture accepts.
GLenum TextureTarget(const Texture* texture)
{
    const OGLTexture2DImpl* impl = texture != nullptr ? texture->GetOGLImpl() : nullptr;
    return impl != nullptr && impl->glTarget != 0 ? impl->glTarget : GL_TEXTURE_2D;
}

} // namespace

// drawBuffers_ sends shader output i to colour attachment i; SetRenderTarget passes its first
// count entries. The default swap chain exists from here on, before Create has run.
OGLRenderer::OGLRenderer(SZELGPUAPI api, GPUService* service)
    : Renderer(api, service),
      drawBuffers_{GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3},
      defaultSwapChain_(std::make_shared<SwapChain>())
{
}

OGLRenderer::~OGLRenderer()
{
    // The cache owns one reference each; a renderer dropped without Shutdown still frees them.
    ReleaseCurrentFBO();
    for (auto it = fboCache_.rbegin(); it != fboCache_.rend(); ++it) {
        (*it)->Release();
    }
    fboCache_.clear();
}

// Needs a current context, since the sample limit is read from it. That query has to come before
// fillInGPUCapabilities, which copies maxSamples_.
int32_t OGLRenderer::Create(const ZEL_GPU_DESC_RENDERER& /*desc*/, const GPULayoutPtr& /*layout*/,
                            const DisplaySettingsPtr& /*displaySettings*/)
{
    // glGetIntegerv leaves its output alone when it fails, so the limit then reads 0.
    maxSamples_ = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
    ZEL_LOG_INFO("Renderer: MSAA Max. Samples %d", maxSamples_);
    initializePools();
    fillInGPUCapabilities();
    return 0;
}

// Keeps a capabilities object that is already there and makes one only when there is none. The
// OpenGL details are filled only if the object has the OpenGL type; the sample count is set on
// whichever type it is.
void OGLRenderer::fillInGPUCapabilities()
{
    if (!capabilities_) {
        capabilities_ = std::make_unique<OGLGPUAdapterCapabilities>();
    }
    if (auto* ogl = dynamic_cast<OGLGPUAdapterCapabilities*>(capabilities_.get())) {
        ogl->fillCapabilitiesSpecific();
    }
    capabilities_->maxMultisampleCount = maxSamples_;
}

// Null never counts as a known context, so the next UnBindRenderTargets and the next Clear send
// their values again, even if a new context has the old one's handle.
void OGLRenderer::ForgetContextState()
{
    defaultTargetBoundIn_ = nullptr;
    clearValuesIn_ = nullptr;
}

// Drops the current framebuffer and the references in the render state before the cache gives up
// its own. The emptied cache leaves the destructor nothing to release a second time. GetSwapChain
// answers null from here on.
void OGLRenderer::Shutdown()
{
    defaultSwapChain_.reset();
    ReleaseCurrentFBO();
    UnBindRenderTargets();
    for (auto it = fboCache_.rbegin(); it != fboCache_.rend(); ++it) {
        (*it)->Release();
    }
    fboCache_.clear();
    UnBindResources();
    Renderer::Shutdown();
}

// One swap chain serves whichever display is asked for.
std::shared_ptr<SwapChain> OGLRenderer::GetSwapChain(const DispSet_UniqueIdentifier& /*display*/)
{
    return defaultSwapChain_;
}

// Gives back only the extra reference taken in SetRenderTarget; the cache still holds its own, so
// the framebuffer lives on. Calling it twice in a row is harmless, as the pointer is null by then.
void OGLRenderer::ReleaseCurrentFBO()
{
    if (currentFBO_ != nullptr) {
        currentFBO_->Release();
        currentFBO_ = nullptr;
    }
}

// Updates the render state first and goes to OpenGL only if a target, the depth buffer or the swap
// chain differed. Targets beyond kMaxRenderTargets are ignored. An empty span or a missing render
// state gives -3.
int32_t OGLRenderer::SetRenderTarget(gsl::span<RenderTarget2D* const> targets,
                                     const std::shared_ptr<DepthBuffer>& depthBuffer)
{
    if (targets.empty()) {
        ZEL_LOG_INFO("Renderer: Invalid SetRenderTarget Count");
        return -3;
    }
    if (!currentRenderState_) {
        return -3;
    }
    RenderState& state = *currentRenderState_;
    const auto count = static_cast<uint32_t>(std::min<size_t>(targets.size(), RenderState::kMaxRenderTargets));
    bool changed = false;
    // A swap chain in the state means that the default framebuffer is bound, so leaving it counts
    // as a change even when the targets compare equal.
    if (state.swapChain) {
        state.swapChain.reset();
        changed = true;
    }
    state.renderTargetCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        if (state.renderTargets[i].get() != targets[i]) {
            state.renderTargets[i].reset(targets[i]);
            changed = true;
        }
    }
    if (state.depthBuffer != depthBuffer) {
        state.depthBuffer = depthBuffer;
        changed = true;
    }
    if (!changed) {
        return 0;
    }
    OGLFBO* fbo = getCorrespondingFBO(count, targets.data(), depthBuffer.get());
    if (fbo == nullptr) {
        return -3;
    }
    // Releasing the old framebuffer before taking the new one cannot destroy either, because the
    // cache holds a reference to both.
    if (fbo != currentFBO_) {
        ReleaseCurrentFBO();
        fbo->AddRef();
        currentFBO_ = fbo;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo->glFramebuffer);
    glDrawBuffers(static_cast<GLsizei>(count), drawBuffers_.data());
    // The default framebuffer is no longer the bound one. Without this, UnBindRenderTargets would
    // skip its bind and drawing would go on into these targets.
    defaultTargetBoundIn_ = nullptr;
    return 0;
}

// Tries the current framebuffer first, as the likeliest match, then the cache in order, and makes
// a new one last. The reference from new belongs to the cache, so a caller that keeps the pointer
// must add its own, as SetRenderTarget does.
OGLFBO* OGLRenderer::getCorrespondingFBO(uint32_t count, RenderTarget2D* const* targets, DepthBuffer* depthBuffer)
{
    if (currentFBO_ != nullptr && SameBinding(*currentFBO_, count, targets, depthBuffer)) {
        return currentFBO_;
    }
    for (OGLFBO* fbo : fboCache_) {
        if (fbo != nullptr && SameBinding(*fbo, count, targets, depthBuffer)) {
            return fbo;
        }
    }
    // Making it binds it.
    defaultTargetBoundIn_ = nullptr;
    auto* fbo = new OGLFBO();
    fbo->depthBuffer = depthBuffer;
    fbo->colorTargetCount = count;
    std::copy(targets, targets + count, fbo->colorTargets.begin());
    fbo->Create();
    fboCache_.push_back(fbo);
    return fbo;
}

// Drawing to a swap chain means drawing to the default framebuffer, which UnBindRenderTargets
// binds. The swap chain is stored afterwards because that call clears it. A null swap chain just
// unbinds.
int32_t OGLRenderer::SetRenderTarget(const std::shared_ptr<SwapChain>& swapChain)
{
    UnBindRenderTargets();
    if (!swapChain || !currentRenderState_) {
        return 0;
    }
    currentRenderState_->swapChain = swapChain;
    currentRenderState_->renderTargetCount = 0;
    return 0;
}

// Binds framebuffer 0 with its back buffer and empties the targets, swap chain and depth buffer of
// the render state.
void OGLRenderer::UnBindRenderTargets()
{
    const void* context = CurrentContextKey();
    // The bind is skipped only if this same context is known to have the default framebuffer
    // bound. That holds because code that binds another draw framebuffer sets
    // defaultTargetBoundIn_ to null.
    if (context == nullptr || context != defaultTargetBoundIn_) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const GLenum back = GL_BACK_LEFT;
        glDrawBuffers(1, &back);
        defaultTargetBoundIn_ = context;
    }
    if (currentRenderState_) {
        currentRenderState_->swapChain.reset();
        for (auto& target : currentRenderState_->renderTargets) {
            target.reset();
        }
        currentRenderState_->depthBuffer.reset();
    }
    ReleaseCurrentFBO();
}

void OGLRenderer::internalEraseRenderTarget(RenderTarget2D* target) { destroyCorrespondingFBOWithCertainRenderTarget(target); }

void OGLRenderer::internalEraseDepthBuffer(DepthBuffer* depthBuffer)
{
    destroyCorrespondingFBOWithCertainDepthBuffer(depthBuffer);
}

// Cached framebuffers are matched by target address, so the entries that name a target must go
// when it does. One target may sit in several combinations, hence the walk through the whole
// cache.
void OGLRenderer::destroyCorrespondingFBOWithCertainRenderTarget(RenderTarget2D* target)
{
    if (target == nullptr) {
        return;
    }
    for (auto it = fboCache_.begin(); it != fboCache_.end();) {
        OGLFBO* fbo = *it;
        // Looks at the first colorTargetCount entries alone; the slots after them are not part of
        // the binding.
        const bool holds = fbo != nullptr && std::find(fbo->colorTargets.begin(),
                                                        fbo->colorTargets.begin() + fbo->colorTargetCount,
                                                        target) != fbo->colorTargets.begin() + fbo->colorTargetCount;
        if (!holds) {
            ++it;
            continue;
        }
        // Unbinding first gives up the extra reference and points OpenGL at framebuffer 0, so the
        // Release below is left with the cache's reference. The cache itself is not changed by
        // this, and the iterator stays valid.
        if (fbo == currentFBO_) {
            ZEL_LOG_INFO("Renderer: Render Target is still bounded to the pipeline! Will set this to NULL!!");
            UnBindRenderTargets();
            ReleaseCurrentFBO();
        }
        fbo->Release();
        it = fboCache_.erase(it);
    }
}

void OGLRenderer::destroyCorrespondingFBOWithCertainDepthBuffer(DepthBuffer* depthBuffer)
{
    // Framebuffers without a depth buffer store null here, for example those made by
    // ResolveResource. Without this check a null argument would match and destroy all of them.
    if (depthBuffer == nullptr) {
        return;
    }
    for (auto it = fboCache_.begin(); it != fboCache_.end();) {
        OGLFBO* fbo = *it;
        if (fbo == nullptr || fbo->depthBuffer != depthBuffer) {
            ++it;
            continue;
        }
        if (fbo == currentFBO_) {
            ZEL_LOG_INFO("Renderer: Depth Buffer is still bounded to the pipeline! Will set this to NULL (Unbinding "
                         "the FBO) !!");
            UnBindRenderTargets();
            ReleaseCurrentFBO();
        }
        fbo->Release();
        it = fboCache_.erase(it);
    }
}

// The flags are bits: 0x1 colour, 0x2 depth, 0x4 stencil, so 0x3 clears colour and depth. The
// clear itself is sent on each call; only the setting of the clear values is saved.
void OGLRenderer::Clear(uint64_t flags, const Zel::Vector4D<float>& colour, float depth)
{
    const void* context = CurrentContextKey();
    // Clear values belong to a context, and just one context is remembered. Two contexts that take
    // turns therefore get the values sent at each switch.
    const bool known = context != nullptr && context == clearValuesIn_;
    if (!known || colour.x != clearColour_.x || colour.y != clearColour_.y || colour.z != clearColour_.z ||
        colour.w != clearColour_.w) {
        glClearColor(colour.x, colour.y, colour.z, colour.w);
    }
    if (!known || depth != clearDepth_) {
        glClearDepth(depth);
    }
    clearValuesIn_ = context;
    clearColour_ = colour;
    clearDepth_ = depth;
    GLbitfield mask = 0;
    if ((flags & 0x1) != 0) {
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & 0x2) != 0) {
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & 0x4) != 0) {
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
}

// A null program, or one whose implementation is not the OpenGL one, selects program 0.
void OGLRenderer::SetShaderProgram(const std::shared_ptr<ShaderProgram>& program)
{
    if (!currentRenderState_ || currentRenderState_->shaderProgram == program) {
        return;
    }
    currentRenderState_->shaderProgram = program;
    const auto* impl = program ? dynamic_cast<const OGLShaderProgramImpl*>(program->GetImpl()) : nullptr;
    glUseProgram(impl != nullptr ? impl->GetGLProgram() : 0);
}

int32_t OGLRenderer::CreateVertexBuffer(InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER desc,
                                        std::shared_ptr<VertexBuffer>& out)
{
    return CreateOGLVertexBuffer(this, layout, desc, out);
}

int32_t OGLRenderer::CreateIndexBuffer(ZEL_GPU_DESC_INDEXBUFFER desc, std::shared_ptr<IndexBuffer>& out)
{
    return CreateOGLIndexBuffer(this, desc, out);
}

// The null index description is what asks for a mesh without indices.
int32_t OGLRenderer::CreateMesh(InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER vertexDesc,
                                std::shared_ptr<GPUMesh>& out)
{
    return CreateOGLMesh(this, layout, vertexDesc, nullptr, out);
}

int32_t OGLRenderer::CreateMesh(InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER vertexDesc,
                                ZEL_GPU_DESC_INDEXBUFFER indexDesc, std::shared_ptr<GPUMesh>& out)
{
    // The address is that of this call's own parameter and is good only until the call returns.
    return CreateOGLMesh(this, layout, vertexDesc, &indexDesc, out);
}

// Binds a texture to a unit and brings its sampling in line with the slot. An unchanged texture
// returns before any OpenGL call; a slot out of range or a missing render state gives -3.
int32_t OGLRenderer::SetResource(int slot, Texture* texture)
{
    if (slot < 0 || slot >= RenderState::kTextureSlots || !currentRenderState_) {
        return -3;
    }
    RenderState& state = *currentRenderState_;
    if (state.textures[slot].get() == texture) {
        return 0;
    }
    state.textures[slot].reset(texture);
    // glBindTexture acts on the active unit, so the unit has to be chosen first.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slot));
    if (texture == nullptr) {
        glBindTexture(GL_TEXTURE_2D, 0);
        return 0;
    }
    const GLenum target = TextureTarget(texture);
    glEnable(target);
    glBindTexture(target, TextureName(texture));
    // OpenGL keeps these sampling parameters in the texture, not in the unit, so each texture
    // remembers the state it last got. If it comes from a slot with another state, this slot's
    // state is applied now. A zero state is recorded without being sent.
    const SamplerState slotState = state.samplerStates[slot];
    if (texture->GetTextureSamplerState() != slotState) {
        texture->SetTextureSamplerState(slotState);
        if (slotState.value != 0) {
            apply(slotState, texture, slot);
        }
    }
    return 0;
}

int32_t OGLRenderer::SetSamplerState(int slot, SamplerState samplerState)
{
    if (slot < 0 || slot >= RenderState::kTextureSlots || !currentRenderState_) {
        return -3;
    }
    RenderState& state = *currentRenderState_;
    Texture* texture = state.textures[slot].get();
    // The slot's value alone is not enough: the bound texture may have taken a different state
    // through another slot. The call is skipped only if both agree, or if the slot agrees and has
    // no texture.
    if (state.samplerStates[slot] == samplerState &&
        (texture == nullptr || texture->GetTextureSamplerState() == samplerState)) {
        return 0;
    }
    state.samplerStates[slot] = samplerState;
    if (texture != nullptr) {
        if (samplerState.value != 0) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slot));
            apply(samplerState, texture, slot);
        }
        texture->SetTextureSamplerState(samplerState);
    }
    return 0;
}

// Clears the units that hold a texture and leaves the slots' sampler states, which SetResource
// uses for the next texture put there.
int32_t OGLRenderer::UnBindResources()
{
    if (!currentRenderState_) {
        return 0;
    }
    for (int slot = 0; slot < RenderState::kTextureSlots; ++slot) {
        if (currentRenderState_->textures[slot]) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slot));
            glBindTexture(GL_TEXTURE_2D, 0);
            currentRenderState_->textures[slot].reset();
        }
    }
    return 0;
}

// Copies the whole colour image of source to destination by a framebuffer blit, which also
// resolves multisampled sources. Both go through cached framebuffers with one colour target and no
// depth buffer.
int32_t OGLRenderer::ResolveResource(Texture* destination, Texture* source)
{
    if (destination == nullptr) {
        ZEL_LOG_INFO("Renderer: ResolveResource: Destination Texture NULL pointer Passed");
        return -3;
    }
    if (source == nullptr) {
        ZEL_LOG_INFO("Renderer: ResolveResource: Source Texture NULL pointer Passed");
        return -3;
    }
    // Only render targets can be framebuffer attachments.
    auto* destinationTarget = dynamic_cast<RenderTarget2D*>(destination);
    auto* sourceTarget = dynamic_cast<RenderTarget2D*>(source);
    OGLFBO* destinationFBO = destinationTarget != nullptr ? getCorrespondingFBO(1, &destinationTarget, nullptr) : nullptr;
    if (destinationFBO == nullptr) {
        ZEL_LOG_INFO("Renderer: ResolveResource: Invalid Destination OGL FBO!");
        return -3;
    }
    OGLFBO* sourceFBO = sourceTarget != nullptr ? getCorrespondingFBO(1, &sourceTarget, nullptr) : nullptr;
    if (sourceFBO == nullptr) {
        ZEL_LOG_INFO("Renderer: ResolveResource: Invalid Source OGL FBO!");
        return -3;
    }
    // Both lookups must be finished before these binds, because making a framebuffer binds it and
    // would replace one of them.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sourceFBO->glFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, destinationFBO->glFramebuffer);
    const auto& from = source->GetDesc();
    const auto& to = destination->GetDesc();
    glBlitFramebuffer(0, 0, static_cast<GLint>(from.width), static_cast<GLint>(from.height), 0, 0,
                      static_cast<GLint>(to.width), static_cast<GLint>(to.height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Puts back the draw framebuffer that was in use before the copy. The default one is then
    // marked as unknown, so the next UnBindRenderTargets binds it again.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, currentFBO_ != nullptr ? currentFBO_->glFramebuffer : 0);
    defaultTargetBoundIn_ = nullptr;
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        ZEL_LOG_INFO("Renderer: ResolveResource: error: %s", ErrorText(error));
        return -3;
    }
    return 0;
}

// The flip needs the height of what is drawn to, so targets are set before the viewport. With a
// target 1080 high, a viewport at y 100 with height 200 gets y = 1080 - 100 - 200 = 780. The first
// render target decides, then the swap chain; with neither, y goes through as it is.
int32_t OGLRenderer::SetViewport(const GPURect& viewport)
{
    if (!currentRenderState_) {
        return -3;
    }
    RenderState& state = *currentRenderState_;
    if (state.viewport == viewport) {
        return 0;
    }
    state.viewport = viewport;
    // Top-left origin to OpenGL's bottom-left one.
    int32_t y = viewport.y;
    if (state.renderTargets[0]) {
        y = static_cast<int32_t>(state.renderTargets[0]->GetDesc().height) - viewport.y - viewport.height;
    } else if (state.swapChain) {
        y = static_cast<int32_t>(state.swapChain->height) - viewport.y - viewport.height;
    }
    glViewport(viewport.x, y, viewport.width, viewport.height);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        ZEL_LOG_INFO("Renderer: glViewport: error: %s", ErrorText(error));
        return -3;
    }
    return 0;
}

void OGLRenderer::SetDepthStencilState(DepthStencilState state)
{
    if (!currentRenderState_ || currentRenderState_->depthStencilState == state) {
        return;
    }
    currentRenderState_->depthStencilState = state;
    apply(state);
}

// Sends the zero state without comparing, unlike SetDepthStencilState, so OpenGL is brought to it
// whatever was recorded. It does so without a render state too.
void OGLRenderer::ResetDepthStencilState()
{
    if (currentRenderState_) {
        currentRenderState_->depthStencilState = DepthStencilState{0};
    }
    apply(DepthStencilState{0});
}

// blendingEnabled_ mirrors GL_BLEND and starts false, as OpenGL does. Switching GL_BLEND elsewhere
// would make this check skip a call that is needed.
void OGLRenderer::SetBlendingEnabled(bool enabled)
{
    if (blendingEnabled_ == enabled) {
        return;
    }
    blendingEnabled_ = enabled;
    if (enabled) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
}

void OGLRenderer::SetBlendState(BlendState state)
{
    if (!currentRenderState_ || currentRenderState_->blendState == state) {
        return;
    }
    currentRenderState_->blendState = state;
    // With blending off the rest of the state has no effect, so only the switch is sent.
    if (state.value == BlendState::kOff) {
        SetBlendingEnabled(false);
        return;
    }
    SetBlendingEnabled(true);
    apply(state);
}

void OGLRenderer::ResetBlendState()
{
    if (currentRenderState_) {
        currentRenderState_->blendState = BlendState{BlendState::kOff};
    }
    SetBlendingEnabled(false);
}

void OGLRenderer::SetRasterizerState(RasterizerState state)
{
    if (!currentRenderState_ || currentRenderState_->rasterizerState == state) {
        return;
    }
    currentRenderState_->rasterizerState = state;
    apply(state);
}

void OGLRenderer::ResetRasterizerState()
{
    if (currentRenderState_) {
        currentRenderState_->rasterizerState = RasterizerState{0};
    }
    apply(RasterizerState{0});
}

int32_t OGLRenderer::CreateTexture2DOGL(ZEL_GPU_DESC_TEXTURE desc, const ZEL_GPU_DESC_TEXTURE_DATA* data,
                                        uint32_t target, Texture2D** out)
{
    // Capturing by reference is enough, since MakeTexture runs the function before it returns.
    return MakeTexture(out, [&](Texture2D& texture) { return texture.createOGL(RendererPtr(this), desc, data, target); });
}

int32_t OGLRenderer::CreateOGLTexture2DShell(ZEL_GPU_DESC_TEXTURE desc, uint32_t name, uint32_t target,
                                             Texture2D** out)
{
    return MakeTexture(out, [&](Texture2D& texture) {
        return texture.createOGLTextureShell(RendererPtr(this), desc, name, target);
    });
}

// Shared frame of both texture creators. A negative result releases the new texture and leaves
// *out untouched; otherwise the reference from new passes to the caller, and the result is
// returned unchanged.
int32_t OGLRenderer::MakeTexture(Texture2D** out, const std::function<int32_t(Texture2D&)>& create)
{
    if (out == nullptr) {
        ZEL_LOG_INFO("Renderer: CreateTexture2D: Texture NULL pointer Passed");
        return -3;
    }
    auto* texture = new Texture2D(GetAPI(), false);
    const int32_t result = create(*texture);
    if (result < 0) {
        ZEL_LOG_INFO("Renderer: CreateTexture2D: Failure!");
        texture->Release();
        return result;
    }
    *out = texture;
    return result;
}

} // namespace GPU
