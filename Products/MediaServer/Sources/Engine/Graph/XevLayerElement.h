#pragma once

#include <memory>

#include "Graph/Base/TexturePins.h"
#include "Graph/SimpleElements/SubGraphElement.h"

class GraphRenderLayers;
class Layer;
class XevAspectRatioElement;
class XevBlenderElement;
class XevEffectElement;
class XevFixtureEffectElement;
class XevFixtureSourceElement;
class XevGraph;
class XevLayerEffectElement;
class XevMappingElement;
class XevMaskingElement;
class XevPreviewElement;
class XevSharedSubGraphConnector;
class XevSourceElement;
class XevSourceElementBase;
class XevSwitcher;
class XevTee;
struct GraphOutputRecord;

// One project layer in the graph: the sub-graph that carries its picture
// from its visual through aspect ratio, effect, masking and mapping into its
// blender, with its preview beside the chain. A layer of the fixture edition
// (its effects chosen by the fixture's effect libraries) gets the fixture
// source and effect elements, a simple-mode layer the simple-mode ones.
class XevLayerElement : public SubGraphElement {
public:
    XevLayerElement(XevGraph* graph, Layer* layer, int index);
    ~XevLayerElement() override;

    const std::shared_ptr<InputTexturePin>& GetInputPin() const noexcept { return inputPin_; }
    const std::shared_ptr<OutputTexturePin>& GetOutputPin() const noexcept { return outputPin_; }
    const std::shared_ptr<OutputTexturePin>& GetPreviewOutputPin() const noexcept;
    GraphOutputRecord* GetOutputRecord() const noexcept { return outputRecord_; }

    // Takes the record that the layer's OUTPUT selects; true when it changed.
    bool UpdateOutputRecord(const GraphRenderLayers& copy);
    // Counts the layer in its render layers when it is active this frame.
    void MarkRenderLayers();
    // Draws the layer's own picture up to its blend (effect, masking and
    // mapping); a layer that shows the picture from below draws the layers
    // below first. Process then only blends it.
    void DrawOwnPicture();

    Layer* GetLayer() const noexcept { return layer_; }
    int GetIndex() const noexcept { return index_; }
    // The source element of either edition.
    XevSourceElementBase* GetSourceElement() const noexcept;
    XevBlenderElement* GetBlenderElement() const noexcept { return blender_; }

private:
    Layer* layer_;
    int index_;
    XevSourceElement* source_ = nullptr;
    XevFixtureSourceElement* fixtureSource_ = nullptr;
    XevAspectRatioElement* aspectRatio_ = nullptr;
    XevBlenderElement* blender_ = nullptr;
    XevEffectElement* effect_ = nullptr;
    XevFixtureEffectElement* fixtureEffect_ = nullptr;
    // The effect element of either edition.
    XevLayerEffectElement* layerEffect_ = nullptr;
    XevMappingElement* mapping_ = nullptr;
    XevMaskingElement* masking_ = nullptr;
    XevPreviewElement* preview_ = nullptr;
    XevSwitcher* switcher_ = nullptr;
    XevTee* tee_ = nullptr;
    XevGraph* graph_;
    GraphOutputRecord* outputRecord_ = nullptr;
    XevSharedSubGraphConnector* inputConnector_ = nullptr;
    XevSharedSubGraphConnector* outputConnector_ = nullptr;
    std::shared_ptr<InputTexturePin> inputPin_;
    std::shared_ptr<OutputTexturePin> outputPin_;
};
