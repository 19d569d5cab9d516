#pragma once

#include <array>
#include <memory>

#include <QImage>
#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "Engine/GraphData/GraphDataObject.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenCommonData.h"
#include "GPU/Renderer/Texture.h"
#include "Math/ZelVector.h"
#include "Model/IDService.h"

namespace AweSome {
class MeshGrid;
class MeshQuadGrid;
class MeshSprites;
}

class GraphData;
class GraphOutputData;
class GraphVirtualScreenGridData;
class QoxGeometricCorrection;
class QoxSpanElement;
class ThreadMessage;

// The engine's copy of one display's geometric correction and soft-edge
// flags: the correction's warp mesh, its grid aids and its resolution label.
class GraphSEGCData : public GraphDataObject, public GraphVirtualScreenCommonData {
public:
    GraphSEGCData(const GraphDataInitParams& params, GraphData& root, GraphOutputData* output, QoxSpanElement* span);
    ~GraphSEGCData() override;
    GraphSEGCData(const GraphSEGCData&) = delete;
    GraphSEGCData& operator=(const GraphSEGCData&) = delete;

    void Destroy() override;
    void SyncVirtualScreen();
    void RegenerateEditorObjects();
    void DispatchMessage(ThreadMessage* message);

    bool IsSelected() const override { return true; }
    EGRAPHVIRTSCREENTYPE GetVirtualScreenType() const override { return VSTYPE_GEOMCORRECTION; }
    int GetSelectedCornerBox() const override { return selectedCornerBox_; }
    QoxVirtualScreen* GetVirtualScreen() const override;
    AweSome::MeshGrid* GetStaticMesh() const override { return correctionMesh_.get(); }

    Qoxuid GetId() const;
    Zel::Vector2D<int> GetViewportOrg() const;
    Zel::Vector2D<int> GetViewportSize() const;
    bool HasSoftEdge() const;
    bool IsGeometryCorrectionEnabled() const;
    bool IsSoftEdgeProcessingEnabled() const;
    bool IsColorTransformEnabled() const;
    // The outputs draw the colour correction, the soft edges and whether the
    // geometric correction is on straight from the model, which changes them
    // without a message: true when they differ from the last call.
    bool TakeModelChange();
    GraphVirtualScreenGridData* GetGridData() const { return gridData_.get(); }
    AweSome::MeshQuadGrid* GetPlainQuad() const { return plainQuad_.get(); }
    QoxSpanElement* GetSpanElement() const { return span_; }
    GPU::Texture2D* GetLabelTexture() const { return labelTexture_.get(); }
    AweSome::MeshSprites* GetLabelSprite() const { return labelSprite_.get(); }

private:
    // What the outputs and the correction view read of the model as they draw.
    struct DrawnModel {
        struct Edge {
            bool enabled = false, active = false;
            uint32_t width = 0;
            double curve = 0.0, centre = 0.0;
            bool operator==(const Edge&) const = default;
        };
        bool colourTransform = false, softEdges = false, geometry = false;
        std::array<double, 5> colour{};
        std::array<Edge, 4> edges{};
        Zel::Vector2D<int> origin{0, 0}, size{0, 0};
        bool operator==(const DrawnModel&) const = default;
    };
    DrawnModel drawnModel() const;
    QoxGeometricCorrection* correction() const;
    void generateResolutionTexture(Zel::Vector2D<float> resolution);

    GraphData* root_;
    GraphOutputData* output_;
    boost::intrusive_ptr<GraphVirtualScreenGridData> gridData_;
    int selectedCornerBox_ = -1;
    Zel::Vector2D<float> gridPixel_{1.0f, 1.0f};
    std::unique_ptr<AweSome::MeshGrid> correctionMesh_;
    Zel::Vector2D<int> meshCounts_{0, 0};
    QoxSpanElement* span_;
    Zel::Vector2D<float> labelResolution_{0.0f, 0.0f};
    std::unique_ptr<AweSome::MeshSprites> labelSprite_;
    QImage label_;
    boost::intrusive_ptr<GPU::Texture2D> labelTexture_;
    std::unique_ptr<AweSome::MeshQuadGrid> plainQuad_;
    DrawnModel drawn_;
};
