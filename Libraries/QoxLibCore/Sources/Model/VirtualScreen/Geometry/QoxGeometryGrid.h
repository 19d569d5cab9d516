/*
 * Declares the geometry whose surface is bent by a warp grid, as a shared base with one subclass
 * for the output side and one for the sampling side. The base owns the SWGridObject and keeps a
 * centre, half extents, eight handle positions and a rotation handle beside it, so the same
 * placement lives in several members that have to stay in step. The subclasses add
 * UpdateTextureCoords and Reconstruct, which both take a pointer to a sampling geometry.
 */
#pragma once

#include <memory>

#include "Model/IDService.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Model/VirtualScreen/Geometry/QoxGeometry.h"

class VirtScreenGridNotifier;

// A warpable shape: a warp grid inside an oriented box with eight handles and
// a rotation handle. Saved as "OBB" and "GEOMGRID".
class QoxGeometryGrid : public QoxGeometry {
public:
    QoxGeometryGrid(const Zel::Vector2D<float>& aspect, Vertices& vertices, ItemType itemType,
                    GRIDTEXCOORDPOLICY policy0, GRIDTEXCOORDPOLICY policy1, Qoxuid groupId, Qoxuid surfaceId,
                    VirtScreenGridNotifier* notifier);

    void saveContent(PersistentWriter& writer) const override;
    bool restoreContent(const tinyxml2::XMLElement* element) override;

    bool SnapToOuterEdge(Zel::Vector3D<float>& point, Zel::Vector2D<float> distance, float aspect, float& outDistance,
                         Zel::Vector3D<float>& snapped) override;
    void RecalcAABB(Zel::Rectangle& out) override;
    void GetRotatedAABB(Zel::Rectangle& out, Zel::Vector2D<float> centre, float angle) override;
    bool IsInVSPolygon(Zel::Vector2D<float> point) override;
    void Move(Zel::Vector2D<float> delta) override;
    void Resize(const Zel::Rectangle& oldBox, const Zel::Rectangle& newBox) override;

    virtual void SendControlPointSelectionUpdate();
    virtual void SendGhostControlPointUpdate();

    void CalcOBBCornerBoxes();
    void calcRotationHandlePos();
    // Turns and resizes the grid to the box (rotate and grid-resize commands).
    void setNewRectangle(float angle, const Zel::Rectangle& box);
    // Only from a list of exactly four vertices (a rotated rectangle's).
    void ConstructGridFromRotRectangle(const Vertices& list, const Zel::Rectangle& box, float angle);
    // The group whose notifier announces this grid's control-point changes.
    void SetOutputGroup(Qoxuid groupId, VirtScreenGridNotifier* notifier);

    // The reference points into the grid this geometry owns, so it must not outlive the geometry,
    // and grid_ must be set before the call. QoxGeometryRotRectangleOutput::Reconstruct reads the
    // mesh size through it to find the corner vertices, which relies on the vertex list being
    // stored row by row with mesh.x vertices in a row.
    SWGridObject& GetGrid() { return *grid_; }
    const SWGridObject& GetGrid() const { return *grid_; }
    // The caller must keep the index within 0 to 7.
    const Zel::Vector3D<float>& GetBoxHandle(int index) const { return boxHandles_[index]; }
    const Zel::Vector3D<float>& GetRotationHandleAnchor() const { return rotationAnchor_; }
    const Zel::Vector3D<float>& GetRotationHandleOffset() const { return rotationOffset_; }
    // Built anew from the kept centre and half extents, so changing the result does not change the
    // geometry.
    Zel::Rectangle GetBox() const { return Zel::Rectangle{boxCentre_, boxHalf_}; }
    // The kept rectangle and angle alone, for grid data that already fits them.
    void SetBox(const Zel::Rectangle& box)
    {
        boxCentre_ = box.centre;
        boxHalf_ = box.half;
    }
    void SetAngle(float angle) { angle_ = angle; }

protected:
    // Sole owner of the grid, which also means that a geometry of this type cannot be copied.
    std::unique_ptr<SWGridObject> grid_;
    Zel::Vector3D<float> boxHandles_[8];
    Zel::Vector3D<float> rotationAnchor_;
    Zel::Vector3D<float> rotationOffset_;
    Qoxuid groupId_;
    Qoxuid surfaceId_;
    // A plain pointer that the implicit destructor does not delete. The public subclass
    // constructors default it to null, so test it before use.
    VirtScreenGridNotifier* notifier_;
    Zel::Vector2D<float> boxCentre_{0.0f, 0.0f};
    // Half extents, not full sizes: the defaults cover -1 to 1 on both axes.
    Zel::Vector2D<float> boxHalf_{1.0f, 1.0f};

private:
    bool restoreOlderGrid(const tinyxml2::XMLElement* older);
    void PlaceBoxCorners();
};

class QoxGeometryGridOutput : public QoxGeometryGrid {
public:
    QoxGeometryGridOutput(const Zel::Vector2D<float>& aspect, Vertices& vertices, Qoxuid groupId = Qoxuid(),
                          Qoxuid surfaceId = Qoxuid(), VirtScreenGridNotifier* notifier = nullptr);

    void UpdateTextureCoords(QoxGeometry* sampling) override;
    void Reconstruct(QoxGeometry* sampling) override;
};

class QoxGeometryGridSampling : public QoxGeometryGrid {
public:
    QoxGeometryGridSampling(const Zel::Vector2D<float>& aspect, Vertices& vertices, Qoxuid groupId = Qoxuid(),
                            Qoxuid surfaceId = Qoxuid(), VirtScreenGridNotifier* notifier = nullptr);

    void UpdateTextureCoords(QoxGeometry* sampling) override;
    void Reconstruct(QoxGeometry* sampling) override;

protected:
    // Lets a further subclass choose its own item type and texture-coordinate policies, which the
    // public constructor does not ask for.
    QoxGeometryGridSampling(const Zel::Vector2D<float>& aspect, Vertices& vertices, ItemType itemType,
                            GRIDTEXCOORDPOLICY policy0, GRIDTEXCOORDPOLICY policy1, Qoxuid groupId, Qoxuid surfaceId,
                            VirtScreenGridNotifier* notifier);
};
