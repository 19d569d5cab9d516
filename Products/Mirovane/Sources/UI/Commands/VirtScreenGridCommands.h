/*
 * Declares the undoable commands for warp grids and the small types they share to name control
 * points and segments. A command is built for one ItemIDInfo, gets its arguments through setters
 * or public fields, and then has redo and undo called on it. Points are named by row and column,
 * because pointers to them may not survive a change of the grid. Where a command has a partner for
 * the other side of the surface, the setters must be used, as they fill both.
 */
#pragma once

#include <memory>
#include <vector>

#include <boost/container/static_vector.hpp>

#include "Math/ZelVector.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/ControlPoints/SWControlPoints.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "UI/ItemIDInfo.h"
#include "UI/QoxUndoService.h"

class QoxGeometryGrid;
class QoxVirtualScreen;
class SWGridObjectCoreData;

// One control point of a warp grid by (row, column); the pointer is cleared at
// undo and never read.
struct ItemControlPointInfo {
    int row = 0;
    int column = 0;
    SWControlPoint* pointer = nullptr;
};

// Lists of control points hold at most this many entries; a gesture or
// command that would list more is refused.
inline constexpr size_t kMaxListedControlPoints = 32;
using ControlPointList = boost::container::static_vector<ItemControlPointInfo, kMaxListedControlPoints>;

// Which links of a control point a segment-type change sets: 0 to 3 one link,
// 4 all four.
enum GRID_ELEMENT_CTRP : int32_t {
    // The numbers index segmentTypes and the link table in applyCode, where 0 and 1 are the next
    // row and next column segments and 2 and 3 the previous ones.
    GRID_ELEMENT_SEGMENT_0 = 0,
    GRID_ELEMENT_SEGMENT_1 = 1,
    GRID_ELEMENT_SEGMENT_2 = 2,
    GRID_ELEMENT_SEGMENT_3 = 3,
    GRID_ELEMENT_ALL_SEGMENTS = 4,
};

// A segment type that leaves its segment unchanged.
inline constexpr ECONTROLPOINTTYPE kSegmentTypeUnchanged = static_cast<ECONTROLPOINTTYPE>(2);

// The grid a record names, found by its ids; null unless the object is a
// grid with its grid geometry.
QoxGeometryGrid* GridGeometryOf(QoxVirtualScreen* object);

// Runs one of several grid edits chosen by code and undoes it by putting back a full copy of the
// grid data.
class VirtScreenGridModCommand : public VirtScreenCommand {
public:
    static constexpr int kId = 80;
    // The numeric order matters: the constructor mirrors the codes from kReset to
    // kSetSegmentTypes, except kSetGridData, so a code placed in that range gets a partner too.
    enum EVSGRIDCOMMAND : int32_t {
        kNone = 0,
        kReset = 1,
        kAddColumn = 2,
        kRemoveColumn = 3,
        kAddRow = 4,
        kRemoveRow = 5,
        kSetGridData = 6,
        kAddControlPoints = 7,
        kDeleteControlPoints = 8,
        kSetControlPointType = 9,
        kSetSegmentTypes = 10,
        kTurn = 11,
    };

    VirtScreenGridModCommand(QoxOutputManager& manager, QoxSelectionController& selection, const ItemIDInfo& record,
                             EVSGRIDCOMMAND code, bool partner);
    ~VirtScreenGridModCommand() override;
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

    void setControlPointIndexes(const ControlPointList& points);
    void setCurveType(ECONTROLPOINTTYPE type);
    void setCurveSegType(ECONTROLPOINTTYPE type, int segment);
    void setGridElType(GRID_ELEMENT_CTRP element);
    void setNewAnywhereControlPoints(const std::vector<SSWGRIDTEXCORESOLVE>& points);

    std::unique_ptr<VirtScreenGridModCommand> partner;
    // The constructor decides about the partner from this value. Changing it later neither adds
    // nor removes one.
    EVSGRIDCOMMAND code;
    // Copy made at construction. If null, undo leaves the control points as they are.
    std::unique_ptr<SWGridObjectCoreData> gridDataBefore;
    // Read for kSetGridData and kTurn. If null, the grid data is not replaced.
    std::unique_ptr<SWGridObjectCoreData> newGridData;
    // Used by undo for kTurn alone. The constructor does not fill it, so it has to be set along
    // with newAngle.
    float oldAngle = 0.0f;
    float newAngle = 0.0f;
    std::vector<SSWGRIDTEXCORESOLVE> newControlPoints;
    GRID_ELEMENT_CTRP gridElement = GRID_ELEMENT_SEGMENT_0;
    ECONTROLPOINTTYPE controlPointType = CONTROLPOINT_STRAIGHT;
    // Slots start as straight and not as unchanged. With all segments chosen, a slot that should
    // leave its segment alone must be set to kSegmentTypeUnchanged.
    ECONTROLPOINTTYPE segmentTypes[4] = {CONTROLPOINT_STRAIGHT, CONTROLPOINT_STRAIGHT, CONTROLPOINT_STRAIGHT,
                                         CONTROLPOINT_STRAIGHT};
    ItemIDInfo record;
    // Read when deleting points and when setting segment types.
    ControlPointList controlPoints;

private:
    void applyCode(QoxGeometryGrid& grid);
};

// Shifts the listed points by the difference of two offsets, on this surface and on its partner if
// there is one.
class VirtScreenGridCtrpMoveCommand : public VirtScreenCommand {
public:
    static constexpr int kId = 81;
    VirtScreenGridCtrpMoveCommand(QoxOutputManager& manager, QoxSelectionController& selection,
                                  const ItemIDInfo& record, bool withPartner);
    ~VirtScreenGridCtrpMoveCommand() override;
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

    void setControlPointList(const ControlPointList& points);
    void setDiffPosition(Zel::Vector2D<float> position);
    void setDiffPrevPosition(Zel::Vector2D<float> position);

    QoxVirtualScreen* getVirtualScreen(const ItemIDInfo& item) const;
    static SWGridObject* getGridObject(QoxVirtualScreen* surface);

    std::unique_ptr<VirtScreenGridCtrpMoveCommand> partner;
    // Total offset after the move; redo shifts by this minus diffPrevPosition, so both must be
    // measured from the same start.
    Zel::Vector2D<float> diffPosition{0.0f, 0.0f};
    Zel::Vector2D<float> diffPrevPosition{0.0f, 0.0f};
    ControlPointList controlPoints;
    ItemIDInfo record;

private:
    void moveBy(Zel::Vector2D<float> delta);
};

// Gives the listed points one common coordinate, x or y, on this surface only.
class VirtScreenGridCtrpAbsoluteMoveCommand : public VirtScreenCommand {
public:
    static constexpr int kId = 82;
    VirtScreenGridCtrpAbsoluteMoveCommand(QoxOutputManager& manager, QoxSelectionController& selection,
                                          const ItemIDInfo& record);
    void redo() override { place(false); }
    // Each listed point gets the position of its saved copy.
    void undo() override { place(true); }
    int id() const override { return kId; }

    // 0 x, any other value y.
    int axis = 0;
    // For example, axis 0 and value 0.5 put all listed points at x = 0.5 and leave each y as it
    // was.
    float value = 0.0f;
    ControlPointList controlPoints;
    // Must be filled before redo, in the order of controlPoints, since undo pairs the two lists by
    // index and redo saves nothing.
    boost::container::static_vector<SWControlPoint, kMaxListedControlPoints> savedPoints;
    ItemIDInfo record;

private:
    void place(bool saved);
};

// Sets the grid's rectangle and angle as a pair; the old pair is read from the grid at
// construction.
class VirtScreenGridResizeCommand : public VirtScreenCommand {
public:
    static constexpr int kId = 85;
    VirtScreenGridResizeCommand(QoxOutputManager& manager, QoxSelectionController& selection,
                                const ItemIDInfo& record);
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

    std::unique_ptr<VirtScreenGridResizeCommand> partner;
    Zel::Vector2D<float> rotationCentre{0.0f, 0.0f};
    // The unit square stays here only if the record named no grid at construction.
    Zel::Rectangle newRectangle{{0.0f, 0.0f}, {1.0f, 1.0f}};
    float newAngle = 0.0f;
    Zel::Rectangle oldRectangle{{0.0f, 0.0f}, {1.0f, 1.0f}};
    float oldAngle = 0.0f;
    ItemIDInfo record;
};
