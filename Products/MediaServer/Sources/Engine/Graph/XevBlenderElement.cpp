#include "Engine/Graph/XevBlenderElement.h"

#include "Engine/Graph/GraphRenderLayers.h"
#include "Model/Layer.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"
#include "Renderer/Mesh.h"
#include "Renderer/Renderer.h"

XevBlenderElement::XevBlenderElement(XevGraph* graph, Layer* layer, int index, GraphOutputRecord* const* outputRecord)
    : GraphElement("XevBlenderElement", index)
    , graph_(graph)
    , layer_(layer)
    , outputRecord_(outputRecord)
    , inputA_(std::make_shared<InputTexturePin>(this))
    , inputB_(std::make_shared<InputTexturePin>(this))
    , output_(std::make_shared<OutputTexturePin>(this))
{
    AddInputPin(inputA_);
    AddInputPin(inputB_);
    AddOutputPin(output_);
}

XevBlenderElement::~XevBlenderElement() = default;

bool XevBlenderElement::Init(const EngineContext& context)
{
    renderer_ = context.renderer;
    surface_.reset();
    if (renderer_ == nullptr) {
        return false;
    }
    surface_ = std::make_unique<GPU_OLD::GPUSurface>(renderer_, 1, GPU_OLD::VertexFormat::Make(true, false, {2}));
    return surface_->GetStatus() == 0;
}

void XevBlenderElement::Uninit()
{
    DisconnectPins();
    surface_.reset();
    renderer_ = nullptr;
}

bool XevBlenderElement::UpdateVisibility()
{
    transparency_ = layer_->GetTransparency();
    inactive_ = transparency_ <= 0.0F || (layer_->GetCurrentVisual() == nullptr && layer_->GetEffect() == nullptr);
    return inactive_;
}

void XevBlenderElement::ProcessElement()
{
    GraphOutputRecord* record = *outputRecord_;
    GPU_OLD::Texture2D* mix = nullptr;
    if (record != nullptr && !inactive_ && surface_) {
        GPU_OLD::Texture2D* picture = inputB_->GetTexture();
        for (size_t i = 0; i < record->count; ++i) {
            GraphRenderLayer* entry = record->entries[i];
            if (entry == nullptr) {
                continue;
            }
            GPU_OLD::Texture2D* destination = nullptr;
            GPU_OLD::Texture2D* previous = nullptr;
            entry->GetTargets(destination, previous);
            if (destination != nullptr) {
                Draw(destination, previous, picture);
                mix = mix != nullptr ? mix : destination;
            }
        }
    }
    output_->SetTexture(mix);
}

void XevBlenderElement::Draw(GPU_OLD::Texture2D* destination, GPU_OLD::Texture2D* previous,
                             GPU_OLD::Texture2D* picture)
{
    if (renderer_->BeginRenderToTexture(destination) != 0) {
        return;
    }
    renderer_->SetViewport({0, 0}, {destination->GetWidth(), destination->GetHeight()});
    if (previous != nullptr) {
        renderer_->SetRenderState(GPU_OLD::STATE_BLEND, false);
        surface_->SetTexture(0, previous);
        renderer_->Draw(surface_.get());
    } else {
        renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
    }
    if (picture != nullptr) {
        renderer_->SetRenderState(GPU_OLD::STATE_BLEND, true);
        renderer_->SetBlendMode({GPU_OLD::BLEND_ADD, GPU_OLD::BLEND_SRC_ALPHA, GPU_OLD::BLEND_ONE_MINUS_SRC_ALPHA});
        surface_->SetTexture(0, picture);
        renderer_->Draw(surface_.get());
        renderer_->SetRenderState(GPU_OLD::STATE_BLEND, false);
    }
    surface_->SetTexture(0, nullptr);
    renderer_->EndRender();
}
