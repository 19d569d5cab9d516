// A single surface's own handles, warp-grid editing and snapping in the
// output editor.
#include <cmath>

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
using Vec3 = Zel::Vector3D<float>;

// Callers pass a released or newly allocated pointer and do not touch it again, so ownership ends
// here for the controller.
void Push(QoxCommand* command) { QoxUndoService::Instance().Push(command, false); }

float Length3(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Length2(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Tests a box and not a circle, because the tolerance differs per axis. The border counts as
// inside, and an offset of nearly the full radius on both axes still hits.
bool Within(Vec2 a, Vec2 b, Vec2 radius)
{
    return std::fabs(a.x - b.x) <= radius.x && std::fabs(a.y - b.y) <= radius.y;
}

// Null when the surface is of another type or its geometry fails the cast; callers rely on that to
// leave early.
QoxGeometryGrid* GridOf(QoxVirtualScreen& surface)
{
    return surface.GetGeometryType() == VSGEOM_GRID ? dynamic_cast<QoxGeometryGrid*>(surface.GetGeometry()) : nullptr;
}

} // namespace

// Null unless exactly one output surface is selected and still found. The group comes from the
// record's parentId and not from group_, so the two may differ.
QoxVirtualScreenOutput* QoxOutputEditorController::singleSelectedOutput() const
{
    if (selection_ == nullptr || group_ == nullptr)
        return nullptr;
    const auto& selected = selection_->GetSelectedVirtualScreenOutputs();
    if (selected.size() != 1)
        return nullptr;
    const ItemIDInfo& record = selected.begin()->second;
    QoxOutputGroup* of = manager_->GetOutputGroup(record.parentId);
    return of != nullptr ? of->GetVirtualScreenOutput(record.id) : nullptr;
}

float QoxOutputEditorController::handleStartAngle(int handle, Vec2 half, float angle) const
{
    return HandleStartAngle(handle, half, angle);
}

// Triangles

bool QoxOutputEditorController::onMousePressVSTriangle(Vec2 p, QoxVirtualScreen& surface, const ItemIDInfo& item)
{
    auto* triangle = dynamic_cast<QoxGeometryTriangle*>(surface.GetGeometry());
    if (triangle == nullptr)
        return false;
    handle_ = -1;
    // The loop stops at the first hit, so of two overlapping corners the lower index wins, and the
    // corners take precedence over the rotation handle.
    for (int i = 0; i < 3 && handle_ < 0; ++i) {
        const Vec3& corner = triangle->GetCorner(i);
        if (Within({corner.x, corner.y}, p, pick_.cornerBox))
            handle_ = i;
    }
    if (handle_ < 0) {
        // The handle's offset is in pixels and needs converting. If cornerBox were 0.01 for 5
        // pixels, one pixel would be 0.002 and an offset of 20 would become 0.04.
        const Vec2 unit = pick_.cornerBox * (1.0f / PickSizes::kCornerBoxPixels);
        const Vec3& anchor = triangle->GetRotationHandleAnchor();
        const Vec3& offset = triangle->GetRotationHandleOffset();
        if (Within({anchor.x + offset.x * unit.x, anchor.y + offset.y * unit.y}, p, pick_.cornerBox))
            handle_ = 3;
    }
    // Called even with -1, so that the surface also learns that no handle was hit.
    surface.SetSelectedCornerBox(handle_, true);
    if (handle_ < 0)
        return false;
    triangle_ = std::make_unique<VirtScreenTriangleModCommand>(*manager_, *selection_);
    triangle_->record = item;
    // Old and new start out equal because a plain drag writes only the grabbed corner; the other
    // two must already hold their places when redo() applies the command.
    for (int i = 0; i < 3; ++i) {
        triangle_->oldCorners[i] = triangle->GetCorner(i);
        triangle_->newCorners[i] = triangle->GetCorner(i);
    }
    dragPending_ = true;
    // The centroid is the mean of the corners: (0,0), (3,0) and (0,3) give (1,1). It stays fixed
    // for the whole drag, so scaling and turning keep one centre.
    const Vec3 sum{triangle->GetCorner(0).x + triangle->GetCorner(1).x + triangle->GetCorner(2).x,
                   triangle->GetCorner(0).y + triangle->GetCorner(1).y + triangle->GetCorner(2).y, 0.0f};
    centre_ = {sum.x * 0.33333334f, sum.y * 0.33333334f};
    pointerStartAngle_ = std::atan2(p.y - centre_.y, p.x - centre_.x);
    return true;
}

void QoxOutputEditorController::onMouseMoveReleaseVSTriangle(Vec2 p, bool releasing)
{
    // Until the pointer counts as moved, a call that is not the release drops the command and
    // changes nothing on the surface.
    if (!moved_ && !releasing) {
        triangle_.reset();
        return;
    }
    const Vec2 c = centre_;
    const Qt::KeyboardModifiers mods = modifiers();
    const auto& old = triangle_->oldCorners;
    auto& out = triangle_->newCorners;
    if (handle_ >= 0 && handle_ <= 2) {
        const Vec2 from = p0_ - c;
        const Vec2 to = p - c;
        const float fromLength = Length2(from);
        // The comparison is exact, so Shift together with another modifier falls through to the
        // plain corner drag.
        if (mods == Qt::ShiftModifier) {
            if (fromLength > 0.0f) {
                // With the press 0.2 from the centroid and the pointer now at 0.3, s is 1.5 and
                // each corner moves to 1.5 times its old distance. A negative dot product means
                // the pointer has crossed to the far side; s then corresponds to a pointer
                // distance of 0.001.
                float s = Length2(to) / fromLength;
                // Through the centroid the scale stops short of turning it inside out.
                if (from.x * to.x + from.y * to.y < 0.0f)
                    s = 0.001f / fromLength;
                if (snapping_) {
                    // Each corner is tested at the current scale, and a snap replaces that scale.
                    // Later corners therefore see the corrected value, and the last one that snaps
                    // decides.
                    for (int i = 0; i < 3; ++i) {
                        Vec3 scaled{c.x + (old[i].x - c.x) * s, c.y + (old[i].y - c.y) * s, old[i].z * s};
                        const Vec3 before = scaled;
                        // A snap that leaves x and y where they were must not alter the scale.
                        if (snapToOuterEdge(scaled) && (scaled.x != before.x || scaled.y != before.y)) {
                            const Vec3 snapped{scaled.x - c.x, scaled.y - c.y, scaled.z};
                            const Vec3 original{old[i].x - c.x, old[i].y - c.y, old[i].z};
                            const float base = Length3(original);
                            // A corner lying on the centroid has no distance to form a ratio with.
                            if (base > 0.0f)
                                s = Length3(snapped) / base;
                        }
                    }
                }
                for (int i = 0; i < 3; ++i)
                    out[i] = {c.x + (old[i].x - c.x) * s, c.y + (old[i].y - c.y) * s, old[i].z * s};
            }
        } else if (mods == Qt::AltModifier) {
            // Alt scales and turns in one go, starting from the old corners each time. Unlike the
            // Shift branch it leaves z alone.
            if (fromLength > 0.0f) {
                const float s = Length2(to) / fromLength;
                const float turn = std::atan2(to.y, to.x) - std::atan2(from.y, from.x);
                for (int i = 0; i < 3; ++i) {
                    const Vec2 v = RotateInScreen(Vec2{old[i].x - c.x, old[i].y - c.y} * s, turn, aspect_);
                    out[i] = {c.x + v.x, c.y + v.y, old[i].z};
                }
            }
        } else {
            // The corner moves by the pointer's displacement and does not jump to the pointer: a
            // corner at 0.50 pressed at 0.51 goes to 0.60 when the pointer reaches 0.61, before
            // any snapping.
            Vec3 moved{old[handle_].x + (p.x - p0_.x), old[handle_].y + (p.y - p0_.y), old[handle_].z};
            snapToOuterEdge(moved);
            out[handle_] = moved;
        }
    } else if (handle_ == 3) {
        // Rotation works on the already turned corners, so only the angle since the last move may
        // be applied. From a start at 0 degrees, pointer angles of 10 and then 25 give turns of 10
        // and 15. Without storing the new angle, the second move would add 25 to the 10 already
        // made.
        const float angle = std::atan2(p.y - c.y, p.x - c.x);
        const float turn = angle - pointerStartAngle_;
        pointerStartAngle_ = angle;
        for (int i = 0; i < 3; ++i) {
            const Vec2 v = RotateInScreen({out[i].x - c.x, out[i].y - c.y}, turn, aspect_);
            out[i] = {c.x + v.x, c.y + v.y, out[i].z};
        }
    }
    // While the button is down, redo() shows the result on the model without an undo step. On
    // release the same command object goes to the undo service, and the member is left empty for
    // the next press.
    if (!releasing) {
        triangle_->redo();
        return;
    }
    Push(triangle_.release());
}

// Rotated rectangles and grid boxes

bool QoxOutputEditorController::onMousePressVSRotRectangle(Vec2 p, QoxVirtualScreen& surface, const ItemIDInfo& item)
{
    auto* rectangle = dynamic_cast<QoxGeometryRotRectangle*>(surface.GetGeometry());
    if (rectangle == nullptr)
        return false;
    handle_ = -1;
    int index = -1;
    Vec2 position{0.0f, 0.0f};
    // Resize handles are tried before the rotation handle. Only they record grabbedHandle_, since
    // rotation works from the pointer's angle alone.
    if (rectangle->IsCornerBoxInRadius(p, pick_.rotRectangleRadius, index, &position)) {
        handle_ = index;
        grabbedHandle_ = position;
    } else {
        const Vec2 unit = pick_.cornerBox * (1.0f / PickSizes::kCornerBoxPixels);
        const Vec2 anchor = rectangle->GetRotationHandleAnchor();
        const Vec2 offset = rectangle->GetRotationHandleOffset();
        if (Within({anchor.x + offset.x * unit.x, anchor.y + offset.y * unit.y}, p, pick_.cornerBox))
            handle_ = 8;
    }
    surface.SetSelectedCornerBox(handle_, true);
    if (handle_ < 0)
        return false;
    rotRectangle_ = std::make_unique<VirtScreenRotRectangleModCommand>(*manager_, *selection_);
    rotRectangle_->record = item;
    // The drag computes from the old values and writes the new ones, so both start from the
    // present geometry.
    rotRectangle_->oldAngle = rotRectangle_->newAngle = rectangle->GetAngle();
    rotRectangle_->oldRectangle = rotRectangle_->newRectangle = rectangle->GetRectangle();
    dragPending_ = true;
    const Zel::Rectangle& r = rectangle->GetRectangle();
    centre_ = r.centre;
    boxAspect_ = std::fabs(2.0f * r.half.x) <= 1e-5f ? 1.0f : (2.0f * r.half.y) / (2.0f * r.half.x);
    handleStartAngle_ = handleStartAngle(handle_, r.half, rectangle->GetAngle());
    // The angle from corner box 3 to the press, seen from the centre. Handle 8 subtracts it from
    // the pointer's angle, so the box does not jump when grabbed: with box 3 at 10 degrees and the
    // press at 100 the offset is 90, and a pointer at 120 then gives 30.
    pointerStartAngle_ =
        Positive(ScreenAngle(p0_, centre_, aspect_) - ScreenAngle(rectangle->GetCornerBox(3), centre_, aspect_));
    lastPosition_ = p0_;
    return true;
}

bool QoxOutputEditorController::boxHandleDrag(Vec2 p, float& angle, Zel::Rectangle& rectangle, float oldAngle,
                                              const Zel::Rectangle& oldRectangle, float rotationOffset)
{
    // The angle and rectangle references are the command's new values. The rectangle is rebuilt
    // from the old one on each call, so earlier moves leave no rounding behind in it.
    const Qt::KeyboardModifiers mods = modifiers();
    if (mods == Qt::AltModifier) {
        // Alt turns the box while resizing it. Turning the press position by the same amount takes
        // the rotation out of the displacement below, which then holds only what is left for the
        // resize.
        angle = Positive(std::atan2(p.y - centre_.y, p.x - centre_.x)) - handleStartAngle_ + oldAngle;
        lastPosition_ = centre_ + RotateInScreen(p0_ - centre_, angle - oldAngle, aspect_);
    }
    Vec3 snapped{p.x, p.y, 0.0f};
    Vec2 delta;
    // After a snap the displacement runs from the handle, so that the handle itself lands on the
    // edge. With the handle at 0.50, the press at 0.51 and an edge at 0.60 it is 0.10; measured
    // from the press it would be 0.09 and stop short.
    if (snapToOuterEdge(snapped)) {
        delta = Vec2{snapped.x, snapped.y} - grabbedHandle_;
    } else {
        delta = p - lastPosition_;
        if (std::fabs(delta.x) < 1e-6f && std::fabs(delta.y) < 1e-6f)
            return false;
    }
    // The same displacement in the box's own axes, obtained by turning it back by the box angle.
    // ResizeByBoxHandle takes both forms.
    const Vec2 local = RotateInScreen(delta, -angle, aspect_);
    const bool symmetric = mods == Qt::ShiftModifier || mods == Qt::AltModifier;
    if (handle_ >= 0 && handle_ <= 7)
        rectangle = ResizeByBoxHandle(handle_, oldRectangle, delta, local, oldAngle, symmetric, boxAspect_, aspect_);
    else if (handle_ == 8)
        angle = std::atan2(p.y - centre_.y, aspect_ * (p.x - centre_.x)) - rotationOffset;
    return true;
}

// Shared by two command types, which need the same names for their old and new angle and
// rectangle. As the template body is in this source file, using a further command type from
// elsewhere would not link.
template <typename Command>
void QoxOutputEditorController::dragBoxCommand(std::unique_ptr<Command>& command, Vec2 p, bool releasing,
                                               float rotationOffset)
{
    if (!moved_ && !releasing) {
        command.reset();
        return;
    }
    if (!boxHandleDrag(p, command->newAngle, command->newRectangle, command->oldAngle, command->oldRectangle,
                       rotationOffset)) {
        // A release without displacement drops the command, so it adds no undo step. During the
        // drag the command is kept, because the next move may still change the box.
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

void QoxOutputEditorController::onMouseMoveReleaseVSRotRectangle(Vec2 p, bool releasing)
{
    dragBoxCommand(rotRectangle_, p, releasing, pointerStartAngle_);
}

bool QoxOutputEditorController::onMousePressVSGrid(Vec2 p, QoxVirtualScreen& surface, const ItemIDInfo& item)
{
    QoxGeometryGrid* geometry = GridOf(surface);
    if (geometry == nullptr)
        return false;
    SWGridObject& grid = geometry->GetGrid();
    const Qt::KeyboardModifiers mods = modifiers();
    Zel::Vector2D<int> index{-1, -1};
    Vec2 found{0.0f, 0.0f};
    // The index stays at -1, -1 unless a control point is found, which is what the hit test below
    // depends on.
    grid.IsControlPointInRadius(p, pick_.cornerBox, index, found);
    const bool hit = index.x >= 0 && index.y >= 0;
    SWControlPoint* point = hit ? grid.GetCoreData().GetControlPointPointer(index.x, index.y) : nullptr;
    // A plain press on an unselected point or on empty space starts a new selection. A press on a
    // point already selected keeps the others, so that the whole set can be dragged, and Shift or
    // Control alone adds to it.
    if (mods != Qt::ShiftModifier && mods != Qt::ControlModifier && (point == nullptr || !point->selected))
        grid.DeSelectAllControlPoints();
    if (point != nullptr)
        point->selected = true;
    handle_ = -1;
    // Box handles can be grabbed only while no control point is selected. Since a plain press
    // beside the points has just cleared them, the same press can go on to take a handle.
    if (!grid.AreThereAnyControlPointsSelected()) {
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
            if (Within({anchor.x + offset.x * unit.x, anchor.y + offset.y * unit.y}, p, pick_.rotRectangleRadius))
                handle_ = 8;
        }
    }
    surface.SetSelectedCornerBox(handle_, true);
    geometry->SendControlPointSelectionUpdate();
    if (point != nullptr) {
        ControlPointList list;
        // Too large a selection is refused before a command exists. The result is still true, so
        // the caller sees the press as handled although no drag was started.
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
    gridResize_ = std::make_unique<VirtScreenGridResizeCommand>(*manager_, *selection_, item);
    const Zel::Rectangle box = geometry->GetBox();
    boxAspect_ = std::fabs(box.half.x) <= 1e-5f ? 1.0f : box.half.y / box.half.x;
    // The command and the controller must turn about the same point, so both receive the box
    // centre taken at the press.
    gridResize_->rotationCentre = box.centre;
    centre_ = box.centre;
    handleStartAngle_ = handleStartAngle(handle_, box.half, geometry->GetAngle());
    pointerStartAngle_ = 1.57f;
    lastPosition_ = p0_;
    dragPending_ = true;
    return true;
}

void QoxOutputEditorController::onMouseMoveReleaseVSGrid(Vec2 p, bool releasing)
{
    // The rotation offset is about a quarter turn: a pointer along positive y from the centre has
    // an angle near 1.57, which gives a box angle near 0, while one at 3.14 gives about 1.57. The
    // literal is used here and not pointerStartAngle_.
    dragBoxCommand(gridResize_, p, releasing, 1.57f);
}

// Adding control points anywhere

void QoxOutputEditorController::EnableGridAddControlPointMode(bool on)
{
    // No change means no notification, so an observer that sets the same mode again while being
    // notified does not start a loop.
    if (on == addPointAnywhere_)
        return;
    if (on) {
        move_.reset();
        resize_.reset();
        triangle_.reset();
        rotRectangle_.reset();
        controlPointMove_.reset();
        dragPending_ = false;
        panning_ = false;
    }
    addPointAnywhere_ = on;
    // Done in both directions; after switching on, new ghost points appear only with the next
    // mouse move.
    removeGhostPoints();
    OutputEditorControllerNotifier::Data data;
    data.addPointMode = on;
    notifier_.NotifyObservers(&data);
}

void QoxOutputEditorController::onGridMouseMoveAddPointAnyWhere(Vec2 p)
{
    QoxVirtualScreenOutput* surface = singleSelectedOutput();
    QoxGeometryGrid* geometry = surface != nullptr ? GridOf(*surface) : nullptr;
    // The mode ends by itself as soon as the selection is no longer a single grid.
    if (geometry == nullptr) {
        EnableGridAddControlPointMode(false);
        return;
    }
    SWGridObject& grid = geometry->GetGrid();
    std::vector<SSWGRIDTEXCORESOLVE> candidates;
    grid.ResolveVertexPosToTexcoordPos(p, candidates, true, &pick_.cornerBox);
    grid.ghostPoints.clear();
    const SWGridObjectCoreData& data = grid.GetCoreData();
    // Only the texture coordinates are filled in; the position starts at zero and UpdatePoint has
    // to supply it.
    const auto place = [&](Vec2 uv) {
        GPU::VERTEX_3P2T vertex{0.0f, 0.0f, 0.0f, uv.x, uv.y};
        grid.UpdatePoint(vertex);
        grid.ghostPoints.push_back(vertex);
    };
    for (const SSWGRIDTEXCORESOLVE& candidate : candidates) {
        place(candidate.uvResult);
        // A point that is not on a vertical segment brings a new column, so each non-empty row
        // gets a ghost at the candidate's u. The row's v is read from its first point. In a grid
        // of 3 rows and 4 columns, a candidate inside a cell gives 1 + 3 + 4 = 8 ghosts.
        if (!candidate.onVerticalSegment) {
            for (const SWControlPoints& row : data.rows)
                if (!row.points.empty())
                    place({candidate.uvResult.x, row.points.front().uv.y});
        }
        // The counterpart for a new row: one ghost per column, with u read from the first row. On
        // a horizontal segment that row already exists, so nothing is added.
        if (!candidate.onHorizontalSegment && !data.rows.empty()) {
            for (const SWControlPoint& column : data.rows.front().points)
                place({column.uv.x, candidate.uvResult.y});
        }
    }
    geometry->SendGhostControlPointUpdate();
}

bool QoxOutputEditorController::onGridMouseDownAddPointAnyWhere(Vec2 p)
{
    // Leaving the mode first clears the ghosts and tells the observers even when the click then
    // adds nothing, so each click ends the mode.
    EnableGridAddControlPointMode(false);
    QoxVirtualScreenOutput* surface = singleSelectedOutput();
    QoxGeometryGrid* geometry = surface != nullptr ? GridOf(*surface) : nullptr;
    if (geometry == nullptr)
        return false;
    std::vector<SSWGRIDTEXCORESOLVE> candidates;
    geometry->GetGrid().ResolveVertexPosToTexcoordPos(p, candidates, true, &pick_.cornerBox);
    if (candidates.empty())
        return false;
    // begin() is valid because singleSelectedOutput() has just confirmed that there is exactly one
    // entry.
    const ItemIDInfo record = selection_->GetSelectedVirtualScreenOutputs().begin()->second;
    auto* command = new VirtScreenGridModCommand(*manager_, *selection_, record,
                                                 VirtScreenGridModCommand::kAddControlPoints, false);
    command->setNewAnywhereControlPoints(candidates);
    Push(command);
    return true;
}

void QoxOutputEditorController::removeGhostPoints()
{
    if (selection_ == nullptr || manager_ == nullptr)
        return;
    // Goes through the whole selection and not just a single surface, because more surfaces may
    // have been selected since the ghosts were placed.
    for (const auto& [id, record] : selection_->GetSelectedVirtualScreenOutputs()) {
        QoxOutputGroup* of = manager_->GetOutputGroup(record.parentId);
        QoxVirtualScreenOutput* surface = of != nullptr ? of->GetVirtualScreenOutput(record.id) : nullptr;
        QoxGeometryGrid* geometry = surface != nullptr ? GridOf(*surface) : nullptr;
        if (geometry == nullptr || geometry->GetGrid().ghostPoints.empty())
            continue;
        geometry->GetGrid().ghostPoints.clear();
        geometry->SendGhostControlPointUpdate();
    }
}

void QoxOutputEditorController::onGridControlPointRubberBandMouseMove(const SRubberBand& band, Vec2 p)
{
    QoxVirtualScreenOutput* surface = singleSelectedOutput();
    QoxGeometryGrid* geometry = surface != nullptr ? GridOf(*surface) : nullptr;
    if (geometry == nullptr)
        return;
    // Finds the band's corner opposite the pointer; min and max then allow a drag in any
    // direction. A corner at (0.6, 0.2) and a pointer at (0.2, 0.4) give centre (0.4, 0.3) and
    // half size (0.2, 0.1).
    const Vec2 anchor = band.centre - band.halfSize;
    const Vec2 low{std::min(anchor.x, p.x), std::min(anchor.y, p.y)};
    const Vec2 high{std::max(anchor.x, p.x), std::max(anchor.y, p.y)};
    const Vec2 centre = (low + high) * 0.5f;
    const Vec2 half = (high - low) * 0.5f;
    bool changed = false;
    for (SWControlPoints& row : geometry->GetGrid().GetCoreData().rows) {
        for (SWControlPoint& point : row.points) {
            // The band replaces the selection: points outside it are deselected on each move. The
            // changed flag limits updates to moves that really alter something.
            const bool inside = Within(point.position, centre, half);
            changed = changed || inside != point.selected;
            point.selected = inside;
        }
    }
    if (changed)
        geometry->SendControlPointSelectionUpdate();
}

// Snapping

bool QoxOutputEditorController::snapToOuterEdge(Vec3& p) const
{
    if (!snapping_ || group_ == nullptr)
        return false;
    const Vec2 t = pick_.snap;
    // Ratio of the horizontal to the vertical tolerance, for example 0.01 / 0.02 = 0.5, with 1 as
    // the fallback when the vertical one is zero.
    const float r = t.y != 0.0f ? t.x / t.y : 1.0f;
    const auto& selected = selection_->GetSelectedVirtualScreenOutputs();
    bool found = false;
    float best = 0.0f;
    Vec3 bestPoint = p;
    for (const auto& [id, surface] : group_->GetVirtualScreenOutputs()) {
        // Selected surfaces are left out because they are the ones being edited, and a surface
        // must not snap to its own edge.
        if (surface == nullptr || selected.count(id) != 0 || !surface->IsVisible() || surface->IsRemoved())
            continue;
        float distance = 0.0f;
        Vec3 snapped = p;
        // The nearest edge wins, and on equal distances the one met first stays. The found flag
        // lets the first hit in, as best starts at 0.
        if (surface->SnapToOuterEdge(p, t, r, distance, snapped) && (!found || distance < best)) {
            found = true;
            best = distance;
            bestPoint = snapped;
        }
    }
    if (found) {
        p = bestPoint;
        return true;
    }
    // The canvas is tried only when no surface edge is in reach, even if the canvas would be
    // nearer.
    return SnapToCanvas(p, t);
}

void QoxOutputEditorController::snapOnMove(Vec2& d) const
{
    if (!snapping_ || !move_ || move_->records.empty())
        return;
    // The displacement d is added to the geometry's present position. For a point at 0.30 with d
    // 0.09 and an edge at 0.40, d becomes 0.10. The next point is tested with that corrected d, so
    // the last one to snap decides for the whole move.
    const auto tryPoint = [&](float x, float y) {
        Vec3 moved{x + d.x, y + d.y, 0.0f};
        if (snapToOuterEdge(moved))
            d = {moved.x - x, moved.y - y};
    };
    for (const ItemIDInfo& record : move_->records) {
        QoxVirtualScreen* surface = FindVirtScreenObject(manager_, record, ITEM_VS_OUTPUT);
        QoxGeometry* geometry = surface != nullptr ? surface->GetGeometry() : nullptr;
        if (geometry == nullptr)
            continue;
        switch (surface->GetGeometryType()) {
        case VSGEOM_TRIANGLE:
            if (auto* triangle = dynamic_cast<QoxGeometryTriangle*>(geometry))
                for (int i = 0; i < 3; ++i)
                    tryPoint(triangle->GetCorner(i).x, triangle->GetCorner(i).y);
            break;
        case VSGEOM_ROTRECTANGLE:
            for (const auto& vertex : geometry->GetVertices())
                tryPoint(vertex.x, vertex.y);
            break;
        case VSGEOM_GRID:
            if (auto* grid = dynamic_cast<QoxGeometryGrid*>(geometry)) {
                const auto& rows = grid->GetGrid().GetCoreData().rows;
                if (rows.empty())
                    break;
                // Only the outline of the grid is tested: the first row, the last row, and both
                // ends of the rows after the first. With 3 rows and 4 columns that is 12 tests for
                // 10 outline points, as the ends of the last row come up twice.
                for (const SWControlPoint& point : rows.front().points)
                    tryPoint(point.position.x, point.position.y);
                if (rows.size() > 1)
                    for (const SWControlPoint& point : rows.back().points)
                        tryPoint(point.position.x, point.position.y);
                for (size_t row = 1; row < rows.size(); ++row) {
                    if (rows[row].points.empty())
                        continue;
                    tryPoint(rows[row].points.front().position.x, rows[row].points.front().position.y);
                    tryPoint(rows[row].points.back().position.x, rows[row].points.back().position.y);
                }
            }
            break;
        default:
            break;
        }
    }
}

void QoxOutputEditorController::snapGridControlPoints(Vec2& d) const
{
    if (!snapping_ || !controlPointMove_)
        return;
    QoxVirtualScreen* surface = controlPointMove_->getVirtualScreen(controlPointMove_->record);
    SWGridObject* grid = surface != nullptr ? VirtScreenGridCtrpMoveCommand::getGridObject(surface) : nullptr;
    if (grid == nullptr)
        return;
    const SWGridObjectCoreData& data = grid->GetCoreData();
    for (const ItemControlPointInfo& entry : controlPointMove_->controlPoints) {
        // Entries are stored indices, so they are checked against the grid's present size before
        // use.
        if (entry.row < 0 || entry.column < 0 || size_t(entry.row) >= data.rows.size() ||
            size_t(entry.column) >= data.rows[size_t(entry.row)].points.size())
            continue;
        const Vec2 now = data.rows[size_t(entry.row)].points[size_t(entry.column)].position;
        // The point already includes the displacement applied so far, while d counts from the
        // start of the drag. Taking diffPosition off avoids adding it twice: now 0.35 with 0.05
        // applied gives a start of 0.30, and with d 0.09 and an edge at 0.40, d becomes 0.10.
        const Vec2 start = now - controlPointMove_->diffPosition;
        Vec3 moved{start.x + d.x, start.y + d.y, 0.0f};
        if (snapToOuterEdge(moved))
            d = {moved.x - start.x, moved.y - start.y};
    }
}
