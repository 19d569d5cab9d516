/*
 * Declares the rectangle geometries: a plain one and one turned by an angle, with variants for the
 * output and sampling sides. The base holds the rectangle as centre and half extents, and
 * Reconstruct turns that into vertices. Setters and restoreContent change just the kept values, so
 * Reconstruct has to follow before the vertices, and the corner boxes of a turned rectangle, match
 * them.
 */
#pragma once

#include "Model/VirtualScreen/Geometry/QoxGeometry.h"

// An axis-aligned rectangle; it never snaps and has no turned box.
class QoxGeometryRectangle : public QoxGeometry {
public:
    QoxGeometryRectangle(const Zel::Vector2D<float>& aspect, Vertices& vertices, ItemType itemType);

    bool SnapToOuterEdge(Zel::Vector3D<float>& point, Zel::Vector2D<float> distance, float aspect, float& outDistance,
                         Zel::Vector3D<float>& snapped) override;
    void GetRotatedAABB(Zel::Rectangle& out, Zel::Vector2D<float> centre, float angle) override;
    bool IsInVSPolygon(Zel::Vector2D<float> point) override;

    const Zel::Rectangle& GetRectangle() const { return rectangle_; }
    // Stores the value alone; vertices already built stay where they are.
    void SetRectangle(const Zel::Rectangle& rectangle) { rectangle_ = rectangle; }
    // Written by repositionCornerBoxes, so it has meaning for turned rectangles once their
    // vertices exist.
    const Zel::Vector2D<float>& GetRotationHandleAnchor() const { return rotationAnchor_; }
    const Zel::Vector2D<float>& GetRotationHandleOffset() const { return rotationOffset_; }

protected:
    Zel::Vector2D<float> rotationAnchor_;
    Zel::Vector2D<float> rotationOffset_;
    // Centre and half extents, here spanning 0.125 to 0.375 on both axes. The turned rectangles
    // replace this default in their constructors.
    Zel::Rectangle rectangle_{{0.25f, 0.25f}, {0.125f, 0.125f}};
};

class QoxGeometryRectangleOutput : public QoxGeometryRectangle {
public:
    QoxGeometryRectangleOutput(const Zel::Vector2D<float>& aspect, Vertices& vertices);

    void Move(Zel::Vector2D<float> delta) override;
    void Resize(const Zel::Rectangle& oldBox, const Zel::Rectangle& newBox) override;
    void UpdateTextureCoords(QoxGeometry* sampling) override;
    void Reconstruct(QoxGeometry* sampling) override;
};

// A rectangle turned by the geometry's angle, saved as "SIZE".
class QoxGeometryRotRectangle : public QoxGeometryRectangle {
public:
    QoxGeometryRotRectangle(const Zel::Vector2D<float>& aspect, Vertices& vertices, ItemType itemType);

    void saveContent(PersistentWriter& writer) const override;
    bool restoreContent(const tinyxml2::XMLElement* element) override;

    bool SnapToOuterEdge(Zel::Vector3D<float>& point, Zel::Vector2D<float> distance, float aspect, float& outDistance,
                         Zel::Vector3D<float>& snapped) override;
    void GetRotatedAABB(Zel::Rectangle& out, Zel::Vector2D<float> centre, float angle) override;
    bool IsInVSPolygon(Zel::Vector2D<float> point) override;
    // The first corner box within the radius (the rotation handle is not one).
    bool IsCornerBoxInRadius(const Zel::Vector2D<float>& point, const Zel::Vector2D<float>& radius, int& index,
                             Zel::Vector2D<float>* position = nullptr) const;
    // Takes the absolute angle, not a step to add. The corner boxes still show the old angle until
    // the vertices are rebuilt.
    void SetAngle(float angle) { angle_ = angle; }

protected:
    // Reads the vertices, so call it last in a method that changes them.
    void repositionCornerBoxes();
    // Vertex i's position from the centre, half extents and angle.
    Zel::Vector2D<float> VertexPosition(int i, bool turn) const;
    // With turn false the angle is ignored and the corners are written axis-aligned. Corner boxes
    // are not updated here.
    void WriteVertices(bool turn);
};

// Takes its texture coordinates from a sampling rectangle or from the outer corners of a sampling
// grid.
class QoxGeometryRotRectangleOutput : public QoxGeometryRotRectangle {
public:
    QoxGeometryRotRectangleOutput(const Zel::Vector2D<float>& aspect, Vertices& vertices);

    void Move(Zel::Vector2D<float> delta) override;
    void Resize(const Zel::Rectangle& oldBox, const Zel::Rectangle& newBox) override;
    void UpdateTextureCoords(QoxGeometry* sampling) override;
    void Reconstruct(QoxGeometry* sampling) override;
};

// Derives its texture coordinates from its own position on the canvas and ignores the geometry
// passed to Reconstruct.
class QoxGeometryRotRectangleSampling : public QoxGeometryRotRectangle {
public:
    QoxGeometryRotRectangleSampling(const Zel::Vector2D<float>& aspect, Vertices& vertices);

    void Move(Zel::Vector2D<float> delta) override;
    void Resize(const Zel::Rectangle& oldBox, const Zel::Rectangle& newBox) override;
    void UpdateTextureCoords(QoxGeometry* sampling) override;
    void Reconstruct(QoxGeometry* sampling) override;
};
