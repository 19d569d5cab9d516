#pragma once

#include <memory>

#include "Engine/GraphData/GraphDataObject.h"
#include "Math/ZelVector.h"

namespace AweSome {
class MeshGrid;
}

class GraphData;
class GraphOutputData;
class QoxSpanElement;

// The drawing data of one span element of an output: its warp mesh, drawn
// with the span's soft edges and colour correction.
class GraphSEGCData final : public GraphDataObject {
public:
    GraphSEGCData(const GraphDataInitParams& params, GraphData& root, GraphOutputData* output, QoxSpanElement* span);
    ~GraphSEGCData() override;

    void Destroy() override;
    // Rebuilds the warp mesh from the span's geometric correction, when it has one.
    void SyncWithModel();

    bool HasSoftEdge() const;
    Zel::Vector2D<int> GetViewportOrg() const;
    Zel::Vector2D<int> GetViewportSize() const;
    bool IsSoftEdgeProcessingEnabled() const;
    bool IsColorTransformEnabled() const;
    QoxSpanElement* GetSpanElement() const { return span_; }
    AweSome::MeshGrid* GetWarpMesh() const { return mesh_.get(); }

private:
    boost::intrusive_ptr<GraphData> root_;
    GraphOutputData* output_;
    QoxSpanElement* span_;
    std::unique_ptr<AweSome::MeshGrid> mesh_;
};
