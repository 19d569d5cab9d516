/*
 * Composes a layer's picture over the previous result in each zone of its output record and passes
 * one texture on through the output pin. BeforeFrame takes the frame's transition and copy mode
 * and makes the processor if there is none, UpdateVisibility settles transparency and activity,
 * TakePictureFold may accept a fold, and ProcessElement draws with all of these. That order
 * matters within a frame: BeforeFrame drops the fold, and TakePictureFold depends on the
 * processor, the copy mode and the activity found before it.
 */
#include "Engine/Graph/XevBlenderElement.h"

#include <memory>

#include "Effects/Effect.h"
#include "Model/RenderLayers/GraphRenderLayers.h"
#include "Transitions/Transition.h"
#include "Transitions/TransitionProcessor.h"
#include "GPU/GPUResourceService.h"
#include "GPU/RenderTargetPool.h"
#include "Model/Layer.h"
#include "Renderer/Texture.h"
#include "Services/VisualSources/VisualSource.h"
#include "SourceController/SourceController.h"

namespace {

// Play-once loop modes that hide the layer once the movie ended.
constexpr int32_t kHidesAtEndForward = 2;
constexpr int32_t kHidesAtEndBackward = 5;

bool HasArea(const GPU_OLD::Texture2D* texture)
{
    return texture != nullptr && texture->GetWidth() > 0 && texture->GetHeight() > 0;
}

bool CoversWholePicture(const TextureRect& rect)
{
    return rect.x <= 0.0F && rect.y <= 0.0F && rect.width >= 1.0F && rect.height >= 1.0F;
}

// Stricter than CoversWholePicture: a rectangle of width 2 passes there but fails here, and
// TakePictureFold then refuses the fold.
bool IsWholePicture(const TextureRect& rect)
{
    return rect.x == 0.0F && rect.y == 0.0F && rect.width == 1.0F && rect.height == 1.0F;
}

} // namespace

XevBlenderElement::XevBlenderElement(XevGraph* graph, Layer* layer, int index, GraphOutputRecord* const* outputRecord)
    : GraphElement("XevBlenderElement", index)
    , inputA_(std::make_shared<InputTexturePin>(this))
    , inputB_(std::make_shared<InputTexturePin>(this))
    , output_(std::make_shared<OutputTexturePin>(this))
    , layer_(layer)
    , graph_(graph)
    , outputRecord_(outputRecord)
{
    AddOutputPin(output_);
    AddInputPin(inputA_);
    AddInputPin(inputB_);
}

XevBlenderElement::~XevBlenderElement() = default;

bool XevBlenderElement::Init(const EngineContext& context)
{
    displayOutputMode_ = context.displayOutputMode;
    renderer_ = context.renderer;
    pool_ = context.renderTargetPool;
    sourceControllerService_ = context.sourceControllerService;
    return true;
}

void XevBlenderElement::Uninit()
{
    DisconnectPins();
    processor_.reset();
    fitTarget_.Reset();
    renderer_ = nullptr;
    pool_ = nullptr;
    sourceControllerService_ = nullptr;
}

void XevBlenderElement::BeforeFrame(double& elapsed)
{
    transition_ = layer_->GetTransition();
    blendMode_ = layer_->GetCopyMode();
    // A fold is taken anew by each frame's effect.
    folded_ = false;
    // The processor is made once and kept until Uninit. While there is none, each frame that has a
    // transition tries again.
    if (processor_ != nullptr || transition_ == nullptr) {
        return;
    }
    std::unique_ptr<Processor> made = transition_->CreateProcessor();
    // Ownership moves only after the type is confirmed; a processor of another type stays in made
    // and is destroyed on return.
    if (dynamic_cast<TransitionProcessor*>(made.get()) != nullptr) {
        processor_.reset(static_cast<TransitionProcessor*>(made.release()));
        processor_->CreateResources(renderer_, elapsed);
    }
}

bool XevBlenderElement::UpdateVisibility()
{
    VisualSource* visual = layer_->GetCurrentVisual();
    bool alpha = visual != nullptr && !visual->GetIgnoreAlpha() && visual->HasAlpha();
    Effect* effect = layer_->GetEffect();
    if (effect != nullptr) {
        alpha = alpha || effect->GeneratesAlpha();
    }
    // With neither visual nor effect there is nothing to show: alpha is false and transparency 0,
    // so the next line makes the layer inactive.
    transparency_ = (visual == nullptr && effect == nullptr) ? 0.0F : layer_->GetTransparency();
    // Alpha in the source or effect keeps a layer active even at transparency 0; only a layer
    // without alpha drops out there.
    inactive_ = !alpha && transparency_ == 0.0F;
    // The controller is looked up only for the loop modes that hide an
    // ended movie: a map search a layer a frame for nothing otherwise.
    const int32_t loopMode = visual != nullptr ? layer_->GetMovieLoopMode() : 0;
    if ((loopMode == kHidesAtEndForward || loopMode == kHidesAtEndBackward) && sourceControllerService_ != nullptr) {
        const SourceController* controller = sourceControllerService_->FindController(visual);
        if (controller != nullptr && controller->HasEnded()) {
            inactive_ = true;
        }
    }
    return inactive_;
}

// Accepts a fold for the frame only when every zone the layer draws into can apply it, because
// DrawLayer sets a single fold on the processor for all zones. On refusal the element's state is
// unchanged.
bool XevBlenderElement::TakePictureFold(const PictureFold& fold)
{
    const GraphOutputRecord* record = *outputRecord_;
    if (inactive_ || record == nullptr || processor_ == nullptr || !TransitionProcessor::CanFold(fold, blendMode_)) {
        return false;
    }
    size_t drawn = 0;
    for (size_t i = 0; i < record->count; ++i) {
        const GraphRenderLayer* entry = record->entries[i];
        if (entry == nullptr || entry->GetLead() != nullptr) {
            continue;
        }
        // A zone without its targets hands the picture itself on, unfolded.
        if (entry->GetTexture() == nullptr ||
            (entry->activeLayers >= 2 && entry->GetIntermediateTexture() == nullptr) ||
            !IsWholePicture(entry->layerRect) || entry->viewportOrigin.x != 0 || entry->viewportOrigin.y != 0 ||
            entry->viewportSize.x != record->size.x || entry->viewportSize.y != record->size.y) {
            // One unsuitable zone refuses the fold for all: with a record of 1920 by 1080, a
            // viewport 960 wide or one starting at x 10 is enough.
            return false;
        }
        ++drawn;
    }
    // Zero when the record is empty or holds only null and shared entries; no blend would then
    // apply the fold.
    if (drawn == 0) {
        return false;
    }
    // Copied into the element because DrawLayer gives the processor the address of fold_, which
    // has to outlast this call.
    fold_ = fold;
    folded_ = true;
    return true;
}

void XevBlenderElement::ProcessElement()
{
    DrawLayer();
    // The processor is kept across frames, so its pointer to the fold is withdrawn as soon as the
    // drawing is done.
    if (folded_) {
        folded_ = false;
        if (processor_ != nullptr) {
            processor_->SetPictureFold(nullptr);
        }
    }
}

void XevBlenderElement::DrawLayer()
{
    GraphOutputRecord* record = *outputRecord_;
    if (record == nullptr) {
        GPUResourceService* resources = GPUResourceService::Get();
        // A layer without an output record yields the black texture, or null when the resource
        // service is missing, and takes no turn in any zone.
        output_->SetTexture(resources != nullptr ? resources->GetBlackTexture() : nullptr);
        return;
    }
    // A picture without area is an empty one.
    GPU_OLD::Texture2D* picture = inputB_->GetTexture();
    if (!HasArea(picture)) {
        picture = nullptr;
    }
    GraphRenderLayer* chosen = nullptr;
    GPU_OLD::Texture2D* chosenDestination = nullptr;
    GPU_OLD::Texture2D* chosenPrevious = nullptr;
    if (!inactive_) {
        if (processor_ != nullptr) {
            processor_->SetBlendMode(blendMode_);
            processor_->SetPictureFold(folded_ ? &fold_ : nullptr);
        }
        for (size_t i = 0; i < record->count; ++i) {
            GraphRenderLayer* entry = record->entries[i];
            // A shared entry shows its lead's picture, drawn there.
            if (entry == nullptr || entry->GetLead() != nullptr) {
                continue;
            }
            // Every active layer takes its turn in the alternation, drawn or not.
            GPU_OLD::Texture2D* destination = nullptr;
            GPU_OLD::Texture2D* previous = nullptr;
            entry->GetTargets(destination, previous);
            if (destination == nullptr) {
                continue;
            }
            auto* target = dynamic_cast<GPU_OLD::RenderTarget2D*>(destination);
            // A destination that is not a RenderTarget2D is not blended into, yet it can still be
            // chosen below.
            if (processor_ != nullptr && target != nullptr) {
                processor_->Blend(renderer_, target, previous, picture, transparency_, 1.0F, entry->mixRect,
                                  entry->layerRect, entry->viewportOrigin, entry->viewportSize);
            }
            // The first destination is taken, then any that is wider or higher than the one held,
            // so 1000 by 1200 replaces 1920 by 1080. Equal sizes keep the earlier zone.
            if (chosenDestination == nullptr || chosenDestination->GetWidth() < destination->GetWidth() ||
                chosenDestination->GetHeight() < destination->GetHeight()) {
                chosen = entry;
                chosenDestination = destination;
                chosenPrevious = previous;
            }
        }
    }
    if (chosen != nullptr && picture != nullptr && displayOutputMode_ == 1) {
        if (CoversWholePicture(chosen->layerRect)) {
            output_->SetTexture(chosenDestination);
            return;
        }
        // The layer covers part of the zone: the layer above gets the layer
        // composed at the picture's own size.
        const GPU_OLD::Int2 size{picture->GetWidth(), picture->GetHeight()};
        // Held in a member so that the texture stays referenced after the return, while the layer
        // above reads it. The next allocation here or Uninit lets it go.
        fitTarget_ = pool_ != nullptr ? pool_->Allocate(size) : GPU_OLD::TextureRef();
        auto* fit = dynamic_cast<GPU_OLD::RenderTarget2D*>(fitTarget_.Get());
        if (fit != nullptr && processor_ != nullptr) {
            // Blends the picture again over the same previous result the zone used, now with a
            // viewport of the picture's size. An accepted fold does not get this far, since it
            // requires whole layer rectangles, which leave through the branch above.
            processor_->Blend(renderer_, fit, chosenPrevious, picture, transparency_, 1.0F, chosen->mixRect,
                              TextureRect{}, {0, 0}, size);
        }
        output_->SetTexture(fit);
        return;
    }
    // An inactive layer has blended nothing, so its picture goes on unchanged, or null if it was
    // empty. An active layer hands on its chosen zone even when it had no picture.
    output_->SetTexture(chosenDestination != nullptr ? chosenDestination : picture);
}
