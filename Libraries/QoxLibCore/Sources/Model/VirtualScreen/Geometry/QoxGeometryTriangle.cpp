/*
 * Keeps a triangle as three corners and derives its vertices, texture coordinates and rotation
 * handle from them. Rotate changes the corners themselves, and Reconstruct then writes them out
 * through WriteVertices, which also places the handle. The sampling triangle maps its corners to
 * texture coordinates, and the output triangle copies those by vertex index, so the sampling side
 * must be rebuilt first. Move and Resize change corners and vertices together to keep a later
 * rebuild in the same place.
 */
#include "Model/VirtualScreen/Geometry/QoxGeometryTriangle.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <tinyxml2.h>

#include "GPU/LittleTools.h"
#include "Log/ZelLog.h"

namespace {

using Vec2 = Zel::Vector2D<float>;

// Vertex i is taken from this corner: corners 1 and 2 change places, so the vertices run the other
// way round than the corners. Anything indexed by vertex must allow for this.
constexpr int kVertexCorner[3] = {0, 2, 1};

// A missing or malformed coordinate reads as 0; a non-finite one refuses the element.
bool ReadCoordinate(const tinyxml2::XMLElement* corner, const char* name, float& value)
{
    float read = 0.0f;
    if (corner->QueryFloatAttribute(name, &read) != tinyxml2::XML_SUCCESS) {
        value = 0.0f;
        return true;
    }
    // Parsing can succeed on text such as "inf" or "nan", and such a value would spread into
    // whatever is computed from the corner.
    if (!std::isfinite(read)) {
        ZEL_LOG_INFO("Node name '%s' expected attribute '%s' of type float, but attribute has wrong type", "CORNER",
                     name);
        return false;
    }
    value = read;
    return true;
}

} // namespace

QoxGeometryTriangle::QoxGeometryTriangle(const Zel::Vector2D<float>& aspect, Vertices& vertices, ItemType itemType)
    : QoxGeometry(aspect, vertices, VIRTSCREEN_GEOMETRY_TRIANGLE, itemType)
{
}

void QoxGeometryTriangle::Rotate(float angle)
{
    // The angle is absolute, but the corners already contain the previous turn, so just the
    // difference is applied. Going from 30 to 45 turns by 15, and repeating the same angle changes
    // nothing.
    const float turn = angle - angle_;
    angle_ = angle;
    const float cx = (corners_[0].x + corners_[1].x + corners_[2].x) * 0.33333334f;
    const float cy = (corners_[0].y + corners_[1].y + corners_[2].y) * 0.33333334f;
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    for (Zel::Vector3D<float>& corner : corners_) {
        const float dx = corner.x - cx;
        // One x unit is as long as aspect_.x y units, so y is converted before the turn and back
        // afterwards to keep the shape undistorted. With aspect 2, a quarter turn takes the offset
        // (1, 0) to (0, 2).
        const float dy = (corner.y - cy) / aspect_.x;
        corner.x = cx + dx * c - dy * s;
        corner.y = cy + (dy * c + dx * s) * aspect_.x;
    }
}

void QoxGeometryTriangle::calcRotationHandlePos()
{
    const Zel::Vector3D<float>& a = corners_[1];
    const Zel::Vector3D<float>& b = corners_[2];
    rotationAnchor_ = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
    // The handle stands on the middle of the edge between corners 1 and 2, at a right angle to it
    // once x is scaled by the aspect. With corner 2 straight to the left of corner 1, the offset
    // is (0, 15). If both corners coincide there is no direction, and that fixed offset avoids
    // dividing by zero.
    const float dx = (b.x - a.x) * aspect_.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    const float l = std::sqrt(dx * dx + dy * dy + dz * dz);
    rotationOffset_ = l > 0.0f ? Zel::Vector3D<float>(dy / l * 15.0f, -dx / l * 15.0f, dz / l)
                               : Zel::Vector3D<float>(0.0f, 15.0f, 0.0f);
    edgeMiddle_ = {(corners_[0].x + corners_[2].x) * 0.5f, (corners_[0].y + corners_[2].y) * 0.5f,
                   (corners_[0].z + corners_[2].z) * 0.5f};
}

void QoxGeometryTriangle::GetRotatedAABB(Zel::Rectangle& out, Zel::Vector2D<float> centre, float angle)
{
    Vec2 points[3];
    for (int i = 0; i < 3; ++i) {
        // Uses the corners, which already hold the present rotation, so the angle given here is a
        // further turn about the centre.
        points[i] = centre + rotateVector2D(Vec2(corners_[i].x, corners_[i].y) - centre, angle);
    }
    out = BoxOf(points, 3);
}

bool QoxGeometryTriangle::IsInVSPolygon(Zel::Vector2D<float> p)
{
    return pointInTriangle2D(p, {corners_[0].x, corners_[0].y}, {corners_[1].x, corners_[1].y},
                             {corners_[2].x, corners_[2].y});
}

bool QoxGeometryTriangle::SnapToOuterEdge(Zel::Vector3D<float>& p, Zel::Vector2D<float> distance, float a,
                                          float& outDistance, Zel::Vector3D<float>& snapped)
{
    // Corners take precedence over edges, and the first one within the per-axis distance is used,
    // not the nearest.
    for (const Zel::Vector3D<float>& corner : corners_) {
        const float dx = corner.x - p.x;
        const float dy = corner.y - p.y;
        if (std::fabs(dx) <= distance.x && std::fabs(dy) <= distance.y) {
            snapped = corner;
            outDistance = std::sqrt(dx * dx + dy * dy);
            return true;
        }
    }
    // The corner test works before any Reconstruct, but the edge test needs the vertices to exist.
    if (vertices_.size() < 3) {
        return false;
    }
    const int edges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    return SnapToEdges(p, distance, a, edges, 3, false, outDistance, snapped);
}

void QoxGeometryTriangle::Move(Zel::Vector2D<float> delta)
{
    MoveVertices(delta);
    // WriteVertices rebuilds from the corners, so moving the vertices alone would be undone by the
    // next Reconstruct.
    for (Zel::Vector3D<float>& corner : corners_) {
        corner.x += delta.x;
        corner.y += delta.y;
    }
    calcRotationHandlePos();
}

void QoxGeometryTriangle::Resize(const Zel::Rectangle& oldBox, const Zel::Rectangle& newBox)
{
    const Vec2 scale = calcScale(oldBox, newBox);
    const Vec2 oldLower = oldBox.centre - oldBox.half;
    const Vec2 newLower = newBox.centre - newBox.half;
    scaleVertices(vertices_, oldLower, newLower, scale);
    for (Zel::Vector3D<float>& corner : corners_) {
        // The same mapping as for the vertices: with old lower -1, new lower 0 and scale 0.5, x =
        // 1 becomes 0 + 2 * 0.5 = 1 and x = -1 becomes 0.
        corner.x = newLower.x + (corner.x - oldLower.x) * scale.x;
        corner.y = newLower.y + (corner.y - oldLower.y) * scale.y;
    }
    calcRotationHandlePos();
}

void QoxGeometryTriangle::WriteVertices(const Zel::Vector2D<float> (&first)[3], const Zel::Vector2D<float> (&second)[3])
{
    // Both coordinate arrays are in vertex order, not corner order, so entry 1 belongs to corner
    // 2.
    vertices_.clear();
    for (int i = 0; i < 3; ++i) {
        const Zel::Vector3D<float>& corner = corners_[kVertexCorner[i]];
        vertices_.push_back({corner.x, corner.y, corner.z, first[i].x, first[i].y, second[i].x, second[i].y});
    }
    calcRotationHandlePos();
}

void QoxGeometryTriangle::saveContent(PersistentWriter& writer) const
{
    writer.OpenElement("CORNER_SET");
    for (const Zel::Vector3D<float>& corner : corners_) {
        writer.OpenElement("CORNER");
        char text[64];
        for (const auto& [name, value] : {std::pair{"X", corner.x}, std::pair{"Y", corner.y}, std::pair{"Z", corner.z}}) {
            // Six decimals are kept, so 0.12345678 is saved as 0.123457. The longest finite float
            // needs fewer than 50 characters in this form and fits the buffer.
            std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
            writer.Attribute(name, text);
        }
        writer.CloseElement();
    }
    writer.CloseElement();
}

bool QoxGeometryTriangle::restoreContent(const tinyxml2::XMLElement* element)
{
    if (element->FirstChildElement() == nullptr) {
        ZEL_LOG_INFO("empty node");
        return false;
    }
    // A later CORNER_SET overwrites an earlier one. Corners beyond the third are ignored, and with
    // fewer than three the remaining corners keep their values, as they do when there is no set at
    // all.
    for (const tinyxml2::XMLElement* set = element->FirstChildElement("CORNER_SET"); set != nullptr;
         set = set->NextSiblingElement("CORNER_SET")) {
        int index = 0;
        for (const tinyxml2::XMLElement* corner = set->FirstChildElement("CORNER"); corner != nullptr && index < 3;
             corner = corner->NextSiblingElement("CORNER"), ++index) {
            Zel::Vector3D<float> read;
            if (!ReadCoordinate(corner, "X", read.x) || !ReadCoordinate(corner, "Y", read.y) ||
                !ReadCoordinate(corner, "Z", read.z)) {
                return false;
            }
            // Stored one at a time, so after a false return the corners read before the refused
            // one have already been replaced. Vertices and handle wait for Reconstruct.
            corners_[index] = read;
        }
    }
    return true;
}

QoxGeometryTriangleOutput::QoxGeometryTriangleOutput(const Zel::Vector2D<float>& aspect, Vertices& vertices)
    : QoxGeometryTriangle(aspect, vertices, ITEM_TYPE_OUTPUT)
{
}

void QoxGeometryTriangleOutput::UpdateTextureCoords(QoxGeometry* sampling)
{
    Reconstruct(sampling);
}

void QoxGeometryTriangleOutput::Reconstruct(QoxGeometry* sampling)
{
    // With no usable source the previous vertices stay. Copying by index assumes the source uses
    // the same vertex order, as the sampling triangle does.
    if (sampling == nullptr || sampling->GetVertices().size() < 3) {
        return;
    }
    const Vertices& source = sampling->GetVertices();
    const Vec2 first[3] = {{source[0].u, source[0].v}, {source[1].u, source[1].v}, {source[2].u, source[2].v}};
    // The second set is fixed and does not depend on the sampling; vertex 1, which is corner 2,
    // gets the middle of the top or bottom edge of the unit square, at v = 0.
    const Vec2 second[3] = {{0.0f, 1.0f}, {0.5f, 0.0f}, {1.0f, 1.0f}};
    WriteVertices(first, second);
}

QoxGeometryTriangleSampling::QoxGeometryTriangleSampling(const Zel::Vector2D<float>& aspect, Vertices& vertices)
    : QoxGeometryTriangle(aspect, vertices, ITEM_TYPE_SAMPLING)
{
}

// Nothing to take over, as Reconstruct maps the triangle's own corners.
void QoxGeometryTriangleSampling::UpdateTextureCoords(QoxGeometry*) {}

void QoxGeometryTriangleSampling::Reconstruct(QoxGeometry*)
{
    Vec2 mapped[3];
    for (int i = 0; i < 3; ++i) {
        // Picks corners in the order WriteVertices uses; otherwise coordinates and positions of
        // vertices 1 and 2 would be swapped.
        const Zel::Vector3D<float>& corner = corners_[kVertexCorner[i]];
        mapped[i] = CanvasMapping(corner.x, corner.y);
    }
    // Both coordinate sets get the same mapping, unlike the output triangle with its fixed second
    // set.
    WriteVertices(mapped, mapped);
}
