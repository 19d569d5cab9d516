/*
 * Mirrors one span of an output for drawing: its geometric correction as a grid mesh, a plain quad
 * for when correction is off, and a resolution label for the editor. SyncVirtualScreen pulls the
 * model's state into the meshes and ends in RegenerateEditorObjects, which refreshes the grid's
 * editor objects and the label. DispatchMessage leads to the same sync or passes grid messages to
 * the grid data. TakeModelChange works apart from these by comparing snapshots of the span.
 * Destroy clears the root pointer, and the sync and regenerate methods then do nothing.
 */
#include "Engine/GraphData/GraphSEGCData.h"

#include "AweSome/Meshes/MeshGrid.h"
#include "AweSome/Meshes/MeshQuad.h"
#include "AweSome/Meshes/MeshSprites.h"
#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphEditorViewData.h"
#include "Engine/GraphData/GraphOutputData.h"
#include "Engine/GraphData/GraphPictures.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenGridData.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_VirtualScreen.h"
#include "Log/ZelLog.h"
#include "Model/QoxSpanElement.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Model/VirtualScreen/QoxGeometricCorrection.h"

GraphSEGCData::GraphSEGCData(const GraphDataInitParams& params, GraphData& root, GraphOutputData* output,
                             QoxSpanElement* span)
    : GraphDataObject(params), root_(&root), output_(output), span_(span)
{
    gridData_ = MakeGraphData<GraphVirtualScreenGridData>(InitParams(), root, gridPixel_);
    gridData_->Init(*this);
    // Without a renderer no quad is made, and the later mesh steps check for that.
    if (renderer_) {
        plainQuad_ = std::make_unique<AweSome::MeshQuadGrid>();
        // A mesh that fails to create is dropped, so a non-null pointer is enough to tell that it
        // can be used.
        if (plainQuad_->Create(renderer_) < 0) {
            ZEL_LOG_ERROR("Failed to create Disabled GC Quad");
            plainQuad_.reset();
        }
    }
}

GraphSEGCData::~GraphSEGCData() { Destroy(); }

// Also runs from the destructor, so it has to cope with a second call: the resets do nothing on
// empty pointers and the grid data is checked first.
void GraphSEGCData::Destroy()
{
    correctionMesh_.reset();
    labelSprite_.reset();
    plainQuad_.reset();
    if (gridData_)
        gridData_->Destroy();
    gridData_.reset();
    labelTexture_.reset();
    // Marks the object as destroyed. The methods that test root_ rely on this before they use
    // gridData_, which is gone by now.
    root_ = nullptr;
}

QoxGeometricCorrection* GraphSEGCData::correction() const { return span_ ? span_->GetGeometricCorrection() : nullptr; }

QoxVirtualScreen* GraphSEGCData::GetVirtualScreen() const { return correction(); }

// This is the span's id. DispatchMessage compares the correction's own id instead, so do not use
// one for the other.
Qoxuid GraphSEGCData::GetId() const { return span_ ? span_->GetId() : Qoxuid(); }
Zel::Vector2D<int> GraphSEGCData::GetViewportOrg() const { return span_ ? span_->GetViewportOrigin() : Zel::Vector2D<int>{}; }
Zel::Vector2D<int> GraphSEGCData::GetViewportSize() const { return span_ ? span_->GetViewportSize() : Zel::Vector2D<int>{}; }

// True if at least one of the four edges is enabled; whether soft-edge processing is on is a
// separate question.
bool GraphSEGCData::HasSoftEdge() const
{
    if (!span_)
        return false;
    for (int edge = 0; edge < 4; ++edge) {
        if (span_->IsEdgeEnabled(static_cast<QoxSpanElement::EdgeIndex>(edge)))
            return true;
    }
    return false;
}

bool GraphSEGCData::IsGeometryCorrectionEnabled() const { return correction() && correction()->IsEnabled(); }
bool GraphSEGCData::IsSoftEdgeProcessingEnabled() const { return span_ && span_->IsSoftEdgeProcessingEnabled(); }
bool GraphSEGCData::IsColorTransformEnabled() const { return span_ && span_->IsColorTransformEnabled(); }

// Snapshot of the span values that TakeModelChange compares. A new value that should count as a
// change has to be added here too. Without a span it is the default snapshot.
GraphSEGCData::DrawnModel GraphSEGCData::drawnModel() const
{
    DrawnModel model;
    if (!span_)
        return model;
    model.colourTransform = span_->IsColorTransformEnabled();
    model.softEdges = span_->IsSoftEdgeProcessingEnabled();
    model.geometry = IsGeometryCorrectionEnabled();
    const QoxSpanColorCorrection& colour = span_->GetColorCorrection();
    model.colour = {colour.gammaRed, colour.gammaGreen, colour.gammaBlue, colour.brightness, colour.contrast};
    for (uint8_t i = 0; i < 4; ++i) {
        const auto edge = QoxSpanElement::EdgeIndex(i);
        model.edges[i] = {span_->IsEdgeEnabled(edge), span_->IsEdgeActive(edge), span_->GetSEWidth(edge),
                          span_->GetSECurve(edge), span_->GetSECenter(edge)};
    }
    model.origin = span_->GetViewportOrigin();
    model.size = span_->GetViewportSize();
    return model;
}

// Reports a change once: the new snapshot is stored, so a second call with nothing altered returns
// false. A value changed and set back between two calls goes unnoticed.
bool GraphSEGCData::TakeModelChange()
{
    DrawnModel now = drawnModel();
    if (now == drawn_)
        return false;
    drawn_ = now;
    return true;
}

void GraphSEGCData::SyncVirtualScreen()
{
    if (!span_ || !root_)
        return;
    QoxGeometricCorrection* model = correction();
    if (model) {
        selectedCornerBox_ = model->GetSelectedCornerBox();
        if (QoxGeometryGridGeomCorrection* grid = model->GetCorrectionGrid(); grid && renderer_) {
            const Zel::Vector2D<int> counts = grid->GetGrid().GetMeshSize();
            // The mesh is rebuilt only when the grid's counts differ or there is none; otherwise
            // just its vertices are updated. After a failed creation the pointer is null, so the
            // next sync tries again even with equal counts.
            if (!correctionMesh_ || counts != meshCounts_) {
                correctionMesh_ = std::make_unique<AweSome::MeshGrid>();
                meshCounts_ = counts;
                if (correctionMesh_->Create(renderer_, counts, true) < 0)
                    correctionMesh_.reset();
            }
            if (correctionMesh_)
                correctionMesh_->UpdateVertexBuffer(model->GetVertices());
        }
        gridData_->SyncVirtualScreen();
    }
    // Also reached when the span has no correction at all, since that counts as not enabled. The
    // quad then shows the part of the picture given by the span's sampling coordinates.
    if (!IsGeometryCorrectionEnabled() && plainQuad_) {
        Zel::Vector2D<float> origin, size;
        span_->GetSamplingCoords(origin, size);
        plainQuad_->UpdateTextureCoords(origin, size);
    }
    RegenerateEditorObjects();
}

void GraphSEGCData::RegenerateEditorObjects()
{
    if (!root_)
        return;
    gridData_->RegenerateEditorObjects();
    // The label needs an output for its resolution; without one only the grid's objects are
    // regenerated.
    if (output_) {
        const Zel::Vector2D<int> span = output_->GetSpanResolution();
        generateResolutionTexture({static_cast<float>(span.x), static_cast<float>(span.y)});
    }
}

void GraphSEGCData::generateResolutionTexture(Zel::Vector2D<float> resolution)
{
    // The text is painted only for a new resolution or a missing texture. The sprite further down
    // is updated each time, because its size depends on the editor view's pixel size as well.
    if (resolution != labelResolution_ || !labelTexture_) {
        // Leaves before the resolution is stored, so a later call still sees the difference and
        // paints the label.
        if (!canUpload())
            return;
        labelResolution_ = resolution;
        // 1920 by 1080 reads "1920 x 1080 ". The trailing space counts in the text's advance and
        // so widens the label on its right.
        const QString text =
            QStringLiteral("%1 x %2 ").arg(double(resolution.x), 0, 'g').arg(double(resolution.y), 0, 'g');
        label_ = root_->GetLabelPainter().PaintLabel(text, root_->GetSmallFont(), QColor(40, 128, 215, 70),
                                                     QColor(40, 128, 215, 120));
        labelTexture_.reset();
        labelTexture_ = uploadPicture(label_, GPU::FORMAT_R8G8B8A8_UNORM);
        if (!labelTexture_) {
            ZEL_LOG_INFO("GraphGeomCorrectionEditorData: Failed to create texture!");
            return;
        }
    }
    if (!labelTexture_ || !renderer_)
        return;
    const GraphEditorViewData* view = root_->GetGeomCorrectionEditor();
    // Without an editor view the pixel size is 0, so the label gets no extent until a later call
    // finds a view.
    const Zel::Vector2D<float> p = view ? view->GetOnePixel() : Zel::Vector2D<float>{0.0f, 0.0f};
    if (!labelSprite_) {
        labelSprite_ = std::make_unique<AweSome::MeshSprites>();
        if (labelSprite_->Create(renderer_, 1, true) < 0) {
            labelSprite_.reset();
            return;
        }
    }
    // Converts the label's pixels to view units so that it keeps its size on screen. At 200 pixels
    // and 0.001 units per pixel, w is 0.2 and the sprite gets 1 - 0.2 = 0.8.
    const float w = static_cast<float>(labelTexture_->GetDesc().width) * p.x;
    const float h = static_cast<float>(labelTexture_->GetDesc().height) * p.y;
    labelSprite_->SetSprite(0, {1, 1, 0, 1, 1, 1, 1, 1, 0}, {1 - w, 1 - h, 0, 1, 1, 1, 1, 0, 1});
    labelSprite_->UpdateSpriteData();
}

void GraphSEGCData::DispatchMessage(ThreadMessage* message)
{
    // Without a correction there are no ids to match, so the message is ignored.
    QoxGeometricCorrection* model = correction();
    if (!model)
        return;
    const Qoxuid group = model->GetGroupId();
    const Qoxuid id = model->GetId();
    if (auto* grid = dynamic_cast<ThreadMessage_VirtualScreen_Grid*>(message)) {
        // Both ids have to match, as the message may be meant for another correction. The return
        // below ends the handling of a grid message either way.
        if (grid->correctionGroupId == group && grid->correctionOutputId == id)
            gridData_->DispatchMessage(message);
        return;
    }
    if (auto* general = dynamic_cast<ThreadMessage_VirtualScreen_General*>(message)) {
        // Of the general messages only a resync for this correction matters here, and it runs the
        // full sync.
        if (general->kind == ThreadMessage_VirtualScreen_General::kResync && general->correctionGroupId == group &&
            general->correctionOutputId == id)
            SyncVirtualScreen();
    }
}
