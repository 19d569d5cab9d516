/*
 * Turns one model surface into what drawing needs: a mesh, mask settings with a source controller,
 * and the render zone's values. A sync replaces the mesh each time a renderer is present and
 * creation succeeds, but refreshes mask and render zone only when the model's revision differs
 * from the one stored here. Destroy gives back every hold, after which both sync methods return
 * without doing anything.
 */
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenData.h"

#include "AweSome/Meshes/MeshGrid.h"
#include "Engine/GraphData/GraphData.h"
#include "Log/ZelLog.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VisualSources/QoxSource.h"

GraphVirtualScreenData::GraphVirtualScreenData(const GraphDataInitParams& params, GraphData& root,
                                               GraphOutputGroupData& group, QoxVirtualScreen& surface)
    : GraphDataObject(params), id_(surface.GetId()), groupId_(surface.GetGroupId()), surface_(&surface),
      kind_(surface.GetType()), geometryType_(surface.GetGeometryType()), group_(&group), root_(&root)
{
    // Only an output surface has a sampling side; for other kinds, or without one, the render zone
    // id keeps its default value.
    if (const auto* output = dynamic_cast<const QoxVirtualScreenOutput*>(&surface)) {
        if (output->GetSampling() != nullptr) {
            renderZoneId_ = output->GetSampling()->GetId();
        }
    }
}

// The last Release has already called Destroy before deleting, so Destroy runs twice and has to
// tolerate members that are already empty. The qualified name makes plain that no virtual dispatch
// happens in a destructor.
GraphVirtualScreenData::~GraphVirtualScreenData() { GraphVirtualScreenData::Destroy(); }

void GraphVirtualScreenData::SyncVirtualScreen()
{
    // The hold is empty after Destroy, and everything below reads the model through it.
    if (!surface_) {
        return;
    }
    geometryType_ = surface_->GetGeometryType();
    removed_ = surface_->IsRemoved();
    visible_ = surface_->IsVisible();
    syncMesh();
    if (kind_ == VSTYPE_OUTPUT) {
        SyncVirtualScreenMask();
    }
    const auto* output = dynamic_cast<const QoxVirtualScreenOutput*>(surface_.get());
    const QoxVirtualScreenSampling* sampling = output != nullptr ? output->GetSampling() : nullptr;
    // Copies the zone only on a changed revision: with 4 stored and 4 in the model nothing
    // happens, while 5 in the model stores 5 and copies the values.
    if (kind_ != VSTYPE_SAMPLING && sampling != nullptr &&
        sampling->GetRenderZoneRevision() != renderZoneRevision_) {
        renderZoneRevision_ = sampling->GetRenderZoneRevision();
        renderZone_ = sampling->GetRenderZoneInfo();
    }
}

void GraphVirtualScreenData::syncMesh()
{
    if (!renderer_) {
        return;
    }
    const std::vector<GPU::VERTEX_3P2T2T>& vertices = surface_->GetVertices();
    switch (geometryType_) {
    case VSGEOM_RECTANGLE:
    case VSGEOM_ROTRECTANGLE: {
        auto mesh = std::make_unique<AweSome::MeshGrid>();
        // The new mesh replaces the old one only after Create succeeds, so a failure (a negative
        // result) leaves the previous mesh in use.
        if (mesh->Create(renderer_, {2, 2}, false) >= 0) {
            mesh->UpdateVertexBuffer(vertices);
            gridMesh_ = std::move(mesh);
        }
        break;
    }
    case VSGEOM_TRIANGLE: {
        auto mesh = std::make_unique<AweSome::MeshTriangles>();
        if (mesh->Create(renderer_, 1, false) >= 0) {
            mesh->UpdateVertexBuffer(vertices);
            triangleMesh_ = std::move(mesh);
        }
        break;
    }
    case VSGEOM_GRID:
        // The grid's size comes from the geometry object, so a surface whose geometry is not of
        // this class gets no new mesh.
        if (const auto* geometry = dynamic_cast<const QoxGeometryGrid*>(surface_->GetGeometry())) {
            auto mesh = std::make_unique<AweSome::MeshGrid>();
            if (mesh->Create(renderer_, geometry->GetGrid().GetMeshSize(), false) >= 0) {
                mesh->UpdateVertexBuffer(vertices);
                gridMesh_ = std::move(mesh);
            }
        }
        break;
    default:
        break;
    }
}

void GraphVirtualScreenData::SyncVirtualScreenMask()
{
    // Casting an empty hold gives null as well, so this public method can also be called after
    // Destroy.
    auto* output = dynamic_cast<QoxVirtualScreenOutput*>(surface_.get());
    if (output == nullptr || output->GetMaskRevision() == maskRevision_) {
        return;
    }
    // Stored before the source is looked up, so the outcome below, even a failed controller,
    // stands until the revision changes or GeometryDestroy resets it.
    maskRevision_ = output->GetMaskRevision();
    maskEnabled_ = output->IsMaskEnabled();
    maskInverted_ = output->IsMaskInverted();
    maskMode_ = static_cast<int32_t>(output->GetMaskMode());
    QoxSource* source = output->GetMaskSource();
    if (source == nullptr) {
        maskEnabled_ = false;
        if (maskController_ != nullptr) {
            std::exchange(maskController_, nullptr)->Release();
        }
        return;
    }
    // The same source keeps its controller, so a change of mode or inversion alone does not
    // rebuild it.
    if (maskController_ != nullptr && maskController_->GetSource() == source) {
        return;
    }
    if (maskController_ != nullptr) {
        // The member is cleared before the release, so it never points at a controller whose count
        // was given back.
        std::exchange(maskController_, nullptr)->Release();
    }
    SSourceControllerParams params{renderer_};
    maskController_ = source->GetSourceController(params);
    if (maskController_ == nullptr) {
        ZEL_LOG_INFO("Source: Failed to create sourcecontroller from source! (Masking)");
    }
}

GPU::Texture2D* GraphVirtualScreenData::GetMaskTexture() const
{
    return maskController_ != nullptr ? maskController_->GetTexture() : nullptr;
}

// The assignment takes the new reference before dropping the old one, so passing the texture
// already held does not free it.
void GraphVirtualScreenData::SetSamplingTexture(GPU::Texture2D* texture) { samplingTexture_ = texture; }

void GraphVirtualScreenData::GeometryDestroy()
{
    gridMesh_.reset();
    triangleMesh_.reset();
    // With -1 stored, a model revision of 3 differs again, so the next sync reads zone and mask
    // anew although the model did not change.
    renderZoneRevision_ = -1;
    maskRevision_ = -1;
}

void GraphVirtualScreenData::Destroy()
{
    GeometryDestroy();
    if (maskController_ != nullptr) {
        std::exchange(maskController_, nullptr)->Release();
    }
    // These holds point back to objects that may hold this one; giving them up here breaks the
    // cycle of counts.
    surface_.reset();
    group_.reset();
    root_.reset();
    samplingTexture_.reset();
}
