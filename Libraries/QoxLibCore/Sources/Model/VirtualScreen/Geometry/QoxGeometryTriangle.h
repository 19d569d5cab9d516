/*
 * Declares the triangle geometry shared by both sides of a virtual screen, with one subclass per
 * side. The base class holds the three corners and the rotation handle data, while the subclasses
 * differ only in how they rebuild vertices and texture coordinates. An output triangle takes its
 * texture coordinates from the sampling geometry passed to it, and a sampling triangle stands on
 * its own.
 */
#pragma once

#include "Model/VirtualScreen/Geometry/QoxGeometry.h"

// A free triangle of three corners, turned about its centroid, saved as "CORNER_SET".
class QoxGeometryTriangle : public QoxGeometry {
public:
    QoxGeometryTriangle(const Zel::Vector2D<float>& aspect, Vertices& vertices, ItemType itemType);

    void saveContent(PersistentWriter& writer) const override;
    bool restoreContent(const tinyxml2::XMLElement* element) override;

    bool SnapToOuterEdge(Zel::Vector3D<float>& point, Zel::Vector2D<float> distance, float aspect, float& outDistance,
                         Zel::Vector3D<float>& snapped) override;
    void GetRotatedAABB(Zel::Rectangle& out, Zel::Vector2D<float> centre, float angle) override;
    bool IsInVSPolygon(Zel::Vector2D<float> point) override;
    void Move(Zel::Vector2D<float> delta) override;
    void Resize(const Zel::Rectangle& oldBox, const Zel::Rectangle& newBox) override;

    // Turns the corners to the given angle; the surface rebuilds the vertices.
    void Rotate(float angle);
    void calcRotationHandlePos();

    const Zel::Vector3D<float>& GetCorner(int index) const { return corners_[index]; }
    // Stores the corner and nothing else: vertices, handle anchor, handle offset and edge middle
    // keep their old values until they are computed again. The index is not checked and must be 0
    // to 2.
    void SetCorner(int index, const Zel::Vector3D<float>& corner) { corners_[index] = corner; }
    const Zel::Vector3D<float>& GetRotationHandleAnchor() const { return rotationAnchor_; }
    const Zel::Vector3D<float>& GetRotationHandleOffset() const { return rotationOffset_; }
    const Zel::Vector3D<float>& GetEdgeMiddle() const { return edgeMiddle_; }

protected:
    // Vertex order: corner 0, corner 2, corner 1.
    void WriteVertices(const Zel::Vector2D<float> (&first)[3], const Zel::Vector2D<float> (&second)[3]);

    // Two corners lie on y = -1 and the third midway between them at y = 1. The centroid is
    // therefore (0, -1/3), not the origin.
    Zel::Vector3D<float> corners_[3] = {{-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    Zel::Vector3D<float> rotationAnchor_;
    Zel::Vector3D<float> rotationOffset_;
    Zel::Vector3D<float> edgeMiddle_;
};

class QoxGeometryTriangleOutput : public QoxGeometryTriangle {
public:
    QoxGeometryTriangleOutput(const Zel::Vector2D<float>& aspect, Vertices& vertices);

    void UpdateTextureCoords(QoxGeometry* sampling) override;
    void Reconstruct(QoxGeometry* sampling) override;
};

class QoxGeometryTriangleSampling : public QoxGeometryTriangle {
public:
    QoxGeometryTriangleSampling(const Zel::Vector2D<float>& aspect, Vertices& vertices);

    void UpdateTextureCoords(QoxGeometry* sampling) override;
    // The sampling surface passes nullptr here, so the argument cannot be relied on.
    void Reconstruct(QoxGeometry* sampling) override;
};
