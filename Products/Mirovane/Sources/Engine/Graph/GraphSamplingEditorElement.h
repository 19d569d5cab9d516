#pragma once

#include <memory>

#include "Engine/Graph/Core/GraphCoreElement.h"

namespace AweSome {
class MeshLineSimple;
}

class GraphData;
class GraphOutputGroupData;
class GraphSamplingEditorData;
class GraphVirtualScreenData;
struct SQoxVirtualScreenSamplingRenderZoneInfo;

// Draws the sampling editor's view in crop mode: the dimmed picture of the
// surface being cropped with the canvas border and label, and the outlines
// and handles of that surface (or of all its group's). Outside crop mode it
// draws nothing.
class GraphSamplingEditorElement : public GraphCoreElement {
public:
    GraphSamplingEditorElement(const GraphCoreInitParams& params, GraphData& graphData,
                               GraphSamplingEditorData& editor);
    ~GraphSamplingEditorElement() override;

    void Destroy() override;
    bool Init() override { return true; }
    void BeforeFrame(const double&) override {}
    void ProcessFrame(const double& time) override;
    void AfterFrame(const double&) override {}
    // Only while the view can be drawn.
    bool IsTerminal() override;

    // A live picture that does not have its zone's frame size is not shown.
    bool isReadyToBeUsed(GraphVirtualScreenData* surface) const;

    GraphTexturePin* GetInputPin() const { return inputPin_.get(); }

private:
    void ProcessFrameCropMode();
    void DrawBackground(const SQoxVirtualScreenSamplingRenderZoneInfo* zone, GraphVirtualScreenData* surface,
                        GraphOutputGroupData* group, bool live);
    void DrawVirtualScreenElements(const SQoxVirtualScreenSamplingRenderZoneInfo* zone,
                                   GraphVirtualScreenData* surface, GraphOutputGroupData* group, bool live);
    void DrawGridElements(GraphVirtualScreenData* surface);
    void MultiSampleResolvePass(const std::shared_ptr<GPU::SwapChain>& chain);
    bool isLive() const;

    boost::intrusive_ptr<GraphData> graphData_;
    boost::intrusive_ptr<GraphSamplingEditorData> editorData_;
    boost::intrusive_ptr<GPU::Renderer> renderer_;
    boost::intrusive_ptr<GraphTexturePin> inputPin_;
    std::unique_ptr<AweSome::MeshLineSimple> borderLines_;
};
