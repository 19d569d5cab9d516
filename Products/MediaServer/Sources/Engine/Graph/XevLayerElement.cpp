/*
 * Wires one project layer as a sub-graph and ties it to the render layers its output selects. The
 * picture runs from the source through aspect ratio, switcher, effect, masking and mapping into
 * the blender, while a tee brings the picture from below to both the switcher and the blender. All
 * elements that draw for an output share this object's record pointer. UpdateOutputRecord must
 * have found a record before MarkRenderLayers can count the layer, and DrawOwnPicture relies on
 * the pass-through decisions taken before the frame.
 */
#include "Engine/Graph/XevLayerElement.h"

#include <cstdio>
#include <cstdlib>

#include "Model/RenderLayers/GraphRenderLayers.h"
#include "Engine/Graph/XevAspectRatioElement.h"
#include "Engine/Graph/XevBlenderElement.h"
#include "Engine/Graph/XevEffectElement.h"
#include "Engine/Graph/XevFixtureEffectElement.h"
#include "Engine/Graph/XevFixtureSourceElement.h"
#include "Engine/Graph/XevMappingElement.h"
#include "Engine/Graph/XevMaskingElement.h"
#include "Engine/Graph/XevPreviewElement.h"
#include "Engine/Graph/XevSharedSubGraphConnector.h"
#include "Engine/Graph/XevSourceElement.h"
#include "Engine/Graph/XevSwitcher.h"
#include "Engine/Graph/XevTee.h"
#include "Graph/Base/GuardedCall.h"
#include "Model/Layer.h"
#include "Model/Preferences.h"

XevLayerElement::XevLayerElement(XevGraph* graph, Layer* layer, int index)
    : SubGraphElement("XevLayerElement", index)
    , layer_(layer)
    , index_(index)
    , graph_(graph)
{
    // Checked before the first use of the layer, which the edition choice below already
    // dereferences.
    if (layer == nullptr) {
        std::fputs("XevLayerElement: null layer\n", stderr);
        std::abort();
    }
    // The project made its layers for the edition of this run.
    const bool fixtureEdition = layer->UsesFixtureEffects();
    // The children get the address of the member, not its value: it is still null here, and every
    // later UpdateOutputRecord reaches them without a call. This element must therefore stay at
    // its address while they live.
    GraphOutputRecord* const* record = &outputRecord_;
    XevSourceElementBase* source = nullptr;
    if (fixtureEdition) {
        source = fixtureSource_ = AddChild(std::make_unique<XevFixtureSourceElement>(layer, index, record));
    } else {
        source = source_ = AddChild(std::make_unique<XevSourceElement>(layer, index, record));
    }
    blender_ = AddChild(std::make_unique<XevBlenderElement>(graph, layer, index, record));
    aspectRatio_ = AddChild(std::make_unique<XevAspectRatioElement>(layer, index, record));
    std::shared_ptr<InputTexturePin> effectInput;
    std::shared_ptr<OutputTexturePin> effectOutput;
    if (fixtureEdition) {
        fixtureEffect_ = AddChild(std::make_unique<XevFixtureEffectElement>(layer, index, record));
        layerEffect_ = fixtureEffect_;
        effectInput = fixtureEffect_->GetInputPin();
        effectOutput = fixtureEffect_->GetOutputPin();
    } else {
        effect_ = AddChild(std::make_unique<XevEffectElement>(layer, index, record));
        layerEffect_ = effect_;
        effectInput = effect_->GetInputPin();
        effectOutput = effect_->GetOutputPin();
    }
    masking_ = AddChild(std::make_unique<XevMaskingElement>(layer, index, record));
    mapping_ = AddChild(std::make_unique<XevMappingElement>(layer, index, record));
    preview_ = AddChild(std::make_unique<XevPreviewElement>(layer, index));
    switcher_ = AddChild(std::make_unique<XevSwitcher>(index));
    tee_ = AddChild(std::make_unique<XevTee>(index));
    if (fixtureEdition) {
        switcher_->SetSourceElement(fixtureSource_);
    } else {
        switcher_->SetSourceElement(source_);
    }

    ConnectPins(aspectRatio_->GetInputPin(), source->GetOutputPin());
    ConnectPins(switcher_->GetInputPinA(), aspectRatio_->GetOutputPin());
    // The tee gives the picture from below two readers: the switcher, which can feed it to the
    // effect in place of the layer's own source, and the blender further down, which puts the
    // layer over it.
    ConnectPins(switcher_->GetInputPinB(), tee_->GetOutputPinA());
    ConnectPins(effectInput, switcher_->GetOutputPin());
    // The preview taps the chain at two points, the untouched source and the masked picture before
    // mapping.
    ConnectPins(preview_->GetInputPinA(), source->GetOutputPin());
    ConnectPins(preview_->GetInputPinB(), masking_->GetOutputPin());
    ConnectPins(masking_->GetInputPin(), effectOutput);
    ConnectPins(mapping_->GetInputPin(), masking_->GetOutputPin());
    ConnectPins(blender_->GetInputPinA(), tee_->GetOutputPinB());
    ConnectPins(blender_->GetInputPinB(), mapping_->GetOutputPin());

    // The connectors turn the blender's output and the tee's input into outer pins, the ones
    // through which layers are chained.
    outputConnector_ = XevSharedSubGraphConnector::MakeOutput(*this, blender_->GetOutputPin());
    outputPin_ = outputConnector_->GetOuterOutputPin();
    inputConnector_ = XevSharedSubGraphConnector::MakeInput(*this, tee_->GetInputPin());
    inputPin_ = inputConnector_->GetOuterInputPin();
}

XevLayerElement::~XevLayerElement() = default;

// The constructor sets exactly one of the two pointers, by edition.
XevSourceElementBase* XevLayerElement::GetSourceElement() const noexcept
{
    if (fixtureSource_ != nullptr) {
        return fixtureSource_;
    }
    return source_;
}

const std::shared_ptr<OutputTexturePin>& XevLayerElement::GetPreviewOutputPin() const noexcept
{
    return preview_->GetOutputPin();
}

bool XevLayerElement::UpdateOutputRecord(const GraphRenderLayers& copy)
{
    GraphOutputRecord* previous = outputRecord_;
    const GraphOutputRecord* entry = copy.GetZoneTexture(layer_->GetOutput());
    // An output that selects no zone is looked up as id -1. The result compares record pointers,
    // so a change inside the same record does not count as one.
    const int32_t id = entry != nullptr ? entry->id : -1;
    outputRecord_ = copy.FindRecord(id);
    return outputRecord_ != previous;
}

void XevLayerElement::DrawOwnPicture()
{
    // The blend reads the effect's picture unchanged when masking and
    // mapping pass it on, and a full layer preview is the only other reader.
    const bool foldable = !layerEffect_->PassesThisFrame() && masking_->PassesThisFrame() &&
                          mapping_->PassesThisFrame() &&
                          Preferences::Instance()->GetLayerPreviewStyle() != XevPreviewElement::kStyleFull;
    // Must precede Process: the effect uses the offer in its own pass and clears it there. Null
    // makes it draw normally.
    layerEffect_->OfferFold(foldable ? blender_ : nullptr);
    GuardedCall("XevLayerElement", [this] { mapping_->Process(); });
}

void XevLayerElement::MarkRenderLayers()
{
    // Without a record the visibility is not updated at all; a true result from the update leaves
    // the layer uncounted.
    if (outputRecord_ == nullptr || blender_->UpdateVisibility()) {
        return;
    }
    for (size_t i = 0; i < outputRecord_->count; ++i) {
        if (GraphRenderLayer* entry = outputRecord_->entries[i]) {
            ++entry->activeLayers;
            // One bit per layer index, so index 3 sets 0x8. The 64-bit one is needed because
            // indices run to 35, beyond a 32-bit shift.
            entry->activeLayerMask |= uint64_t{1} << static_cast<unsigned>(index_);
        }
    }
}
