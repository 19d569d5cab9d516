// A single sampling side's own handles and the snapping of the sampling editor.
#include <algorithm>
#include <cmath>

#include "Log/ZelLog.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/QoxSamplingEditor.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryTriangle.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/Commands/VirtScreenCommands.h"
#include "UI/Commands/VirtScreenGridCommands.h"
#include "UI/QoxSamplingEditorController.h"
#include "UI/QoxSelectionController.h"

using namespace QoxEditorInteraction;

namespace {

using Vec2 = Zel::Vector2D<float>;
using Vec3 = Zel::Vector3D<float>;

// Ownership of the command passes to the undo service, so callers release their unique_ptr into
// it.
void Push(QoxCommand* command) { QoxUndoService::Instance().Push(command, false); }

float Length3(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Length2(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Tests a box and not a circle, with a tolerance for each axis, because one screen pixel can be a
// different distance in x and in y. A point exactly on the border counts as inside.
bool Within(Vec2 a, Vec2 b, Vec2 radius)
{
    return std::fabs(a.x - b.x) <= radius.x && std::fabs(a.y - b.y) <= radius.y;
}

// A rotation handle given as an anchor and an offset in screen pixels.
Vec2 RotationHandle(Vec2 anchor, Vec2 offset, Vec2 unit) { return {anchor.x + offset.x * unit.x, anchor.y + offset.y * unit.y}; }

} // namespace

// Triangles

bool QoxSamplingEditorController::onMousePressVSTriangle(Vec2 p, QoxVirtualScreen& surface, const ItemIDInfo& item)
{
    auto* triangle = dynamic_cast<QoxGeometryTriangle*>(surface.GetGeometry());
    if (triangle == nullptr)
        return false;
    handle_ = -1;
    // The lowest index wins when corner boxes overlap, as they do on a very small triangle.
    for (int i = 0; i < 3 && handle_ < 0; ++i) {
        const Vec3& corner = triangle->GetCorner(i);
        if (Within({corner.x, corner.y}, p, pick_.cornerBox))
            handle_ = i;
    }
    // The corners come first, so a rotation handle lying over a corner cannot be grabbed there.
    if (handle_ < 0) {
        // The corner box divided by its size in pixels gives the length of one screen pixel. With
        // a pixel of 0.001 by 0.002, an anchor at (0.5, 1) and an offset of (0, 20) put the handle
        // at (0.5, 1.04).
        const Vec2 unit = pick_.cornerBox * (1.0f / PickSizes::kCornerBoxPixels);
        const Vec3& anchor = triangle->GetRotationHandleAnchor();
        const Vec3& offset = triangle->GetRotationHandleOffset();
        if (Within(RotationHandle({anchor.x, anchor.y}, {offset.x, offset.y}, unit), p, pick_.cornerBox))
            handle_ = 3;
    }
    // Called for a miss too, with -1, so the surface does not keep an earlier handle marked.
    surface.SetSelectedCornerBox(handle_, true);
    if (handle_ < 0)
        return false;
    triangle_ = std::make_unique<VirtScreenTriangleModCommand>(*manager_, *selection_);
    triangle_->record = item;
    // The old corners stay as they are for the whole drag; new corners start equal to them, so a
    // command that is never moved describes no change.
    for (int i = 0; i < 3; ++i)
        triangle_->oldCorners[i] = triangle_->newCorners[i] = triangle->GetCorner(i);
    dragPending_ = true;
    const auto& c = triangle_->oldCorners;
    // The mean of the corners, for example (1, 1) for (0, 0), (3, 0) and (0, 3). It is kept from
    // the press, so the pivot does not wander while the triangle changes.
    centre_ = {(c[0].x + c[1].x + c[2].x) / 3.0f, (c[0].y + c[1].y + c[2].y) / 3.0f};
    pointerStartAngle_ = std::atan2(p.y - centre_.y, p.x - centre_.x);
    return true;
}

// On a corner handle, Shift scales about the centroid, Alt scales and turns, and any other state
// of the modifiers moves that corner alone. Those cases compute from the old corners, so rounding
// does not build up over the moves. The rotation handle instead adds small turns to the new
// corners.
void QoxSamplingEditorController::onMouseMoveReleaseVSTriangle(Vec2 p, bool releasing)
{
    const Vec2 c = centre_;
    const Qt::KeyboardModifiers mods = modifiers();
    const auto& old = triangle_->oldCorners;
    auto& out = triangle_->newCorners;
    // A scale about the centroid from a press on it has no reference
    // distance; a tenth of a screen pixel from it counts as on it.
    bool unchanged = false;
    if (handle_ >= 0 && handle_ <= 2) {
        const Vec2 from = p0_ - c;
        const Vec2 to = p - c;
        const Vec2 unit = pick_.cornerBox * (1.0f / PickSizes::kCornerBoxPixels);
        const float measured = Length2(from);
        // With a pixel of 0.0005 by 0.001 the limit is 0.0001. Setting the length to 0 makes the
        // branches below skip the scale, which would otherwise be a huge factor from a tiny
        // divisor.
        const float fromLength = measured > 0.1f * std::max(unit.x, unit.y) ? measured : 0.0f;
        if (mods == Qt::ShiftModifier) {
            if (fromLength > 0.0f) {
                // From 0.5 to 0.75 away from the centroid gives a scale of 1.5. On the opposite
                // side it becomes 0.001 / 0.5 = 0.002, which leaves a corner that was 0.5 out at
                // 0.001 from the centroid.
                float s = Length2(to) / fromLength;
                // Through the centroid it stops short of turning inside out.
                if (from.x * to.x + from.y * to.y < 0.0f)
                    s = 0.001f / fromLength;
                if (snapping_) {
                    // A snapped corner changes the scale for the whole triangle, so its
                    // proportions hold. A corner 0.4 out that is scaled by 1.2 to 0.48 and snaps
                    // to 0.5 gives a scale of 1.25; later corners are tried with that new scale,
                    // so the last one to snap decides.
                    for (int i = 0; i < 3; ++i) {
                        Vec3 candidate{(old[i].x - c.x) * s + c.x, (old[i].y - c.y) * s + c.y, old[i].z * s};
                        const Vec3 before = candidate;
                        // A snap that does not shift the corner leaves the scale alone.
                        if (snapToOuterEdge(candidate) && (candidate.x != before.x || candidate.y != before.y)) {
                            const float base = Length3({old[i].x - c.x, old[i].y - c.y, old[i].z});
                            if (base > 0.0f)
                                s = Length3({candidate.x - c.x, candidate.y - c.y, candidate.z}) / base;
                        }
                    }
                }
                for (int i = 0; i < 3; ++i)
                    out[i] = {(old[i].x - c.x) * s + c.x, (old[i].y - c.y) * s + c.y, old[i].z * s};
            } else {
                unchanged = true;
            }
        } else if (mods == Qt::AltModifier) {
            if (fromLength > 0.0f) {
                const float s = Length2(to) / fromLength;
                // The turn is the change in direction from the press point to the pointer, both
                // seen from the centroid. Snapping plays no part in this branch, and z is kept.
                const float turn = std::atan2(to.y, to.x) - std::atan2(from.y, from.x);
                for (int i = 0; i < 3; ++i) {
                    const Vec2 v = RotateInScreen(Vec2{old[i].x - c.x, old[i].y - c.y} * s, turn, aspect_);
                    out[i] = {c.x + v.x, c.y + v.y, old[i].z};
                }
            } else {
                unchanged = true;
            }
        } else {
            // The corner moves by the pointer's step and does not jump to the pointer, so grabbing
            // it off centre causes no shift. The snap result can be ignored because moved is used
            // either way.
            Vec3 moved{old[handle_].x + (p.x - p0_.x), old[handle_].y + (p.y - p0_.y), old[handle_].z};
            snapToOuterEdge(moved);
            out[handle_] = moved;
        }
    } else if (handle_ == 3) {
        const float angle = std::atan2(p.y - c.y, p.x - c.x);
        const float turn = angle - pointerStartAngle_;
        // Has to advance with each step because the turns add up in the new corners. A pointer
        // going from 10 to 25 to 40 degrees turns the triangle by 15 twice; measured from the
        // press it would be 15 and then 30, or 45 in all.
        pointerStartAngle_ = angle;
        for (int i = 0; i < 3; ++i) {
            const Vec2 v = RotateInScreen({out[i].x - c.x, out[i].y - c.y}, turn, aspect_);
            out[i] = {c.x + v.x, c.y + v.y, out[i].z};
        }
    }
    // During the drag redo shows the new corners without recording anything; the command reaches
    // the undo service on release.
    if (!releasing) {
        if (!unchanged)
            triangle_->redo();
        return;
    }
    // Without a reference distance there is nothing to record, so the command is dropped and no
    // undo step appears.
    if (unchanged) {
        triangle_.reset();
        return;
    }
    Push(triangle_.release());
}

// Rotated rectangles and grid boxes

bool QoxSamplingEditorController::onMousePressVSRotRectangle(Vec2 p, QoxVirtualScreen& surface,
                                                             const ItemIDInfo& item)
{
    auto* rectangle = dynamic_cast<QoxGeometryRotRectangle*>(surface.GetGeometry());
    if (rectangle == nullptr)
        return false;
    handle_ = -1;
    int index = -1;
    Vec2 position{0.0f, 0.0f};
    // The eight box handles are tried before the rotation handle, which is number 8 and uses the
    // corner box as its tolerance.
    if (rectangle->IsCornerBoxInRadius(p, pick_.rotRectangleRadius, index, &position)) {
        handle_ = index;
        grabbedHandle_ = position;
    } else {
        const Vec2 unit = pick_.cornerBox * (1.0f / PickSizes::kCornerBoxPixels);
        if (Within(RotationHandle(rectangle->GetRotationHandleAnchor(), rectangle->GetRotationHandleOffset(), unit), p,
                   pick_.cornerBox))
            handle_ = 8;
    }
    surface.SetSelectedCornerBox(handle_, true);
    if (handle_ < 0)
        return false;
    rotRectangle_ = std::make_unique<VirtScreenRotRectangleModCommand>(*manager_, *selection_);
    rotRectangle_->record = item;
    // Angle and rectangle are saved together because one drag can change both.
    rotRectangle_->oldAngle = rotRectangle_->newAngle = rectangle->GetAngle();
    rotRectangle_->oldRectangle = rotRectangle_->newRectangle = rectangle->GetRectangle();
    dragPending_ = true;
    const Zel::Rectangle& r = rectangle->GetRectangle();
    centre_ = r.centre;
    // Half extents of (0.4, 0.1) give 0.25. A width below 0.00001 gives 1 in place of a division
    // by almost nothing.
    boxAspect_ = std::fabs(2.0f * r.half.x) > 1e-5f ? r.half.y / r.half.x : 1.0f;
    handleStartAngle_ = HandleStartAngle(handle_, r.half, rectangle->GetAngle());
    // Keeps the angle between the pointer and handle 3 as it was at the press. If they stood at 90
    // and 30 degrees the offset is 60, and a pointer at 100 then gives an angle of 40, so the
    // rectangle does not jump when the drag begins.
    pointerStartAngle_ =
        Positive(ScreenAngle(p0_, centre_, aspect_) - ScreenAngle(rectangle->GetCornerBox(3), centre_, aspect_));
    lastPosition_ = p0_;
    return true;
}

// Computes the box afresh from the old rectangle and the whole distance dragged, and writes to
// angle and rectangle, which belong to the pending command. Alt turns the box as well as resizing
// it, and Shift or Alt resizes it symmetrically.
bool QoxSamplingEditorController::boxHandleDrag(Vec2 p, float& angle, Zel::Rectangle& rectangle, float oldAngle,
                                                const Zel::Rectangle& oldRectangle, float rotationOffset)
{
    const Qt::KeyboardModifiers mods = modifiers();
    if (mods == Qt::AltModifier) {
        // The turn follows the pointer's direction from the centre. Turning the press point by the
        // same amount leaves in delta just the part of the drag that the turn does not explain,
        // which is the stretch.
        const float turn = Positive(std::atan2(p.y - centre_.y, p.x - centre_.x)) - handleStartAngle_;
        angle = oldAngle + turn;
        lastPosition_ = centre_ + RotateInScreen(p0_ - centre_, turn, aspect_);
    }
    // It is the pointer that is offered for snapping. When it snaps, the step is measured from the
    // handle's exact position, so the handle itself lands on the edge and not a few pixels beside
    // it.
    Vec3 snapped{p.x, p.y, 0.0f};
    Vec2 delta;
    if (snapToOuterEdge(snapped)) {
        delta = Vec2{snapped.x, snapped.y} - grabbedHandle_;
    } else {
        // Without Alt, lastPosition_ is still the press point, so this is the whole drag and not
        // the step since the last move.
        delta = p - lastPosition_;
        if (std::fabs(delta.x) < 1e-6f && std::fabs(delta.y) < 1e-6f)
            return false;
    }
    // The same step seen along the box's own axes, obtained by turning it back by the box's angle.
    // The aspect ratio is needed for the angle to be true on screen.
    const Vec2 local = RotateInScreen(delta, -angle, aspect_);
    const bool symmetric = mods == Qt::ShiftModifier || mods == Qt::AltModifier;
    // Handle 8 changes the angle alone. Its x difference is multiplied by the aspect ratio so that
    // the angle is measured as it looks on screen.
    if (handle_ >= 0 && handle_ <= 7)
        rectangle = ResizeByBoxHandle(handle_, oldRectangle, delta, local, oldAngle, symmetric, boxAspect_, aspect_);
    else if (handle_ == 8)
        angle = std::atan2(p.y - centre_.y, aspect_ * (p.x - centre_.x)) - rotationOffset;
    return true;
}

template <typename Command>
void QoxSamplingEditorController::dragBoxCommand(std::unique_ptr<Command>& command, Vec2 p, bool releasing,
                                                 float rotationOffset)
{
    // A false result means there is no step to apply: a move then shows nothing new, and a release
    // drops the command without an undo step.
    if (!boxHandleDrag(p, command->newAngle, command->newRectangle, command->oldAngle, command->oldRectangle,
                       rotationOffset)) {
        if (releasing)
            command.reset();
        return;
    }
    if (!releasing) {
        command->redo();
        return;
    }
    Push(command.release());
}

void QoxSamplingEditorController::onMouseMoveReleaseVSRotRectangle(Vec2 p, bool releasing)
{
    dragBoxCommand(rotRectangle_, p, releasing, pointerStartAngle_);
}

// A press on a control point, or on a grid with points still selected, concerns the points; the
// box handles are tried otherwise. Shift and Ctrl keep the present selection and add to it. The
// selection changes here directly, before any command exists.
bool QoxSamplingEditorController::onMousePressVSGrid(Vec2 p, QoxVirtualScreen& surface, const ItemIDInfo& item)
{
    QoxGeometryGrid* geometry = GridGeometryOf(&surface);
    if (geometry == nullptr)
        return false;
    SWGridObject& grid = geometry->GetGrid();
    const Qt::KeyboardModifiers mods = modifiers();
    Zel::Vector2D<int> index{-1, -1};
    Vec2 found{0.0f, 0.0f};
    // index stays at -1 when no control point is near, and the lookup below relies on that.
    grid.IsControlPointInRadius(p, pick_.cornerBox, index, found);
    SWControlPoint* point =
        index.x >= 0 && index.y >= 0 ? grid.GetCoreData().GetControlPointPointer(index.x, index.y) : nullptr;
    bool deselected = false;
    // A plain press on a point that is already selected keeps the selection, so the whole group
    // can be dragged. On an unselected point or on empty space the old selection goes first.
    if (mods != Qt::ShiftModifier && mods != Qt::ControlModifier && (point == nullptr || !point->selected)) {
        grid.DeSelectAllControlPoints();
        deselected = true;
    }
    if (point != nullptr)
        point->selected = true;
    handle_ = -1;
    // Shift on empty space keeps the selected points, so this is true with point still null; the
    // press then ends below without trying the box handles.
    const bool controlPointPress = !(point == nullptr && deselected) && grid.AreThereAnyControlPointsSelected();
    if (!controlPointPress) {
        for (int i = 0; i < 8 && handle_ < 0; ++i) {
            const Vec3& box = geometry->GetBoxHandle(i);
            if (Within({box.x, box.y}, p, pick_.rotRectangleRadius)) {
                handle_ = i;
                grabbedHandle_ = {box.x, box.y};
            }
        }
        if (handle_ < 0) {
            const Vec2 unit = pick_.cornerBox * (1.0f / PickSizes::kCornerBoxPixels);
            const Vec3& anchor = geometry->GetRotationHandleAnchor();
            const Vec3& offset = geometry->GetRotationHandleOffset();
            if (Within(RotationHandle({anchor.x, anchor.y}, {offset.x, offset.y}, unit), p, pick_.rotRectangleRadius))
                handle_ = 8;
        }
    }
    surface.SetSelectedCornerBox(handle_, true);
    // Sent after the selection and the marked handle are final, and also when the press then
    // starts no drag.
    geometry->SendControlPointSelectionUpdate();
    if (controlPointPress) {
        // Nothing was hit, so the press is reported as not taken although points remain selected.
        if (point == nullptr)
            return false;
        ControlPointList list;
        // The list has an upper limit. Beyond it the press is still taken, but no command is
        // created and no drag starts.
        if (!ListSelectedControlPoints(grid, list)) {
            ZEL_LOG_INFO("A drag of more than %zu control points is refused", kMaxListedControlPoints);
            return true;
        }
        if (list.empty())
            return true;
        controlPointMove_ = std::make_unique<VirtScreenGridCtrpMoveCommand>(*manager_, *selection_, item, gridLink_);
        controlPointMove_->setControlPointList(list);
        dragPending_ = true;
        return true;
    }
    if (handle_ < 0)
        return false;
    // The command reads the old box and angle itself, and the drag's reference values below are
    // taken from it and not from the geometry.
    gridResize_ = std::make_unique<VirtScreenGridResizeCommand>(*manager_, *selection_, item);
    const Zel::Rectangle box = gridResize_->oldRectangle;
    boxAspect_ = std::fabs(2.0f * box.half.x) > 1e-5f ? box.half.y / box.half.x : 1.0f;
    centre_ = box.centre;
    handleStartAngle_ = HandleStartAngle(handle_, box.half, gridResize_->oldAngle);
    // grabbedHandle_ was set in the search above; this is the press point, used for steps that do
    // not snap.
    lastPosition_ = p0_;
    dragPending_ = true;
    return true;
}

void QoxSamplingEditorController::onMouseMoveReleaseVSGrid(Vec2 p, bool releasing)
{
    // The grid's rotation is measured from straight above its centre.
    dragBoxCommand(gridResize_, p, releasing, 1.57f);
}

// Snapping

bool QoxSamplingEditorController::snapToOuterEdge(Vec3& p) const
{
    if (!snapping_ || editor_ == nullptr)
        return false;
    // The tolerance in identity space, which follows the zoom through the pick sizes.
    const Vec2 t = pick_.snap;
    if (showAll_) {
        const QoxVirtualScreenSampling* cropped = editor_->GetCurrentVirtualScreenSampling();
        const QoxOutputGroup* group = cropped != nullptr ? manager_->GetOutputGroup(cropped->GetGroupId()) : nullptr;
        // With all surfaces shown but no current surface or group, there is no snapping at all,
        // not even to the canvas.
        if (group == nullptr)
            return false;
        // The ratio of the two tolerances, for example 0.002 / 0.004 = 0.5, or 1 when the y
        // tolerance is 0.
        const float k = t.y != 0.0f ? t.x / t.y : 1.0f;
        const auto& selected = selection_->GetSelectedVirtualScreenOutputs();
        bool found = false;
        float best = 0.0f;
        Vec3 bestPoint = p;
        for (const auto& [id, output] : group->GetVirtualScreenOutputs()) {
            // Selected surfaces are left out because they are the ones being edited, and a surface
            // must not snap to itself. Hidden and removed ones would attract the drag to edges the
            // user cannot see.
            if (output == nullptr || selected.count(id) != 0 || !output->IsVisible() || output->IsRemoved() ||
                output->GetSampling() == nullptr)
                continue;
            float distance = 0.0f;
            // Each surface starts from the untouched p and p is written after the loop, so one
            // surface's snap does not influence the next. At equal distance the first one found
            // stays.
            Vec3 candidate = p;
            if (output->GetSampling()->SnapToOuterEdge(p, t, k, distance, candidate) && (!found || distance < best)) {
                found = true;
                best = distance;
                bestPoint = candidate;
            }
        }
        if (found) {
            p = bestPoint;
            return true;
        }
    }
    // Reached as well when all surfaces are shown but none was near enough.
    return SnapToCanvas(p, t);
}

// Only the first moved surface is tested, and its correction applies to the whole selection, so
// the surfaces keep their distances to each other.
void QoxSamplingEditorController::snapOnMove(Vec2& d) const
{
    if (!snapping_ || !move_ || move_->records.empty())
        return;
    QoxVirtualScreen* surface = FindVirtScreenObject(manager_, move_->records.front(), ITEM_VS_SAMPLING);
    QoxGeometry* geometry = surface != nullptr ? surface->GetGeometry() : nullptr;
    if (geometry == nullptr)
        return;
    // d is captured by reference, so a snap changes the step for the points tried after it, and
    // the last one to snap decides. A point at 0.30 with a step of 0.18 reaches 0.48; if it snaps
    // to 0.50 the step becomes 0.20.
    const auto tryPoint = [&](float x, float y) {
        Vec3 moved{x + d.x, y + d.y, 0.0f};
        if (snapToOuterEdge(moved))
            d = {moved.x - x, moved.y - y};
    };
    // d is the step from where the points stand now.
    const auto tryPointNow = tryPoint;
    switch (surface->GetGeometryType()) {
    case VSGEOM_TRIANGLE:
        if (auto* triangle = dynamic_cast<QoxGeometryTriangle*>(geometry))
            for (int i = 0; i < 3; ++i)
                tryPointNow(triangle->GetCorner(i).x, triangle->GetCorner(i).y);
        break;
    case VSGEOM_ROTRECTANGLE:
        // Takes every second one of the eight box handles.
        for (int i : {0, 2, 4, 6})
            tryPointNow(geometry->GetCornerBox(i).x, geometry->GetCornerBox(i).y);
        break;
    case VSGEOM_GRID:
        if (auto* grid = dynamic_cast<QoxGeometryGrid*>(geometry)) {
            // Only the rim of the grid is tried: the whole first and last rows, and the two ends
            // of the rows between. Inner points could otherwise pull the grid to an edge they
            // merely pass.
            const auto& rows = grid->GetGrid().GetCoreData().rows;
            if (rows.empty())
                break;
            for (const SWControlPoint& point : rows.front().points)
                tryPointNow(point.position.x, point.position.y);
            // With a single row, front and back are the same, and its points have been tried
            // already.
            if (rows.size() > 1)
                for (const SWControlPoint& point : rows.back().points)
                    tryPointNow(point.position.x, point.position.y);
            // Written as row + 1 < size because size - 1 would wrap around on an unsigned zero.
            for (size_t row = 1; row + 1 < rows.size(); ++row) {
                if (rows[row].points.empty())
                    continue;
                tryPointNow(rows[row].points.front().position.x, rows[row].points.front().position.y);
                tryPointNow(rows[row].points.back().position.x, rows[row].points.back().position.y);
            }
        }
        break;
    default:
        break;
    }
}

// Adjusts the total step of a control point drag, in contrast to snapOnMove, whose step starts
// from the present position.
void QoxSamplingEditorController::snapGridControlPoints(Vec2& d) const
{
    if (!snapping_ || !controlPointMove_)
        return;
    QoxVirtualScreen* surface = controlPointMove_->getVirtualScreen(controlPointMove_->record);
    SWGridObject* grid = surface != nullptr ? VirtScreenGridCtrpMoveCommand::getGridObject(surface) : nullptr;
    if (grid == nullptr)
        return;
    const SWGridObjectCoreData& data = grid->GetCoreData();
    for (const ItemControlPointInfo& entry : controlPointMove_->controlPoints) {
        // Entries that no longer fit the grid's rows and columns are skipped. The signs are
        // checked first, since a negative index would turn into a huge size_t.
        if (entry.row < 0 || entry.column < 0 || size_t(entry.row) >= data.rows.size() ||
            size_t(entry.column) >= data.rows[size_t(entry.row)].points.size())
            continue;
        const Vec2 now = data.rows[size_t(entry.row)].points[size_t(entry.column)].position;
        // The points already stand at the previewed place, so the step applied so far is taken off
        // to get back to the start. A point now at 0.45 after a step of 0.05 started at 0.40.
        const Vec2 start = now - controlPointMove_->diffPosition;
        Vec3 moved{start.x + d.x, start.y + d.y, 0.0f};
        // From a start of 0.40, a step of 0.08 that snaps to 0.50 becomes 0.10. The following
        // points are tested with that new step, and all selected points share the result.
        if (snapToOuterEdge(moved))
            d = {moved.x - start.x, moved.y - start.y};
    }
}
