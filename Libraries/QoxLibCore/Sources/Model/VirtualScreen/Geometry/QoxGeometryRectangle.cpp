/*
 * Builds, moves, scales, hit-tests and stores rectangles, both axis-aligned and turned by an
 * angle. The kept rectangle and angle are the source of truth: Reconstruct derives four vertices
 * from them, and the turned kind then derives its corner boxes and rotation handle from those
 * vertices. An output rectangle copies its first texture coordinates from the sampling geometry,
 * so that one must be reconstructed first, while a sampling rectangle maps its own positions. Move
 * and Resize update vertices and rectangle together, because a later rebuild starts from the
 * rectangle again.
 */
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"

#include <cmath>
#include <tinyxml2.h>

#include "GPU/LittleTools.h"
#include "Log/ZelLog.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"

namespace {

using Vec2 = Zel::Vector2D<float>;

// Signs that turn half extents into corners. Vertices run row by row, not around the outline: 0 is
// (-,-), 1 is (+,-), 2 is (-,+) and 3 is (+,+), so 0-3 and 1-2 are the diagonals.
constexpr float kSx[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
constexpr float kSy[4] = {-1.0f, -1.0f, 1.0f, 1.0f};

Vec2 PositionOf(const GPU::VERTEX_3P2T2T& v)
{
    return {v.x, v.y};
}

} // namespace

QoxGeometryRectangle::QoxGeometryRectangle(const Zel::Vector2D<float>& aspect, Vertices& vertices, ItemType itemType)
    : QoxGeometry(aspect, vertices, VIRTSCREEN_GEOMETRY_RECTANGLE, itemType)
{
}

bool QoxGeometryRectangle::SnapToOuterEdge(Zel::Vector3D<float>&, Zel::Vector2D<float>, float, float&,
                                           Zel::Vector3D<float>&)
{
    return false;
}

void QoxGeometryRectangle::GetRotatedAABB(Zel::Rectangle&, Zel::Vector2D<float>, float) {}

bool QoxGeometryRectangle::IsInVSPolygon(Zel::Vector2D<float> p)
{
    // Points on the edge count as inside. The half extents are compared by magnitude, so a
    // mirrored box with a negative half still hits. With centre 0.25 and half 0.125, x from 0.125
    // to 0.375 is inside.
    return std::fabs(rectangle_.centre.x - p.x) <= std::fabs(rectangle_.half.x) &&
           std::fabs(rectangle_.centre.y - p.y) <= std::fabs(rectangle_.half.y);
}

QoxGeometryRectangleOutput::QoxGeometryRectangleOutput(const Zel::Vector2D<float>& aspect, Vertices& vertices)
    : QoxGeometryRectangle(aspect, vertices, ITEM_TYPE_OUTPUT)
{
}

void QoxGeometryRectangleOutput::Move(Zel::Vector2D<float> delta)
{
    MoveVertices(delta);
    rectangle_.centre += delta;
}

void QoxGeometryRectangleOutput::Resize(const Zel::Rectangle& oldBox, const Zel::Rectangle& newBox)
{
    // Scales about the lower corner: the old box's lower corner lands on the new box's one.
    scaleVertices(vertices_, oldBox.centre - oldBox.half, newBox.centre - newBox.half, calcScale(oldBox, newBox));
    rectangle_ = newBox;
}

void QoxGeometryRectangleOutput::UpdateTextureCoords(QoxGeometry* sampling)
{
    // A full rebuild, since positions come from the kept rectangle and do not change by it.
    Reconstruct(sampling);
}

void QoxGeometryRectangleOutput::Reconstruct(QoxGeometry* sampling)
{
    // Without four source vertices the present ones stay as they are. The source must not share
    // this geometry's vertex list, which is cleared before the source is read.
    if (sampling == nullptr || sampling->GetVertices().size() < 4) {
        return;
    }
    const Vertices& source = sampling->GetVertices();
    vertices_.clear();
    for (int i = 0; i < 4; ++i) {
        const float x = rectangle_.centre.x + kSx[i] * rectangle_.half.x;
        const float y = rectangle_.centre.y + kSy[i] * rectangle_.half.y;
        vertices_.push_back({x, y, 0.0f, source[static_cast<size_t>(i)].u, source[static_cast<size_t>(i)].v, 0.0f, 0.0f});
    }
}

QoxGeometryRotRectangle::QoxGeometryRotRectangle(const Zel::Vector2D<float>& aspect, Vertices& vertices,
                                                 ItemType itemType)
    : QoxGeometryRectangle(aspect, vertices, itemType)
{
    rectangle_ = Zel::Rectangle{{0.0f, 0.0f}, {1.0f, 1.0f}};
}

Zel::Vector2D<float> QoxGeometryRotRectangle::VertexPosition(int i, bool turn) const
{
    // The offset is turned about the rectangle's centre, before the centre is added, so the angle
    // never shifts the centre.
    Vec2 offset{kSx[i] * rectangle_.half.x, kSy[i] * rectangle_.half.y};
    if (turn) {
        offset = rotateVector2D(offset, angle_);
    }
    return rectangle_.centre + offset;
}

void QoxGeometryRotRectangle::WriteVertices(bool turn)
{
    // Rewrites positions but leaves texture coordinates alone, so a resize needs no sampling
    // geometry. Vertices added to a short list start with zero coordinates.
    if (vertices_.size() < 4) {
        vertices_.resize(4, GPU::VERTEX_3P2T2T{});
    }
    for (int i = 0; i < 4; ++i) {
        const Vec2 at = VertexPosition(i, turn);
        vertices_[static_cast<size_t>(i)].x = at.x;
        vertices_[static_cast<size_t>(i)].y = at.y;
        vertices_[static_cast<size_t>(i)].z = 0.0f;
    }
}

// Must run after the vertices change, because hit tests and GetRotatedAABB read the boxes and not
// the vertices. With fewer than four vertices the previous boxes and handle remain.
void QoxGeometryRotRectangle::repositionCornerBoxes()
{
    if (vertices_.size() < 4) {
        return;
    }
    const Vec2 v0 = PositionOf(vertices_[0]), v1 = PositionOf(vertices_[1]), v2 = PositionOf(vertices_[2]),
               v3 = PositionOf(vertices_[3]);
    // The boxes walk around the outline, corners at even indices and edge middles at odd ones,
    // which is why vertex 3 comes before vertex 2.
    cornerBoxes_[0] = v0;
    cornerBoxes_[1] = (v0 + v1) * 0.5f;
    cornerBoxes_[2] = v1;
    cornerBoxes_[3] = (v1 + v3) * 0.5f;
    cornerBoxes_[4] = v3;
    cornerBoxes_[5] = (v3 + v2) * 0.5f;
    cornerBoxes_[6] = v2;
    cornerBoxes_[7] = (v2 + v0) * 0.5f;
    rotationAnchor_ = cornerBoxes_[5];
    // The handle stands on the edge between vertices 2 and 3. Its direction is that edge turned a
    // quarter, with x scaled by the aspect before normalizing. Unturned, v2 - v3 points to -x, dx
    // / l is -1 and the offset becomes (0, 15), away from the rectangle. An edge of zero length
    // gets that same offset instead of a division by zero.
    const float dx = (v2 - v3).x * aspect_.x;
    const float dy = (v2 - v3).y;
    const float l = std::sqrt(dx * dx + dy * dy);
    rotationOffset_ = l > 0.0f ? Vec2(dy / l, -dx / l) * 15.0f : Vec2(0.0f, 15.0f);
}

bool QoxGeometryRotRectangle::SnapToOuterEdge(Zel::Vector3D<float>& p, Zel::Vector2D<float> distance, float a,
                                              float& outDistance, Zel::Vector3D<float>& snapped)
{
    if (vertices_.size() < 4) {
        return false;
    }
    // Corners go before edges, so a point close to both sticks to the corner. The first corner
    // within the per-axis distance wins, even if a later one is nearer.
    for (int i = 0; i < 4; ++i) {
        const GPU::VERTEX_3P2T2T& v = vertices_[static_cast<size_t>(i)];
        const float dx = v.x - p.x;
        const float dy = v.y - p.y;
        if (std::fabs(dx) <= distance.x && std::fabs(dy) <= distance.y) {
            snapped = {v.x, v.y, v.z};
            outDistance = std::sqrt(dx * dx + dy * dy);
            return true;
        }
    }
    // Vertex pairs of the four sides; the diagonals are left out.
    const int edges[4][2] = {{0, 1}, {0, 2}, {2, 3}, {3, 1}};
    return SnapToEdges(p, distance, a, edges, 4, true, outDistance, snapped);
}

void QoxGeometryRotRectangle::GetRotatedAABB(Zel::Rectangle& out, Zel::Vector2D<float> centre, float angle)
{
    Vec2 points[4];
    // The even boxes are the corners. They already include the present angle, so the angle passed
    // in turns them further, about the given centre.
    const int boxes[4] = {0, 2, 4, 6};
    for (int i = 0; i < 4; ++i) {
        points[i] = centre + rotateVector2D(cornerBoxes_[boxes[i]] - centre, angle);
    }
    out = BoxOf(points, 4);
}

bool QoxGeometryRotRectangle::IsInVSPolygon(Zel::Vector2D<float> p)
{
    if (vertices_.size() < 4) {
        return false;
    }
    const Vec2 v0 = PositionOf(vertices_[0]), v1 = PositionOf(vertices_[1]), v2 = PositionOf(vertices_[2]),
               v3 = PositionOf(vertices_[3]);
    // Split along the diagonal from vertex 0 to vertex 3, which works for a turned rectangle too.
    return pointInTriangle2D(p, v0, v1, v3) || pointInTriangle2D(p, v0, v3, v2);
}

bool QoxGeometryRotRectangle::IsCornerBoxInRadius(const Zel::Vector2D<float>& p, const Zel::Vector2D<float>& radius,
                                                  int& index, Zel::Vector2D<float>* position) const
{
    // Tested in outline order, so where boxes overlap at small sizes the lowest index wins. On a
    // miss, index and position keep their values.
    for (int i = 0; i < 8; ++i) {
        if (std::fabs(cornerBoxes_[i].x - p.x) <= radius.x && std::fabs(cornerBoxes_[i].y - p.y) <= radius.y) {
            index = i;
            if (position != nullptr) {
                *position = cornerBoxes_[i];
            }
            return true;
        }
    }
    return false;
}

void QoxGeometryRotRectangle::saveContent(PersistentWriter& writer) const
{
    writer.OpenElement("SIZE");
    // X and Y are the centre, while the sizes are written in full: a half extent of 0.5 is saved
    // as 1. restoreContent halves them again.
    writer.Attribute("X", rectangle_.centre.x);
    writer.Attribute("Y", rectangle_.centre.y);
    writer.Attribute("WIDTH", rectangle_.half.x * 2.0f);
    writer.Attribute("HEIGHT", rectangle_.half.y * 2.0f);
    writer.Attribute("ROTATION", angle_);
    writer.CloseElement();
}

bool QoxGeometryRotRectangle::restoreContent(const tinyxml2::XMLElement* element)
{
    // SIZE has to be the very first child node; even an XML comment in front of it makes the
    // restore fail.
    const tinyxml2::XMLNode* first = element->FirstChild();
    const tinyxml2::XMLElement* size = first != nullptr ? first->ToElement() : nullptr;
    if (size == nullptr) {
        ZEL_LOG_INFO("empty node");
        return false;
    }
    if (std::string(size->Name()) != "SIZE") {
        ZEL_LOG_INFO("'SIZE' element missing");
        return false;
    }
    // Read into locals first, so a failed attribute leaves rectangle and angle untouched. On
    // success only those two change; the vertices follow at the next Reconstruct.
    double x = 0, y = 0, width = 0, height = 0, rotation = 0;
    if (!restoreAttribute(size, "X", x) || !restoreAttribute(size, "Y", y) || !restoreAttribute(size, "WIDTH", width) ||
        !restoreAttribute(size, "HEIGHT", height) || !restoreAttribute(size, "ROTATION", rotation)) {
        return false;
    }
    rectangle_ = Zel::Rectangle{{static_cast<float>(x), static_cast<float>(y)},
                                {static_cast<float>(width / 2), static_cast<float>(height / 2)}};
    angle_ = static_cast<float>(rotation);
    return true;
}

QoxGeometryRotRectangleOutput::QoxGeometryRotRectangleOutput(const Zel::Vector2D<float>& aspect, Vertices& vertices)
    : QoxGeometryRotRectangle(aspect, vertices, ITEM_TYPE_OUTPUT)
{
    // Replaces the full -1 to 1 extent set by the base constructor with -0.5 to 0.5.
    rectangle_ = Zel::Rectangle{{0.0f, 0.0f}, {0.5f, 0.5f}};
}

void QoxGeometryRotRectangleOutput::Move(Zel::Vector2D<float> delta)
{
    MoveVertices(delta);
    rectangle_.centre += delta;
    repositionCornerBoxes();
}

void QoxGeometryRotRectangleOutput::Resize(const Zel::Rectangle& oldBox, const Zel::Rectangle& newBox)
{
    const Vec2 scale = calcScale(oldBox, newBox);
    // A negative scale would mirror the rectangle, so the whole resize is dropped. A zero scale
    // passes and flattens it.
    if (scale.x < 0.0f || scale.y < 0.0f) {
        return;
    }
    const Vec2 oldLower = oldBox.centre - oldBox.half;
    const Vec2 newLower = newBox.centre - newBox.half;
    const Vec2 half{rectangle_.half.x * scale.x, rectangle_.half.y * scale.y};
    // The rectangle may be just a part of the old box, so its lower corner is scaled relative to
    // that box. With old lower -1, new lower -2, scale 2, centre 0 and half 0.5, lower is 0.5,
    // half becomes 1 and the centre is -2 + 1 + 1 = 0. Scaling the unturned extents keeps the
    // corners square.
    const Vec2 lower = rectangle_.centre - rectangle_.half - oldLower;
    rectangle_.centre = newLower + Vec2(lower.x * scale.x, lower.y * scale.y) + half;
    rectangle_.half = half;
    WriteVertices(angle_ != 0.0f);
    repositionCornerBoxes();
}

void QoxGeometryRotRectangleOutput::UpdateTextureCoords(QoxGeometry* sampling)
{
    Reconstruct(sampling);
}

void QoxGeometryRotRectangleOutput::Reconstruct(QoxGeometry* sampling)
{
    if (sampling == nullptr) {
        return;
    }
    const Vertices& source = sampling->GetVertices();
    const EVIRTSCREENTGEOMTYPE type = sampling->GetGeometryType();
    if (type == VIRTSCREEN_GEOMETRY_RECTANGLE || type == VIRTSCREEN_GEOMETRY_GRID) {
        if (source.size() < 4) {
            return;
        }
        size_t corners[4] = {0, 1, 2, 3};
        if (type == VIRTSCREEN_GEOMETRY_GRID) {
            // The cast relies on the geometry type matching the class. The mesh must fit into the
            // vertex list before corner indices are taken from it.
            const Zel::Vector2D<int> mesh = static_cast<QoxGeometryGrid*>(sampling)->GetGrid().GetMeshSize();
            const auto columns = static_cast<size_t>(mesh.x);
            const auto rows = static_cast<size_t>(mesh.y);
            if (rows * columns > source.size() || rows * columns < 4) {
                return;
            }
            // A mesh of 4 columns and 3 rows gives the corners 0, 3, 8 and 11.
            corners[1] = columns - 1;
            corners[2] = (rows - 1) * columns;
            corners[3] = rows * columns - 1;
        }
        vertices_.clear();
        for (int i = 0; i < 4; ++i) {
            const Vec2 at = VertexPosition(i, angle_ != 0.0f);
            const GPU::VERTEX_3P2T2T& from = source[corners[i]];
            vertices_.push_back({at.x, at.y, 0.0f, from.u, from.v, 0.0f, 0.0f});
        }
    } else if (vertices_.size() != 4) {
        // For other sampling types the existing vertices keep their positions and first
        // coordinates, provided there are exactly four.
        return;
    }
    // The second set spans the whole rectangle whatever the sampling is, with v running against y:
    // the lower vertices 0 and 1 get 1.
    const Vec2 second[4] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        vertices_[static_cast<size_t>(i)].u2 = second[i].x;
        vertices_[static_cast<size_t>(i)].v2 = second[i].y;
    }
    repositionCornerBoxes();
}

QoxGeometryRotRectangleSampling::QoxGeometryRotRectangleSampling(const Zel::Vector2D<float>& aspect,
                                                                 Vertices& vertices)
    : QoxGeometryRotRectangle(aspect, vertices, ITEM_TYPE_SAMPLING)
{
}

void QoxGeometryRotRectangleSampling::Move(Zel::Vector2D<float> delta)
{
    MoveVertices(delta);
    rectangle_.centre += delta;
    repositionCornerBoxes();
}

void QoxGeometryRotRectangleSampling::Resize(const Zel::Rectangle& oldBox, const Zel::Rectangle& newBox)
{
    scaleVertices(vertices_, oldBox.centre - oldBox.half, newBox.centre - newBox.half, calcScale(oldBox, newBox));
    rectangle_ = newBox;
    repositionCornerBoxes();
}

// Nothing to fetch: the coordinates come from this rectangle's own corners in Reconstruct.
void QoxGeometryRotRectangleSampling::UpdateTextureCoords(QoxGeometry*) {}

void QoxGeometryRotRectangleSampling::Reconstruct(QoxGeometry*)
{
    vertices_.clear();
    for (int i = 0; i < 4; ++i) {
        // Angles up to 1e-5 count as unturned. The turn comes before the mapping, so the texture
        // coordinates follow the turned corners.
        const Vec2 at = VertexPosition(i, std::fabs(angle_) > 1e-5f);
        const Vec2 uv = CanvasMapping(at.x, at.y);
        vertices_.push_back({at.x, at.y, 0.0f, uv.x, uv.y, 0.0f, 0.0f});
    }
    repositionCornerBoxes();
}
