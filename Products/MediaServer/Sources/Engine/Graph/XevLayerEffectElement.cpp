/*
 * Runs an effect as one step of a layer's chain: the base class decides whether it is skipped, and
 * a subclass draws it in Apply. ProcessElement reads the input pin, passes the texture on or calls
 * Apply, then drops the fold offer, so an offer must be renewed before each frame's pass.
 */
#include "Engine/Graph/XevLayerEffectElement.h"

#include <exception>

#include "Effects/PictureFold.h"
#include "Engine/Graph/XevBlenderElement.h"
#include "Model/RenderLayers/GraphRenderLayers.h"

XevLayerEffectElement::XevLayerEffectElement(const char* name, Layer* layer, int index,
                                             GraphOutputRecord* const* outputRecord)
    : GraphElement(name, index)
    , layer_(layer)
    , outputRecord_(outputRecord)
    , input_(std::make_shared<InputTexturePin>(this))
    , output_(std::make_shared<OutputTexturePin>(this))
{
    AddOutputPin(output_);
    AddInputPin(input_);
}

XevLayerEffectElement::~XevLayerEffectElement() = default;

bool XevLayerEffectElement::Init(const EngineContext& context)
{
    renderer_ = context.renderer;
    pool_ = context.renderTargetPool;
    return true;
}

void XevLayerEffectElement::Uninit()
{
    DisconnectPins();
    renderer_ = nullptr;
    pool_ = nullptr;
}

bool XevLayerEffectElement::Fold(GPU_OLD::Texture2D* input, const PictureFold& fold)
{
    // False covers both no offer and a blend that declined; the output pin is then untouched and
    // the effect still has to be drawn.
    if (foldInto_ == nullptr || !foldInto_->TakePictureFold(fold)) {
        return false;
    }
    output_->SetTexture(input);
    return true;
}

void XevLayerEffectElement::ProcessElement()
{
    GPU_OLD::Texture2D* input = input_->GetTexture();
    // Read through the pointer on each pass, because the layer element can select another record
    // between frames.
    const GraphOutputRecord* record = *outputRecord_;
    if (input == nullptr || passThrough_ || record == nullptr) {
        output_->SetTexture(input);
    } else {
        try {
            Apply(input, *record);
        } catch (const std::exception& exception) {
            LogException(exception.what());
        } catch (...) {
            LogException(nullptr);
        }
    }
    // The offer holds for this frame's pass only.
    foldInto_ = nullptr;
}
