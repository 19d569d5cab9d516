/*
 * Builds the lines and sprites shown over a warp grid while it is edited, working from a local
 * copy of the grid's data. Init ties the object to its owner, SyncVirtualScreen copies the model
 * state in, and the regenerate methods turn that copy into meshes, so regenerating without a sync
 * redraws old data. Points and segments are built at the editor's scale and, for full-screen
 * editing on a side other than sampling, again at twice the group pixel; the box exists at the
 * editor's scale only. A mesh that cannot be created is left null, so users of the getters must
 * test for that.
 */
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenGridData.h"

#include <cmath>

#include "AweSome/Meshes/MeshGrid.h"
#include "AweSome/Meshes/MeshLineSimple.h"
#include "AweSome/Meshes/MeshSprites.h"
#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphEditorViewData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenCommonData.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_VirtualScreen.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"

// Keeps the address of groupPixel, not its value, so the vector must outlive this object. The core
// is allocated here and Destroy leaves it in place, which lets GetCoreData dereference it without
// a test.
GraphVirtualScreenGridData::GraphVirtualScreenGridData(const GraphDataInitParams& params, GraphData& root,
                                                       const Zel::Vector2D<float>& groupPixel)
    : GraphDataObject(params), core_(std::make_unique<SWGridObjectCoreData>()), root_(&root), groupPixel_(&groupPixel)
{
}

GraphVirtualScreenGridData::~GraphVirtualScreenGridData() { Destroy(); }

// May run more than once, since the destructor calls it again. Clearing the model makes grid()
// return null, and clearing root_ stops the regenerate methods, so later calls do nothing.
void GraphVirtualScreenGridData::Destroy()
{
    pointsEditor_.reset();
    pointsOutput_.reset();
    ghostsEditor_.reset();
    ghostsOutput_.reset();
    segmentsEditor_.reset();
    segmentsOutput_.reset();
    edgesOutput_.reset();
    boxOutline_.reset();
    boxHandles_.reset();
    model_.reset();
    root_ = nullptr;
}

// Until this has run, the model hold is empty and sync, dispatch and regenerate return early. The
// owner is kept as a plain pointer.
bool GraphVirtualScreenGridData::Init(GraphVirtualScreenCommonData& owner)
{
    owner_ = &owner;
    model_.hold(owner.GetVirtualScreen());
    return true;
}

// Looked up afresh on each call because the surface can change its geometry type while this object
// lives. Null means there is no warp grid to work on; the result belongs to the model and is not
// to be stored.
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
    // Sizes the line meshes in drawSegments, so it has to be taken in the same sync as the control
    // points it counts for.
    segmentLines_ = object->GetSegmentLineCount();
    meshCounts_ = object->GetMeshSize();
    if (auto* geometry = dynamic_cast<QoxGeometryGrid*>(model_->GetGeometry())) {
        // Only the eight box points are copied; the ninth handle, on the tick, is worked out in
        // regenerateBox.
        gridCentre_ = geometry->GetBox().centre;
        for (size_t i = 0; i < boxPoints_.size(); ++i)
            boxPoints_[i] = geometry->GetBoxHandle(int(i));
    }
}

void GraphVirtualScreenGridData::DispatchMessage(ThreadMessage* message)
{
    auto* gridMessage = dynamic_cast<ThreadMessage_VirtualScreen_Grid*>(message);
    SWGridObject* object = grid();
    if (!gridMessage || !object)
        return;
    // A selection change resyncs everything but redraws the control points alone; segments and box
    // keep their meshes until RegenerateEditorObjects.
    if (gridMessage->kind == ThreadMessage_VirtualScreen_Grid::kPointSelection) {
        SyncVirtualScreen();
        regenerateControlPoints();
    } else if (gridMessage->kind == ThreadMessage_VirtualScreen_Grid::kGhostPoint) {
        ghostPoints_ = object->ghostPoints;
        regenerateGhostPoints();
    }
}

// Size of one editor pixel in the units of the point positions. With no owner, root or view it is
// zero, which collapses lines and sprites to no extent.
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
    regenerateBox();
    regenerateControlPoints();
    regenerateGhostPoints();
    regenerateSegments();
}

void GraphVirtualScreenGridData::regenerateSegments()
{
    if (!renderer_ || !root_ || !owner_)
        return;
    drawSegments(segmentsEditor_, nullptr, editorPixel(), false);
    if (root_->options.fullScreenEditing && owner_->GetVirtualScreenType() != VSTYPE_SAMPLING)
        drawSegments(segmentsOutput_, &edgesOutput_, *groupPixel_ * 2.0f, true);
}

// The argument a is the size of one drawing pixel per axis, and all widths and offsets are
// multiples of it. Edges may be null, in which case no separate edge lines are drawn.
void GraphVirtualScreenGridData::drawSegments(std::unique_ptr<AweSome::MeshLineSimple>& border,
                                              std::unique_ptr<AweSome::MeshLineSimple>* edges,
                                              Zel::Vector2D<float> a, bool thick)
{
    using V3 = Zel::Vector3D<float>;
    // Reuses a mesh while its capacity still fits exactly, and yields null if a new one cannot be
    // created.
    auto slot = [this](std::unique_ptr<AweSome::MeshLineSimple>& mesh, uint32_t capacity) {
        if (!mesh || mesh->GetCapacity() != capacity) {
            mesh = std::make_unique<AweSome::MeshLineSimple>();
            if (mesh->Create(renderer_, capacity) < 0)
                mesh.reset();
        }
        return mesh.get();
    };
    // The two extra lines are for the centre cross added at the end; the edge mesh gets no cross.
    AweSome::MeshLineSimple* lines = slot(border, segmentLines_ + 2);
    AweSome::MeshLineSimple* edgeLines = edges ? slot(*edges, segmentLines_) : nullptr;
    if (!lines)
        return;
    const float width = thick ? 5.0f : 1.0f;
    lines->halfWidth = {a.x * width / 2, a.y * width / 2, a.x * width / 2};
    lines->BeginLineDrawing();
    if (edgeLines) {
        edgeLines->halfWidth = {a.x / 2, a.y / 2, a.x / 2};
        edgeLines->color = {1, 1, 1, 1};
        edgeLines->BeginLineDrawing();
    }
    int rows = 0, columns = 0;
    core_->GetControlPointArraySize(rows, columns);
    // Neighbouring control points lie g + 1 mesh vertices apart. With g = 3, control column 2 is
    // mesh column 8.
    const int g = core_->ivs;
    const AweSome::MeshGrid* mesh = owner_->GetStaticMesh();
    const GPU::VERTEX_3P2T2T* vertices = mesh ? mesh->GetVertexData() : nullptr;
    const int M = meshCounts_.x;
    const Zel::Vector4D<float> red{1.0f, 0.0f, 0.0f, 0.8f};
    const Zel::Vector4D<float> curve{0.72549f, 0.176471f, 1.0f, 0.5f};
    auto point = [&](int r, int c) {
        const SWControlPoint* p = core_->GetControlPointPointer(r, c);
        return p ? V3{p->position.x, p->position.y, 0.0f} : V3{};
    };
    // first: the first row or last column (normal turned one way), else the
    // last row or first column (the other).
    auto boundary = [&](V3 s, V3 e, bool first, const Zel::Vector4D<float>& colour) {
        // Points from the end back to the start. A segment of zero length skips the division and
        // keeps a zero normal, so it gets no offset.
        V3 d{s.x - e.x, s.y - e.y, s.z - e.z};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length > 0.0f)
            d = {d.x / length, d.y / length, d.z / length};
        const V3 n = first ? V3{d.y * a.x, -d.x * a.y, -d.z} : V3{-d.y * a.x, d.x * a.y, d.z};
        const float k = thick ? 2.5f : 0.0f;
        lines->AddLine({s.x + k * n.x, s.y + k * n.y, s.z + k * n.z}, colour, {e.x + k * n.x, e.y + k * n.y, e.z + k * n.z},
                       colour);
        if (edgeLines)
            edgeLines->AddLine({s.x - 0.5f * n.x, s.y - 0.5f * n.y, s.z - 0.5f * n.z},
                               {e.x - 0.5f * n.x, e.y - 0.5f * n.y, e.z - 0.5f * n.z});
    };
    auto segment = [&](int r0, int c0, int r1, int c1, ECONTROLPOINTTYPE type, int isBoundary) {
        std::vector<V3> path;
        // A curved segment runs through the mesh; the mesh must reach its end.
        const int lastRow = (g + 1) * r1;
        const int lastColumn = (g + 1) * c1;
        // The mesh may be smaller than the synced grid expects. With g = 3 and c1 = 2 the last
        // column is 8, so M must be at least 9; otherwise the segment is drawn straight instead of
        // reading past the vertices.
        const bool throughMesh = type == 1 && vertices && M > 0 && lastColumn < M && lastRow < meshCounts_.y;
        if (throughMesh) {
            // Both ends are included, giving g + 2 points and g + 1 lines. One of the two
            // differences is 0, so k moves along a single axis: from (1, 0) to (1, 1) with g = 3,
            // row stays 4 and column runs 0 to 4.
            for (int k = 0; k <= g + 1; ++k) {
                const int row = (g + 1) * r0 + (r1 - r0) * k;
                const int column = (g + 1) * c0 + (c1 - c0) * k;
                const GPU::VERTEX_3P2T2T& v = vertices[row * M + column];
                path.push_back({v.x, v.y, v.z});
            }
        } else {
            path = {point(r0, c0), point(r1, c1)};
        }
        // The colour shows the path really taken, so a curved segment that fell back to a straight
        // line is red.
        const Zel::Vector4D<float>& colour = throughMesh ? curve : red;
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            if (isBoundary != 0)
                boundary(path[i], path[i + 1], isBoundary > 0, colour);
            else
                lines->AddLine(path[i], colour, path[i + 1], colour);
        }
    };
    // Segments without an entry in the table count as straight, so short tables are allowed.
    auto typeOf = [](const std::vector<SWControlSegments>& lines, int line, int index) {
        if (line < int(lines.size()) && index < int(lines[line].segments.size()))
            return lines[line].segments[index].type;
        return CONTROLPOINT_STRAIGHT;
    };
    for (int r = 0; r < rows; ++r) {
        // The first-row test comes first, so a grid with a single row is treated as a first row,
        // not a last one.
        for (int c = 0; c + 1 < columns; ++c)
            segment(r, c, r, c + 1, typeOf(core_->horizontalSegments, r, c), r == 0 ? 1 : r == rows - 1 ? -1 : 0);
    }
    // The vertical table is indexed by column and then by row, the reverse of the horizontal one.
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r + 1 < rows; ++r)
            segment(r, c, r + 1, c, typeOf(core_->verticalSegments, c, r), c == columns - 1 ? 1 : c == 0 ? -1 : 0);
    }
    // On the sampling side the cross appears only for a selected surface. Its arms are 4 editor
    // pixels long, or 8 times two, 16 group pixels, on the output.
    if (owner_->IsSelected() || owner_->GetVirtualScreenType() != VSTYPE_SAMPLING) {
        const float h = thick ? 8.0f : 4.0f;
        const V3 c{gridCentre_.x, gridCentre_.y, 0.0f};
        lines->AddLine({c.x - h * a.x, c.y, 0}, red, {c.x + h * a.x, c.y, 0}, red);
        lines->AddLine({c.x, c.y - h * a.y, 0}, red, {c.x, c.y + h * a.y, 0}, red);
    }
    lines->EndLineDrawing();
    if (edgeLines)
        edgeLines->EndLineDrawing();
}

namespace {

// One sprite per point, the slot made anew when the count changes.
template <typename Place>
void spritesFor(const GPU::RendererPtr& renderer, std::unique_ptr<AweSome::MeshSprites>& slot, size_t count,
                Place&& place)
{
    // On failure the slot stays null and place is never called, so the callers' lambdas can rely
    // on a valid mesh.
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
    // Null points are left out before the sprites are made, because the sprite count must equal
    // the number of points placed. The pointers refer into core_ and are used within this call
    // only.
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
            // Opposite corners 8 a from the point: 16 editor pixels across, or 32 group pixels on
            // the output.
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
    // With no ghost points both meshes are dropped, so the getters return null rather than the
    // previous sprites.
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

void GraphVirtualScreenGridData::regenerateBox()
{
    if (!renderer_ || !root_ || !owner_)
        return;
    using V3 = Zel::Vector3D<float>;
    const Zel::Vector2D<float> a = editorPixel();
    // Four edges and the tick make five lines. That number is fixed, so the mesh is created once
    // and refilled afterwards.
    if (!boxOutline_) {
        boxOutline_ = std::make_unique<AweSome::MeshLineSimple>();
        if (boxOutline_->Create(renderer_, 5) < 0)
            boxOutline_.reset();
    }
    // Even indices are corners, so m is the middle of the edge from the third corner to the
    // fourth.
    const V3 c2 = boxPoints_[4], c3 = boxPoints_[6];
    const V3 m{(c2.x + c3.x) * 0.5f, (c2.y + c3.y) * 0.5f, (c2.z + c3.z) * 0.5f};
    // Square on the group's pixels, whatever its aspect.
    const float ex = (c3.x - c2.x) * (groupPixel_->y / groupPixel_->x);
    const float dy = c3.y - c2.y;
    const float dz = c3.z - c2.z;
    const float length = std::sqrt(ex * ex + dy * dy + dz * dz);
    // Steps 20 editor pixels from m at a right angle to the edge. If the edge runs level towards
    // smaller x, dy is 0 and ex / length is -1, so the tick ends at m.y + 20 a.y. An edge of zero
    // length leaves the tick at m.
    const V3 tick = length > 0.0f ? V3{m.x + 20 * a.x * dy / length, m.y - 20 * a.y * ex / length, m.z + dz / length} : m;
    if (boxOutline_) {
        boxOutline_->color = {0.34901f, 0.376471f, 0.403922f, 0.5f};
        boxOutline_->halfWidth = {a.x, a.y, a.x};
        boxOutline_->BeginLineDrawing();
        // Joins the corners 0-2, 2-4, 4-6 and 6-0; the modulo closes the loop.
        for (size_t i = 0; i < 4; ++i)
            boxOutline_->AddLine(boxPoints_[2 * i], boxPoints_[(2 * i + 2) % 8]);
        boxOutline_->AddLine(m, tick);
        boxOutline_->EndLineDrawing();
    }
    if (!boxHandles_) {
        boxHandles_ = std::make_unique<AweSome::MeshSprites>();
        if (boxHandles_->Create(renderer_, 9, true) < 0) {
            boxHandles_.reset();
            return;
        }
    }
    const int selected = owner_->GetSelectedCornerBox();
    auto sprite = [&](size_t index, const V3& p, float size, int normal, int chosen) {
        const GraphData::AtlasEntry& e = GraphData::kHandleAtlas[int(index) == selected ? chosen : normal];
        boxHandles_->SetSprite(index, {p.x + size * a.x, p.y + size * a.y, p.z, 1, 1, 1, 1, e.u0, e.v0},
                               {p.x - size * a.x, p.y - size * a.y, p.z, 1, 1, 1, 1, e.u1, e.v1});
    };
    // The eight box points get handles reaching 16 pixels each way, and the tick's end gets a
    // smaller one at index 8, the same numbering that GetSelectedCornerBox uses.
    for (size_t i = 0; i < boxPoints_.size(); ++i)
        sprite(i, boxPoints_[i], 16.0f, 6, 7);
    sprite(8, tick, 8.0f, 4, 5);
    boxHandles_->UpdateSpriteData();
}
