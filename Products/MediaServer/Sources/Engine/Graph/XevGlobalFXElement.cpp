/*
 * Runs one effect over the pictures in the graph's render layers, replacing each with its
 * processed copy. SetEffect only stores the effect; Start makes the processor and its resources,
 * and BeforeFrame sets the bypass when there is none. ProcessElement then gives the master's
 * brightness and contrast to the processor for each render layer that qualifies. The output pin
 * carries black or nothing, never the processed pictures.
 */
#include "Engine/Graph/XevGlobalFXElement.h"

#include <array>

#include "Effects/Effect.h"
#include "Effects/EffectLibrary.h"
#include "Effects/Processor.h"
#include "Model/RenderLayers/GraphRenderLayers.h"
#include "Engine/Graph/XevGraph.h"
#include "GPU/GPUResourceService.h"
#include "GPU/RenderTargetPool.h"
#include "Model/MasterControl.h"
#include "Renderer/Texture.h"

namespace {

// The library deletes an effect that fails to initialise at an engine start.
bool IsRegistered(const Effect* effect)
{
    // Compares addresses only and never reads through the pointer, because the effect may already
    // have been deleted.
    EffectLibrary* library = EffectLibrary::GetInstance();
    for (int32_t i = 0; i < library->GetEffectCount(); ++i) {
        if (library->GetEffectAt(i) == effect) {
            return true;
        }
    }
    return false;
}

} // namespace

XevGlobalFXElement::XevGlobalFXElement(XevGraph* graph)
    : GraphElement("XevGlobalFXElement")
    , graph_(graph)
    , input_(std::make_shared<InputTexturePin>(this))
    , output_(std::make_shared<OutputTexturePin>(this))
{
    AddOutputPin(output_);
    AddInputPin(input_);
}

XevGlobalFXElement::~XevGlobalFXElement() = default;

void XevGlobalFXElement::SetEffect(Effect* effect) noexcept
{
    processor_.reset();
    effect_ = effect;
}

bool XevGlobalFXElement::Init(const EngineContext& context)
{
    renderer_ = context.renderer;
    pool_ = context.renderTargetPool;
    return true;
}

void XevGlobalFXElement::Uninit()
{
    DisconnectPins();
    processor_.reset();
    renderer_ = nullptr;
    pool_ = nullptr;
}

bool XevGlobalFXElement::Start(const double& startTime)
{
    // Must come before any use of effect_, which may point at a deleted effect by now.
    if (effect_ != nullptr && !IsRegistered(effect_)) {
        // Its processor may point at it too.
        processor_.reset();
        effect_ = nullptr;
    }
    if (processor_ == nullptr && effect_ != nullptr && !effect_->InitializationFailed()) {
        processor_ = effect_->CreateProcessor();
    }
    if (processor_ != nullptr) {
        // A processor that already has a renderer keeps it; the element's own serves the others.
        GPU_OLD::Renderer* renderer = processor_->GetRenderer() != nullptr ? processor_->GetRenderer() : renderer_;
        if (!processor_->CreateResources(renderer, startTime)) {
            processor_->ReleaseResources();
            // Without a processor BeforeFrame sets the bypass, so the pictures stay as they are
            // and the start still succeeds.
            processor_.reset();
        }
    }
    return true;
}

void XevGlobalFXElement::Stop()
{
    if (processor_ != nullptr) {
        processor_->ReleaseResources();
    }
}

void XevGlobalFXElement::BeforeFrame(double& elapsed)
{
    if (processor_ != nullptr) {
        processor_->SetFrameTime(elapsed);
    }
    bypass_ = processor_ == nullptr;
}

void XevGlobalFXElement::ProcessElement()
{
    GPUResourceService* resources = GPUResourceService::Get();
    // Set before the bypass test, so the pin never keeps a texture from an earlier frame.
    output_->SetTexture(resources != nullptr ? resources->GetBlackTexture() : nullptr);
    if (bypass_ || processor_ == nullptr || pool_ == nullptr) {
        return;
    }
    MasterControl* master = MasterControl::Instance();
    for (const auto& [id, entry] : graph_->GetLayerRenderLayers()) {
        GPU_OLD::Texture2D* picture = entry->GetTexture();
        const GPU_OLD::Int2 size = entry->GetTargetSize();
        // A shared entry's picture is its lead's, done there.
        if (picture == nullptr || entry->activeLayers == 0 || entry->GetLead() != nullptr || size.x <= 0 ||
            size.y <= 0) {
            continue;
        }
        // The order is fixed: brightness first, contrast second.
        const std::array<float, 2> values{master->GetBrightness(), master->GetContrast()};
        // A separate target is needed because the picture is read while the result is drawn. The
        // entry changes over only after success, so a failed pass leaves its old picture in place.
        const GPU_OLD::TextureRef target = pool_->Allocate(size);
        auto* renderTarget = dynamic_cast<GPU_OLD::RenderTarget2D*>(target.Get());
        if (renderTarget != nullptr &&
            processor_->Process(renderer_, renderTarget, picture, OutputSize{size.x, size.y}, values)) {
            entry->SetTexture(renderTarget);
        }
    }
}

void XevGlobalFXElement::AfterFrame()
{
    if (processor_ != nullptr) {
        processor_->AfterFrame();
    }
}
