// Keyboard nudging, scaling, handle selection and grid tools of the output editor.
#include <cmath>

#include <QKeyEvent>

#include "Log/ZelLog.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryTriangle.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/Commands/VirtScreenCommands.h"
#include "UI/Commands/VirtScreenGridCommands.h"
#include "UI/QoxOutputEditorController.h"
#include "UI/QoxSelectionController.h"

using namespace QoxEditorInteraction;

namespace {

using Vec2 = Zel::Vector2D<float>;

// Callers release their unique_ptr into this call, and resizeSelection() goes on using the raw
// pointer afterwards. No caller in this file runs redo() itself, so a change must not take effect
// before it is pushed.
void Push(QoxCommand* command) { QoxUndoService::Instance().Push(command, false); }

} // namespace

void QoxOutputEditorController::KeyPressTab()
{
    tabHeld_ = true;
    // Cleared on press so that the release can tell a plain tap of Tab from Tab held as a modifier
    // for the arrows.
    arrowWhileTab_ = false;
}

// Steps to the next handle or control point when Tab was tapped alone. If an arrow was used while
// Tab was down, that arrow has already made the choice, and a further step here would move off it.
// The result is true whenever there is an editor, even if nothing was advanced.
bool QoxOutputEditorController::KeyReleaseTab()
{
    // Dropped before the editor check, so an early return cannot leave Tab marked as held and turn
    // later arrows into selection keys.
    tabHeld_ = false;
    if (editor_ == nullptr)
        return false;
    if (!arrowWhileTab_ && hasValidGroup()) {
        if (QoxVirtualScreenOutput* surface = singleSelectedOutput()) {
            auto* grid = surface->GetGeometryType() == VSGEOM_GRID
                             ? dynamic_cast<QoxGeometryGrid*>(surface->GetGeometry())
                             : nullptr;
            // A negative corner box index means no box handle of the grid is chosen, so Tab walks
            // the control points. Once a box handle is chosen, or for geometry other than a grid,
            // Tab walks the corner boxes instead.
            if (grid != nullptr && surface->GetSelectedCornerBox() < 0) {
                grid->GetGrid().SelectNextControlPoint();
                grid->SendControlPointSelectionUpdate();
            } else {
                surface->SelectNextCornerBox(true);
            }
        }
    }
    arrowWhileTab_ = false;
    return true;
}

// Offers the key to the handler for the geometry of a singly selected output first, and falls back
// to moving or resizing the whole selection when that handler returns false. A handler must
// therefore return true for a key it wants to swallow, even if it changed nothing.
void QoxOutputEditorController::KeyPress(QKeyEvent* event)
{
    if (!hasValidGroup())
        return;
    const float pixels = KeyStepPixels(event->modifiers());
    const Vec2 size = editor_->GetPixelDimensions();
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // sizes, before the divisions below.
    if (!(size.x > 0.0f) || !(size.y > 0.0f))
        return;
    // The full width or height of the editor counts as 2 units here, hence the factor 2. One pixel
    // in an editor 1000 pixels wide gives a step of 0.002.
    const Vec2 step{pixels * 2.0f / size.x, pixels * 2.0f / size.y};
    const int key = event->key();
    if (QoxVirtualScreenOutput* surface = singleSelectedOutput()) {
        // Taking begin() without a check relies on singleSelectedOutput() having just returned a
        // surface, which means the selection is not empty.
        const ItemIDInfo item = selection_->GetSelectedVirtualScreenOutputs().begin()->second;
        bool consumed = false;
        switch (surface->GetGeometryType()) {
        case VSGEOM_TRIANGLE:
            consumed = onKeyPressVSTriangle(event, *surface, item, step);
            break;
        case VSGEOM_GRID:
            consumed = onKeyPressVSGrid(event, *surface, item, step);
            break;
        case VSGEOM_ROTRECTANGLE:
            consumed = onKeyPressVSRotRectangle(event, *surface, item, step);
            break;
        default:
            break;
        }
        if (consumed)
            return;
    }
    if (IsArrow(key))
        moveSelection(ArrowDelta(key, step));
    else if (IsPlusMinus(key))
        resizeSelection(key == Qt::Key_Plus ? step.x : -step.x);
}

void QoxOutputEditorController::moveSelection(Vec2 delta)
{
    if (!hasValidGroup())
        return;
    // Discards the command of a mouse drag that may still be pending. drivePending() then finds no
    // move_ to drive, so the drag cannot go on from offsets that predate this step.
    move_.reset();
    auto command = std::make_unique<VirtScreenMoveCommand>(*manager_, *selection_, ITEM_VS_OUTPUT);
    // The selection may hold outputs of other groups; those are left where they are.
    for (const auto& [id, record] : selection_->GetSelectedVirtualScreenOutputs())
        if (record.parentId == group_->GetId())
            command->records.push_back(record);
    if (command->records.empty())
        return;
    command->SetVSPointerToNull();
    command->toOffset = delta;
    Push(command.release());
}

// Resizes the selection around the centre of its box, with a positive step for growing and a
// negative one for shrinking. The rectangles before and after are stored with the command, and the
// later ones can be read only once it has been pushed.
void QoxOutputEditorController::resizeSelection(float step)
{
    resize_.reset();
    auto command = std::make_unique<VirtScreenResizeCommand>(*manager_, *selection_, ITEM_VS_OUTPUT);
    for (const auto& [id, record] : selection_->GetSelectedVirtualScreenOutputs()) {
        QoxVirtualScreen* surface = FindVirtScreenObject(manager_, record, ITEM_VS_OUTPUT);
        if (surface == nullptr)
            continue;
        // The record and its start rectangle are added together or not at all, since the two lists
        // are matched by index.
        command->records.push_back(record);
        command->startRectangles.push_back(surface->GetAABB());
    }
    if (command->records.empty())
        return;
    const SRubberBand& box = editor_->GetSelectionAABB();
    command->oldBox = Zel::Rectangle{box.centre, box.halfSize};
    // The step goes onto the half width, so the box changes by twice the step around an unchanged
    // centre: a half width of 0.5 with a step of 0.002 becomes 0.502, and the full width goes from
    // 1.0 to 1.004.
    command->newBox = Zel::Rectangle{box.centre, {box.halfSize.x + step, box.halfSize.y}};
    // Comes after the records, start rectangles and both boxes are filled in, the same order as in
    // MousePress().
    command->StartResize();
    // release() empties the unique_ptr, so the raw pointer is kept for filling in the end
    // rectangles after the push.
    VirtScreenResizeCommand* pushed = command.release();
    Push(pushed);
    for (const ItemIDInfo& record : pushed->records) {
        QoxVirtualScreen* surface = FindVirtScreenObject(manager_, record, ITEM_VS_OUTPUT);
        // A surface that can no longer be found still gets an empty rectangle, which keeps this
        // list in step with the records.
        pushed->endRectangles.push_back(surface != nullptr ? surface->GetAABB() : Zel::Rectangle{});
    }
}

// Picks the neighbouring corner box in the direction of the arrow. It returns false for other keys
// and then leaves arrowWhileTab_ alone.
bool QoxOutputEditorController::selectCornerBoxByArrow(int key, QoxVirtualScreen& surface)
{
    switch (key) {
    case Qt::Key_Left: surface.SelectNextCornerBoxLeft(true); break;
    case Qt::Key_Up: surface.SelectNextCornerBoxUp(true); break;
    case Qt::Key_Right: surface.SelectNextCornerBoxRight(true); break;
    case Qt::Key_Down: surface.SelectNextCornerBoxDown(true); break;
    default: return false;
    }
    // Tells KeyReleaseTab() that Tab served as a modifier, so that letting go of it does not step
    // on to another handle.
    arrowWhileTab_ = true;
    return true;
}

// With a corner selected, an arrow moves that corner; plus and minus scale the triangle about its
// centroid. An arrow without a selected corner returns false, and KeyPress() then moves the whole
// output.
bool QoxOutputEditorController::onKeyPressVSTriangle(QKeyEvent* event, QoxVirtualScreen& surface,
                                                     const ItemIDInfo& item, Vec2 step)
{
    auto* triangle = dynamic_cast<QoxGeometryTriangle*>(surface.GetGeometry());
    if (triangle == nullptr)
        return false;
    const int key = event->key();
    if (tabHeld_ && IsArrow(key))
        return selectCornerBoxByArrow(key, surface);
    handle_ = surface.GetSelectedCornerBox();
    auto command = std::make_unique<VirtScreenTriangleModCommand>(*manager_, *selection_);
    command->record = item;
    // Old and new corners start out equal, so the branches below need to touch only the corners
    // that change.
    for (int i = 0; i < 3; ++i)
        command->oldCorners[i] = command->newCorners[i] = triangle->GetCorner(i);
    // Indices 0 to 2 are the triangle's corners and also index newCorners, so the range check
    // guards the array access. Only x and y are shifted; z keeps its value.
    if (handle_ >= 0 && handle_ <= 2 && IsArrow(key)) {
        const Vec2 delta = ArrowDelta(key, step);
        command->newCorners[handle_].x += delta.x;
        command->newCorners[handle_].y += delta.y;
        Push(command.release());
        return true;
    }
    if (!IsPlusMinus(key))
        return false;
    const auto& old = command->oldCorners;
    const Zel::Vector3D<float> c{(old[0].x + old[1].x + old[2].x) / 3.0f, (old[0].y + old[1].y + old[2].y) / 3.0f,
                                 (old[0].z + old[1].z + old[2].z) / 3.0f};
    // The distance from the centroid to corner 0 serves as the size of the triangle. The key step
    // is added to this length, and the resulting ratio is applied to the three corners, which
    // keeps the shape.
    const float dx = old[0].x - c.x;
    const float dy = old[0].y - c.y;
    const float dz = old[0].z - c.z;
    const float r = std::sqrt(dx * dx + dy * dy + dz * dz);
    // With corner 0 on the centroid there is no length to scale by, and the division below would
    // fail. The key still counts as handled, so the whole output is not resized instead.
    if (r <= 0.0f)
        return true;
    float scaled = key == Qt::Key_Plus ? r + step.x : r - step.x;
    // Never through the centroid: the triangle would turn inside out.
    if (scaled < 0.0f)
        scaled = 0.001f;
    // For example, a radius of 0.5 and a step of 0.01 on plus give 0.51 / 0.5 = 1.02, so each
    // corner moves 2 percent further from the centroid.
    const float s = scaled / r;
    for (int i = 0; i < 3; ++i)
        command->newCorners[i] = {c.x + (old[i].x - c.x) * s, c.y + (old[i].y - c.y) * s, c.z + (old[i].z - c.z) * s};
    Push(command.release());
    return true;
}

// Turns a step along the screen axes into a new rectangle for the given box handle. The step is
// rotated back by the angle of the rectangle, so that it is also known along the rectangle's own
// sides; both forms go into the resize. The start rectangle stays untouched and the result is
// written to the last argument.
void QoxOutputEditorController::applyBoxArrow(Vec2 delta, int handle, float angle, const Zel::Rectangle& from,
                                              Zel::Rectangle& to) const
{
    const Vec2 local = RotateInScreen(delta, -angle, aspect_);
    to = ResizeByBoxHandle(handle, from, delta, local, angle, false, 1.0f, aspect_);
}

// Plus and minus scale the rectangle about its centre, and an arrow drags the selected box handle.
// An arrow with no handle selected returns false, which lets KeyPress() move the whole output.
bool QoxOutputEditorController::onKeyPressVSRotRectangle(QKeyEvent* event, QoxVirtualScreen& surface,
                                                         const ItemIDInfo& item, Vec2 step)
{
    auto* rectangle = dynamic_cast<QoxGeometryRotRectangle*>(surface.GetGeometry());
    if (rectangle == nullptr)
        return false;
    const int key = event->key();
    if (tabHeld_ && IsArrow(key))
        return selectCornerBoxByArrow(key, surface);
    handle_ = surface.GetSelectedCornerBox();
    auto command = std::make_unique<VirtScreenRotRectangleModCommand>(*manager_, *selection_);
    command->record = item;
    command->oldAngle = command->newAngle = rectangle->GetAngle();
    command->oldRectangle = command->newRectangle = rectangle->GetRectangle();
    if (IsPlusMinus(key)) {
        const float g = key == Qt::Key_Plus ? step.x : -step.x;
        const Zel::Rectangle& r = command->oldRectangle;
        // Keeps the proportions: half sizes of 0.4 by 0.2 give a ratio of 0.5, and a step of 0.01
        // makes them 0.405 by 0.2025. A zero half width would divide by zero, so both sides then
        // grow alike.
        const float ratio = r.half.x != 0.0f ? r.half.y / r.half.x : 1.0f;
        command->newRectangle.half = {r.half.x + g * 0.5f, r.half.y + ratio * g * 0.5f};
        Push(command.release());
        return true;
    }
    // Handles 0 to 7 are the ones that resize the box; any other index is left to the caller.
    if (IsArrow(key) && handle_ >= 0 && handle_ <= 7) {
        applyBoxArrow(ArrowDelta(key, step), handle_, command->oldAngle, command->oldRectangle,
                      command->newRectangle);
        Push(command.release());
        return true;
    }
    return false;
}

// Moves the selected control points by one step. The grid is looked up again through the manager
// from the item record, not taken from the surface passed in.
bool QoxOutputEditorController::pushControlPointStep(QoxVirtualScreen&, const ItemIDInfo& item, Vec2 delta)
{
    QoxGeometryGrid* grid = GridGeometryOf(FindVirtScreenObject(manager_, item, ITEM_VS_OUTPUT));
    if (grid == nullptr)
        return false;
    ControlPointList list;
    if (!ListSelectedControlPoints(grid->GetGrid(), list)) {
        ZEL_LOG_INFO("A step of more than %zu control points is refused", kMaxListedControlPoints);
        // Refused, yet reported as handled; returning false would make KeyPress() move the whole
        // output instead of its points.
        return true;
    }
    // Ends a control point drag that is still pending, so drivePending() has no old command left
    // to apply.
    controlPointMove_.reset();
    auto command = std::make_unique<VirtScreenGridCtrpMoveCommand>(*manager_, *selection_, item, gridLink_);
    command->setControlPointList(list);
    // The present difference has to be saved as the previous one before the next line overwrites
    // it.
    command->setDiffPrevPosition(command->diffPosition);
    command->setDiffPosition(delta);
    Push(command.release());
    return true;
}

// Tries the tool keys first, then the arrows. Arrows act on the control points while no box handle
// is selected and on the grid's box when one is. Plus and minus are not handled here, so they
// return false and resize the whole output.
bool QoxOutputEditorController::onKeyPressVSGrid(QKeyEvent* event, QoxVirtualScreen& surface, const ItemIDInfo& item,
                                                 Vec2 step)
{
    auto* geometry = dynamic_cast<QoxGeometryGrid*>(surface.GetGeometry());
    if (geometry == nullptr)
        return false;
    SWGridObject& grid = geometry->GetGrid();
    const int key = event->key();
    // Hands back a raw pointer that nothing owns yet, so the result must go on to Push().
    const auto tool = [&](VirtScreenGridModCommand::EVSGRIDCOMMAND code) {
        return new VirtScreenGridModCommand(*manager_, *selection_, item, code, false);
    };
    switch (key) {
    case Qt::Key_F1:
        // At the maximum the key drops out of the switch. It is not an arrow, so the code below
        // returns false and nothing is added.
        if (!grid.ExceededHorizontalControlPointMaximum()) {
            Push(tool(VirtScreenGridModCommand::kAddColumn));
            return true;
        }
        break;
    case Qt::Key_F2:
        Push(tool(VirtScreenGridModCommand::kRemoveColumn));
        return true;
    case Qt::Key_F3:
        if (!grid.ExceededVerticalControlPointMaximum()) {
            Push(tool(VirtScreenGridModCommand::kAddRow));
            return true;
        }
        break;
    case Qt::Key_F4:
        Push(tool(VirtScreenGridModCommand::kRemoveRow));
        return true;
    case Qt::Key_F5:
        // Switches on a mode instead of pushing a command; the point itself is placed later with
        // the mouse. The key counts as handled even when the grid is full.
        if (!grid.ExceededHorizontalControlPointMaximum() && !grid.ExceededVerticalControlPointMaximum())
            EnableGridAddControlPointMode(true);
        return true;
    case Qt::Key_F6: {
        // Alternates with each press, whatever type the selected points have at the moment. F7
        // below goes by the points themselves.
        curveState_ = !curveState_;
        VirtScreenGridModCommand* command = tool(VirtScreenGridModCommand::kSetControlPointType);
        command->setCurveType(curveState_ ? CONTROLPOINT_CURVED : CONTROLPOINT_STRAIGHT);
        Push(command);
        return true;
    }
    case Qt::Key_F7:
        if (grid.AreThereAnyControlPointsSelected()) {
            VirtScreenGridModCommand* command = tool(VirtScreenGridModCommand::kSetGridData);
            // The edit is made on a copy that the command receives as its new grid data, so the
            // live grid is not changed while the command is being built.
            std::unique_ptr<SWGridObjectCoreData> copy = grid.GetCoreData().GetCopy();
            // Its points name the copy's own segments.
            copy->LinkPoints();
            ECONTROLPOINTTYPE flipped = CONTROLPOINT_STRAIGHT;
            bool first = true;
            for (SWControlPoints& row : copy->rows) {
                for (SWControlPoint& point : row.points) {
                    if (!point.selected)
                        continue;
                    // The first selected point decides for the whole selection. If it is straight
                    // and the others are curved, they all end up curved, so a mixed selection
                    // becomes uniform instead of being swapped point by point.
                    if (first) {
                        flipped = point.type == CONTROLPOINT_STRAIGHT ? CONTROLPOINT_CURVED : CONTROLPOINT_STRAIGHT;
                        first = false;
                    }
                    point.type = flipped;
                    // The segments that meet at the point take over its type and are marked for a
                    // new spline. Points need not have a segment on every side, hence the null
                    // check.
                    for (SWControlSegment* segment : {point.nextRowSegment, point.nextColumnSegment,
                                                      point.previousRowSegment, point.previousColumnSegment})
                        if (segment != nullptr) {
                            segment->type = flipped;
                            segment->splineDirty = true;
                        }
                }
            }
            command->newGridData = std::move(copy);
            Push(command);
            return true;
        }
        break;
    case Qt::Key_R:
        Push(tool(VirtScreenGridModCommand::kReset));
        return true;
    case Qt::Key_Escape:
        // Escape is swallowed only while the add mode is on; otherwise it passes through
        // unhandled.
        if (addPointAnywhere_) {
            EnableGridAddControlPointMode(false);
            return true;
        }
        break;
    default:
        break;
    }
    handle_ = surface.GetSelectedCornerBox();
    // Outside 0 to 7 no box handle is selected, and the arrows belong to the control points.
    if (handle_ < 0 || handle_ > 7) {
        if (tabHeld_ && IsArrow(key)) {
            switch (key) {
            case Qt::Key_Left: grid.SelectNextControlPointLeft(); break;
            case Qt::Key_Up: grid.SelectNextControlPointUp(); break;
            case Qt::Key_Right: grid.SelectNextControlPointRight(); break;
            // IsArrow() has already been checked, so the default can only be the down key.
            default: grid.SelectNextControlPointDown(); break;
            }
            arrowWhileTab_ = true;
            geometry->SendControlPointSelectionUpdate();
            return true;
        }
        // With no control point selected this returns false, and the arrow moves the whole output.
        if (IsArrow(key) && grid.AreThereAnyControlPointsSelected())
            return pushControlPointStep(surface, item, ArrowDelta(key, step));
        return false;
    }
    if (tabHeld_ && IsArrow(key))
        return selectCornerBoxByArrow(key, surface);
    if (!IsArrow(key))
        return false;
    gridResize_.reset();
    auto command = std::make_unique<VirtScreenGridResizeCommand>(*manager_, *selection_, item);
    // The old angle and rectangle are read from the newly built command, so it must exist before
    // the new rectangle can be worked out.
    applyBoxArrow(ArrowDelta(key, step), handle_, command->oldAngle, command->oldRectangle, command->newRectangle);
    Push(command.release());
    return true;
}
