/*
 * Redraws a layer's picture with its proportions kept and hands the result on through the output
 * pin. Init readies a quad that all elements share, and BeforeFrame takes the layer's mode for the
 * frame. ProcessElement then either forwards the input or gets a scale from FrameRatio and Fit and
 * has Draw render into a pooled target. Ratios are height divided by width throughout. After any
 * element's Uninit, Draw renders nothing until an Init makes the quad again.
 */
#include "Engine/Graph/XevAspectRatioElement.h"

#include <memory>

#include "Model/RenderLayers/GraphRenderLayers.h"
#include "GPU/RenderTargetPool.h"
#include "Graph/Base/GuardedCall.h"
#include "Model/Layer.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/TransformationMatrix.h"

using namespace GPU_OLD;

namespace {

// The quad every aspect-ratio element draws with, one at a time on the
// engine thread; it takes colour and alpha from the picture.
struct SharedSurface {
    std::unique_ptr<GPUSurface> surface;
    // Expires with the renderer, so a new renderer that happens to get the old one's address is
    // not mistaken for it.
    std::weak_ptr<const void> rendererLifetime;
    Renderer* renderer = nullptr;
};

SharedSurface& Shared()
{
    static SharedSurface shared;
    return shared;
}

bool SharedSurfaceServes(const Renderer* renderer)
{
    const SharedSurface& shared = Shared();
    return shared.surface != nullptr && shared.renderer == renderer && !shared.rendererLifetime.expired();
}

// Scales the model-view matrix for one draw and undoes it after, also when
// the draw throws.
class ScopedScale {
public:
    // A null matrix makes both constructor and destructor do nothing, which keeps Push and Pop
    // paired. Copying is deleted below because a copy would pop a second time.
    ScopedScale(TransformationMatrix* matrix, float x, float y)
        : matrix_(matrix)
    {
        if (matrix_ != nullptr) {
            matrix_->Push();
            matrix_->Scale(x, y, 1.0F);
        }
    }
    ~ScopedScale()
    {
        if (matrix_ != nullptr) {
            matrix_->Pop();
        }
    }
    ScopedScale(const ScopedScale&) = delete;
    ScopedScale& operator=(const ScopedScale&) = delete;

private:
    TransformationMatrix* matrix_;
};

} // namespace

// Keeps the address of the caller's record pointer, not the record, so each ProcessElement sees
// the record set at that moment. The address itself must not be null and must stay valid while the
// element processes frames.
XevAspectRatioElement::XevAspectRatioElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord)
    : GraphElement("XevAspectRatioElement", index)
    , layer_(layer)
    , input_(std::make_shared<InputTexturePin>(this))
    , output_(std::make_shared<OutputTexturePin>(this))
    , outputRecord_(outputRecord)
{
    AddOutputPin(output_);
    AddInputPin(input_);
}

XevAspectRatioElement::~XevAspectRatioElement() = default;

bool XevAspectRatioElement::Init(const EngineContext& context)
{
    renderer_ = context.renderer;
    pool_ = context.renderTargetPool;
    // Later elements on the same living renderer reuse the quad; a different or expired renderer
    // gets a new one.
    if (renderer_ != nullptr && !SharedSurfaceServes(renderer_)) {
        SharedSurface& shared = Shared();
        shared.surface = std::make_unique<GPUSurface>(renderer_, 1, VertexFormat::Make(false, false, {2}));
        shared.surface->GetMapping()->SetAlphaOperation(0, {COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0});
        shared.renderer = renderer_;
        shared.rendererLifetime = renderer_->GetLifetime();
    }
    // Gives GetMode a value before the first frame; passThrough_ is left for BeforeFrame to set.
    mode_ = layer_->GetAspectRatio();
    return true;
}

void XevAspectRatioElement::Uninit()
{
    DisconnectPins();
    SharedSurface& shared = Shared();
    shared.surface.reset();
    shared.renderer = nullptr;
    shared.rendererLifetime.reset();
    renderer_ = nullptr;
    pool_ = nullptr;
}

void XevAspectRatioElement::BeforeFrame(double& /*elapsed*/)
{
    mode_ = layer_->GetAspectRatio();
    passThrough_ = mode_ == 0;
}

float XevAspectRatioElement::FrameRatio(int32_t mode, int32_t targetWidth, int32_t targetHeight)
{
    // The fixed ratios are 3:4, 9:16, 10:16 and, for every other mode, 4:5. Mode 1 divides by the
    // target's width, which must not be zero; ProcessElement turns away outputs without area
    // beforehand.
    switch (mode) {
    case 1:
        return static_cast<float>(targetHeight) / static_cast<float>(targetWidth);
    case 2:
        return 0.75F;
    case 3:
        return 0.5625F;
    case 4:
        return 0.625F;
    default:
        return 0.8F;
    }
}

XevAspectRatioElement::Scale XevAspectRatioElement::Fit(float pictureRatio, float frameRatio)
{
    if (pictureRatio > frameRatio) {
        return {frameRatio / pictureRatio, 1.0F};
    }
    return {1.0F, pictureRatio / frameRatio};
}

void XevAspectRatioElement::ProcessElement()
{
    GPU_OLD::Texture2D* input = input_->GetTexture();
    const GraphOutputRecord* record = *outputRecord_;
    if (input == nullptr || passThrough_ || record == nullptr) {
        output_->SetTexture(input);
        return;
    }
    // A picture or an output without area is an empty picture.
    if (input->GetWidth() <= 0 || input->GetHeight() <= 0 || record->size.x <= 0 || record->size.y <= 0) {
        output_->SetTexture(nullptr);
        return;
    }
    const TextureRef target = pool_ != nullptr ? pool_->Allocate(record->size) : TextureRef();
    auto* texture = static_cast<Texture2D*>(target.Get());
    if (texture == nullptr) {
        output_->SetTexture(nullptr);
        return;
    }
    const float pictureRatio = static_cast<float>(input->GetHeight()) / static_cast<float>(input->GetWidth());
    const float frameRatio = FrameRatio(mode_, texture->GetWidth(), texture->GetHeight());
    Draw(input, texture, Fit(pictureRatio, frameRatio));
    output_->SetTexture(texture);
}

void XevAspectRatioElement::Draw(GPU_OLD::Texture2D* input, GPU_OLD::Texture2D* target, Scale scale)
{
    GPUSurface* surface = Shared().surface.get();
    // Beginning the render is tested last, so no early return leaves a begun render without its
    // EndRender.
    if (surface == nullptr || renderer_ == nullptr || renderer_->BeginRenderToTexture(target) != Result::kOK) {
        return;
    }
    GuardedCall("XevAspectRatioElement", [&] {
        renderer_->SetViewport({0, 0}, {target->GetWidth(), target->GetHeight()});
        renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        renderer_->SetRenderState(STATE_DEPTH_TEST, false);
        // One and zero make the picture replace the cleared pixels, alpha included, instead of
        // mixing with them.
        renderer_->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        const ScopedScale scaled(renderer_->GetModelViewMatrix(), scale.x, scale.y);
        surface->SetTexture(0, input);
        renderer_->Draw(surface);
    });
    // The shared quad outlives this draw, so the input is taken off it rather than staying
    // attached until another element draws.
    surface->SetTexture(0, nullptr);
    renderer_->EndRender();
}
