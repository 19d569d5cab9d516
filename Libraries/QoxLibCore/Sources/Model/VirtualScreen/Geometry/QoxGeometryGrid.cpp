/*
 * Shapes a surface side as a warp grid and keeps a turned box with eight handles fitted around its
 * control points. The box is a centre, a half extent and angle_; CalcOBBCornerBoxes measures the
 * outer points, then places corners, edge middles and the rotation anchor from them. Restoring, or
 * building from a rectangle, sets the points and the box but not the handles, so Reconstruct has
 * to follow before those are read. The output kind reads coordinates from its sampling partner,
 * which must therefore be up to date first.
 */
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tinyxml2.h>

#include "Log/ZelLog.h"
#include "Model/VirtScreenGridNotifier.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"

namespace {

using Vec2 = Zel::Vector2D<float>;

Zel::Vector3D<float> Flat(const Vec2& v)
{
    return {v.x, v.y, 0.0f};
}

Zel::Vector3D<float> Middle(const Zel::Vector3D<float>& a, const Zel::Vector3D<float>& b)
{
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}

} // namespace

// The grid receives the same vertex list as the base class, so both work on one mesh and the list
// must outlive them. The notifier is not owned and may be null.
QoxGeometryGrid::QoxGeometryGrid(const Zel::Vector2D<float>& aspect, Vertices& vertices, ItemType itemType,
                                 GRIDTEXCOORDPOLICY policy0, GRIDTEXCOORDPOLICY policy1, Qoxuid groupId,
                                 Qoxuid surfaceId, VirtScreenGridNotifier* notifier)
    : QoxGeometry(aspect, vertices, VIRTSCREEN_GEOMETRY_GRID, itemType),
      grid_(std::make_unique<SWGridObject>(policy0, policy1, vertices, aspect)),
      groupId_(groupId),
      surfaceId_(surfaceId),
      notifier_(notifier)
{
}

// Changes where later notifications go; surfaceId_ stays, and a null notifier silences them.
void QoxGeometryGrid::SetOutputGroup(Qoxuid groupId, VirtScreenGridNotifier* notifier)
{
    groupId_ = groupId;
    notifier_ = notifier;
}

// Refits the box at the current angle_. Only the border of the grid counts, so an inner control
// point pulled past the border does not enlarge the box.
void QoxGeometryGrid::CalcOBBCornerBoxes()
{
    const SWGridObjectCoreData& core = grid_->GetCoreData();
    // Without rows the box and its handles stay as they were.
    if (core.rows.empty()) {
        return;
    }
    const float c = std::cos(angle_);
    const float s = std::sin(angle_);
    Vec2 low{999999.0f, 999999.0f};
    Vec2 high{-999999.0f, -999999.0f};
    auto take = [&](const SWControlPoint& point) {
        // This is the reverse of rotateVector2D: it turns the offset from the old centre back into
        // the box's own frame, where plain minimum and maximum give the extent.
        const Vec2 d = point.position - boxCentre_;
        const float y1 = d.y * aspect_.y;
        const float x2 = d.x * c + y1 * s;
        const float y2 = (y1 * c - d.x * s) * aspect_.x;
        low = {std::min(low.x, x2), std::min(low.y, y2)};
        high = {std::max(high.x, x2), std::max(high.y, y2)};
    };
    const std::vector<SWControlPoint>& first = core.rows.front().points;
    const std::vector<SWControlPoint>& last = core.rows.back().points;
    for (size_t i = 0; i < first.size(); ++i) {
        take(first[i]);
        if (i < last.size()) {
            take(last[i]);
        }
    }
    // Row 0 was taken in full above, so the remaining rows add just their two end points.
    for (size_t r = 1; r < core.rows.size(); ++r) {
        const std::vector<SWControlPoint>& points = core.rows[r].points;
        if (!points.empty()) {
            take(points.front());
            take(points.back());
        }
    }
    // The middle of the extent is an offset in the box's frame and has to be turned back before it
    // can shift the centre. At angle 0 with centre x = 0 and points from x = 0 to 1, the centre
    // moves to 0.5 and the half width becomes 0.5.
    boxCentre_ = boxCentre_ + rotateVector2D((low + high) * 0.5f, angle_);
    boxHalf_ = (high - low) * 0.5f;
    PlaceBoxCorners();
}

// Even handles are corners, going round the box from (-x, -y); each odd handle is the middle of
// the edge between its neighbours.
void QoxGeometryGrid::PlaceBoxCorners()
{
    const Vec2 offsets[4] = {{-boxHalf_.x, -boxHalf_.y}, {boxHalf_.x, -boxHalf_.y}, {boxHalf_.x, boxHalf_.y},
                             {-boxHalf_.x, boxHalf_.y}};
    for (int i = 0; i < 4; ++i) {
        boxHandles_[2 * i] = Flat(boxCentre_ + rotateVector2D(offsets[i], angle_));
    }
    // Needs all four corners in place. The modulo closes the ring: handle 7 lies between handles 6
    // and 0.
    for (int i = 0; i < 4; ++i) {
        boxHandles_[2 * i + 1] = Middle(boxHandles_[2 * i], boxHandles_[(2 * i + 2) % 8]);
    }
    calcRotationHandlePos();
}

// Anchors the rotation handle on the edge between corners 4 and 6, the +y side of an unturned box,
// with an offset at right angles to that edge.
void QoxGeometryGrid::calcRotationHandlePos()
{
    const Zel::Vector3D<float>& a = boxHandles_[4];
    const Zel::Vector3D<float>& b = boxHandles_[6];
    rotationAnchor_ = Middle(a, b);
    // Scaling x by aspect_.x makes both axes equally long, so the offset is a true perpendicular.
    // On an unturned box dx is negative and dy is 0, giving (0, 20, 0).
    const float dx = (b.x - a.x) * aspect_.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    const float l = std::sqrt(dx * dx + dy * dy + dz * dz);
    // An edge of no length has no direction; it gets the offset of an unturned box, which also
    // avoids dividing by zero.
    rotationOffset_ = l > 0.0f ? Zel::Vector3D<float>(dy / l * 20.0f, -dx / l * 20.0f, dz / l)
                               : Zel::Vector3D<float>(0.0f, 20.0f, 0.0f);
}

// Widens the vertex box to take in the handles, since the turned box can reach beyond the mesh.
void QoxGeometryGrid::RecalcAABB(Zel::Rectangle& out)
{
    QoxGeometry::RecalcAABB(out);
    Vec2 low = out.centre - out.half;
    Vec2 high = out.centre + out.half;
    // The base returns a zero box at the origin for an empty list. Starting from a handle instead
    // keeps the origin from stretching the result.
    if (vertices_.empty()) {
        low = high = Vec2(boxHandles_[0].x, boxHandles_[0].y);
    }
    for (const Zel::Vector3D<float>& handle : boxHandles_) {
        low = {std::min(low.x, handle.x), std::min(low.y, handle.y)};
        high = {std::max(high.x, handle.x), std::max(high.y, handle.y)};
    }
    out = Zel::Rectangle{(low + high) * 0.5f, (high - low) * 0.5f};
}

// Previews the bounds after a further turn by angle about centre; nothing stored changes. The
// handles already include angle_, and the four corners suffice because the edge middles lie
// between them.
void QoxGeometryGrid::GetRotatedAABB(Zel::Rectangle& out, Zel::Vector2D<float> centre, float angle)
{
    Vec2 points[4];
    for (int i = 0; i < 4; ++i) {
        const Zel::Vector3D<float>& handle = boxHandles_[2 * i];
        points[i] = centre + rotateVector2D(Vec2(handle.x, handle.y) - centre, angle);
    }
    out = BoxOf(points, 4);
}

bool QoxGeometryGrid::IsInVSPolygon(Zel::Vector2D<float> point)
{
    return grid_->IsInPolygon(point);
}

bool QoxGeometryGrid::SnapToOuterEdge(Zel::Vector3D<float>& point, Zel::Vector2D<float> distance, float aspect,
                                      float& outDistance, Zel::Vector3D<float>& snapped)
{
    return grid_->SnapToOuterEdge(point, distance, aspect, outDistance, snapped);
}

// Turns and scales the grid to a requested box. The old centre and half extent are needed for both
// steps, so they are replaced only afterwards.
void QoxGeometryGrid::setNewRectangle(float angle, const Zel::Rectangle& box)
{
    if (angle != angle_) {
        // The grid takes the difference, not the absolute angle: going from 0.2 to 0.5 turns it by
        // 0.3. This comes before Resize, which is given the new angle_.
        grid_->Rotate(boxCentre_, angle - angle_);
        angle_ = angle;
    }
    // A box of no extent keeps that axis unscaled.
    auto axis = [](float newHalf, float oldHalf) {
        return std::fabs(2.0f * oldHalf) > 1e-5f ? (2.0f * newHalf) / (2.0f * oldHalf) : 1.0f;
    };
    const Vec2 scale{axis(box.half.x, boxHalf_.x), axis(box.half.y, boxHalf_.y)};
    grid_->Resize(angle_, boxCentre_, box.centre, scale);
    boxCentre_ = box.centre;
    boxHalf_ = box.half;
    // Fits the box to the points as they now lie, so on a grid with rows the final box can differ
    // from the requested one.
    CalcOBBCornerBoxes();
}

// Expects the four corners row by row, two per row, not going round the box; a list of another
// size changes nothing. The box is copied as given, and the handles keep their old places until
// CalcOBBCornerBoxes runs.
void QoxGeometryGrid::ConstructGridFromRotRectangle(const Vertices& list, const Zel::Rectangle& box, float angle)
{
    if (list.size() != 4) {
        return;
    }
    grid_->ResetControlPoints();
    SWGridObjectCoreData& core = grid_->GetCoreData();
    core.GetControlPointPointer(0, 0)->position = {list[0].x, list[0].y};
    core.GetControlPointPointer(0, 1)->position = {list[1].x, list[1].y};
    core.GetControlPointPointer(1, 0)->position = {list[2].x, list[2].y};
    core.GetControlPointPointer(1, 1)->position = {list[3].x, list[3].y};
    grid_->ResizeGrid();
    grid_->InvalidateAll();
    grid_->ghostPoints.clear();
    grid_->RecalcSegmentSeperateLineCount();
    angle_ = angle;
    boxCentre_ = box.centre;
    boxHalf_ = box.half;
}

// A shift alters neither the extent nor the angle, so the box and handles are moved along without
// a refit.
void QoxGeometryGrid::Move(Zel::Vector2D<float> delta)
{
    MoveVertices(delta);
    grid_->Move(delta);
    boxCentre_ += delta;
    for (Zel::Vector3D<float>& handle : boxHandles_) {
        handle.x += delta.x;
        handle.y += delta.y;
    }
    calcRotationHandlePos();
}

void QoxGeometryGrid::Resize(const Zel::Rectangle& oldBox, const Zel::Rectangle& newBox)
{
    scaleVertices(vertices_, oldBox.centre - oldBox.half, newBox.centre - newBox.half, calcScale(oldBox, newBox));
    grid_->Resize(oldBox, newBox);
    // Stretching a turned box along the canvas axes can skew it, so its corners cannot simply be
    // scaled. The box is fitted again at the unchanged angle_.
    CalcOBBCornerBoxes();
}

void QoxGeometryGrid::SendControlPointSelectionUpdate()
{
    if (notifier_ != nullptr) {
        notifier_->Notify(VirtScreenGridNotifier::ControlPointSelectionChanged, groupId_, surfaceId_);
    }
}

void QoxGeometryGrid::SendGhostControlPointUpdate()
{
    if (notifier_ != nullptr) {
        notifier_->Notify(VirtScreenGridNotifier::GhostControlPointChanged, groupId_, surfaceId_);
    }
}

void QoxGeometryGrid::saveContent(PersistentWriter& writer) const
{
    writer.OpenElement("OBB");
    writer.Attribute("c_x", boxCentre_.x);
    writer.Attribute("c_y", boxCentre_.y);
    // The file holds full width and height while memory holds halves; restoreContent divides by
    // two again.
    writer.Attribute("w", boxHalf_.x * 2.0f);
    writer.Attribute("h", boxHalf_.y * 2.0f);
    writer.Attribute("angle", angle_);
    writer.CloseElement();
    grid_->Save(writer);
}

// Accepts a "SIZE" rectangle or an "OBB" with a "GEOMGRID", and "SIZE" wins if both are there.
// Children are found by name, so their order is free, and the last of a repeated name counts. A
// nested older grid is applied only on top of one of these forms.
bool QoxGeometryGrid::restoreContent(const tinyxml2::XMLElement* element)
{
    if (element->FirstChildElement() == nullptr) {
        ZEL_LOG_INFO("empty node");
        return false;
    }
    const tinyxml2::XMLElement* box = nullptr;
    const tinyxml2::XMLElement* gridElement = nullptr;
    const tinyxml2::XMLElement* size = nullptr;
    const tinyxml2::XMLElement* older = nullptr;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* name = child->Name();
        if (std::strcmp(name, "OBB") == 0) {
            box = child;
        } else if (std::strcmp(name, "GEOMGRID") == 0) {
            gridElement = child;
        } else if (std::strcmp(name, "SIZE") == 0) {
            size = child;
        } else if (std::strcmp(name, "GEOMETRY") == 0) {
            older = child->FirstChildElement("GEOMGRID");
        }
    }
    if (size != nullptr) {
        float x = 0, y = 0, width = 0, height = 0, rotation = 0;
        // Values go into locals first, so a missing attribute fails before the box or grid is
        // touched.
        if (!restoreAttribute(size, "X", x) || !restoreAttribute(size, "Y", y) ||
            !restoreAttribute(size, "WIDTH", width) || !restoreAttribute(size, "HEIGHT", height) ||
            !restoreAttribute(size, "ROTATION", rotation)) {
            return false;
        }
        boxCentre_ = {x, y};
        boxHalf_ = {width / 2.0f, height / 2.0f};
        angle_ = rotation;
        // The older rectangle form: a 2 x 2 grid on the turned corners.
        grid_->ResetControlPoints();
        // The order is row by row to suit i / 2 and i % 2 below: i = 2 is row 1, column 0, the
        // (-x, +y) corner. PlaceBoxCorners goes round the box instead.
        const Vec2 corners[4] = {{-boxHalf_.x, -boxHalf_.y}, {boxHalf_.x, -boxHalf_.y}, {-boxHalf_.x, boxHalf_.y},
                                 {boxHalf_.x, boxHalf_.y}};
        SWGridObjectCoreData& core = grid_->GetCoreData();
        for (int i = 0; i < 4; ++i) {
            core.GetControlPointPointer(i / 2, i % 2)->position = boxCentre_ + rotateVector2D(corners[i], angle_);
        }
        grid_->InvalidateAll();
    } else if (box != nullptr && gridElement != nullptr) {
        float x = 0, y = 0, width = 0, height = 0, rotation = 0;
        if (!restoreAttribute(box, "c_x", x) || !restoreAttribute(box, "c_y", y) || !restoreAttribute(box, "w", width) ||
            !restoreAttribute(box, "h", height) || !restoreAttribute(box, "angle", rotation)) {
            return false;
        }
        boxCentre_ = {x, y};
        boxHalf_ = {width / 2.0f, height / 2.0f};
        angle_ = rotation;
        // The box has already been taken over here, so a failure leaves it changed.
        if (!grid_->Restore(gridElement)) {
            return false;
        }
    } else {
        ZEL_LOG_INFO("Node name '%s' holds neither 'SIZE' nor 'OBB' with 'GEOMGRID'", GetNodeName().c_str());
        return false;
    }
    if (older != nullptr) {
        return restoreOlderGrid(older);
    }
    return true;
}

// Rebuilds the layout of an older grid inside the current one. The row and column counts, point
// types and segment data come from the older grid; its point positions are not copied.
bool QoxGeometryGrid::restoreOlderGrid(const tinyxml2::XMLElement* older)
{
    // A separate list keeps the temporary grid away from this side's vertices. It is declared
    // first so that it outlives the grid referring to it.
    Vertices scratch;
    SWGridObject previous(grid_->GetTexCoordPolicy0(), grid_->GetTexCoordPolicy1(), scratch, aspect_);
    if (!previous.Restore(older)) {
        return false;
    }
    const SWGridObjectCoreData& from = previous.GetCoreData();
    const int rows = static_cast<int>(from.rows.size());
    for (int j = 0; j < rows; ++j) {
        const int n = static_cast<int>(from.rows[static_cast<size_t>(j)].points.size());
        for (int k = 0; k < n; ++k) {
            // Points are added at even fractions of the grid: three columns give 0, 0.5 and 1. The
            // casts matter, as integer division would give 0 for every column but the last.
            grid_->AddControlPoint({static_cast<float>(k) / static_cast<float>(n - 1),
                                    static_cast<float>(j) / static_cast<float>(rows - 1)});
        }
    }
    SWGridObjectCoreData& core = grid_->GetCoreData();
    // The copying below pairs both grids by index, so it must not start unless the dimensions
    // agree.
    if (!(core.dimension == from.dimension)) {
        ZEL_LOG_INFO("Node name '%s' older grid of %d x %d could not be rebuilt", GetNodeName().c_str(),
                     from.dimension.x, from.dimension.y);
        return false;
    }
    for (size_t r = 0; r < core.rows.size(); ++r) {
        for (size_t c = 0; c < core.rows[r].points.size(); ++c) {
            core.rows[r].points[c].type = from.rows[r].points[c].type;
        }
    }
    for (size_t i = 0; i < core.horizontalSegments.size(); ++i) {
        core.horizontalSegments[i].SyncEssentialDataWith(from.horizontalSegments[i]);
    }
    for (size_t i = 0; i < core.verticalSegments.size(); ++i) {
        core.verticalSegments[i].SyncEssentialDataWith(from.verticalSegments[i]);
    }
    grid_->DeSelectAllControlPoints();
    grid_->ghostPoints.clear();
    grid_->UpdateGrid();
    grid_->ResizeGrid();
    grid_->RecalcSegmentSeperateLineCount();
    grid_->InvalidateAll();
    return true;
}

QoxGeometryGridOutput::QoxGeometryGridOutput(const Zel::Vector2D<float>& aspect, Vertices& vertices, Qoxuid groupId,
                                             Qoxuid surfaceId, VirtScreenGridNotifier* notifier)
    : QoxGeometryGrid(aspect, vertices, ITEM_TYPE_OUTPUT, GRIDTEXCOORD_EXTERNAL, GRIDTEXCOORD_FROM_GRID, groupId,
                      surfaceId, notifier)
{
}

void QoxGeometryGridOutput::UpdateTextureCoords(QoxGeometry* sampling)
{
    // Without a partner the present coordinates stay; a triangle or a rectangle with fewer than
    // four vertices has the same effect.
    if (sampling == nullptr) {
        return;
    }
    if (sampling->GetGeometryType() == VIRTSCREEN_GEOMETRY_GRID) {
        // The cast relies on the type value that the QoxGeometryGrid constructor sets.
        grid_->UpdateTexcoordsBasedOnGrid(static_cast<QoxGeometryGrid*>(sampling)->GetGrid());
    } else if (sampling->GetGeometryType() == VIRTSCREEN_GEOMETRY_RECTANGLE && sampling->GetVertices().size() >= 4) {
        const Vertices& v = sampling->GetVertices();
        grid_->UpdateTexcoordsBasedOnQuad({v[0].u, v[0].v}, {v[1].u, v[1].v}, {v[2].u, v[2].v}, {v[3].u, v[3].v});
    }
}

void QoxGeometryGridOutput::Reconstruct(QoxGeometry* sampling)
{
    // The grid is updated before coordinates are assigned, so that they are worked out for its
    // current shape.
    grid_->UpdateGrid();
    UpdateTextureCoords(sampling);
    CalcOBBCornerBoxes();
}

QoxGeometryGridSampling::QoxGeometryGridSampling(const Zel::Vector2D<float>& aspect, Vertices& vertices,
                                                 Qoxuid groupId, Qoxuid surfaceId, VirtScreenGridNotifier* notifier)
    : QoxGeometryGrid(aspect, vertices, ITEM_TYPE_SAMPLING, GRIDTEXCOORD_FROM_POSITION, GRIDTEXCOORD_FROM_GRID,
                      groupId, surfaceId, notifier)
{
}

// Lets a derived kind choose its item type and policies while keeping the sampling behaviour
// below. With an item type other than ITEM_TYPE_SAMPLING, the base helpers for moving and scaling
// leave u and v alone.
QoxGeometryGridSampling::QoxGeometryGridSampling(const Zel::Vector2D<float>& aspect, Vertices& vertices,
                                                 ItemType itemType, GRIDTEXCOORDPOLICY policy0,
                                                 GRIDTEXCOORDPOLICY policy1, Qoxuid groupId, Qoxuid surfaceId,
                                                 VirtScreenGridNotifier* notifier)
    : QoxGeometryGrid(aspect, vertices, itemType, policy0, policy1, groupId, surfaceId, notifier)
{
}

// The partner is ignored because coordinates flow from the sampling side to the output side, not
// back.
void QoxGeometryGridSampling::UpdateTextureCoords(QoxGeometry*) {}

// Needs no coordinate step; the box is refitted last, from the control points.
void QoxGeometryGridSampling::Reconstruct(QoxGeometry*)
{
    grid_->UpdateGrid();
    CalcOBBCornerBoxes();
}
