/*
 * Picks the texture a preview puts on its output. The constructor fixes the mode: the layer form
 * leaves graphLevel_ at 0 and ends up in ProcessLayer, the graph form sets it to 1 and ends up in
 * ProcessGraph. Each path sets the output on every call, so no picture of an earlier frame
 * lingers.
 */
#include "Engine/Graph/XevPreviewElement.h"

#include "Model/RenderLayers/GraphRenderLayers.h"
#include "Engine/Graph/XevGraph.h"
#include "GPU/GPUResourceService.h"
#include "Model/Layer.h"
#include "Model/Preferences.h"

XevPreviewElement::XevPreviewElement(Layer* layer, int index)
    : GraphElement("XevPreviewElement", index)
    , inputA_(std::make_shared<InputTexturePin>(this))
    , inputB_(std::make_shared<InputTexturePin>(this))
    , output_(std::make_shared<OutputTexturePin>(this))
    , layer_(layer)
{
    AddInputPin(inputA_);
    AddInputPin(inputB_);
    AddOutputPin(output_);
}

// inputB_ stays null here, so the graph path must not touch it.
XevPreviewElement::XevPreviewElement(XevGraph* graph)
    : GraphElement("XevPreviewElement")
    , inputA_(std::make_shared<InputTexturePin>(this))
    , output_(std::make_shared<OutputTexturePin>(this))
    , graphLevel_(1)
    , graph_(graph)
{
    AddInputPin(inputA_);
    AddOutputPin(output_);
}

void XevPreviewElement::ProcessElement()
{
    if (graphLevel_ != 0) {
        ProcessGraph();
    } else {
        ProcessLayer();
    }
}

void XevPreviewElement::ProcessLayer()
{
    if (layer_ == nullptr) {
        output_->SetTexture(nullptr);
        return;
    }
    if (Preferences::Instance()->GetLayerPreviewStyle() == kStyleFull) {
        // Transparency works as opacity: 0 hides the picture, while 0.5 with an effect but no
        // visual still shows input B.
        const bool shown = layer_->GetTransparency() > 0.0F &&
            (layer_->GetEffect() != nullptr || layer_->GetCurrentVisual() != nullptr);
        output_->SetTexture(shown ? inputB_->GetTexture() : nullptr);
        return;
    }
    output_->Forward(*inputA_);
}

void XevPreviewElement::ProcessGraph()
{
    const GraphRenderLayers* copy = graph_ != nullptr ? graph_->GetRenderLayerCopy() : nullptr;
    // A non-null copy implies a non-null graph_, which is why graph_ can be dereferenced here
    // without a check of its own.
    const GraphRenderLayer* entry = copy != nullptr ? copy->FindLayer(graph_->GetPreviewRenderLayerId()) : nullptr;
    if (entry != nullptr && entry->GetTexture() != nullptr) {
        output_->SetTexture(entry->GetTexture());
        return;
    }
    GPUResourceService* resources = GPUResourceService::Get();
    output_->SetTexture(resources != nullptr ? resources->GetBlackTexture() : nullptr);
}
