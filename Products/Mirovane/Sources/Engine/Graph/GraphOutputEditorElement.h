#pragma once

#include <memory>

#include "Engine/Graph/Core/GraphCoreElement.h"
#include "GPU/Renderer/ShaderProgram.h"

namespace AweSome {
class MeshLineSimple;
}

class GraphData;
class GraphOutputEditorData;
class GraphVirtualScreenData;
struct SQoxVirtualScreenSamplingRenderZoneInfo;

// Draws the output editor's view: the current group's canvas with its output
// surfaces, their pictures and editing aids, the selection box, the group's
// resolution label, the canvas border and the rubber band.
class GraphOutputEditorElement : public GraphCoreElement {
public:
    GraphOutputEditorElement(const GraphCoreInitParams& params, GraphData& graphData, GraphOutputEditorData& editor);
    ~GraphOutputEditorElement() override;

    void Destroy() override;
    bool Init() override { return true; }
    void BeforeFrame(const double&) override {}
    void ProcessFrame(const double& time) override;
    void AfterFrame(const double&) override {}
    // Only while the view can be drawn.
    bool IsTerminal() override;

    std::shared_ptr<GPU::ShaderProgram> getCorrectMeshShaderProgram(GraphVirtualScreenData* surface) const;
    static bool ReceivedFullTextureSize(const GPU::Texture2D* texture,
                                        const SQoxVirtualScreenSamplingRenderZoneInfo* zone, bool selected);

    GraphTexturePin* GetInputPin() const { return inputPin_.get(); }

private:
    void drawSurfaces(bool live);
    void drawSelectedSurfaces();
    std::shared_ptr<GPU::ShaderProgram> use(const char* pass);

    boost::intrusive_ptr<GraphData> graphData_;
    boost::intrusive_ptr<GraphOutputEditorData> editorData_;
    boost::intrusive_ptr<GPU::Renderer> renderer_;
    boost::intrusive_ptr<GraphTexturePin> inputPin_;
    std::unique_ptr<AweSome::MeshLineSimple> borderLines_;
};
