// The correction grid's points, box handles, snapping to the display,
// added points and arrow keys in the geometric correction editor.
#include <cmath>

#include <QKeyEvent>

#include "Log/ZelLog.h"
#include "Model/QoxGeometricCorrectionEditor.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxGeometricCorrection.h"
#include "UI/Commands/VirtScreenCommands.h"
#include "UI/Commands/VirtScreenGridCommands.h"
#include "UI/GeometricalCorrection/QoxGeometricCorrectionEditorController.h"
#include "UI/QoxUndoService.h"

using namespace QoxEditorInteraction;

namespace {

using Vec2 = Zel::Vector2D<float>;
using Vec3 = Zel::Vector3D<float>;

// Callers give the command up here: they pass a released unique_ptr or a fresh raw pointer and
// don't touch it afterwards.
void Push(QoxCommand* command) { QoxUndoService::Instance().Push(command, false); }

// Box test with its own radius for each axis, borders included. Two radii are needed because a
// pixel is not equally large on both axes when the display isn't square.
bool Within(Vec2 a, Vec2 b, Vec2 radius)
{
    return std::fabs(a.x - b.x) <= radius.x && std::fabs(a.y - b.y) <= radius.y;
}

// v turned by angle; the correction works in the display's own square.
Vec2 Rotate(Vec2 v, float angle) { return RotateInScreen(v, angle, 1.0f); }

// Null comes back for a missing correction and for a geometry that isn't a grid, so one null test
// in the caller covers both cases.
QoxGeometryGrid* GridOf(QoxGeometricCorrection* correction)
{
    return correction != nullptr ? dynamic_cast<QoxGeometryGrid*>(correction->GetGeometry()) : nullptr;
}

} // namespace

// Press and drag of points and handles

bool QoxGeometricCorrectionEditorController::onMousePressVSGrid(Vec2 p, QoxGeometricCorrection& correction,
                                                                const ItemIDInfo& item)
{
    // True means the press was used up here, even when no drag follows from it; false leaves the
    // press to the caller.
    QoxGeometryGrid* geometry = GridOf(&correction);
    if (geometry == nullptr)
        return false;
    SWGridObject& grid = geometry->GetGrid();
    const Qt::KeyboardModifiers mods = modifiers();
    Zel::Vector2D<int> index{-1, -1};
    Vec2 found{0.0f, 0.0f};
    // The result of the call is not used: index starts at -1, -1 and a hit is recognised by both
    // parts having become zero or more.
    grid.IsControlPointInRadius(p, pickRadius_, index, found);
    SWControlPoint* point =
        index.x >= 0 && index.y >= 0 ? grid.GetCoreData().GetControlPointPointer(index.x, index.y) : nullptr;
    // The old selection survives when exactly Shift or exactly Ctrl is held, or when the pressed
    // point is already selected, so that a group can be dragged by one of its points. Both keys
    // together compare equal to neither and clear it like a plain press.
    if (mods != Qt::ShiftModifier && mods != Qt::ControlModifier && (point == nullptr || !point->selected))
        grid.DeSelectAllControlPoints();
    if (point != nullptr)
        point->selected = true;
    // Handles are tried only while no point is selected. A press on a point has just selected it,
    // so points win over handles lying beneath them and handle_ stays -1.
    handle_ = -1;
    if (!grid.AreThereAnyControlPointsSelected()) {
        // The loop ends at the first hit, so the lowest number wins where handles overlap on a
        // very small box.
        for (int i = 0; i < 8 && handle_ < 0; ++i) {
            const Vec3& box = geometry->GetBoxHandle(i);
            if (Within({box.x, box.y}, p, handleRadius_)) {
                handle_ = i;
                handleAtPress_ = {box.x, box.y};
            }
        }
        if (handle_ < 0) {
            // The rotation handle's offset is given in screen pixels.
            const Vec2 unit = pickRadius_ * (1.0f / kPickPixels);
            // unit is the size of one pixel in grid coordinates. With unit.x at 0.002, an offset
            // of 20 moves the handle 0.04 from its anchor, and it keeps its distance on screen at
            // each zoom.
            const Vec3& anchor = geometry->GetRotationHandleAnchor();
            const Vec3& offset = geometry->GetRotationHandleOffset();
            if (Within({anchor.x + offset.x * unit.x, anchor.y + offset.y * unit.y}, p, handleRadius_))
                handle_ = 8;
        }
    }
    // This also runs with -1, so a press away from the handles replaces the earlier choice. The
    // arrow keys read the stored handle back in onKeyPressVSGrid.
    correction.SetSelectedCornerBox(handle_, true);
    geometry->SendControlPointSelectionUpdate();
    if (point != nullptr) {
        pointMove_.reset();
        ControlPointList list;
        // A selection too large for the list ends as a used press without a drag; the points stay
        // selected.
        if (!ListSelectedControlPoints(grid, list)) {
            ZEL_LOG_INFO("A drag of more than %zu control points is refused", kMaxListedControlPoints);
            dragActive_ = false;
            return true;
        }
        if (list.empty()) {
            dragActive_ = false;
            return true;
        }
        // A correction has no other side to link.
        pointMove_ = std::make_unique<VirtScreenGridCtrpMoveCommand>(*manager_, *selection_, item, false);
        pointMove_->setControlPointList(list);
        dragActive_ = true;
        return true;
    }
    if (handle_ < 0)
        return false;
    resize_ = std::make_unique<VirtScreenGridResizeCommand>(*manager_, *selection_, item);
    const Zel::Rectangle box = geometry->GetBox();
    // Old and new start out equal. Moves then change only the new values, and the old ones remain
    // as the base for each step and for taking the preview back.
    resize_->oldRectangle = resize_->newRectangle = box;
    resize_->oldAngle = resize_->newAngle = geometry->GetAngle();
    // Height over width, for symmetric corner drags: a half size of 0.8 by 0.4 gives 0.5. A box
    // with almost no width gets 1, which avoids dividing by zero.
    boxAspect_ = std::fabs(2.0f * box.half.x) <= 1e-5f ? 1.0f : box.half.y / box.half.x;
    pivot_ = box.centre;
    resize_->rotationCentre = box.centre;
    const Vec2 direction = HandleDirection(handle_, box.half.x, box.half.y);
    // The handle's direction in the box plus the box's own angle, which is its direction on screen
    // at the press. The Alt drag measures its turn from this value.
    handleStartAngle_ = Positive(std::atan2(direction.y, direction.x)) + geometry->GetAngle();
    rotationOffset_ = kRotationHandleOffset;
    dragAnchor_ = p;
    dragActive_ = true;
    return true;
}

// Each move works out the new rectangle from the one at the press, never from the previous
// preview, so rounding errors don't add up. Moves show the command through redo() without pushing
// it; the release pushes that same command. The angle does carry over from the last move unless
// Alt or the rotation handle sets it again.
void QoxGeometricCorrectionEditorController::onMouseMoveReleaseVSGrid(bool releasing, Vec2 p)
{
    if (!resize_)
        return;
    VirtScreenGridResizeCommand& command = *resize_;
    const Qt::KeyboardModifiers mods = modifiers();
    const float oldAngle = command.oldAngle;
    float angle = command.newAngle;
    // Alt turns the box so that the grabbed handle points at the cursor. With a handle direction
    // of 0, an old angle of 0.2 and the cursor at 0.5, handleStartAngle_ is 0.2 and the result is
    // 0.5 - 0.2 + 0.2 = 0.5.
    if (mods == Qt::AltModifier) {
        angle = Positive(std::atan2(p.y - pivot_.y, p.x - pivot_.x)) - handleStartAngle_ + oldAngle;
        // The press point is turned along with the box, so the distance measured from it below
        // holds only the stretching and not the turn.
        dragAnchor_ = pivot_ + Rotate(press_ - pivot_, angle - oldAngle);
    }
    Vec3 snapped{p.x, p.y, 0.0f};
    Vec2 d;
    // A snapped drag is measured from the handle's own place, which puts the handle exactly on the
    // edge. A free drag is measured from the press point, so a press slightly beside the handle
    // doesn't make it jump.
    if (snapToOuterEdge(snapped)) {
        d = Vec2{snapped.x, snapped.y} - handleAtPress_;
    } else {
        d = p - dragAnchor_;
        if (std::fabs(d.x) < 1e-6f && std::fabs(d.y) < 1e-6f) {
            if (releasing) {
                // Back where the gesture started: the preview is taken back
                // and nothing is kept.
                command.newRectangle = command.oldRectangle;
                command.newAngle = command.oldAngle;
                command.redo();
                resize_.reset();
            }
            return;
        }
    }
    // The half sizes are measured along the box's own axes, so the drag is turned back by the
    // box's angle before it is applied to them.
    const Vec2 local = Rotate(d, -angle);
    // Symmetric drags keep the centre and move both sides. The test is for exactly one key, so
    // Shift and Alt together count as neither.
    const bool symmetric = mods == Qt::ShiftModifier || mods == Qt::AltModifier;
    const Vec2 c = command.oldRectangle.centre;
    const Vec2 h = command.oldRectangle.half;
    Zel::Rectangle& out = command.newRectangle;
    switch (handle_) {
    case 0:
    case 2:
    case 4:
    case 6: {
        // Half of the drag goes to the centre and half to the half size, which keeps the opposite
        // corner still. With centre 0, half 0.5, sign +1 and a drag of 0.2, half becomes 0.6 and
        // the centre 0.1: the sides go from -0.5 and 0.5 to -0.5 and 0.7. The symmetric case
        // doubles the drag, giving half 0.7 around the old centre.
        const Vec2 sign = CornerSigns(handle_);
        const Vec2 l = symmetric ? local * 2.0f : local;
        out.centre = symmetric ? c : c + d * 0.5f;
        out.half = {h.x + sign.x * l.x * 0.5f, h.y + sign.y * l.y * 0.5f};
        // The height follows from the width here, so the vertical part of the drag has no effect
        // and the proportions from the press are kept.
        if (symmetric)
            out.half.y = out.half.x * boxAspect_;
        break;
    }
    case 1:
    case 5: {
        // Only the part of the drag across this side counts. Handle 1 sits on the low y side, so a
        // drag of -0.2 makes half.y larger by 0.1 and moves the centre by -0.1 along the box's y
        // axis, while the far side stays put.
        const float ly = symmetric ? local.y * 2.0f : local.y;
        out.centre = symmetric ? c : c + Rotate({0.0f, ly}, oldAngle) * 0.5f;
        out.half = {h.x, handle_ == 1 ? h.y - ly * 0.5f : h.y + ly * 0.5f};
        break;
    }
    case 3:
    case 7: {
        // As for handles 1 and 5, but along x: handle 3 is on the high side and grows with a
        // positive drag, handle 7 on the low side and grows with a negative one.
        const float lx = symmetric ? local.x * 2.0f : local.x;
        out.centre = symmetric ? c : c + Rotate({lx, 0.0f}, oldAngle) * 0.5f;
        out.half = {handle_ == 3 ? h.x + lx * 0.5f : h.x - lx * 0.5f, h.y};
        break;
    }
    // The rotation handle takes its angle straight from the cursor's direction, less the handle's
    // fixed offset. The rectangle is left alone and the snapped position plays no part.
    case 8:
        angle = std::atan2(p.y - pivot_.y, p.x - pivot_.x) - rotationOffset_;
        break;
    default:
        break;
    }
    command.newAngle = angle;
    if (!releasing) {
        command.redo();
        return;
    }
    // The release leaves resize_ empty, so later mouse moves return at the top until another
    // handle is pressed.
    Push(resize_.release());
}

// Snapping: the display's own square is all there is to snap to.

bool QoxGeometricCorrectionEditorController::snapToOuterEdge(Vec3& p) const
{
    // With snapping off the second test isn't run and p keeps its value.
    return snapping_ && SnapToCanvas(p, snapDistance_);
}

// Corrects the offset of a move of the whole grid so that a point on its outline lands on the
// display's edge. Inner points are not tried.
void QoxGeometricCorrectionEditorController::snapOnMove(Vec2& d) const
{
    if (!snapping_ || editor_ == nullptr)
        return;
    const QoxGeometryGrid* geometry = GridOf(editor_->GetCurrentGeometryCorrection());
    if (geometry == nullptr)
        return;
    // A snapped point changes d for the points tried after it, so the order matters and a later
    // snap builds on an earlier one. For a point at 0.9 and d 0.08, moved is 0.98; if that snaps
    // to 1.0, d becomes 0.1.
    const auto tryPoint = [&](const SWControlPoint& point) {
        Vec3 moved{point.position.x + d.x, point.position.y + d.y, 0.0f};
        if (snapToOuterEdge(moved))
            d = {moved.x - point.position.x, moved.y - point.position.y};
    };
    const auto& rows = geometry->GetGrid().GetCoreData().rows;
    if (rows.empty())
        return;
    // The first and last rows share one loop, and the size test guards against a last row that is
    // shorter than the first.
    for (size_t i = 0; i < rows.front().points.size(); ++i) {
        tryPoint(rows.front().points[i]);
        if (i < rows.back().points.size())
            tryPoint(rows.back().points[i]);
    }
    // Row 0 has been tried in full, so the left and right ends start at row 1.
    for (size_t row = 1; row < rows.size(); ++row) {
        if (rows[row].points.empty())
            continue;
        tryPoint(rows[row].points.front());
        tryPoint(rows[row].points.back());
    }
}

// The counterpart of snapOnMove for a drag of selected points: only the points listed in the
// running command are tried, and again each snap changes d for the next one.
void QoxGeometricCorrectionEditorController::snapGridControlPoints(Vec2& d) const
{
    if (!snapping_ || !pointMove_)
        return;
    QoxVirtualScreen* surface = pointMove_->getVirtualScreen(pointMove_->record);
    SWGridObject* grid = surface != nullptr ? VirtScreenGridCtrpMoveCommand::getGridObject(surface) : nullptr;
    if (grid == nullptr)
        return;
    const SWGridObjectCoreData& data = grid->GetCoreData();
    // The preview has already moved the stored positions by diffPosition, so that must come off
    // before the new offset goes on. A point stored at 0.5 with diffPosition 0.1 started at 0.4;
    // with d at 0.15 it is tried at 0.55 and not at 0.65.
    for (const ItemControlPointInfo& entry : pointMove_->controlPoints) {
        // Entries that don't fit the grid are passed over. The sign is tested first, because a
        // negative index cast to size_t would become a huge number.
        if (entry.row < 0 || entry.column < 0 || size_t(entry.row) >= data.rows.size() ||
            size_t(entry.column) >= data.rows[size_t(entry.row)].points.size())
            continue;
        // Where the point was when the drag started.
        const Vec2 start = data.rows[size_t(entry.row)].points[size_t(entry.column)].position - pointMove_->diffPosition;
        Vec3 moved{start.x + d.x, start.y + d.y, 0.0f};
        if (snapToOuterEdge(moved))
            d = {moved.x - start.x, moved.y - start.y};
    }
}

// Adding control points anywhere

void QoxGeometricCorrectionEditorController::EnableGridAddControlPointMode(bool on)
{
    // Observers hear only of real changes, so setting the same mode twice sends nothing.
    if (on == addPointMode_)
        return;
    // A move still under way is dropped without being pushed, since the next press is meant to
    // place a point.
    if (on) {
        move_.reset();
        pointMove_.reset();
        dragActive_ = false;
        panning_ = false;
    }
    addPointMode_ = on;
    removeGhostPoints();
    GeometricCorrectionEditorControllerNotifier::Data data;
    data.addPointMode = on;
    // The inspector listens to this and sets its add-point button to match, which matters when the
    // mode ends through a press in the view.
    notifier_.NotifyObservers(&data);
}

void QoxGeometricCorrectionEditorController::removeGhostPoints()
{
    QoxGeometryGrid* geometry = editor_ != nullptr ? GridOf(editor_->GetCurrentGeometryCorrection()) : nullptr;
    if (geometry == nullptr)
        return;
    geometry->GetGrid().ghostPoints.clear();
    geometry->SendGhostControlPointUpdate();
}

bool QoxGeometricCorrectionEditorController::onGridMouseDownAddPointAnyWhere(Vec2 p)
{
    // One press ends the mode, whether or not it adds a point; this also clears the ghost points
    // before the grid changes.
    EnableGridAddControlPointMode(false);
    QoxGeometricCorrection* correction = editable();
    QoxGeometryGrid* geometry = GridOf(correction);
    if (geometry == nullptr)
        return false;
    std::vector<SSWGRIDTEXCORESOLVE> results;
    geometry->GetGrid().ResolveVertexPosToTexcoordPos(p, results, true, &handleRadius_);
    if (results.empty())
        return false;
    auto* command = new VirtScreenGridModCommand(*manager_, *selection_, itemRecord(*correction),
                                                 VirtScreenGridModCommand::kAddControlPoints, false);
    command->setNewAnywhereControlPoints(results);
    Push(command);
    return true;
}

// Shows in advance what a press here would add: the point itself and the rest of the column and
// row that the grid needs to stay complete. No hit clears the ghosts.
void QoxGeometricCorrectionEditorController::onGridMouseMoveAddPointAnyWhere(Vec2 p)
{
    QoxGeometryGrid* geometry = GridOf(editable());
    if (geometry == nullptr)
        return;
    SWGridObject& grid = geometry->GetGrid();
    std::vector<SSWGRIDTEXCORESOLVE> results;
    grid.ResolveVertexPosToTexcoordPos(p, results, false, &handleRadius_);
    if (results.empty()) {
        grid.ghostPoints.clear();
        geometry->SendGhostControlPointUpdate();
        return;
    }
    const auto& rows = grid.GetCoreData().rows;
    std::vector<GPU::VERTEX_3P2T> ghosts;
    // The position starts as zero and only u and v are given, so UpdatePoint has to see the vertex
    // before it is stored.
    const auto place = [&](float u, float v) {
        GPU::VERTEX_3P2T vertex{0.0f, 0.0f, 0.0f, u, v};
        grid.UpdatePoint(vertex);
        ghosts.push_back(vertex);
    };
    for (const SSWGRIDTEXCORESOLVE& result : results) {
        const float u = result.uvResult.x;
        const float v = result.uvResult.y;
        place(u, v);
        if (rows.empty() || rows.front().points.empty())
            continue;
        // On an existing column segment no new column is needed, and only the other direction can
        // still add points.
        if (!result.onVerticalSegment) {
            // The new column's points, one on every row.
            const auto& first = rows.front().points;
            // k is the segment of the first row that holds u, or the last point if none does. With
            // columns at 0, 0.5 and 1, a u of 0.7 gives k = 1.
            size_t k = first.size() - 1;
            for (size_t i = 0; i + 1 < first.size(); ++i) {
                if (first[i].uv.x <= u && u <= first[i + 1].uv.x) {
                    k = i;
                    break;
                }
            }
            // Each row lends the v of its own point k. A row whose v equals the result's is
            // skipped, because that ghost was placed above.
            for (const SWControlPoints& row : rows)
                if (k < row.points.size() && row.points[k].uv.y != v)
                    place(u, row.points[k].uv.y);
        }
        // The same for rows. Here v may rise or fall from row to row, hence the min and max around
        // the test.
        if (!result.onHorizontalSegment) {
            // The new row's points, one on every column.
            size_t r = rows.size() - 1;
            for (size_t i = 0; i + 1 < rows.size(); ++i) {
                if (rows[i].points.empty() || rows[i + 1].points.empty())
                    continue;
                const float a = rows[i].points.front().uv.y;
                const float b = rows[i + 1].points.front().uv.y;
                if (std::min(a, b) <= v && v <= std::max(a, b)) {
                    r = i;
                    break;
                }
            }
            // A column at exactly u is skipped, since its ghost exists already.
            for (const SWControlPoint& point : rows[r].points)
                if (point.uv.x != u)
                    place(point.uv.x, v);
        }
    }
    grid.ghostPoints = std::move(ghosts);
    geometry->SendGhostControlPointUpdate();
}

// Keys

void QoxGeometricCorrectionEditorController::KeyPress(QKeyEvent* event)
{
    QoxGeometricCorrection* correction = editable();
    const int key = event->key();
    if (correction == nullptr || !IsArrow(key))
        return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    float pixels = 1.0f;
    // Ctrl is tested first and wins when Alt is held too: 0.1 pixel with Ctrl, 10 with Alt,
    // otherwise 1.
    if (mods & Qt::ControlModifier)
        pixels = 0.1f;
    else if (mods & Qt::AltModifier)
        pixels = 10.0f;
    const Vec2 size = editor_->GetPixelDimensions();
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // sizes, before the divisions below.
    if (!(size.x > 0.0f) || !(size.y > 0.0f))
        return;
    // The display is 2 units wide and high, so a pixel is 2 / size: at 1920 pixels across, one
    // step is about 0.00104.
    const Vec2 d = ArrowDelta(key, {pixels * 2.0f / size.x, pixels * 2.0f / size.y});
    const ItemIDInfo item = itemRecord(*correction);
    if (!onKeyPressVSGrid(key, *correction, item, d))
        moveSelection(item, d);
    event->accept();
}

// Tries the selected box handle first and then the selected points. False means neither was there,
// and KeyPress then moves the whole correction.
bool QoxGeometricCorrectionEditorController::onKeyPressVSGrid(int, QoxGeometricCorrection& correction,
                                                              const ItemIDInfo& item, Vec2 d)
{
    QoxGeometryGrid* geometry = GridOf(&correction);
    if (geometry == nullptr)
        return false;
    const int handle = correction.GetSelectedCornerBox();
    if (handle >= 0 && handle <= 7) {
        // An unfinished mouse resize is dropped, so it can't go on from a rectangle that this step
        // has changed.
        resize_.reset();
        auto command = std::make_unique<VirtScreenGridResizeCommand>(*manager_, *selection_, item);
        const Zel::Rectangle from = geometry->GetBox();
        const float angle = geometry->GetAngle();
        command->oldRectangle = from;
        command->oldAngle = command->newAngle = angle;
        Zel::Rectangle& to = command->newRectangle;
        // The copy comes first because the side handles below change only one of the two half
        // sizes.
        to = from;
        const Vec2 local = Rotate(d, -angle);
        switch (handle) {
        case 0:
        case 2:
        case 4:
        case 6: {
            // Same arithmetic as an unsymmetric mouse drag: the centre takes half the step and the
            // opposite corner stays where it is.
            const Vec2 sign = CornerSigns(handle);
            to.centre = from.centre + d * 0.5f;
            to.half = {from.half.x + sign.x * local.x * 0.5f, from.half.y + sign.y * local.y * 0.5f};
            break;
        }
        case 1:
        case 5:
            to.centre = from.centre + Rotate({0.0f, local.y}, angle) * 0.5f;
            to.half.y = handle == 1 ? from.half.y - local.y * 0.5f : from.half.y + local.y * 0.5f;
            break;
        // Only 3 and 7 get here, as the range was tested above.
        default:
            to.centre = from.centre + Rotate({local.x, 0.0f}, angle) * 0.5f;
            to.half.x = handle == 3 ? from.half.x + local.x * 0.5f : from.half.x - local.x * 0.5f;
            break;
        }
        Push(command.release());
        return true;
    }
    SWGridObject& grid = geometry->GetGrid();
    if (!grid.AreThereAnyControlPointsSelected())
        return false;
    ControlPointList list;
    // True is returned although nothing moves; false would make KeyPress move the whole correction
    // instead of the points.
    if (!ListSelectedControlPoints(grid, list)) {
        ZEL_LOG_INFO("A step of more than %zu control points is refused", kMaxListedControlPoints);
        return true;
    }
    pointMove_.reset();
    auto command = std::make_unique<VirtScreenGridCtrpMoveCommand>(*manager_, *selection_, item, false);
    command->setControlPointList(list);
    command->setDiffPosition(d);
    Push(command.release());
    return true;
}

// A key step becomes a command of its own and is pushed at once, without a preview; a mouse move
// that is still open is dropped first.
void QoxGeometricCorrectionEditorController::moveSelection(const ItemIDInfo& item, Vec2 d)
{
    move_.reset();
    auto command = std::make_unique<VirtScreenMoveCommand>(*manager_, *selection_, ITEM_GEOMETRIC_CORRECTION);
    command->records.push_back(item);
    // Found by its ids whenever it runs.
    command->SetVSPointerToNull();
    command->toOffset = d;
    Push(command.release());
}

// Tab steps through the box handles and Ctrl+Tab through the control points. The new choice is
// what the next arrow key acts on.
void QoxGeometricCorrectionEditorController::KeyReleaseTab()
{
    QoxGeometricCorrection* correction = editable();
    if (correction == nullptr)
        return;
    if (!(modifiers() & Qt::ControlModifier)) {
        correction->SelectNextCornerBox(true);
        return;
    }
    if (QoxGeometryGrid* geometry = GridOf(correction)) {
        geometry->GetGrid().SelectNextControlPoint();
        geometry->SendControlPointSelectionUpdate();
    }
}
