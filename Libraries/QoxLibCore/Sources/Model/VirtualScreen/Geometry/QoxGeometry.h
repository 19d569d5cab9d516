#pragma once

#include <vector>

#include "GPU/Vertices.h"
#include "Math/ZelVector.h"
#include "Persistency/Persistent.h"

enum EVIRTSCREENTGEOMTYPE : uint8_t {
    VIRTSCREEN_GEOMETRY_TRIANGLE = 1,
    VIRTSCREEN_GEOMETRY_RECTANGLE = 3,
    VIRTSCREEN_GEOMETRY_GRID = 4,
    VSGEOM_TRIANGLE = 1,
    // Made by a drop into the sampling editor; kept as a rotated rectangle.
    VSGEOM_RECTANGLE = 2,
    VSGEOM_ROTRECTANGLE = 3,
    VSGEOM_GRID = 4,
};

enum ItemType : uint8_t {
    ITEM_TYPE_OUTPUT = 2,
    ITEM_TYPE_SAMPLING = 3,
    ITEM_TYPE_GEOMCORRECTION = 4,
};

// The shape of one surface side, saved as "GEOMETRY". It writes the side's
// vertex list; output-side kinds take their picture coordinates from the
// paired sampling-side geometry.
class QoxGeometry : public Persistent {
public:
    using Vertices = std::vector<GPU::VERTEX_3P2T2T>;

    // The vertex list belongs to the surface side and must outlive the geometry.
    QoxGeometry(const Zel::Vector2D<float>& aspect, Vertices& vertices, EVIRTSCREENTGEOMTYPE geometryType,
                ItemType itemType);
    QoxGeometry(const QoxGeometry&) = delete;
    QoxGeometry& operator=(const QoxGeometry&) = delete;

    void saveContent(PersistentWriter& writer) const override;
    bool restoreContent(const tinyxml2::XMLElement* element) override;

    virtual bool SnapToOuterEdge(Zel::Vector3D<float>& point, Zel::Vector2D<float> distance, float aspect,
                                 float& outDistance, Zel::Vector3D<float>& snapped) = 0;
    virtual void RecalcAABB(Zel::Rectangle& out);
    virtual void GetRotatedAABB(Zel::Rectangle& out, Zel::Vector2D<float> centre, float angle) = 0;
    virtual void Move(Zel::Vector2D<float> delta) = 0;
    virtual void Resize(const Zel::Rectangle& oldBox, const Zel::Rectangle& newBox) = 0;
    virtual void UpdateTextureCoords(QoxGeometry* sampling) = 0;
    virtual void Reconstruct(QoxGeometry* sampling) = 0;
    virtual bool IsInVSPolygon(Zel::Vector2D<float> point) = 0;

    EVIRTSCREENTGEOMTYPE GetGeometryType() const { return geometryType_; }
    ItemType GetItemType() const { return itemType_; }
    float GetAngle() const { return angle_; }
    const Vertices& GetVertices() const { return vertices_; }
    const Zel::Vector2D<float>& GetCornerBox(int index) const { return cornerBoxes_[index]; }
    const Zel::Vector2D<float>& GetAspect() const { return aspect_; }

    // Barycentric; a point on the edge b-c counts as outside.
    static bool pointInTriangle2D(const Zel::Vector2D<float>& p, const Zel::Vector2D<float>& a,
                                  const Zel::Vector2D<float>& b, const Zel::Vector2D<float>& c);
    // Per axis; a box of no extent keeps the scale at 1.
    static Zel::Vector2D<float> calcScale(const Zel::Rectangle& oldBox, const Zel::Rectangle& newBox);
    // Turns an offset in the frame where a unit is as long in x as in y.
    Zel::Vector2D<float> rotateVector2D(const Zel::Vector2D<float>& offset, float angle) const;
    // Canvas texture coordinates of a canvas point.
    static Zel::Vector2D<float> CanvasMapping(float x, float y) { return {x * 0.5f + 0.5f, 1.0f - (y * 0.5f + 0.5f)}; }

protected:
    void scaleVertices(Vertices& list, const Zel::Vector2D<float>& oldLower, const Zel::Vector2D<float>& newLower,
                       const Zel::Vector2D<float>& scale) const;
    static Zel::Rectangle BoxOf(const Zel::Vector2D<float>* points, int count);
    // Moves every vertex; a sampling side's canvas coordinates follow.
    void MoveVertices(const Zel::Vector2D<float>& delta);
    // The nearest of the given vertex-list edges (y scaled by a) within
    // distance.x; a later edge wins only when strictly nearer.
    bool SnapToEdges(const Zel::Vector3D<float>& p, const Zel::Vector2D<float>& distance, float a,
                     const int (*edges)[2], int count, bool keepZ, float& outDistance,
                     Zel::Vector3D<float>& snapped) const;

    Zel::Vector2D<float> aspect_;
    Vertices& vertices_;
    Zel::Vector2D<float> cornerBoxes_[8];
    float angle_ = 0.0f;

private:
    EVIRTSCREENTGEOMTYPE geometryType_;
    ItemType itemType_;
};
