/*
 * Implements the part of the drawing device that does not depend on the graphics API: the record
 * of current state, saving and restoring it, and the creation of programs, textures, targets and
 * depth buffers. Restoring goes through the virtual setters, so the derived renderer does the
 * actual binding. The record exists only between Create and Shutdown, which is why methods that
 * read it test for null first. The creation methods share one pattern: build the object,
 * initialise it, and hand it out only if the result is not negative.
 */
#include "GPU/Renderer/Renderer.h"

#include "Log/ZelLog.h"
#include "GPU/Renderer/ShaderProgram.h"

namespace GPU {

// The cast selects the GPUObject overload; without it the function would call itself without end.
void intrusive_ptr_add_ref(const Renderer* renderer) { intrusive_ptr_add_ref(static_cast<const GPUObject*>(renderer)); }
void intrusive_ptr_release(const Renderer* renderer) { intrusive_ptr_release(static_cast<const GPUObject*>(renderer)); }

Renderer::Renderer(SZELGPUAPI api, GPUService* service) : GPUObjectNew(api), service_(service) {}

// Does not call destroyPools: the derived part is already gone here, so an override could no
// longer run. Pools have to be released through Shutdown, while the object is still whole.
Renderer::~Renderer()
{
    capabilities_.reset();
    creationError_.clear();
    currentRenderState_.reset();
    layout_.reset();
    displaySettings_.reset();
}

int32_t Renderer::Create(const ZEL_GPU_DESC_RENDERER& desc, const GPULayoutPtr& layout,
                         const DisplaySettingsPtr& displaySettings)
{
    creationError_.clear();
    currentRenderState_ = std::make_shared<RenderState>();
    layout_ = layout;
    // A clone is kept instead of the caller's pointer, and null stays null. The layout, in
    // contrast, is shared with the caller.
    displaySettings_ = displaySettings ? displaySettings->clone() : nullptr;
    description_ = desc;
    return 0;
}

void Renderer::Shutdown()
{
    // The record goes first, dropping its references to textures, targets and programs before the
    // pools are destroyed. An override of destroyPools therefore finds no current state.
    currentRenderState_.reset();
    destroyPools();
    displaySettings_.reset();
    layout_.reset();
}

// Takes a snapshot that SetRenderState can put back later. The output pointer is replaced only on
// success, so a failure leaves the caller's earlier snapshot in place.
int32_t Renderer::CreateRenderState(uint64_t include, uint64_t exclude, std::unique_ptr<RenderState>& out)
{
    auto state = std::make_unique<RenderState>();
    // Stands in when there is no current state. The snapshot then holds default values, but its
    // flags are still set, so restoring it applies those defaults.
    static const RenderState kEmpty;
    const int32_t result = state->create(include, exclude, currentRenderState_ ? *currentRenderState_ : kEmpty);
    if (result < 0) {
        ZEL_LOG_INFO("Renderer: CreateRenderState: Failure!");
        return result;
    }
    out = std::move(state);
    return result;
}

// Replays the groups named in the snapshot's flags and leaves the others as they are. Results of
// the individual setters are not passed on: any non-null state returns 0.
int32_t Renderer::SetRenderState(const RenderState* state)
{
    if (state == nullptr) {
        ZEL_LOG_INFO("Renderer: SetRenderState: RenderState NULL pointer Passed");
        return -3;
    }
    const uint64_t flags = state->flags;
    if ((flags & RenderState::kOutputBinding) != 0) {
        // A swap chain takes precedence over render targets. If the snapshot has neither, the
        // present binding stays; nothing is unbound.
        if (state->swapChain) {
            SetRenderTarget(state->swapChain);
        } else if (state->renderTargetCount != 0) {
            // Going from three targets to one, for example, unbinds first, so that the new set
            // does not merely overlay part of the larger one.
            if (currentRenderState_ && currentRenderState_->renderTargetCount > state->renderTargetCount) {
                UnBindRenderTargets();
            }
            if (state->renderTargets[0]) {
                RenderTarget2D* targets[RenderState::kMaxRenderTargets] = {};
                // The count is a plain field, so it is capped at the four entries of both arrays.
                // The raw pointers are borrowed; the snapshot holds the references during the
                // call.
                const uint32_t count = std::min<uint32_t>(state->renderTargetCount, RenderState::kMaxRenderTargets);
                for (uint32_t i = 0; i < count; ++i) {
                    targets[i] = state->renderTargets[i].get();
                }
                SetRenderTarget(gsl::span<RenderTarget2D* const>(targets, count), state->depthBuffer);
            }
        }
    }
    // Matrices have no setter and live only in the record, so they are copied directly, unless the
    // record is being restored onto itself. This comes before the shader step so that parameters
    // applied there can see the restored matrices.
    if ((flags & RenderState::kMatrices) != 0 && currentRenderState_ && currentRenderState_.get() != state) {
        currentRenderState_->worldMatrix = state->worldMatrix;
        currentRenderState_->viewMatrix = state->viewMatrix;
        currentRenderState_->projectionMatrix = state->projectionMatrix;
    }
    if ((flags & RenderState::kTextures) != 0) {
        for (int slot = 0; slot < RenderState::kTextureSlots; ++slot) {
            // Empty slots are passed on as null too, which replaces whatever was bound there since
            // the snapshot.
            SetResource(slot, state->textures[slot].get());
        }
    }
    if ((flags & RenderState::kSamplers) != 0) {
        for (int slot = 0; slot < RenderState::kTextureSlots; ++slot) {
            SetSamplerState(slot, state->samplerStates[slot]);
        }
    }
    if ((flags & RenderState::kShader) != 0) {
        SetShaderProgram(state->shaderProgram);
        // Must follow SetShaderProgram, because the program is looked up in the current record and
        // not taken from the snapshot.
        ApplyShaderParameters();
    }
    if ((flags & RenderState::kDepthStencil) != 0) {
        SetDepthStencilState(state->depthStencilState);
    }
    if ((flags & RenderState::kBlend) != 0) {
        SetBlendState(state->blendState);
    }
    if ((flags & RenderState::kRasterizer) != 0) {
        SetRasterizerState(state->rasterizerState);
    }
    if ((flags & RenderState::kViewport) != 0) {
        SetViewport(state->viewport);
    }
    return 0;
}

void Renderer::ApplyShaderParameters()
{
    if (currentRenderState_ && currentRenderState_->shaderProgram) {
        currentRenderState_->shaderProgram->ApplyShaderParameters(this);
    }
}

// Forwards through the virtual overload, so a derived class that overrides the ranged version
// receives these calls as well.
int32_t Renderer::DrawMesh(gsl::not_null<GPUMesh*> mesh, int count) { return DrawMesh(mesh, 0, count); }

int32_t Renderer::DrawMesh(gsl::not_null<GPUMesh*> mesh, int first, int count)
{
    // A static empty pointer lets both branches below yield a reference, so no shared pointer is
    // copied for each draw.
    static const std::shared_ptr<ShaderProgram> kNone;
    return mesh->render(this, currentRenderState_ ? currentRenderState_->shaderProgram : kNone, first, count);
}

int32_t Renderer::CreateShaderProgram(boost::string_ref vertexSource, boost::string_ref pixelSource,
                                      boost::string_ref name, const std::vector<std::string>& defines,
                                      std::shared_ptr<ShaderProgram>& out)
{
    // On failure the local pointer destroys the half-made program and the caller's pointer is
    // untouched.
    auto program = std::make_shared<ShaderProgram>(GetAPI());
    const int32_t result = program->create(this, vertexSource, pixelSource, name, defines);
    if (result < 0) {
        ZEL_LOG_INFO("Renderer: CreateShaderProgram: Failure!");
        return result;
    }
    out = std::move(program);
    return result;
}

int32_t Renderer::CreateTexture2D(ZEL_GPU_DESC_TEXTURE desc, const ZEL_GPU_DESC_TEXTURE_DATA* data, Texture2D** out)
{
    if (out == nullptr) {
        ZEL_LOG_INFO("Renderer: CreateTexture2D: Texture NULL pointer Passed");
        return -3;
    }
    auto* texture = new Texture2D(GetAPI(), false);
    const int32_t result = texture->create(RendererPtr(this), desc, data);
    if (result < 0) {
        ZEL_LOG_INFO("Renderer: CreateTexture2D: Failure!");
        // The object is reference counted, so it is given up with Release, not delete. On success
        // no reference is added or dropped, so the one it was created with passes to the caller.
        texture->Release();
        return result;
    }
    *out = texture;
    return result;
}

int32_t Renderer::CreateRenderTarget(ZEL_GPU_DESC_TEXTURE desc, RenderTarget2D** out)
{
    if (out == nullptr) {
        ZEL_LOG_INFO("Renderer: CreateRenderTarget: RenderTarget NULL pointer Passed");
        return -3;
    }
    auto* target = new RenderTarget2D(GetAPI());
    const int32_t result = target->createRenderTarget(RendererPtr(this), desc);
    if (result < 0) {
        ZEL_LOG_INFO("Renderer: CreateRenderTarget: Failure!");
        target->Release();
        return result;
    }
    *out = target;
    return result;
}

int32_t Renderer::CreateDepthBuffer(ZEL_GPU_DESC_TEXTURE desc, std::shared_ptr<DepthBuffer>& out)
{
    auto depthBuffer = std::make_shared<DepthBuffer>(GetAPI());
    const int32_t result = depthBuffer->createDepthBuffer(RendererPtr(this), desc);
    if (result < 0) {
        ZEL_LOG_INFO("Renderer: CreateDepthBuffer: Failure!");
        return result;
    }
    out = std::move(depthBuffer);
    return result;
}

// Clears outputs, all eight texture and sampler slots, the program and the fixed-function states.
// The viewport and the matrix stacks are not reset.
int32_t Renderer::UnBindAll()
{
    UnBindRenderTargets();
    for (int slot = 0; slot < RenderState::kTextureSlots; ++slot) {
        SetResource(slot, nullptr);
    }
    for (int slot = 0; slot < RenderState::kTextureSlots; ++slot) {
        SetSamplerState(slot, SamplerState{});
    }
    SetShaderProgram(nullptr);
    ApplyShaderParameters();
    ResetDepthStencilState();
    ResetBlendState();
    ResetRasterizerState();
    return 0;
}

// Starts with the depth test off and blending at kOff, whose factors decode to one for the source
// and zero for the destination. It calls virtual setters, so the derived renderer must be ready to
// take them.
int32_t Renderer::initializePools()
{
    SetDepthStencilState(DepthStencilState{0});
    SetBlendState(BlendState{BlendState::kOff});
    return 0;
}

} // namespace GPU
