#pragma once

#include <memory>

#include "Engine/Graph/Core/GraphCoreElement.h"
#include "GPU/Renderer/ShaderProgram.h"

class GraphData;
class GraphOutputGroupData;
class GraphVirtualScreenData;
struct SQoxVirtualScreenSamplingRenderZoneInfo;

// Draws every output surface of one group, filled with the picture cut from
// its sampling surface, into the group target that the group's outputs show.
class GraphOutputGroupElement : public GraphCoreElement {
public:
    GraphOutputGroupElement(const GraphCoreInitParams& params, GraphData& graphData, GraphOutputGroupData& group);
    ~GraphOutputGroupElement() override;

    void Destroy() override;
    bool Init() override { return true; }
    void BeforeFrame(const double&) override {}
    void ProcessFrame(const double& time) override;
    void AfterFrame(const double&) override {}

    // Whether the picture is the whole frame of the zone's source rather than
    // the zone alone, so that the zone must be cut out of it.
    static bool ReceivedFullTextureSize(const GPU::Texture2D* texture,
                                        const SQoxVirtualScreenSamplingRenderZoneInfo* zone, bool selected);
    std::shared_ptr<GPU::ShaderProgram> getCorrectMeshShaderProgram(GraphVirtualScreenData* surface) const;

    GraphTexturePin* GetInputPin() const { return inputPin_.get(); }
    GraphTexturePin* GetOutputPin() const { return outputPin_.get(); }
    GraphOutputGroupData* GetGroupData() const { return groupData_.get(); }

    // The graph's mark while it matches its elements against the graph data.
    bool inUse = true;

private:
    void DrawUnselectedVirtualScreens();
    void DrawSelectedVirtualScreens();
    std::shared_ptr<GPU::ShaderProgram> program(const char* pass) const;
    void resetMatrices();

    boost::intrusive_ptr<GraphData> graphData_;
    boost::intrusive_ptr<GraphOutputGroupData> groupData_;
    boost::intrusive_ptr<GPU::Renderer> renderer_;
    boost::intrusive_ptr<GraphTexturePin> inputPin_;
    boost::intrusive_ptr<GraphTexturePin> outputPin_;
};
