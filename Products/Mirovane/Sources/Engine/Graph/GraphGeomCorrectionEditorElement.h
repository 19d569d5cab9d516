#pragma once

#include <memory>

#include "Engine/Graph/Core/GraphCoreElement.h"

namespace AweSome {
class MeshLineSimple;
}

class GraphData;
class GraphGeomCorrectionEditorData;

// Draws the geometric-correction editor's view: on a black canvas, the
// correction mesh of the edited span with its control grid and handles, the
// canvas border and the correction's resolution label.
class GraphGeometricCorrectionEditorElement : public GraphCoreElement {
public:
    GraphGeometricCorrectionEditorElement(const GraphCoreInitParams& params, GraphData& graphData,
                                          GraphGeomCorrectionEditorData& editor);
    ~GraphGeometricCorrectionEditorElement() override;

    void Destroy() override;
    bool Init() override { return true; }
    void BeforeFrame(const double&) override {}
    void ProcessFrame(const double& time) override;
    void AfterFrame(const double&) override {}
    bool IsTerminal() override { return true; }

    GraphTexturePin* GetInputPin() const { return inputPin_.get(); }

private:
    void SetupRendering(const GPU::GPURect& rect);

    boost::intrusive_ptr<GraphData> graphData_;
    boost::intrusive_ptr<GraphGeomCorrectionEditorData> editorData_;
    boost::intrusive_ptr<GPU::Renderer> renderer_;
    boost::intrusive_ptr<GraphTexturePin> inputPin_;
    std::unique_ptr<AweSome::MeshLineSimple> borderLines_;
};
