/*
 * Keeps the order of frames, passes and bindings for one drawing context, and leaves the graphics
 * API work to virtual hooks. The flags rendering_ and target_ stop passes from nesting, while
 * mapping_ and program_ remember what is bound so that it can be unbound before a replacement or
 * at the end of a pass. A pass put off with SetPendingPass is drawn at the points where later work
 * could depend on it. Init must run after construction, since it creates the matrices and
 * capabilities through hooks of the derived class.
 */
#include "Renderer/Renderer.h"

#include <utility>

#include "Renderer/GraphicalObject.h"
#include "Renderer/Mapping.h"
#include "Renderer/Mesh.h"
#include "Renderer/ShaderProgram.h"
#include "Renderer/Texture.h"
#include "Renderer/TransformationMatrix.h"

namespace GPU_OLD {

Renderer::Renderer(DisplayProperties* display, Int2 size, const RendererOptions& options, Renderer* share)
    : Object("Renderer")
    , display_(display)
    , size_(size)
    , share_(share)
    , options_(options)
{
}

Renderer::~Renderer() = default;

GPUResultCode Renderer::Init()
{
    modelView_ = CreateMatrix(MATRIX_MODELVIEW);
    projection_ = CreateMatrix(MATRIX_PROJECTION);
    // Comes before the limits below, which depend on the detected shader models, and before
    // OnInitialized, so that hook sees the final values.
    DetectCapabilities();
    // Shader limits that follow from the shader models.
    if (capabilities_.pixelShaderMajor == 2) {
        capabilities_.pixelLimits[0] = 0;
        capabilities_.pixelLimits[1] = 32;
        capabilities_.pixelLimits[2] = 0;
    }
    if (capabilities_.vertexShaderMajor == 2) {
        capabilities_.vertexLimits[0] = 0;
        capabilities_.vertexLimits[2] = 0;
    }
    return OnInitialized();
}

GPUResultCode Renderer::BeginFrame()
{
    const GPUResultCode result = MakeCurrentAndLockMain();
    inFrame_ = true;
    return result;
}

void Renderer::DrawPendingPass()
{
    // Taken first: the pass draws through the renderer's own passes.
    if (PendingPass* pass = std::exchange(pending_, nullptr)) {
        pass->DrawPending(*this);
    }
}

GPUResultCode Renderer::EndFrame()
{
    // Has to come before the unlock, because the pass still draws with the context.
    DrawPendingPass();
    UnlockCurrent();
    inFrame_ = false;
    ++frameCount_;
    return Result::kOK;
}

GPUResultCode Renderer::BeginRender(int32_t output)
{
    // The pending pass may open and close passes of its own, so it runs before this one sets its
    // flags; otherwise its begin would return kPassState.
    DrawPendingPass();
    if (rendering_ || target_ != nullptr) {
        return Result::kPassState;
    }
    const GPUResultCode result = output == -1 ? OnBeginDefaultTarget() : OnBeginOutput(output);
    target_ = nullptr;
    rendering_ = true;
    ResetRenderStates();
    return result;
}

GPUResultCode Renderer::BeginRenderToTexture(Texture2D* texture)
{
    if (rendering_ || target_ != nullptr) {
        return Result::kPassState;
    }
    if (texture == nullptr || !texture->IsValid()) {
        return Result::kEmptySize;
    }
    if (texture->GetRenderer() != this) {
        return Result::kOtherRenderer;
    }
    // Drawn before the target is set: a pass run inside it ends with RestoreDefaultTarget and
    // would undo the new target.
    DrawPendingPass();
    const GPUResultCode result = SetRenderTarget(texture, texture->GetImplementation());
    target_ = texture;
    rendering_ = true;
    // Each pass starts from the same states and identity matrices, so callers set theirs after
    // beginning it.
    ResetRenderStates();
    return result;
}

GPUResultCode Renderer::EndRender()
{
    if (!rendering_) {
        return Result::kPassState;
    }
    // Bindings don't outlive a pass; a caller sets its program and mapping again in the next one.
    if (program_ != nullptr) {
        UnbindShaderProgram();
    }
    if (mapping_ != nullptr) {
        UnbindMapping();
    }
    const GPUResultCode result = RestoreDefaultTarget();
    target_ = nullptr;
    rendering_ = false;
    return result;
}

GPUResultCode Renderer::Present()
{
    if (rendering_) {
        return Result::kPassState;
    }
    DrawPendingPass();
    return PresentImpl();
}

GPUResultCode Renderer::SetMapping(Mapping* mapping)
{
    if (mapping == nullptr || !mapping->IsValid()) {
        return Result::kBadMapping;
    }
    if (mapping->GetRenderer() != this) {
        return Result::kOtherRenderer;
    }
    // UnbindMapping clears mapping_ even when it fails, so after this return no mapping is
    // recorded.
    if (mapping_ != nullptr && UnbindMapping() != Result::kOK) {
        return Result::kPlatform;
    }
    mapping_ = mapping;
    return BindMapping(mapping, mapping->GetImplementation());
}

GPUResultCode Renderer::UnbindMapping()
{
    const GPUResultCode result = UnbindMappingImpl();
    mapping_ = nullptr;
    return result;
}

GPUResultCode Renderer::SetShaderProgram(ShaderProgram* program, bool skipOwnerCheck)
{
    if (program == nullptr || !program->IsValid()) {
        return Result::kBadProgram;
    }
    // With skipOwnerCheck a program made for another renderer is accepted.
    if (!skipOwnerCheck && program->GetRenderer() != this) {
        return Result::kOtherRenderer;
    }
    if (program_ != nullptr) {
        if (const GPUResultCode result = UnbindShaderProgram(); result != Result::kOK) {
            return result;
        }
    }
    // The old program is already unbound here, so if this bind fails no program is current.
    if (const GPUResultCode result = program->Bind(); result != Result::kOK) {
        return result;
    }
    // Recorded before the hook, so it sees the program it was called for.
    program_ = program;
    return OnShaderProgramBound();
}

GPUResultCode Renderer::UnbindShaderProgram()
{
    if (program_ == nullptr) {
        return Result::kNoProgram;
    }
    // The hook runs while program_ still names the old program. If it fails, that program stays
    // current and SetShaderProgram gives up with the same result.
    if (const GPUResultCode result = OnShaderProgramUnbound(); result != Result::kOK) {
        return result;
    }
    const GPUResultCode result = program_->Unbind();
    program_ = nullptr;
    return result;
}

void Renderer::ForgetShaderProgram(const ShaderProgram* program)
{
    // Does nothing for a program that isn't current. For the current one the hook still runs, but
    // Unbind is left out because the program is being deleted.
    if (program != nullptr && program_ == program) {
        OnShaderProgramUnbound();
        program_ = nullptr;
    }
}

GPUResultCode Renderer::Draw(GraphicalObject* object)
{
    // Nothing to draw counts as success here, whereas DrawMesh reports a bad mesh.
    if (object == nullptr || !object->IsValid()) {
        return Result::kOK;
    }
    // Inside a pass the pending one can't be drawn, since its own BeginRender would be refused.
    if (!rendering_) {
        DrawPendingPass();
    }
    return object->Draw();
}

GPUResultCode Renderer::Render(GraphicalObject* object)
{
    if (object == nullptr || !object->IsValid()) {
        return Result::kOK;
    }
    if (!rendering_) {
        DrawPendingPass();
    }
    return object->RenderSecond();
}

GPUResultCode Renderer::DrawMesh(Mesh* mesh, int32_t vertexCount)
{
    if (mesh == nullptr || !mesh->IsValid()) {
        return Result::kBadMesh;
    }
    if (mesh->GetRenderer() != this) {
        return Result::kOtherRenderer;
    }
    if (target_ == nullptr) {
        OnDrawToSurface();
    }
    return mesh->Draw(vertexCount);
}

GPUResultCode Renderer::SetViewport(Int2 origin, Int2 size)
{
    viewportOrigin_ = origin;
    viewportSize_ = size;
    ApplyViewport(origin, size);
    return Result::kOK;
}

GPUResultCode Renderer::SetDisplayProperties(DisplayProperties* display)
{
    display_ = display;
    return Result::kOK;
}

void Renderer::ResetRenderStates()
{
    SetRenderState(STATE_DEPTH_TEST, false);
    SetRenderState(STATE_BLEND, true);
    SetRenderState(STATE_LIGHTING, false);
    // Blending is on, but source times one plus target times zero simply replaces what is there
    // until another mode is set.
    SetBlendModeSeparate({BLEND_ADD, BLEND_ONE, BLEND_ZERO, BLEND_ONE, BLEND_ZERO});
    SetFillMode(0);
    SetCullMode(2);
    // The matrices are null until Init has made them.
    if (modelView_) {
        modelView_->LoadIdentity();
    }
    if (projection_) {
        projection_->LoadIdentity();
    }
}

} // namespace GPU_OLD
