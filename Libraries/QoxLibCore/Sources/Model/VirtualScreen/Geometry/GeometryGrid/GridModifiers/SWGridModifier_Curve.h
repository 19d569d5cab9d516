/*
 * Declares the spline arithmetic and the modifier that fills a warp grid's vertices from its
 * control points. The arithmetic class holds no data and works on what the caller passes. The
 * modifier keeps one step table as scratch space between building a column and evaluating it, so
 * one instance must not be used from two threads at once. Spline caches for rows are kept in the
 * grid data, which is why several methods take it as non-const.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "GPU/Vertices.h"
#include "Math/ZelVector.h"

class SWGridObjectCoreData;
struct SWControlSegment;

// The position policy has UpdateGrid write the coordinates, the grid policy has
// SWGridObject::ResizeGrid write them from the control points' uvs, and the external policy leaves
// them to an explicit update call.
enum GRIDTEXCOORDPOLICY : uint8_t {
    GRIDTEXCOORD_FROM_POSITION = 1,
    GRIDTEXCOORD_EXTERNAL = 2,
    GRIDTEXCOORD_FROM_GRID = 3,
};

// Uniform Catmull-Rom arithmetic (tension one half).
class SWGridBaseModifier_CatmullRomSplineTools {
public:
    // Holds doubled coefficients that make sense only together with Evaluate.
    struct Coefficients {
        Zel::Vector2D<float> c0, c1, c2, c3;
    };

    static int getClampedIndex(int index, int count);
    static void CreateCatmullRomSplineVector(Coefficients& out, const Zel::Vector2D<float>& p0,
                                             const Zel::Vector2D<float>& p1, const Zel::Vector2D<float>& p2,
                                             const Zel::Vector2D<float>& p3);
    static Zel::Vector2D<float> Evaluate(const Coefficients& coefficients, float q);
    // Entry k: the chord fraction from a to b reached at parameter k / 100.
    static void CreateCatmullRomeSplineConstantStepArray(const Coefficients& coefficients, float* table,
                                                         const Zel::Vector2D<float>& a, const Zel::Vector2D<float>& b);
    // The parameter at which the curve reaches the chord fraction x.
    static float GetCatmullRomConstantStepValue(const float* table, float x);
};

// Builds a warp grid's render mesh from its control points.
class SWGridModifier_Curve {
public:
    using Vertices = std::vector<GPU::VERTEX_3P2T2T>;

    void UpdateGrid(Vertices& vertices, const Zel::Vector2D<int>& meshSize, SWGridObjectCoreData& core,
                    GRIDTEXCOORDPOLICY policy0);
    // Reads finished vertices, so outside UpdateGrid it may be called only when the mesh is
    // current.
    void UpdateSegmentAABBs(const Vertices& vertices, const Zel::Vector2D<int>& meshSize, SWGridObjectCoreData& core);
    // Writes position only; the vertex and mesh size arguments are unused.
    void UpdatePoint(const Vertices& vertices, const Zel::Vector2D<int>& meshSize, SWGridObjectCoreData& core,
                     Zel::Vector2D<float>& position, const Zel::Vector2D<float>& uv);
    void UpdateTexcoordsBasedOnRectangle(int set, Vertices& vertices, const Zel::Vector2D<int>& meshSize,
                                         const SWGridObjectCoreData& core, const Zel::Vector2D<float>& a,
                                         const Zel::Vector2D<float>& b, const Zel::Vector2D<float>& c,
                                         const Zel::Vector2D<float>& d);
    void UpdateTexcoordsBasedOnGrid(Vertices& vertices, const Zel::Vector2D<int>& meshSize,
                                    const SWGridObjectCoreData& core, const SWGridObjectCoreData& other);
    void UpdateTexcoordsBasedOnGrid(Vertices& vertices, const Zel::Vector2D<int>& meshSize, const Vertices& other);

private:
    using Tools = SWGridBaseModifier_CatmullRomSplineTools;


    static bool IsCurved(const SWControlSegment* segment);
    bool CellIsCurved(const SWGridObjectCoreData& core, int i, int j) const;
    // May create or refresh the helper of the segment, hence the non-const data.
    Zel::Vector2D<float> RowCurve(SWGridObjectCoreData& core, int r, int j, float t);
    // The vertical span of a curved cell at fraction t; its table is stepTable.
    void BuildColumn(SWGridObjectCoreData& core, int i, int j, float t, Tools::Coefficients& span);
    Zel::Vector2D<float> StraightCell(const SWGridObjectCoreData& core, int i, int j, float t, float s) const;
    Zel::Vector2D<float> CellSurface(SWGridObjectCoreData& core, int i, int j, float t, float s);

    // Valid only for the column built last.
    float stepTable[101] = {};
};
