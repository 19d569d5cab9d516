#pragma once

#include <memory>
#include <vector>

#include "Math/ZelVector.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/ControlPoints/SWControlPoints.h"
#include "Persistency/Persistent.h"

// The control data of a warp grid: rows of points, the segment lines between
// them and the cells, saved as "GRIDCORE".
class SWGridObjectCoreData : public Persistent {
public:
    // The largest grid a document may hold: the editor stops adding at 32 and
    // evolving can reach 63.
    static constexpr int kMaximumDimension = 64;

    SWGridObjectCoreData();
    explicit SWGridObjectCoreData(const Zel::Vector2D<float>& aspect);
    SWGridObjectCoreData(const SWGridObjectCoreData&) = delete;
    SWGridObjectCoreData& operator=(const SWGridObjectCoreData&) = delete;

    void saveContent(PersistentWriter& writer) const override;
    bool restoreContent(const tinyxml2::XMLElement* element) override;

    SWControlPoint GetControlPoint(int row, int column) const;
    SWControlPoint* GetControlPointPointer(int row, int column);
    const SWControlPoint* GetControlPointPointer(int row, int column) const;
    void GetControlPointArraySize(int& rows, int& columns) const;
    int GetControlPointCount() const;
    bool ExceededHorizontalControlPointMaximum() const { return dimension.x >= 32; }
    bool ExceededVerticalControlPointMaximum() const { return dimension.y >= 32; }

    void CopyFrom(const SWGridObjectCoreData& other);
    void SyncEssentialDataWith(const SWGridObjectCoreData& other);
    std::unique_ptr<SWGridObjectCoreData> GetCopy() const;

    // The spline and cell caches are made when first drawn; this frees them.
    void DestroyHelpers();
    void Rotate(const Zel::Vector2D<float>& centre, float angle);

    // Sets the four segment links of every point.
    void LinkPoints();
    // True when the counts match the dimension (the mesh rebuild relies on it).
    bool HasConsistentShape() const;

    Zel::Vector2D<int> dimension;
    std::vector<SWControlPoints> rows;
    std::vector<SWControlSegments> horizontalSegments;
    std::vector<SWControlSegments> verticalSegments;
    std::vector<SWControlCells> cells;
    int ivs = 15;
    int iac = 0;
    const Zel::Vector2D<float>* aspect = nullptr;

private:
    void ResizeLike(const SWGridObjectCoreData& other);
    bool restoreRow(const tinyxml2::XMLElement* element, SWControlPoints& row) const;
    bool restoreLine(const tinyxml2::XMLElement* element, SWControlSegments& line) const;
};
