/*
 * Keeps the processor in the layer's cell slot in step with the layer's effect and runs it on the
 * layer's picture. BeforeFrame asks the layer for the slot again, replaces the processor when the
 * effect's name differs from the one the slot holds, and settles passThrough_. Apply then tries a
 * fold into the blend, next the processor's own texture, and last a pass into a pool target. When
 * a pass or texture fails, the input goes on unchanged. Apply uses the slot's processor unchecked,
 * so it must not run while IsPassThrough answers true.
 */
#include "Engine/Graph/XevEffectElement.h"

#include <array>
#include <string>

#include "Effects/Effect.h"
#include "Effects/PictureFold.h"
#include "Effects/Processor.h"
#include "Engine/Graph/LayerEffectRules.h"
#include "Model/RenderLayers/GraphRenderLayers.h"
#include "GPU/RenderTargetPool.h"
#include "Model/CellEffectSlot.h"
#include "Model/Layer.h"
#include "Renderer/Texture.h"

namespace {

// Resources are released while the processor still exists. Clearing the name makes the next
// BeforeFrame see a different effect and build a new processor.
void DropProcessor(CellEffectSlot& slot)
{
    if (slot.processor != nullptr) {
        slot.processor->ReleaseResources();
        slot.processor.reset();
    }
    slot.effectName.clear();
}

} // namespace

XevEffectElement::XevEffectElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord)
    : XevLayerEffectElement("XevEffectElement", layer, index, outputRecord)
{
}

XevEffectElement::~XevEffectElement() = default;

bool XevEffectElement::Init(const EngineContext& context)
{
    slot_ = nullptr;
    return XevLayerEffectElement::Init(context);
}

bool XevEffectElement::Start(const double& startTime)
{
    slot_ = layer_->GetCellEffectSlot();
    if (slot_ == nullptr) {
        return true;
    }
    slot_->effectName.clear();
    // A processor that cannot make its resources is dropped, but the start still succeeds:
    // BeforeFrame builds another for the current effect.
    if (slot_->processor != nullptr && !slot_->processor->CreateResources(renderer_, startTime)) {
        slot_->processor.reset();
    }
    return true;
}

void XevEffectElement::Stop()
{
    // The slot of the last frame may have left with its cell since.
    slot_ = layer_->GetCellEffectSlot();
    if (slot_ != nullptr) {
        DropProcessor(*slot_);
    }
}

void XevEffectElement::BeforeFrame(double& elapsed)
{
    Effect* effect = layer_->GetEffect();
    slot_ = layer_->GetCellEffectSlot();
    if (effect != nullptr && slot_ != nullptr && slot_->effectName != effect->GetName()) {
        // Without a slot a processor would be thrown away unused every frame.
        DropProcessor(*slot_);
        std::unique_ptr<Processor> processor = effect->CreateProcessor();
        // Stored even when no processor came back, so an effect that makes none is not asked again
        // every frame.
        slot_->effectName = effect->GetName();
        if (processor != nullptr) {
            processor->CreateResources(renderer_, elapsed);
        }
        slot_->processor = std::move(processor);
    } else if (effect == nullptr && slot_ != nullptr && slot_->processor != nullptr) {
        DropProcessor(*slot_);
    }
    if (slot_ != nullptr && slot_->processor != nullptr) {
        slot_->processor->SetFrameTime(elapsed);
    }
    // Comes last, since the answer depends on the slot and processor chosen above.
    passThrough_ = IsPassThrough();
}

bool XevEffectElement::IsPassThrough() const
{
    if (slot_ == nullptr || slot_->processor == nullptr) {
        return true;
    }
    return IsLayerEffectUnseen(*layer_);
}

void XevEffectElement::Apply(GPU_OLD::Texture2D* input, const GraphOutputRecord& record)
{
    // An empty target size gives no picture at all, not the input.
    if (record.size.x <= 0 || record.size.y <= 0) {
        output_->SetTexture(nullptr);
        return;
    }
    if (layer_->GetEffect() == nullptr) {
        output_->SetTexture(input);
        return;
    }
    const std::array<float, 4> values = layer_->GetFxParams();
    const OutputSize size{record.size.x, record.size.y};
    Processor& processor = *slot_->processor;
    // Tried first because a fold taken by the blend saves a whole pass; if either side declines,
    // the effect draws as usual below.
    if (PictureFold fold; processor.FoldsIntoBlend(values, fold) && Fold(input, fold)) {
        return;
    }
    if (processor.RendersToOwnTexture()) {
        auto* own = dynamic_cast<GPU_OLD::Texture2D*>(processor.ProcessToTexture(renderer_, input, size, values));
        output_->SetTexture(own != nullptr ? own : input);
        return;
    }
    GPU_OLD::TextureRef target;
    if (pool_ != nullptr) {
        target = processor.OverwritesTarget() ? pool_->AllocateToOverwrite(record.size) : pool_->Allocate(record.size);
    }
    auto* renderTarget = dynamic_cast<GPU_OLD::RenderTarget2D*>(target.Get());
    if (renderTarget != nullptr && processor.Process(renderer_, renderTarget, input, size, values)) {
        output_->SetTexture(renderTarget);
    } else {
        output_->SetTexture(input);
    }
}

void XevEffectElement::AfterFrame()
{
    if (slot_ != nullptr && slot_->processor != nullptr) {
        slot_->processor->AfterFrame();
    }
}

void XevEffectElement::LogException(const char* what) const
{
    LogLayerEffectException(__FILE_NAME__, what, slot_ != nullptr ? slot_->effectName.c_str() : L"");
}
