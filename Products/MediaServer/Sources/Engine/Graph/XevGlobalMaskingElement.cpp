/*
 * Multiplies the pictures in the graph's render layers by the master mask. BeforeFrame follows the
 * mask visual chosen in the master control and keeps it in use at the source service while it is
 * selected. ProcessElement fetches the mask's current texture, draws each picture into a new pool
 * target, multiplies the mask over it and puts the result back into the entry. Without a mask or
 * its texture the pictures stay untouched.
 */
#include "Engine/Graph/XevGlobalMaskingElement.h"

#include "Model/RenderLayers/GraphRenderLayers.h"
#include "Engine/Graph/XevGraph.h"
#include "GPU/GPUResourceService.h"
#include "GPU/RenderTargetPool.h"
#include "Graph/Base/GuardedCall.h"
#include "Model/MasterControl.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"
#include "Renderer/Renderer.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/VisualSource.h"

namespace {

using namespace GPU_OLD;

std::unique_ptr<GPUSurface> TextureSurface(Renderer* renderer)
{
    auto surface = std::make_unique<GPUSurface>(renderer, 1, VertexFormat::Make(false, false, {2}));
    if (Mapping* mapping = surface->GetMapping()) {
        mapping->SetColorOperation(0, {});
        mapping->SetAlphaOperation(0, {});
    }
    return surface;
}

} // namespace

XevGlobalMaskingElement::XevGlobalMaskingElement(XevGraph* graph)
    : XevPassThroughElement("XevGlobalMaskingElement", graph)
{
}

XevGlobalMaskingElement::~XevGlobalMaskingElement() = default;

bool XevGlobalMaskingElement::Init(const EngineContext& context)
{
    XevPassThroughElement::Init(context);
    idle_ = context.displayOutputMode == 1;
    renderer_ = context.renderer;
    maskTexture_ = nullptr;
    if (!idle_ && renderer_ != nullptr) {
        maskSurface_ = TextureSurface(renderer_);
        pictureSurface_ = TextureSurface(renderer_);
    }
    return true;
}

// Gives back the use taken in BeforeFrame. Clearing visual_ makes a second call do nothing, so a
// visual is not given back twice.
void XevGlobalMaskingElement::Release()
{
    if (visual_ == nullptr) {
        return;
    }
    if (MemoryManagedSourceService* sources = MemoryManagedSourceService::Get()) {
        sources->UnuseSource(visual_);
    }
    visual_ = nullptr;
}

void XevGlobalMaskingElement::Uninit()
{
    XevPassThroughElement::Uninit();
    Release();
    maskTexture_ = nullptr;
    maskSurface_.reset();
    pictureSurface_.reset();
    renderer_ = nullptr;
}

void XevGlobalMaskingElement::BeforeFrame(double& /*elapsed*/)
{
    if (idle_) {
        return;
    }
    VisualSource* visual = MasterControl::Instance()->GetMaskVisual();
    // The use is taken once per change of visual, not once per frame; otherwise uses would pile up
    // against the single UnuseSource in Release.
    if (visual == visual_) {
        return;
    }
    Release();
    if (visual != nullptr) {
        if (MemoryManagedSourceService* sources = MemoryManagedSourceService::Get()) {
            sources->UseSource(visual, false);
        }
    }
    visual_ = visual;
}

void XevGlobalMaskingElement::ProcessElement()
{
    GPUResourceService* resources = GPUResourceService::Get();
    output_->SetTexture(resources != nullptr ? resources->GetBlackTexture() : nullptr);
    // The texture belongs to this frame's fetch, so none is carried over when the element returns
    // early.
    maskTexture_ = nullptr;
    if (idle_ || visual_ == nullptr || renderer_ == nullptr || graph_ == nullptr || !maskSurface_ ||
        context_.renderTargetPool == nullptr) {
        return;
    }
    maskTexture_ = visual_->GetTexture(renderer_);
    if (maskTexture_ == nullptr) {
        return;
    }
    for (const auto& [id, entry] : graph_->GetLayerRenderLayers()) {
        Texture2D* picture = entry->GetTexture();
        const Int2 size = entry->GetTargetSize();
        // A shared entry's picture is its lead's, done there.
        if (picture == nullptr || entry->activeLayers == 0 || entry->GetLead() != nullptr || size.x <= 0 ||
            size.y <= 0) {
            continue;
        }
        TextureRef target = context_.renderTargetPool->Allocate(size);
        auto* texture = static_cast<Texture2D*>(target.Get());
        if (texture == nullptr || renderer_->BeginRenderToTexture(texture) != Result::kOK) {
            continue;
        }
        GuardedCall("XevGlobalMaskingElement", [&] {
            renderer_->SetViewport({0, 0}, size);
            renderer_->SetRenderState(STATE_DEPTH_TEST, false);
            // The picture is copied with blending off, so nothing the pool target held before
            // shows through.
            renderer_->SetRenderState(STATE_BLEND, false);
            pictureSurface_->SetTexture(0, picture);
            renderer_->Render(pictureSurface_.get());
            pictureSurface_->SetTexture(0, nullptr);
            renderer_->SetRenderState(STATE_BLEND, true);
            // The mask is multiplied by what is already in the target, and the old value is then
            // dropped: a picture value of 0.8 under a mask value of 0.5 becomes 0.4. The picture
            // must therefore be drawn first.
            renderer_->SetBlendMode({BLEND_ADD, BLEND_OTHER_COLOR, BLEND_ZERO});
            maskSurface_->SetTexture(0, maskTexture_);
            renderer_->Render(maskSurface_.get());
            maskSurface_->SetTexture(0, nullptr);
        });
        // Stands outside the guarded call, so the pass that BeginRenderToTexture opened is closed
        // even when a draw failed.
        renderer_->EndRender();
        entry->SetTexture(texture);
    }
}
