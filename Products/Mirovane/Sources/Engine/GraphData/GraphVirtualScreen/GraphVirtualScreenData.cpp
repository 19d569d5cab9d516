/*
 * Mirrors one side of a model surface, output or sampling, as the meshes, textures and sprites the
 * engine draws. SyncVirtualScreen copies the model's state and refreshes whatever is out of date,
 * using stored revisions to skip the name, mask and render zone when they have not changed. The
 * editing aids are rebuilt last, since they depend on the geometry, box and name texture gathered
 * before. ReCreate drops the geometry and syncs from nothing, while Destroy also lets go of the
 * model and the owners. SetSelected and ProcessFrame drive the selection flash between syncs.
 */
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenData.h"

#include <tuple>

#include "AweSome/Meshes/MeshGrid.h"
#include "AweSome/Meshes/MeshLineSimple.h"
#include "AweSome/Meshes/MeshSprites.h"
#include "Engine/GraphData/GraphEditorViewData.h"
#include "Engine/GraphData/GraphOutputGroupData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphSurfaceAids.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenGridData.h"
#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphPictures.h"
#include "Log/ZelLog.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "Model/VisualSources/QoxSource.h"

GraphVirtualScreenData::GraphVirtualScreenData(const GraphDataInitParams& params, GraphData& root,
                                               GraphOutputGroupData& group, QoxVirtualScreen& surface)
    : GraphDataObject(params),
      surfaceId_(surface.GetId()),
      groupId_(surface.GetGroupId()),
      surface_(&surface),
      side_(surface.GetType()),
      group_(&group),
      root_(&root)
{
    // Done in the body, once group_ and root_ are set, because makeGridData reads both.
    makeGridData();
}

void GraphVirtualScreenData::makeGridData()
{
    // The old grid data is told to destroy itself before its pointer is replaced, so it gives up
    // its contents even if another holder still keeps it.
    if (gridData_)
        gridData_->Destroy();
    gridData_ = MakeGraphData<GraphVirtualScreenGridData>(InitParams(), *root_, group_->GetInverseSize());
    gridData_->Init(*this);
}

// Destroy may already have run by now; its resets and null checks make a second pass harmless.
GraphVirtualScreenData::~GraphVirtualScreenData() { Destroy(); }

void GraphVirtualScreenData::Destroy()
{
    geometryDestroy();
    maskController_.reset();
    surface_.reset();
    // From here on surface_, group_ and root_ are null, and the sync and regenerate methods return
    // early on that.
    group_ = nullptr;
    root_ = nullptr;
    partner_.reset();
    samplingTexture_.reset();
}

void GraphVirtualScreenData::geometryDestroy()
{
    nameHighlighted_ = QImage();
    namePlain_ = QImage();
    nameTextureHighlighted_.reset();
    nameTexturePlain_.reset();
    surfaceMesh_.reset();
    triangleMesh_.reset();
    meshCounts_ = {0, 0};
    for (auto* mesh : {&editorBorder_, &editorOutline_, &outputBorder_, &outputEdge_, &outputOutline_})
        mesh->reset();
    for (auto* sprites : {&editorHandles_, &outputHandles_, &editorNameSprite_, &outputNameSprite_, &zoneSprite_})
        sprites->reset();
    if (gridData_)
        gridData_->Destroy();
    gridData_.reset();
    // Resetting the revisions to -1 makes the next sync rebuild the name, the render zone and the
    // mask state, as their stored values no longer match the model's.
    nameRevision_ = -1;
    zoneRevision_ = -1;
    maskRevision_ = -1;
}

void GraphVirtualScreenData::SyncVirtualScreen()
{
    QoxVirtualScreen* surface = surface_.get();
    if (!surface)
        return;
    // Must be read before syncMesh, which picks the mesh by this type.
    geometryType_ = surface->GetGeometryType();
    boxCentre_ = surface->GetAABB().centre;
    boxHalf_ = surface->GetAABB().half;
    visible_ = surface->IsVisible();
    locked_ = surface->IsLocked();
    selectedCornerBox_ = surface->GetSelectedCornerBox();
    syncMesh();
    removed_ = surface->IsRemoved();
    // Compares the revision of the whole surface, so another change than a new name also comes
    // through here.
    if (surface->GetRevision() != nameRevision_) {
        nameRevision_ = surface->GetRevision();
        name_ = surface->GetName();
        generateVSNameTexture();
    }
    if (side_ == VSTYPE_OUTPUT)
        SyncVirtualScreenMask();
    SyncVirtualScreenRenderZone();
    // Comes after the name and box updates, because the name sprite is sized from the name texture
    // and its fit is judged by the box.
    RegenerateEditorObjects();
}

void GraphVirtualScreenData::ReCreate()
{
    geometryDestroy();
    // After Destroy there is no root or group to build grid data from, and the sync below then
    // returns at once.
    if (root_ && group_)
        makeGridData();
    SyncVirtualScreen();
}

void GraphVirtualScreenData::generateVSNameTexture()
{
    // Both sides of a surface carry its name: the partner's pictures serve.
    if (partner_ && partner_->name_ == name_ && !partner_->nameHighlighted_.isNull()) {
        // Pictures and textures are taken together, so nothing is painted or uploaded for the
        // second side and the rebuild counter stays as it was.
        nameHighlighted_ = partner_->nameHighlighted_;
        namePlain_ = partner_->namePlain_;
        nameTextureHighlighted_ = partner_->nameTextureHighlighted_;
        nameTexturePlain_ = partner_->nameTexturePlain_;
        return;
    }
    ++rebuilds_.names;
    std::tie(nameHighlighted_, namePlain_) = root_->GetLabelPainter().PaintLabels(
        QString::fromStdString(name_), root_->GetLabelFont(), GraphPictures::NameLooks());
    // The painted pictures are already stored here, so the partner can copy them even when no
    // upload is possible.
    if (!canUpload())
        return;
    nameTextureHighlighted_.reset();
    nameTexturePlain_.reset();
    nameTextureHighlighted_ = uploadPicture(nameHighlighted_, GPU::FORMAT_R8G8B8A8_UNORM);
    nameTexturePlain_ = uploadPicture(namePlain_, GPU::FORMAT_R8G8B8A8_UNORM);
    if (!nameTextureHighlighted_ || !nameTexturePlain_)
        ZEL_LOG_INFO("GraphVirtualScreenData: Failed to create texture!");
}

void GraphVirtualScreenData::syncMesh()
{
    if (!renderer_)
        return;
    const std::vector<GPU::VERTEX_3P2T2T>& vertices = surface_->GetVertices();
    switch (geometryType_) {
    case VSGEOM_RECTANGLE:
    case VSGEOM_ROTRECTANGLE:
        // An existing mesh is taken without checking its vertex counts. A surface that turns from
        // a grid into a rectangle therefore needs surfaceMesh_ cleared first, as ReCreate does.
        if (!surfaceMesh_) {
            surfaceMesh_ = std::make_unique<AweSome::MeshGrid>();
            // Counted before Create, so failed attempts are included; the reset on failure lets
            // the next sync try again.
            ++meshCreations_;
            if (surfaceMesh_->Create(renderer_, {2, 2}, true) < 0) {
                surfaceMesh_.reset();
                return;
            }
        }
        surfaceMesh_->UpdateVertexBuffer(vertices);
        break;
    case VSGEOM_TRIANGLE:
        if (!triangleMesh_) {
            triangleMesh_ = std::make_unique<AweSome::MeshTriangles>();
            ++meshCreations_;
            if (triangleMesh_->Create(renderer_, 1, true) < 0) {
                triangleMesh_.reset();
                return;
            }
        }
        triangleMesh_->UpdateVertexBuffer(vertices);
        break;
    case VSGEOM_GRID: {
        auto* geometry = dynamic_cast<QoxGeometryGrid*>(surface_->GetGeometry());
        if (!geometry)
            return;
        const Zel::Vector2D<int> counts = geometry->GetGrid().GetMeshSize();
        // A mesh has fixed counts, so new grid dimensions need a new mesh, while moved points only
        // need the vertex update below. The test for a missing mesh also covers a failed Create,
        // after which meshCounts_ already holds the new counts.
        if (!surfaceMesh_ || counts != meshCounts_) {
            surfaceMesh_ = std::make_unique<AweSome::MeshGrid>();
            ++meshCreations_;
            meshCounts_ = counts;
            if (surfaceMesh_->Create(renderer_, counts, true) < 0) {
                surfaceMesh_.reset();
                return;
            }
        }
        surfaceMesh_->UpdateVertexBuffer(vertices);
        if (gridData_)
            gridData_->SyncVirtualScreen();
        break;
    }
    default:
        break;
    }
}

void GraphVirtualScreenData::SyncVirtualScreenMask()
{
    if (side_ != VSTYPE_OUTPUT || !surface_)
        return;
    auto* output = static_cast<QoxVirtualScreenOutput*>(surface_.get());
    // Nothing of the mask is read again until the model raises its revision or geometryDestroy
    // resets the stored one.
    if (output->GetMaskRevision() == maskRevision_)
        return;
    ++rebuilds_.masks;
    maskRevision_ = output->GetMaskRevision();
    maskEnabled_ = output->IsMaskEnabled();
    maskInverted_ = output->IsMaskInverted();
    maskMode_ = output->GetMaskMode();
    QoxSource* source = output->GetMaskSource();
    if (!source) {
        // Without a source there is nothing to mask with, so the mask is off here whatever the
        // model's switch says.
        maskEnabled_ = false;
        maskController_.reset();
        return;
    }
    // Switching the mask, inverting it or changing its mode keeps the running controller; only
    // another source id replaces it.
    if (maskController_ && maskController_->GetSourceId() == source->GetId())
        return;
    maskController_.reset();
    SSourceControllerParams params{renderer_};
    QoxSourceController* controller = source->GetSourceController(params);
    if (!controller) {
        ZEL_LOG_INFO("Source: Failed to create sourcecontroller from source! (Masking)");
        // The revision is already stored, so later syncs do not retry until it differs again;
        // meanwhile GetMaskTexture returns null.
        return;
    }
    maskController_.adopt(controller);
}

GPU::Texture2D* GraphVirtualScreenData::GetMaskTexture() const
{
    return maskController_ ? maskController_->GetTexture() : nullptr;
}

void GraphVirtualScreenData::SyncVirtualScreenRenderZone()
{
    if (!surface_)
        return;
    const float* crop = nullptr;
    int32_t revision = 0;
    if (side_ == VSTYPE_OUTPUT) {
        auto* output = static_cast<QoxVirtualScreenOutput*>(surface_.get());
        revision = output->GetRenderZoneRevision();
        crop = output->GetRenderZoneInfo().crop;
    } else if (side_ == VSTYPE_SAMPLING) {
        auto* sampling = static_cast<QoxVirtualScreenSampling*>(surface_.get());
        revision = sampling->GetRenderZoneRevision();
        crop = sampling->GetRenderZoneInfo().crop;
    } else {
        // Other surface types have no render zone.
        return;
    }
    if (revision == zoneRevision_)
        return;
    ++rebuilds_.renderZones;
    zoneRevision_ = revision;
    // The crop is left, bottom, right, top: corners (left, bottom), (right, top).
    for (int i = 0; i < 4; ++i)
        zoneRect_[i] = crop[i];
    // Both sides keep the rectangle, but only the sampling side draws it with a sprite.
    if (side_ != VSTYPE_SAMPLING || !renderer_)
        return;
    zoneSprite_ = std::make_unique<AweSome::MeshSprites>();
    ++meshCreations_;
    if (zoneSprite_->Create(renderer_, 1, false) < 0) {
        zoneSprite_.reset();
        return;
    }
    // The sprite spans the full -1 to 1 range and the crop becomes its texture coordinates. A crop
    // of 0.25, 0, 0.75, 1 stretches the middle half of the picture's width over it.
    zoneSprite_->SetSprite(0, {-1, -1, 0, 1, 1, 1, 1, zoneRect_[0], zoneRect_[1]},
                           {1, 1, 0, 1, 1, 1, 1, zoneRect_[2], zoneRect_[3]});
    zoneSprite_->UpdateSpriteData();
}

Zel::Vector2D<float> GraphVirtualScreenData::editorPixel() const
{
    // The casts give both branches the common base type that the conditional needs.
    const GraphEditorViewData* view = side_ == VSTYPE_OUTPUT
                                          ? static_cast<const GraphEditorViewData*>(root_->GetOutputEditor())
                                          : static_cast<const GraphEditorViewData*>(root_->GetSamplingEditor());
    // Without a view the pixel size is zero, so aids sized by it shrink to nothing instead of
    // failing.
    return view ? view->GetOnePixel() : Zel::Vector2D<float>{0.0f, 0.0f};
}

void GraphVirtualScreenData::RegenerateEditorObjects()
{
    ++rebuilds_.editorAids;
    if (!renderer_ || !surface_ || !root_ || !group_)
        return;
    using namespace GraphSurfaceAids;
    const Zel::Vector2D<float> p = editorPixel();
    const Zel::Vector2D<float> groupPixel = group_->GetInverseSize();
    // Identity units run from -1 to 1, so one group pixel is 2/W by 2/H: about 0.00104 across for
    // a width of 1920.
    const Zel::Vector2D<float> q = groupPixel * 2.0f;
    // The second set of aids, sized in the group's own pixels, exists only for output sides while
    // full-screen editing is on.
    const bool outputCopy = side_ == VSTYPE_OUTPUT && root_->options.fullScreenEditing;
    const std::vector<GPU::VERTEX_3P2T2T>& vertices = surface_->GetVertices();
    Zel::Vector3D<float> centre{boxCentre_.x, boxCentre_.y, 0.0f};

    if (geometryType_ == VSGEOM_RECTANGLE || geometryType_ == VSGEOM_ROTRECTANGLE ||
        geometryType_ == VSGEOM_TRIANGLE) {
        const Shape shape = geometryType_ == VSGEOM_TRIANGLE ? Shape::Triangle : Shape::Rectangle;
        // A triangle's cross and name go to the mean of its corners, which lies inside it, whereas
        // the centre of its bounding box can fall on an edge.
        if (shape == Shape::Triangle && vertices.size() >= 3) {
            centre = {(vertices[0].x + vertices[1].x + vertices[2].x) * 0.333333f,
                      (vertices[0].y + vertices[1].y + vertices[2].y) * 0.333333f,
                      (vertices[0].z + vertices[1].z + vertices[2].z) * 0.333333f};
        }
        Lines lines;
        lines.shape = shape;
        lines.vertices = &vertices;
        lines.centre = centre;
        lines.lineScale = p;
        lines.tickScale = p;
        lines.groupPixel = groupPixel;
        lines.outlineColour = {0.705882f, 0.709804f, 0.709804f, 0.4f};
        lines.crossOnBorder = selected_ || side_ == VSTYPE_OUTPUT;
        lines.crossOnOutline = side_ == VSTYPE_OUTPUT;
        // A triangle's plain border shares the edge-line slot with the output copy.
        meshCreations_ += GenerateBorderLines(
            renderer_, lines, {&editorBorder_, shape == Shape::Triangle ? &outputEdge_ : nullptr, &editorOutline_});
        Handles handles{shape, &vertices, p, lines, selectedCornerBox_};
        meshCreations_ += GenerateControlBoxes(renderer_, handles, editorHandles_) ? 1 : 0;
        if (outputCopy) {
            Lines output = lines;
            // tickScale keeps the editor's pixel size here, and the output handles below are given
            // the same tick, so line and handle still meet.
            output.lineScale = q;
            output.outlineColour = {0.709804f, 0.709804f, 0.709804f, 0.4f};
            output.thick = true;
            meshCreations_ += GenerateBorderLines(renderer_, output, {&outputBorder_, &outputEdge_, &outputOutline_});
            // The handles are scaled by q, but their tick comes from the unmodified lines.
            Handles outputHandles{shape, &vertices, q, lines, selectedCornerBox_};
            meshCreations_ += GenerateControlBoxes(renderer_, outputHandles, outputHandles_) ? 1 : 0;
        }
    }

    if (geometryType_ == VSGEOM_GRID && gridData_)
        gridData_->RegenerateEditorObjects();

    // The sprites take their size from the uploaded texture, so without one they are left as they
    // are.
    if (nameTextureHighlighted_) {
        const float tw = static_cast<float>(nameTextureHighlighted_->GetDesc().width);
        const float th = static_cast<float>(nameTextureHighlighted_->GetDesc().height);
        regenerateNameSprite(editorNameSprite_, centre, {tw * 0.5f * p.x, th * 0.5f * p.y}, 13.0f * p.y,
                             nameFitsEditor_);
        if (outputCopy)
            regenerateNameSprite(outputNameSprite_, centre, {tw * groupPixel.x, th * groupPixel.y},
                                 13.0f * groupPixel.y, nameFitsOutput_);
    }
}

void GraphVirtualScreenData::regenerateNameSprite(std::unique_ptr<AweSome::MeshSprites>& slot,
                                                  Zel::Vector3D<float> centre, Zel::Vector2D<float> half, float drop,
                                                  bool& fits)
{
    if (!slot) {
        slot = std::make_unique<AweSome::MeshSprites>();
        ++meshCreations_;
        if (slot->Create(renderer_, 1, true) < 0) {
            slot.reset();
            return;
        }
    }
    const Zel::Vector3D<float> n{centre.x, centre.y - drop, centre.z};
    // The upper right corner takes u 1, v 0 and the lower left u 0, v 1, because v runs down the
    // picture while y runs up.
    slot->SetSprite(0, {n.x + half.x, n.y + half.y, n.z, 1, 1, 1, 1, 1, 0},
                    {n.x - half.x, n.y - half.y, n.z, 1, 1, 1, 1, 0, 1});
    slot->UpdateSpriteData();
    // The box must be more than 1.25 times as wide as the name. For a half width of 0.1 the name
    // is 0.2 wide and the box has to exceed 0.25.
    fits = 2.0f * boxHalf_.x > 2.5f * half.x;
}

void GraphVirtualScreenData::SetSelected(const bool& selected)
{
    // Tested before selected_ is overwritten, so selecting a surface that is already selected does
    // not restart the flash.
    if (selected && !selected_ && root_ && root_->options.fullScreenSelection)
        flash_ = 1.0f;
    if (!selected)
        onlySelected_ = false;
    bool changed = selected_ != selected;
    // Has to be stored before the regeneration below, which reads it to decide on the cross.
    selected_ = selected;
    // A sampling side shows its centre cross only while selected.
    if (side_ == VSTYPE_SAMPLING && changed)
        RegenerateEditorObjects();
}

bool GraphVirtualScreenData::ProcessFrame(double, double elapsed)
{
    if (flash_ <= 0.0f)
        return false;
    double next = flash_ - 1.2 * elapsed;
    // Clamped at zero, so the flash ends exactly. With steps of 0.5 it goes from 1 to 0.4 and then
    // to 0 rather than -0.2.
    flash_ = next < 0.0 ? 0.0f : static_cast<float>(next);
    // True also for the step that reaches zero, so the frame without the flash gets drawn; the
    // call after that returns false.
    return true;
}

void GraphVirtualScreenData::DispatchMessage(ThreadMessage* message)
{
    // Counts messages received, including those that find no grid data to pass them to.
    ++rebuilds_.gridMessages;
    if (gridData_)
        gridData_->DispatchMessage(message);
}
