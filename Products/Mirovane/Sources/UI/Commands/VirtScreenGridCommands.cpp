/*
 * Carries out the undoable edits of a warp grid: structural and type changes, relative and
 * one-axis moves of control points, and a new bounding rectangle. A command keeps an ItemIDInfo
 * and looks the surface up again at each redo and undo, doing nothing when the surface has no grid
 * geometry. Structural changes and relative moves may own a partner command for the other side of
 * the same surface, which gets the same arguments through the setters and runs after its owner.
 * Once the grid is changed, Reconstruct(true) is called on the surface. Old state is partly taken
 * in the constructors, so a command has to be built before the grid is touched.
 */
#include "UI/Commands/VirtScreenGridCommands.h"

#include <QObject>

#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObjectCoreData.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/Commands/VirtScreenCommands.h"
#include "UI/QoxSelectionController.h"

namespace {

// A partner names the other side of the same surface; geometric corrections
// have none.
bool HasOtherSide(const ItemIDInfo& record)
{
    return record.type == ITEM_VS_OUTPUT || record.type == ITEM_VS_SAMPLING;
}

ItemIDInfo OtherSideRecord(QoxOutputManager* manager, const ItemIDInfo& record)
{
    // A failed lookup gives a default record. The constructors test the object field of the result
    // before they make a partner.
    QoxVirtualScreen* object = LookUpVirtScreenObject(manager, record);
    return object != nullptr ? OtherSideOf(*object) : ItemIDInfo{};
}

void ClearPointers(ControlPointList& points)
{
    for (ItemControlPointInfo& point : points)
        point.pointer = nullptr;
}

} // namespace

QoxGeometryGrid* GridGeometryOf(QoxVirtualScreen* object)
{
    // The type is tested before the cast, and a null object is accepted, so callers can pass a
    // lookup result straight in and test one pointer.
    if (object == nullptr || object->GetGeometryType() != VSGEOM_GRID)
        return nullptr;
    return dynamic_cast<QoxGeometryGrid*>(object->GetGeometry());
}

// Grid modification

VirtScreenGridModCommand::VirtScreenGridModCommand(QoxOutputManager& manager, QoxSelectionController& selection,
                                                   const ItemIDInfo& item, EVSGRIDCOMMAND modification,
                                                   bool isPartner)
    : VirtScreenCommand(manager, selection)
    , code(modification)
    , record(item)
{
    setText(QObject::tr("Modify Grid"));
    // The copy is taken here and not in redo, so it holds the grid as it was when the command was
    // built. It stays null if the record names no grid.
    if (QoxGeometryGrid* grid = GridGeometryOf(LookUpVirtScreenObject(outputManager, record)))
        gridDataBefore = grid->GetGrid().GetCoreData().GetCopy();
    // A partner never makes a partner of its own, which ends the recursion after one level. Codes
    // 1 to 5 and 7 to 10 are mirrored; kSetGridData and kTurn work on this side alone, as their
    // grid data and angles are not passed on by a setter.
    if (isPartner || !HasOtherSide(record) || code < kReset || code > kSetSegmentTypes || code == kSetGridData)
        return;
    const ItemIDInfo other = OtherSideRecord(outputManager, record);
    if (other.object != nullptr)
        partner = std::make_unique<VirtScreenGridModCommand>(manager, selection, other, code, true);
}

// Defined here because the header only forward-declares SWGridObjectCoreData itself, and
// unique_ptr needs the full type to delete it.
VirtScreenGridModCommand::~VirtScreenGridModCommand() = default;

void VirtScreenGridModCommand::setControlPointIndexes(const ControlPointList& points)
{
    // The setters hand the value to the partner first and then store it. Writing the public field
    // directly would change this side only and let the two sides drift apart.
    if (partner != nullptr)
        partner->setControlPointIndexes(points);
    controlPoints = points;
}

void VirtScreenGridModCommand::setCurveType(ECONTROLPOINTTYPE type)
{
    if (partner != nullptr)
        partner->setCurveType(type);
    controlPointType = type;
}

void VirtScreenGridModCommand::setCurveSegType(ECONTROLPOINTTYPE type, int segment)
{
    if (partner != nullptr)
        partner->setCurveSegType(type, segment);
    // An index outside 0 to 3 is dropped without notice, so GRID_ELEMENT_ALL_SEGMENTS (4) cannot
    // be used to fill all four slots in one call.
    if (segment >= 0 && segment < 4)
        segmentTypes[segment] = type;
}

void VirtScreenGridModCommand::setGridElType(GRID_ELEMENT_CTRP element)
{
    if (partner != nullptr)
        partner->setGridElType(element);
    gridElement = element;
}

void VirtScreenGridModCommand::setNewAnywhereControlPoints(const std::vector<SSWGRIDTEXCORESOLVE>& points)
{
    if (partner != nullptr)
        partner->setNewAnywhereControlPoints(points);
    newControlPoints = points;
}

void VirtScreenGridModCommand::applyCode(QoxGeometryGrid& geometry)
{
    SWGridObject& grid = geometry.GetGrid();
    SWGridObjectCoreData& core = grid.GetCoreData();
    switch (code) {
    case kReset: {
        // The eight box handles are copied out before the reset, so the new outline is built from
        // the box as it stood and not from points already being replaced.
        Zel::Vector3D<float> outline[8];
        for (int i = 0; i < 8; ++i)
            outline[i] = geometry.GetBoxHandle(i);
        grid.ResetControlPoints(outline);
        break;
    }
    case kAddColumn:
        grid.EvolveHorizontalControlPoints();
        break;
    case kRemoveColumn:
        grid.DevolveHorizontalControlPoints();
        break;
    case kAddRow:
        grid.EvolveVerticalControlPoints();
        break;
    case kRemoveRow:
        grid.DevolveVerticalControlPoints();
        break;
    case kSetGridData:
        if (newGridData != nullptr)
            grid.SetCoreData(*newGridData);
        break;
    case kAddControlPoints:
        // The old selection is dropped first, so that afterwards the points just added are the
        // selected ones.
        grid.DeSelectAllControlPoints();
        for (const SSWGRIDTEXCORESOLVE& point : newControlPoints) {
            // The result is a grid position with the row in x and the column in y, as the lookup
            // on the next line shows.
            const Zel::Vector2D<int> added = grid.AddControlPoint(point.uvResult);
            if (SWControlPoint* made = core.GetControlPointPointer(added.x, added.y))
                made->selected = true;
        }
        break;
    case kDeleteControlPoints:
        // All points are marked first and then deleted in one go. Deleting inside the loop could
        // shift rows and columns, and the remaining (row, column) pairs would then name other
        // points.
        for (const ItemControlPointInfo& point : controlPoints) {
            if (SWControlPoint* found = core.GetControlPointPointer(point.row, point.column))
                found->markedForDeletion = true;
        }
        grid.DeleteMarkedControlPoints();
        break;
    case kSetControlPointType:
        // Applies to the whole grid; the list in controlPoints is not read for this code.
        grid.SetTypeToAllControlPoints(controlPointType);
        break;
    case kSetSegmentTypes:
        for (const ItemControlPointInfo& point : controlPoints) {
            SWControlPoint* found = core.GetControlPointPointer(point.row, point.column);
            if (found == nullptr)
                continue;
            // The point's own type is set whichever links are chosen.
            found->type = controlPointType;
            // The order fixes what the segment numbers mean: 0 next in the row, 1 next in the
            // column, 2 and 3 the previous ones. It has to match the slots of segmentTypes.
            SWControlSegment* links[4] = {found->nextRowSegment, found->nextColumnSegment,
                                          found->previousRowSegment, found->previousColumnSegment};
            for (int link = 0; link < 4; ++link) {
                // With gridElement 1 only the next column segment is considered; with 4 all four
                // are, each taking its own slot of segmentTypes. A null link, as a point may have
                // where no segment joins it, is skipped.
                const bool chosen = gridElement == GRID_ELEMENT_ALL_SEGMENTS || gridElement == link;
                if (chosen && links[link] != nullptr && segmentTypes[link] != kSegmentTypeUnchanged)
                    links[link]->type = segmentTypes[link];
            }
        }
        // The types were written straight into the segments, so the derived line counts and cached
        // state have to be brought up to date by hand.
        grid.RecalcSegmentSeperateLineCount();
        grid.InvalidateAll();
        break;
    case kTurn:
        grid.DeSelectAllControlPoints();
        // The angle goes in before the grid data, and undo keeps the same order. Without
        // newGridData only the angle changes.
        geometry.SetAngle(newAngle);
        if (newGridData != nullptr)
            grid.SetCoreData(*newGridData);
        grid.ghostPoints.clear();
        break;
    default:
        break;
    }
}

void VirtScreenGridModCommand::redo()
{
    QoxVirtualScreen* object = LookUpVirtScreenObject(outputManager, record);
    QoxGeometryGrid* grid = GridGeometryOf(object);
    if (grid == nullptr)
        return;
    // Cleared ahead of the edit; undo clears the same list after it has put the old data back.
    grid->GetGrid().ghostPoints.clear();
    applyCode(*grid);
    grid->SendControlPointSelectionUpdate();
    object->Reconstruct(true);
    if (partner != nullptr) {
        // The partner has its own manager pointer, so it is given the current one before it runs
        // and both sides are looked up in the same place. It is reached only if this side's grid
        // was found.
        partner->outputManager = outputManager;
        partner->redo();
    }
}

void VirtScreenGridModCommand::undo()
{
    // The kept object pointer is dropped so that the lookup cannot lean on an object that was
    // replaced since the command ran.
    record.object = nullptr;
    QoxVirtualScreen* object = LookUpVirtScreenObject(outputManager, record);
    QoxGeometryGrid* grid = GridGeometryOf(object);
    if (grid == nullptr)
        return;
    // The selection is cleared and announced while the present points still exist, then announced
    // again below once the old grid is back.
    grid->GetGrid().DeSelectAllControlPoints();
    grid->SendControlPointSelectionUpdate();
    if (code == kTurn)
        grid->SetAngle(oldAngle);
    // The whole grid is put back from the copy, so one path undoes every code and no inverse edit
    // is needed.
    if (gridDataBefore != nullptr)
        grid->GetGrid().SetCoreData(*gridDataBefore);
    grid->GetGrid().ghostPoints.clear();
    object->Reconstruct(true);
    grid->SendControlPointSelectionUpdate();
    if (partner != nullptr) {
        partner->outputManager = outputManager;
        partner->undo();
    }
}

// Relative move of control points

VirtScreenGridCtrpMoveCommand::VirtScreenGridCtrpMoveCommand(QoxOutputManager& manager,
                                                             QoxSelectionController& selection, const ItemIDInfo& item,
                                                             bool withPartner)
    : VirtScreenCommand(manager, selection)
    , record(item)
{
    setText(QObject::tr("Move Control Point"));
    // The partner is built with withPartner false, so the pair stops at two commands.
    if (!withPartner || !HasOtherSide(record) || LookUpVirtScreenObject(outputManager, record) == nullptr)
        return;
    const ItemIDInfo other = OtherSideRecord(outputManager, record);
    if (other.object != nullptr)
        partner = std::make_unique<VirtScreenGridCtrpMoveCommand>(manager, selection, other, false);
}

VirtScreenGridCtrpMoveCommand::~VirtScreenGridCtrpMoveCommand() = default;

void VirtScreenGridCtrpMoveCommand::setControlPointList(const ControlPointList& points)
{
    if (partner != nullptr)
        partner->setControlPointList(points);
    controlPoints = points;
}

void VirtScreenGridCtrpMoveCommand::setDiffPosition(Zel::Vector2D<float> position)
{
    if (partner != nullptr)
        partner->setDiffPosition(position);
    diffPosition = position;
}

void VirtScreenGridCtrpMoveCommand::setDiffPrevPosition(Zel::Vector2D<float> position)
{
    if (partner != nullptr)
        partner->setDiffPrevPosition(position);
    diffPrevPosition = position;
}

QoxVirtualScreen* VirtScreenGridCtrpMoveCommand::getVirtualScreen(const ItemIDInfo& item) const
{
    return LookUpVirtScreenObject(outputManager, item);
}

SWGridObject* VirtScreenGridCtrpMoveCommand::getGridObject(QoxVirtualScreen* surface)
{
    QoxGeometryGrid* grid = GridGeometryOf(surface);
    return grid != nullptr ? &grid->GetGrid() : nullptr;
}

void VirtScreenGridCtrpMoveCommand::moveBy(Zel::Vector2D<float> delta)
{
    // Looks the points up by row and column and shifts each by delta. A point that is not found is
    // skipped, while one listed twice would be shifted twice. An empty list returns before the
    // surface is rebuilt.
    QoxVirtualScreen* object = LookUpVirtScreenObject(outputManager, record);
    SWGridObject* grid = getGridObject(object);
    if (grid == nullptr || controlPoints.empty())
        return;
    for (const ItemControlPointInfo& point : controlPoints) {
        if (SWControlPoint* found = grid->GetCoreData().GetControlPointPointer(point.row, point.column)) {
            found->position += delta;
            grid->InvalidateControlPoint({point.row, point.column});
        }
    }
    object->Reconstruct(true);
    // The selection boxes enclose the moved points, so they are worked out again after the
    // rebuild.
    selectionController->RecalcMultiSelectionBoxes();
}

void VirtScreenGridCtrpMoveCommand::redo()
{
    if (GridGeometryOf(LookUpVirtScreenObject(outputManager, record)) == nullptr)
        return;
    // Only the difference counts: with diffPosition (5, 2) and diffPrevPosition (3, 2) redo shifts
    // by (2, 0) and undo by (-2, 0). The shift is relative, so running redo twice without an undo
    // would move the points twice.
    moveBy(diffPosition - diffPrevPosition);
    if (partner != nullptr) {
        partner->outputManager = outputManager;
        partner->redo();
    }
}

void VirtScreenGridCtrpMoveCommand::undo()
{
    record.object = nullptr;
    ClearPointers(controlPoints);
    if (GridGeometryOf(LookUpVirtScreenObject(outputManager, record)) == nullptr)
        return;
    moveBy(diffPrevPosition - diffPosition);
    if (partner != nullptr) {
        partner->outputManager = outputManager;
        partner->undo();
    }
}

// Absolute placement on one axis

VirtScreenGridCtrpAbsoluteMoveCommand::VirtScreenGridCtrpAbsoluteMoveCommand(QoxOutputManager& manager,
                                                                             QoxSelectionController& selection,
                                                                             const ItemIDInfo& item)
    : VirtScreenCommand(manager, selection)
    , record(item)
{
    setText(QObject::tr("Move Control Point"));
}

void VirtScreenGridCtrpAbsoluteMoveCommand::place(bool saved)
{
    // Serves redo and undo: false writes value to one axis, true restores the whole saved
    // position. Positions are set and not added to, so repeating a call gives the same result.
    QoxVirtualScreen* object = LookUpVirtScreenObject(outputManager, record);
    QoxGeometryGrid* geometry = GridGeometryOf(object);
    if (geometry == nullptr || controlPoints.empty())
        return;
    SWGridObject& grid = geometry->GetGrid();
    for (size_t i = 0; i < controlPoints.size(); ++i) {
        const ItemControlPointInfo& point = controlPoints[i];
        SWControlPoint* found = grid.GetCoreData().GetControlPointPointer(point.row, point.column);
        // controlPoints and savedPoints are matched by index. A point without a saved copy keeps
        // its place on undo.
        if (found == nullptr || (saved && i >= savedPoints.size()))
            continue;
        if (saved)
            found->position = savedPoints[i].position;
        else
            (axis == 0 ? found->position.x : found->position.y) = value;
        grid.InvalidateControlPoint({point.row, point.column});
    }
    object->Reconstruct(true);
    selectionController->RecalcMultiSelectionBoxes();
}

// The grid's bounding rectangle

VirtScreenGridResizeCommand::VirtScreenGridResizeCommand(QoxOutputManager& manager, QoxSelectionController& selection,
                                                         const ItemIDInfo& item)
    : VirtScreenCommand(manager, selection)
    , record(item)
{
    setText(QObject::tr("Resize Grid"));
    if (const QoxGeometryGrid* grid = GridGeometryOf(LookUpVirtScreenObject(outputManager, record))) {
        // Old and new start equal, so a redo before new values are set applies the rectangle and
        // angle the grid already has.
        oldRectangle = newRectangle = grid->GetBox();
        oldAngle = newAngle = grid->GetAngle();
        rotationCentre = oldRectangle.centre;
    }
}

void VirtScreenGridResizeCommand::redo()
{
    QoxVirtualScreen* object = LookUpVirtScreenObject(outputManager, record);
    if (QoxGeometryGrid* grid = GridGeometryOf(object)) {
        // Angle and rectangle are handed over together, here and in undo, so the grid is not left
        // with one of them new and the other old.
        grid->setNewRectangle(newAngle, newRectangle);
        object->Reconstruct(true);
    }
}

void VirtScreenGridResizeCommand::undo()
{
    record.object = nullptr;
    QoxVirtualScreen* object = LookUpVirtScreenObject(outputManager, record);
    if (QoxGeometryGrid* grid = GridGeometryOf(object)) {
        grid->setNewRectangle(oldAngle, oldRectangle);
        object->Reconstruct(true);
    }
}
