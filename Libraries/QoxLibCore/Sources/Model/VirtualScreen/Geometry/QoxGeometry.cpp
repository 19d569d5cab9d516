/*
 * Supplies the shared arithmetic for the shape kinds: bounding boxes, point tests, rotation,
 * scaling, moving and edge snapping. Boxes are kept as a centre and a half extent, so callers get
 * the lower corner as centre minus half. The moving and scaling helpers write straight into vertex
 * lists and, for a sampling side, carry u and v along so they still match the positions.
 */
#include "Model/VirtualScreen/Geometry/QoxGeometry.h"

#include <algorithm>
#include <cmath>

#include "GPU/LittleTools.h"

QoxGeometry::QoxGeometry(const Zel::Vector2D<float>& aspect, Vertices& vertices, EVIRTSCREENTGEOMTYPE geometryType,
                         ItemType itemType)
    : Persistent("GEOMETRY"), aspect_(aspect), vertices_(vertices), geometryType_(geometryType), itemType_(itemType)
{
}

void QoxGeometry::saveContent(PersistentWriter&) const {}

bool QoxGeometry::restoreContent(const tinyxml2::XMLElement*)
{
    return true;
}

void QoxGeometry::RecalcAABB(Zel::Rectangle& out)
{
    // With no vertex to start from, the result is a zero box at the origin, which a caller cannot
    // tell from one real point there.
    if (vertices_.empty()) {
        out = Zel::Rectangle{{0.0f, 0.0f}, {0.0f, 0.0f}};
        return;
    }
    Zel::Vector2D<float> low{vertices_[0].x, vertices_[0].y};
    Zel::Vector2D<float> high = low;
    for (const GPU::VERTEX_3P2T2T& v : vertices_) {
        low = {std::min(low.x, v.x), std::min(low.y, v.y)};
        high = {std::max(high.x, v.x), std::max(high.y, v.y)};
    }
    out = Zel::Rectangle{(low + high) * 0.5f, (high - low) * 0.5f};
}

bool QoxGeometry::pointInTriangle2D(const Zel::Vector2D<float>& p, const Zel::Vector2D<float>& a,
                                    const Zel::Vector2D<float>& b, const Zel::Vector2D<float>& c)
{
    auto dot = [](const Zel::Vector2D<float>& l, const Zel::Vector2D<float>& r) { return l.x * r.x + l.y * r.y; };
    const Zel::Vector2D<float> e = c - a;
    const Zel::Vector2D<float> f = b - a;
    const Zel::Vector2D<float> g = p - a;
    const float ee = dot(e, e), ef = dot(e, f), ff = dot(f, f), eg = dot(e, g), fg = dot(f, g);
    // d, u and w are built from dot products, so either winding of the triangle works. With a
    // (0,0), b (1,0), c (0,1) and p (0.5,0.5), u and w are both 0.5; their sum of 1 puts p
    // outside.
    const float d = ee * ff - ef * ef;
    const float u = (ff * eg - ef * fg) / d;
    const float w = (ee * fg - ef * eg) / d;
    return u >= 0.0f && w >= 0.0f && u + w < 1.0f;
}

Zel::Vector2D<float> QoxGeometry::calcScale(const Zel::Rectangle& oldBox, const Zel::Rectangle& newBox)
{
    auto axis = [](float oldHalf, float newHalf) {
        return std::fabs(2.0f * oldHalf) > 1e-5f ? (2.0f * newHalf) / (2.0f * oldHalf) : 1.0f;
    };
    return {axis(oldBox.half.x, newBox.half.x), axis(oldBox.half.y, newBox.half.y)};
}

Zel::Vector2D<float> QoxGeometry::rotateVector2D(const Zel::Vector2D<float>& offset, float angle) const
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The y offset is stretched by aspect_.y before the turn and by aspect_.x after it, so an
    // angle of 0 returns the offset unchanged only while the two factors multiply to 1. With
    // aspect (2, 0.5), a quarter turn takes (1, 0) to (0, 2).
    const float y = offset.y * aspect_.y;
    return {offset.x * c - y * s, (y * c + offset.x * s) * aspect_.x};
}

void QoxGeometry::scaleVertices(Vertices& list, const Zel::Vector2D<float>& oldLower,
                                const Zel::Vector2D<float>& newLower, const Zel::Vector2D<float>& scale) const
{
    const bool sampling = itemType_ == ITEM_TYPE_SAMPLING;
    for (GPU::VERTEX_3P2T2T& v : list) {
        v.x = (v.x - oldLower.x) * scale.x + newLower.x;
        v.y = (v.y - oldLower.y) * scale.y + newLower.y;
        if (sampling) {
            // The anchor corner is converted to canvas coordinates before scaling. Taking x from
            // lower -1 to lower 0 at scale 0.5 leaves x = 1 at 1, and u = 1 likewise stays 1.
            v.u = (newLower.x * 0.5f + 0.5f) + (v.u - (oldLower.x * 0.5f + 0.5f)) * scale.x;
            v.v = (0.5f - newLower.y * 0.5f) + (v.v - (0.5f - oldLower.y * 0.5f)) * scale.y;
        }
    }
}

Zel::Rectangle QoxGeometry::BoxOf(const Zel::Vector2D<float>* points, int count)
{
    // The first point seeds both limits, so count must be at least 1.
    Zel::Vector2D<float> low = points[0];
    Zel::Vector2D<float> high = points[0];
    for (int i = 1; i < count; ++i) {
        low = {std::min(low.x, points[i].x), std::min(low.y, points[i].y)};
        high = {std::max(high.x, points[i].x), std::max(high.y, points[i].y)};
    }
    return Zel::Rectangle{(low + high) * 0.5f, (high - low) * 0.5f};
}

void QoxGeometry::MoveVertices(const Zel::Vector2D<float>& delta)
{
    const bool sampling = itemType_ == ITEM_TYPE_SAMPLING;
    for (GPU::VERTEX_3P2T2T& v : vertices_) {
        v.x += delta.x;
        v.y += delta.y;
        if (sampling) {
            v.u += delta.x * 0.5f;
            // Positions span two units where texture coordinates span one, and v runs downwards: a
            // delta of 0.2 in y lowers v by 0.1.
            v.v += -delta.y * 0.5f;
        }
    }
}

bool QoxGeometry::SnapToEdges(const Zel::Vector3D<float>& p, const Zel::Vector2D<float>& distance, float a,
                              const int (*edges)[2], int count, bool keepZ, float& outDistance,
                              Zel::Vector3D<float>& snapped) const
{
    bool found = false;
    float best = 0.0f;
    Zel::Vector3D<float> bestPoint;
    for (int i = 0; i < count; ++i) {
        const auto first = static_cast<size_t>(edges[i][0]);
        const auto second = static_cast<size_t>(edges[i][1]);
        // Edges naming a vertex that the list lacks are skipped, so a fixed edge table also works
        // on a short or empty list.
        if (first >= vertices_.size() || second >= vertices_.size()) {
            continue;
        }
        const GPU::VERTEX_3P2T2T& s = vertices_[first];
        const GPU::VERTEX_3P2T2T& e = vertices_[second];
        float t = 0.0f;
        const float d = GPU::LittleTools::DistanceFromPointToLineSegment(&t, {p.x, p.y * a}, {s.x, s.y * a},
                                                                          {e.x, e.y * a});
        if (!found || d < best) {
            found = true;
            best = d;
            // Only the measuring uses the scaled y; the point is rebuilt from t in the original
            // coordinates.
            bestPoint = {s.x + (e.x - s.x) * t, s.y + (e.y - s.y) * t, keepZ ? s.z + (e.z - s.z) * t : 0.0f};
        }
    }
    // A distance equal to the limit still snaps. On failure both outputs keep their earlier
    // values.
    if (!found || best > distance.x) {
        return false;
    }
    outDistance = best;
    snapped = bestPoint;
    return true;
}
