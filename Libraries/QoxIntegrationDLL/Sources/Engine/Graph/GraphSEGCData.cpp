/*
 * Holds what is needed to draw one span element of an output: a warp mesh built from the model's
 * geometric correction, plus the viewport, soft edge and colour switches. The switches and
 * viewport are read from the span on every call, while the mesh is a copy that changes only when
 * SyncWithModel runs.
 */
#include "Engine/Graph/GraphSEGCData.h"

#include "AweSome/Meshes/MeshGrid.h"
#include "Engine/GraphData/GraphData.h"
#include "Model/QoxSpanElement.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Model/VirtualScreen/QoxGeometricCorrection.h"

GraphSEGCData::GraphSEGCData(const GraphDataInitParams& params, GraphData& root, GraphOutputData* output,
                             QoxSpanElement* span)
    : GraphDataObject(params), root_(&root), output_(output), span_(span)
{
}

GraphSEGCData::~GraphSEGCData() { GraphSEGCData::Destroy(); }

// Dropping the counted root pointer matters because it keeps the whole graph data alive. A second
// call, such as the destructor's, finds both pointers empty.
void GraphSEGCData::Destroy()
{
    mesh_.reset();
    root_.reset();
}

// The new mesh is filled aside and swapped in last, so a missing grid or a failed Create leaves
// the previous mesh in use.
void GraphSEGCData::SyncWithModel()
{
    QoxGeometricCorrection* correction = span_ != nullptr ? span_->GetGeometricCorrection() : nullptr;
    QoxGeometryGridGeomCorrection* grid = correction != nullptr ? correction->GetCorrectionGrid() : nullptr;
    if (grid == nullptr || !renderer_) {
        return;
    }
    auto mesh = std::make_unique<AweSome::MeshGrid>();
    if (mesh->Create(renderer_, grid->GetGrid().GetMeshSize(), false) < 0) {
        return;
    }
    mesh->UpdateVertexBuffer(correction->GetVertices());
    mesh_ = std::move(mesh);
}

// One enabled edge of the four is enough. This does not consult IsSoftEdgeProcessingEnabled, which
// is a separate switch.
bool GraphSEGCData::HasSoftEdge() const
{
    if (span_ == nullptr) {
        return false;
    }
    for (int edge = 0; edge < 4; ++edge) {
        if (span_->IsEdgeEnabled(static_cast<QoxSpanElement::EdgeIndex>(edge))) {
            return true;
        }
    }
    return false;
}

Zel::Vector2D<int> GraphSEGCData::GetViewportOrg() const
{
    return span_ != nullptr ? span_->GetViewportOrigin() : Zel::Vector2D<int>{};
}

Zel::Vector2D<int> GraphSEGCData::GetViewportSize() const
{
    return span_ != nullptr ? span_->GetViewportSize() : Zel::Vector2D<int>{};
}

bool GraphSEGCData::IsSoftEdgeProcessingEnabled() const { return span_ != nullptr && span_->IsSoftEdgeProcessingEnabled(); }

bool GraphSEGCData::IsColorTransformEnabled() const { return span_ != nullptr && span_->IsColorTransformEnabled(); }
