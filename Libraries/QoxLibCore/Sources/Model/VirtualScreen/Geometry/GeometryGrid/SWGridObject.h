/*
 * Declares the warp grid, which ties together its control point data, a curve modifier, a
 * controller and a vertex array it only borrows. Edits go to the control points in coreData,
 * UpdateGrid then refreshes the mesh, and the hit tests read that mesh, so they need an UpdateGrid
 * after the last edit. Index order is not uniform: control point lookups and invalidation use
 * (row, column), while AddControlPoint returns (column, row). A result of (2, 1) must therefore be
 * passed on as (1, 2).
 */
#pragma once

#include <memory>
#include <vector>

#include "GPU/Vertices.h"
#include "Math/ZelVector.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/ControlPoints/SWControlPointsController.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/GridModifiers/SWGridModifier_Curve.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObjectCoreData.h"
#include "Persistency/Persistent.h"

// One resolved position under the mouse.
struct SSWGRIDTEXCORESOLVE {
    Zel::Vector2D<float> uvResult;
    // The two flags are independent, so a position where a horizontal and a vertical segment cross
    // can carry both.
    bool onHorizontalSegment = false;
    bool onVerticalSegment = false;
};

// A warp grid: control points bending a surface's mesh, saved as "GEOMGRID".
class SWGridObject : public Persistent {
public:
    using Vertices = std::vector<GPU::VERTEX_3P2T2T>;

    // The vertex array belongs to the geometry and must outlive the grid.
    SWGridObject(GRIDTEXCOORDPOLICY policy0, GRIDTEXCOORDPOLICY policy1, Vertices& vertices,
                 const Zel::Vector2D<float>& aspect);
    // A member-wise copy would leave the new coreData pointing at the source grid's aspect and
    // both grids writing to one vertex array.
    SWGridObject(const SWGridObject&) = delete;
    SWGridObject& operator=(const SWGridObject&) = delete;

    void saveContent(PersistentWriter& writer) const override;
    bool restoreContent(const tinyxml2::XMLElement* element) override;

    void ResetControlPoints();
    // The array reference fixes the outline at eight points at compile time; a pointer or an array
    // of another length does not compile.
    void ResetControlPoints(const Zel::Vector3D<float> (&outline)[8]);
    void UpdateGrid();
    void ResizeGrid();
    void InvalidateAll();
    // (row, column).
    void InvalidateControlPoint(const Zel::Vector2D<int>& index);
    void RecalcSegmentSeperateLineCount();
    void SetCoreData(const SWGridObjectCoreData& source);
    void UpdatePoint(GPU::VERTEX_3P2T& vertex);
    void Move(const Zel::Vector2D<float>& delta);
    void Resize(const Zel::Rectangle& from, const Zel::Rectangle& to);
    void Resize(float angle, const Zel::Vector2D<float>& pivot, const Zel::Vector2D<float>& newCentre,
                Zel::Vector2D<float> scale);
    void Rotate(const Zel::Vector2D<float>& centre, float angle);
    void SetTypeToAllControlPoints(ECONTROLPOINTTYPE type);

    void EvolveHorizontalControlPoints();
    void EvolveVerticalControlPoints();
    void DevolveHorizontalControlPoints();
    void DevolveVerticalControlPoints();
    void DeleteMarkedControlPoints();
    // (column, row) of the point at the parameters; (-1, -1) outside 0..1.
    Zel::Vector2D<int> AddControlPoint(const Zel::Vector2D<float>& uv);
    bool ExceededHorizontalControlPointMaximum() const { return coreData.ExceededHorizontalControlPointMaximum(); }
    bool ExceededVerticalControlPointMaximum() const { return coreData.ExceededVerticalControlPointMaximum(); }

    // (row, column).
    void IsControlPointInRadius(const Zel::Vector2D<float>& point, const Zel::Vector2D<float>& radius,
                                Zel::Vector2D<int>& index, Zel::Vector2D<float>& found) const;
    void SelectAllControlPoints();
    void DeSelectAllControlPoints();
    bool AreThereAnyControlPointsSelected() const;
    // (row, column).
    void GetFirstSelectedControlPoint(Zel::Vector2D<int>& index, Zel::Vector2D<float>& found) const;
    void SelectNextControlPoint();
    void SelectNextControlPointLeft();
    void SelectNextControlPointRight();
    void SelectNextControlPointUp();
    void SelectNextControlPointDown();

    void UpdateTexcoordsBasedOnQuad(const Zel::Vector2D<float>& a, const Zel::Vector2D<float>& b,
                                    const Zel::Vector2D<float>& c, const Zel::Vector2D<float>& d);
    void UpdateTexcoordsBasedOnGrid(const SWGridObject& other);

    // Hit tests; valid after the last UpdateGrid.
    bool IsInPolygon(const Zel::Vector2D<float>& p) const;
    void ResolveVertexPosToTexcoordPos(const Zel::Vector2D<float>& p, std::vector<SSWGRIDTEXCORESOLVE>& results,
                                       bool snap, const Zel::Vector2D<float>* radius = nullptr) const;
    bool SnapToOuterEdge(const Zel::Vector3D<float>& p, const Zel::Vector2D<float>& radius, float k, float& distance,
                         Zel::Vector3D<float>& snapped) const;
    // Takes column before row, the reverse of the (row, column) lookups, and both are plain ints,
    // so the compiler will not catch a swap.
    bool snapToCurvedSegment(const Zel::Vector2D<float>& p, int orientation, int column, int row, float k,
                             const Zel::Vector2D<float>& radius, Zel::Vector2D<float>* uv,
                             Zel::Vector3D<float>* position, float* distance) const;
    // Static because it works from the four corners alone and needs no grid state.
    static bool inverserBiLinearInterpolation(Zel::Vector2D<float>& out, const Zel::Vector2D<float>& p,
                                              const GPU::VERTEX_3P2T2T& A, const GPU::VERTEX_3P2T2T& B,
                                              const GPU::VERTEX_3P2T2T& C, const GPU::VERTEX_3P2T2T& D);

    // Changes made through this reference go straight into the core data without passing through
    // the grid's own methods, so no invalidation happens on the way.
    SWGridObjectCoreData& GetCoreData() { return coreData; }
    const SWGridObjectCoreData& GetCoreData() const { return coreData; }
    const Zel::Vector2D<int>& GetMeshSize() const { return meshSize; }
    unsigned GetSegmentLineCount() const { return segmentLineCount; }
    int GetUpdateCount() const { return updateCount; }
    GRIDTEXCOORDPOLICY GetTexCoordPolicy0() const { return texCoordPolicy0; }
    GRIDTEXCOORDPOLICY GetTexCoordPolicy1() const { return texCoordPolicy1; }
    const Vertices& GetVertices() const { return vertices; }

    std::vector<GPU::VERTEX_3P2T> ghostPoints;

private:
    void MoveSelection(int rowStep, int columnStep, bool wrapRows);
    // The mesh quad with first corner (x, y) holds p (box, then its two triangles).
    bool QuadHolds(int x, int y, const Zel::Vector2D<float>& p) const;
    bool QuadsContain(int i, int j, const Zel::Vector2D<float>& p) const;
    const GPU::VERTEX_3P2T2T& MeshVertex(int x, int y) const;

    // Declared first so the core data's reference to it is valid from the start.
    Zel::Vector2D<float> aspect;
    // Built from aspect but keeps its address rather than a copy, so a later change to aspect
    // reaches the next Rotate without any further call.
    SWGridObjectCoreData coreData;
    SWGridModifier_Curve modifier;
    SWControlPointsController controller;
    // A reference to the vector itself, not to its elements, so the owner may let it reallocate
    // without breaking the grid.
    Vertices& vertices;
    Zel::Vector2D<int> meshSize{0, 0};
    // Both policies are given at construction and have getters only; SetCoreData receives no
    // policy, so exchanging the core data is no way to pass a new one.
    GRIDTEXCOORDPOLICY texCoordPolicy0;
    GRIDTEXCOORDPOLICY texCoordPolicy1;
    unsigned segmentLineCount = 0;
    int updateCount = 0;
};
