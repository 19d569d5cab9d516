/*
 * Runs the fixture effect selected on the layer, with a processor that this element owns itself.
 * BeforeFrame compares the layer's entry with the held one, first by pointer and then by name, and
 * makes a new processor when the name is another. Apply tries the fold, the processor's own
 * texture and a pool target in that order, and hands the input on when drawing fails. It needs a
 * processor, which BeforeFrame signals through passThrough_.
 */
#include "Engine/Graph/XevFixtureEffectElement.h"

#include "Effects/PictureFold.h"
#include "Model/RenderLayers/GraphRenderLayers.h"
#include "Engine/Graph/LayerEffectRules.h"
#include "GPU/RenderTargetPool.h"
#include "Model/FixtureEffectPreset.h"
#include "Model/FixtureEffectProcessor.h"
#include "Model/Layer.h"
#include "Renderer/Texture.h"

XevFixtureEffectElement::XevFixtureEffectElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord)
    : XevLayerEffectElement("XevFixtureEffectElement", layer, index, outputRecord)
{
}

XevFixtureEffectElement::~XevFixtureEffectElement() = default;

void XevFixtureEffectElement::Uninit()
{
    // The processor was made with renderer_, so it goes while the base class is still initialised.
    processor_.reset();
    XevLayerEffectElement::Uninit();
}

bool XevFixtureEffectElement::Start(const double& startTime)
{
    effectName_.clear();
    entry_.reset();
    if (processor_ != nullptr && !processor_->CreateResources(startTime)) {
        processor_.reset();
    }
    return true;
}

// Unlike DropProcessor this keeps the processor object, so Start can make its resources again; the
// cleared name and entry still make the next selected effect count as new.
void XevFixtureEffectElement::Stop()
{
    effectName_.clear();
    entry_.reset();
    if (processor_ != nullptr) {
        processor_->ReleaseResources();
    }
}

void XevFixtureEffectElement::DropProcessor()
{
    effectName_.clear();
    entry_.reset();
    if (processor_ != nullptr) {
        processor_->ReleaseResources();
        processor_.reset();
    }
}

void XevFixtureEffectElement::BeforeFrame(double& elapsed)
{
    std::shared_ptr<const FixtureEffectPreset> entry = layer_->GetFixtureEffect();
    // The entry of the last frame, held, is the same preset with the same
    // name: its name is compared only when another entry comes.
    if (entry != nullptr && entry != entry_ && entry->GetName() != effectName_) {
        DropProcessor();
        processor_ = entry->CreateProcessor(renderer_, *layer_);
        if (processor_ != nullptr) {
            processor_->CreateResources(elapsed);
        }
        // Kept also when no processor could be made: the entry is not tried
        // again every frame.
        effectName_ = entry->GetName();
    } else if (entry == nullptr && processor_ != nullptr) {
        DropProcessor();
    }
    // Also reached when another entry bears the name already held: the processor and its state
    // stay, and holding the new entry lets the pointer test settle the next frames without
    // comparing names.
    if (entry != entry_) {
        entry_ = std::move(entry);
    }
    if (processor_ != nullptr) {
        processor_->SetContext(elapsed);
    }
    passThrough_ = IsPassThrough();
}

bool XevFixtureEffectElement::IsPassThrough() const
{
    if (processor_ == nullptr) {
        return true;
    }
    return IsLayerEffectUnseen(*layer_);
}

void XevFixtureEffectElement::Apply(GPU_OLD::Texture2D* input, const GraphOutputRecord& record)
{
    const OutputSize size{record.size.x, record.size.y};
    // The processor must consent first and the blend second; when either refuses, fold is
    // discarded and the effect draws its own pass.
    if (PictureFold fold; processor_->FoldsIntoBlend(fold) && Fold(input, fold)) {
        return;
    }
    if (processor_->RendersOwnTexture()) {
        auto* own = dynamic_cast<GPU_OLD::Texture2D*>(processor_->ProcessFrameToTexture(input, size));
        output_->SetTexture(own != nullptr ? own : input);
        return;
    }
    // The pool keeps the target for the rest of the frame; this reference
    // goes at the end of the step.
    GPU_OLD::TextureRef target;
    if (pool_ != nullptr) {
        target =
            processor_->OverwritesTarget() ? pool_->AllocateToOverwrite(record.size) : pool_->Allocate(record.size);
    }
    GPU_OLD::RenderTarget2D* renderTarget = RenderTargetPool::TargetOf(target);
    // A missing target and a failed draw end the same way: the layer shows its picture without the
    // effect.
    if (renderTarget != nullptr && processor_->ProcessFrame(renderTarget, input, size)) {
        output_->SetTexture(renderTarget);
    } else {
        output_->SetTexture(input);
    }
}

void XevFixtureEffectElement::AfterFrame()
{
    if (processor_ != nullptr) {
        processor_->AfterFrame();
    }
}

void XevFixtureEffectElement::LogException(const char* what) const
{
    LogLayerEffectException(__FILE_NAME__, what, effectName_.c_str());
}
