#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenGridData.h"

#include "AweSome/Meshes/MeshSprites.h"
#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphEditorViewData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenCommonData.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_VirtualScreen.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"

GraphVirtualScreenGridData::GraphVirtualScreenGridData(const GraphDataInitParams& params, GraphData& root,
                                                       const Zel::Vector2D<float>& groupPixel)
    : GraphDataObject(params), core_(std::make_unique<SWGridObjectCoreData>()), root_(&root), groupPixel_(&groupPixel)
{
}

GraphVirtualScreenGridData::~GraphVirtualScreenGridData() { Destroy(); }

void GraphVirtualScreenGridData::Destroy()
{
    pointsEditor_.reset();
    pointsOutput_.reset();
    ghostsEditor_.reset();
    ghostsOutput_.reset();
    model_.reset();
    root_ = nullptr;
}

bool GraphVirtualScreenGridData::Init(GraphVirtualScreenCommonData& owner)
{
    owner_ = &owner;
    model_.hold(owner.GetVirtualScreen());
    return true;
}

SWGridObject* GraphVirtualScreenGridData::grid() const
{
    if (!model_ || model_->GetGeometryType() != VSGEOM_GRID)
        return nullptr;
    auto* geometry = dynamic_cast<QoxGeometryGrid*>(model_->GetGeometry());
    return geometry ? &geometry->GetGrid() : nullptr;
}

void GraphVirtualScreenGridData::SyncVirtualScreen()
{
    SWGridObject* object = grid();
    if (!object)
        return;
    core_->SyncEssentialDataWith(object->GetCoreData());
    ghostPoints_ = object->ghostPoints;
    segmentLines_ = object->GetSegmentLineCount();
    meshCounts_ = object->GetMeshSize();
}

void GraphVirtualScreenGridData::DispatchMessage(ThreadMessage* message)
{
    auto* gridMessage = dynamic_cast<ThreadMessage_VirtualScreen_Grid*>(message);
    SWGridObject* object = grid();
    if (!gridMessage || !object)
        return;
    if (gridMessage->kind == ThreadMessage_VirtualScreen_Grid::kPointSelection) {
        SyncVirtualScreen();
        regenerateControlPoints();
    } else if (gridMessage->kind == ThreadMessage_VirtualScreen_Grid::kGhostPoint) {
        ghostPoints_ = object->ghostPoints;
        regenerateGhostPoints();
    }
}

Zel::Vector2D<float> GraphVirtualScreenGridData::editorPixel() const
{
    if (!owner_ || !root_)
        return {0.0f, 0.0f};
    const GraphEditorViewData* view = nullptr;
    switch (owner_->GetVirtualScreenType()) {
    case VSTYPE_SAMPLING: view = root_->GetSamplingEditor(); break;
    case VSTYPE_OUTPUT: view = root_->GetOutputEditor(); break;
    default: view = root_->GetGeomCorrectionEditor(); break;
    }
    return view ? view->GetOnePixel() : Zel::Vector2D<float>{0.0f, 0.0f};
}

void GraphVirtualScreenGridData::RegenerateEditorObjects()
{
    if (!grid())
        return;
    regenerateControlPoints();
    regenerateGhostPoints();
}

namespace {

// One sprite per point, the slot made anew when the count changes.
template <typename Place>
void spritesFor(const GPU::RendererPtr& renderer, std::unique_ptr<AweSome::MeshSprites>& slot, size_t count,
                Place&& place)
{
    if (!slot || slot->GetSpriteCount() != count) {
        slot = std::make_unique<AweSome::MeshSprites>();
        if (slot->Create(renderer, count, true) < 0) {
            slot.reset();
            return;
        }
    }
    for (size_t i = 0; i < count; ++i)
        place(*slot, i);
    slot->UpdateSpriteData();
}

} // namespace

void GraphVirtualScreenGridData::regenerateControlPoints()
{
    if (!renderer_ || !root_)
        return;
    std::vector<const SWControlPoint*> points;
    int rows = 0, columns = 0;
    core_->GetControlPointArraySize(rows, columns);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (const SWControlPoint* point = core_->GetControlPointPointer(r, c))
                points.push_back(point);
        }
    }
    auto build = [&](std::unique_ptr<AweSome::MeshSprites>& slot, Zel::Vector2D<float> a) {
        spritesFor(renderer_, slot, points.size(), [&](AweSome::MeshSprites& sprites, size_t i) {
            const SWControlPoint& p = *points[i];
            const GraphData::AtlasEntry& e = GraphData::kHandleAtlas[p.selected ? 1 : 0];
            sprites.SetSprite(i, {p.position.x + 8 * a.x, p.position.y + 8 * a.y, 0, 1, 1, 1, 1, e.u0, e.v0},
                              {p.position.x - 8 * a.x, p.position.y - 8 * a.y, 0, 1, 1, 1, 1, e.u1, e.v1});
        });
    };
    build(pointsEditor_, editorPixel());
    if (root_->options.fullScreenEditing && owner_->GetVirtualScreenType() != VSTYPE_SAMPLING)
        build(pointsOutput_, *groupPixel_ * 2.0f);
}

void GraphVirtualScreenGridData::regenerateGhostPoints()
{
    if (!renderer_ || !root_)
        return;
    if (ghostPoints_.empty()) {
        ghostsEditor_.reset();
        ghostsOutput_.reset();
        return;
    }
    auto build = [&](std::unique_ptr<AweSome::MeshSprites>& slot, Zel::Vector2D<float> a) {
        spritesFor(renderer_, slot, ghostPoints_.size(), [&](AweSome::MeshSprites& sprites, size_t i) {
            const GPU::VERTEX_3P2T& p = ghostPoints_[i];
            const GraphData::AtlasEntry& e = GraphData::kHandleAtlas[8];
            sprites.SetSprite(i, {p.x + 8 * a.x, p.y + 8 * a.y, p.z, 1, 1, 1, 1, e.u0, e.v0},
                              {p.x - 8 * a.x, p.y - 8 * a.y, p.z, 1, 1, 1, 1, e.u1, e.v1});
        });
    };
    build(ghostsEditor_, editorPixel());
    if (root_->options.fullScreenEditing && owner_->GetVirtualScreenType() != VSTYPE_SAMPLING)
        build(ghostsOutput_, *groupPixel_ * 2.0f);
}
