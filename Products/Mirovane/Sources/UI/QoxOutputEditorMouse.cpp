// Selecting, moving and transforming with the mouse in the output editor.
#include <algorithm>
#include <cmath>

#include <QMouseEvent>

#include "Model/QoxOutputEditor.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/Commands/VirtScreenCommands.h"
#include "UI/Commands/VirtScreenGridCommands.h"
#include "UI/QoxOutputEditorController.h"
#include "UI/QoxSelectionController.h"

using namespace QoxEditorInteraction;

namespace {

// Shared by the click test and the rubber band, so both skip the same surfaces: hidden, locked or
// removed ones.
bool Takes(const QoxVirtualScreen& surface) { return surface.IsVisible() && !surface.IsLocked() && !surface.IsRemoved(); }

// The selected flag is stored in editTarget, which MousePress() later reads to tell a click on the
// selection from a click on another surface.
ItemIDInfo OutputRecord(QoxVirtualScreenOutput& surface, Qoxuid group, bool selected)
{
    ItemIDInfo record;
    record.object = &surface;
    record.id = surface.GetId();
    record.parentId = group;
    record.type = ITEM_VS_OUTPUT;
    record.editTarget = selected;
    return record;
}

ItemIDInfo SamplingRecord(QoxVirtualScreenSampling& surface, Qoxuid group)
{
    ItemIDInfo record;
    record.object = &surface;
    record.id = surface.GetId();
    record.parentId = group;
    record.type = ITEM_VS_SAMPLING;
    return record;
}

SRubberBand ClearedBox() { return SRubberBand{}; }

// finishMove() and others keep using the raw pointer after this call to complete the command's
// data.
void Push(QoxCommand* command) { QoxUndoService::Instance().Push(command, false); }

} // namespace

// Collects the surfaces whose bounding box, widened by the hit margin, contains the point. This is
// a coarse test; MousePress() narrows it down with the polygon of each surface.
QoxOutputEditorController::Hits QoxOutputEditorController::virtualScreenAABBPointTest(Vec2 p) const
{
    Hits hits;
    const auto& selected = selection_->GetSelectedVirtualScreenOutputs();
    hits.selectionEmpty = selected.empty();
    const auto& order = group_->GetDrawingOrder();
    // Walks the drawing order backwards, so the surface drawn last, which lies on top, comes first
    // in the result.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        QoxVirtualScreenOutput* surface = *it;
        if (surface == nullptr || !Takes(*surface) || !surface->IsInAABB(p, pick_.hitMargin))
            continue;
        const bool isSelected = selected.count(surface->GetId()) != 0;
        hits.anySelected = hits.anySelected || isSelected;
        hits.outputs.push_back(OutputRecord(*surface, group_->GetId(), isSelected));
        if (QoxVirtualScreenSampling* sampling = surface->GetSampling())
            hits.samplings.push_back(SamplingRecord(*sampling, group_->GetId()));
        else
            hits.samplings.push_back(ItemIDInfo{});
    }
    return hits;
}

// Starts a band of zero size at the press point. Later handlers find the starting corner again as
// centre minus half size, so both values must be set here even though the band is not yet active.
void QoxOutputEditorController::onRubberBandMousePress(Vec2 p)
{
    SRubberBand band;
    band.active = false;
    band.centre = p;
    band.halfSize = {0.0f, 0.0f};
    editor_->SetRubberBand(band);
    surfaceBand_ = true;
}

void QoxOutputEditorController::clearSelectionBox() { editor_->SetSelectionAABB(ClearedBox(), true); }

void QoxOutputEditorController::changeSelection(const ItemIDInfoList& outputs, const ItemIDInfoList& samplings)
{
    selection_->GraphicalEditorSelectionChanged({outputs.data(), outputs.size()}, {samplings.data(), samplings.size()});
}

// Returns a copy, which stays usable after the selection has been changed.
ItemIDInfoList QoxOutputEditorController::selectedOutputRecords() const
{
    ItemIDInfoList records;
    for (const auto& [id, record] : selection_->GetSelectedVirtualScreenOutputs())
        records.push_back(record);
    return records;
}

// Handles a right press that ends the add mode or lands while a single grid is being edited, and
// returns true if the press is used up. On a grid it also starts a band for selecting control
// points, so a right drag selects and a right click can open a menu.
bool QoxOutputEditorController::rightButtonPressed(Vec2 p)
{
    if (addPointAnywhere_) {
        EnableGridAddControlPointMode(false);
        return true;
    }
    QoxVirtualScreenOutput* surface = singleSelectedOutput();
    if (surface == nullptr || !surface->IsVisible() || surface->IsLocked() || surface->GetGeometryType() != VSGEOM_GRID)
        return false;
    auto* grid = dynamic_cast<QoxGeometryGrid*>(surface->GetGeometry());
    if (grid == nullptr)
        return false;
    // Selected points are cleared first and no menu is asked for. A further right click, with
    // nothing left selected, requests the surface menu.
    if (grid->GetGrid().AreThereAnyControlPointsSelected()) {
        grid->GetGrid().DeSelectAllControlPoints();
        grid->SendControlPointSelectionUpdate();
    } else {
        wantSurfaceMenu_ = true;
    }
    controlPointBand_ = true;
    selection_->RecalcMultiSelectionBoxes();
    onRubberBandMousePress(p);
    // Must follow onRubberBandMousePress(), which switches surfaceBand_ on; this band is meant for
    // control points, not for surfaces.
    surfaceBand_ = false;
    clearSelectionBox();
    return true;
}

// Decides what the press starts, in a fixed order: panning, the right button on a grid, adding a
// point, a handle of the selection box, a handle of the single selected surface, and last a change
// of selection or a move. The first that accepts returns. Drags are prepared as a command here,
// driven by MouseMove() and finished by MouseRelease().
void QoxOutputEditorController::MousePress(QMouseEvent* event)
{
    moved_ = true;
    const Qt::KeyboardModifiers mods = modifiers();
    pressX_ = event->localPos().x();
    pressY_ = event->localPos().y();
    const Vec2 p = toIdentity(pressX_, pressY_);
    if (!hasValidGroup())
        return;
    p0_ = p;
    buttonDown_ = true;
    controlPointBand_ = false;
    wantSurfaceMenu_ = false;
    wantEditorMenu_ = false;
    // MouseRelease() switches the mode off before it considers the menu, so the state at the press
    // is remembered here.
    addPointAtPress_ = addPointAnywhere_;
    const Qt::MouseButton button = event->button();
    const bool right = button == Qt::RightButton;

    // Control with the left button pans just like the middle button. The Control tests further
    // down are therefore reached only with other buttons.
    if (button == Qt::MiddleButton || (button == Qt::LeftButton && mods == Qt::ControlModifier)) {
        EnableGridAddControlPointMode(false);
        const QoxEditorSpaceSettings& settings = editor_->GetEditorSpaceSettings();
        // The pan at the press is the fixed base from which pannedSettings() works out each later
        // position.
        panAtPress_ = {settings.panX, settings.panY};
        panning_ = true;
        return;
    }
    if (right && rightButtonPressed(p))
        return;
    if (addPointAnywhere_ && onGridMouseDownAddPointAnyWhere(p))
        return;

    if (!right && editor_->GetSelectionAABB().active) {
        handle_ = -1;
        const QoxEditor::Handles& handles = editor_->GetSelectionHandles();
        // The first handle whose box contains the point wins. cornerBox is used as a half size:
        // the point may lie that far away on either side of the handle.
        for (int i = 0; i < 8 && handle_ < 0; ++i) {
            if (std::fabs(handles[size_t(i)].x - p.x) <= pick_.cornerBox.x &&
                std::fabs(handles[size_t(i)].y - p.y) <= pick_.cornerBox.y)
                handle_ = i;
        }
        // The rotation handle has index 8 and is tried only when none of the eight resize handles
        // was hit.
        if (handle_ < 0) {
            const Vec2 rotation = SelectionRotationHandle();
            if (std::fabs(rotation.x - p.x) <= pick_.cornerBox.x && std::fabs(rotation.y - p.y) <= pick_.cornerBox.y)
                handle_ = 8;
        }
        SRubberBand box = editor_->GetSelectionAABB();
        box.spareId = handle_;
        editor_->SetSelectionAABB(box, true);
        if (handle_ == 8) {
            selection_->RecalcMultiSelectionBoxes();
            rotate_ = std::make_unique<VirtScreenRotateCommand>(*manager_, *selection_,
                                                                selection_->GetSelectedVirtualScreenOutputs(),
                                                                ITEM_VS_OUTPUT);
            // The angle at the press is taken as zero, so grabbing the handle slightly off its
            // middle does not make the selection jump.
            handleStartAngle_ = ScreenAngle(p, rotate_->rotationCentre, aspect_);
            dragPending_ = true;
            const SRubberBand& now = editor_->GetSelectionAABB();
            // Height divided by width at the start of the drag, which the resize uses to keep the
            // proportions. A box without width falls back to 1 to avoid dividing by zero.
            boxAspect_ = now.halfSize.x != 0.0f ? now.halfSize.y / now.halfSize.x : 1.0f;
            return;
        }
        if (handle_ >= 0) {
            resize_ = std::make_unique<VirtScreenResizeCommand>(*manager_, *selection_, ITEM_VS_OUTPUT);
            const SRubberBand& now = editor_->GetSelectionAABB();
            resize_->oldBox = Zel::Rectangle{now.centre, now.halfSize};
            // Old and new box start out equal, so the command describes no change until the
            // pointer moves.
            resize_->newBox = resize_->oldBox;
            for (const auto& [id, record] : selection_->GetSelectedVirtualScreenOutputs()) {
                resize_->records.push_back(record);
                QoxVirtualScreen* surface = FindVirtScreenObject(manager_, record, ITEM_VS_OUTPUT);
                // A surface that cannot be found gets an empty rectangle, so that records and
                // start rectangles still match by index.
                resize_->startRectangles.push_back(surface != nullptr ? surface->GetAABB() : Zel::Rectangle{});
            }
            resize_->StartResize();
            dragPending_ = true;
            boxAspect_ = now.halfSize.x != 0.0f ? now.halfSize.y / now.halfSize.x : 1.0f;
            selection_->RecalcMultiSelectionBoxes();
            return;
        }
    }

    Hits hits = virtualScreenAABBPointTest(p);
    // A press on empty ground drops the selection and starts a surface band. With the right button
    // it also asks for the editor menu.
    if (hits.outputs.empty()) {
        onRubberBandMousePress(p);
        clearSelectionBox();
        changeSelection({}, {});
        selection_->RecalcMultiSelectionBoxes();
        wantEditorMenu_ = right;
        return;
    }
    // Copied before changeSelection() can alter the selection; the toggle below rebuilds the new
    // selection from this list.
    const ItemIDInfoList copied = selectedOutputRecords();
    // A single selected surface may claim the press first, even when another surface lies on top
    // of it. Its handles would otherwise be out of reach under an overlap.
    if (!right && copied.size() == 1) {
        for (const ItemIDInfo& hit : hits.outputs) {
            if (!hit.editTarget)
                continue;
            // OutputRecord() stored a QoxVirtualScreenOutput pointer, so the cast goes back to
            // exactly that type first. The second cast to the base class can then adjust the
            // address correctly.
            auto* surface = static_cast<QoxVirtualScreen*>(static_cast<QoxVirtualScreenOutput*>(hit.object));
            bool taken = false;
            switch (surface->GetGeometryType()) {
            case VSGEOM_TRIANGLE:
                taken = onMousePressVSTriangle(p, *surface, hit);
                break;
            case VSGEOM_ROTRECTANGLE:
                taken = onMousePressVSRotRectangle(p, *surface, hit);
                break;
            case VSGEOM_GRID:
                taken = onMousePressVSGrid(p, *surface, hit);
                break;
            default:
                break;
            }
            if (taken)
                return;
            // At most one hit can be the selected surface here, so there is no point in searching
            // further.
            break;
        }
    }

    ItemIDInfoList clickOutputs;
    ItemIDInfoList clickSamplings;
    bool onSelection = false;
    for (size_t i = 0; i < hits.outputs.size(); ++i) {
        auto* surface = static_cast<QoxVirtualScreenOutput*>(hits.outputs[i].object);
        // The bounding box may reach well beyond a rotated or warped shape, so the polygon has the
        // final say. The loop ends at the first match, which means that at most the topmost
        // surface under the point counts as clicked.
        if (!surface->IsInVSPolygon(p))
            continue;
        clickOutputs.push_back(hits.outputs[i]);
        if (hits.samplings[i].object != nullptr)
            clickSamplings.push_back(hits.samplings[i]);
        if (hits.outputs[i].editTarget) {
            onSelection = true;
        } else {
            // A surface about to be newly selected starts without a chosen handle or control
            // points; leftovers would otherwise receive the next key or drag.
            handle_ = -1;
            if (auto* grid = surface->GetGeometryType() == VSGEOM_GRID
                                 ? dynamic_cast<QoxGeometryGrid*>(surface->GetGeometry())
                                 : nullptr) {
                grid->GetGrid().DeSelectAllControlPoints();
                grid->SendControlPointSelectionUpdate();
            }
            surface->SetSelectedCornerBox(-1, true);
        }
        break;
    }

    // Shift or Control must be the only modifier held, because the comparison is for equality.
    // Control needs a surface under the point, while Shift toggles even without one and then keeps
    // the selection.
    const bool toggle = mods == Qt::ShiftModifier || (mods == Qt::ControlModifier && !clickOutputs.empty());
    if (toggle) {
        const Qoxuid clicked = clickOutputs.empty() ? Qoxuid(0) : clickOutputs.front().id;
        if (onSelection) {
            // The clicked surface was already selected, so it is removed from the list, and the
            // loop below skips it as well.
            clickOutputs.clear();
            clickSamplings.clear();
        }
        // Adds back the rest of the former selection. With A and B selected, a toggle on B leaves
        // A, and a toggle on C gives C, A and B. Records from other groups are dropped.
        for (const ItemIDInfo& record : copied) {
            if (record.parentId != group_->GetId() || (!clickOutputs.empty() && record.id == clicked) ||
                (onSelection && record.id == clicked))
                continue;
            QoxVirtualScreenOutput* surface = group_->GetVirtualScreenOutput(record.id);
            if (surface == nullptr)
                continue;
            clickOutputs.push_back(OutputRecord(*surface, group_->GetId(), true));
            if (QoxVirtualScreenSampling* sampling = surface->GetSampling())
                clickSamplings.push_back(SamplingRecord(*sampling, group_->GetId()));
        }
        changeSelection(clickOutputs, clickSamplings);
        if (clickOutputs.empty()) {
            onRubberBandMousePress(p);
            wantEditorMenu_ = right;
        }
    } else if (mods == Qt::ControlModifier || clickOutputs.empty()) {
        onRubberBandMousePress(p);
        changeSelection({}, {});
    } else if (!onSelection) {
        changeSelection(clickOutputs, clickSamplings);
    }

    selection_->RecalcMultiSelectionBoxes();
    // Read after the selection has been updated, so one press can both select a surface and start
    // moving it.
    if (!selection_->GetSelectedVirtualScreenOutputs().empty()) {
        if (right) {
            wantSurfaceMenu_ = true;
        } else {
            move_ = std::make_unique<VirtScreenMoveCommand>(*manager_, *selection_, ITEM_VS_OUTPUT);
            // The records are fixed at the press; the move goes on with these surfaces until the
            // release.
            move_->records = selectedOutputRecords();
            dragPending_ = true;
        }
    }
}

// Replaces the selection with the surfaces that lie completely inside the band. As this runs again
// on each mouse move, surfaces drop out when the band shrinks. The start corner comes from the
// stored band, so that must not be cleared first.
void QoxOutputEditorController::selectInRubberBand(Vec2 p)
{
    const Vec2 anchor = editor_->GetRubberBand().centre - editor_->GetRubberBand().halfSize;
    // The pointer may be on any side of the start corner, so the corners are sorted first. From
    // (0.6, 0.5) to (0.2, 0.1) the band has its centre at (0.4, 0.3) and half sizes of 0.2 by 0.2.
    const Vec2 low{std::min(anchor.x, p.x), std::min(anchor.y, p.y)};
    const Vec2 high{std::max(anchor.x, p.x), std::max(anchor.y, p.y)};
    const Zel::Rectangle band{(low + high) * 0.5f, (high - low) * 0.5f};
    ItemIDInfoList outputs;
    ItemIDInfoList samplings;
    for (const auto& [id, surface] : group_->GetVirtualScreenOutputs()) {
        if (surface == nullptr || !Takes(*surface) || !surface->IsAABBContainedIn(band))
            continue;
        outputs.push_back(OutputRecord(*surface, group_->GetId(), false));
        if (QoxVirtualScreenSampling* sampling = surface->GetSampling())
            samplings.push_back(SamplingRecord(*sampling, group_->GetId()));
    }
    changeSelection(outputs, samplings);
}

// Serves whichever mode the press started. The add mode comes first, then panning, then a band,
// and a pending drag last; the first that applies ends the call.
void QoxOutputEditorController::MouseMove(QMouseEvent* event)
{
    if (editor_ == nullptr)
        return;
    const Vec2 p = toIdentity(event->localPos().x(), event->localPos().y());
    editor_->SetFullscreenMousePos(p);
    if (addPointAnywhere_) {
        onGridMouseMoveAddPointAnyWhere(p);
        return;
    }
    if (panning_) {
        // Stays set until the release, so that the editor's own pan changes are ignored for the
        // length of the drag.
        ignoreSpaceNotifications_ = true;
        editor_->SetEditorSpaceSettings(pannedSettings(p), false);
        return;
    }
    if (group_ == nullptr)
        return;
    const Vec2 anchor = editor_->GetRubberBand().centre - editor_->GetRubberBand().halfSize;
    if (controlPointBand_ || surfaceBand_) {
        SRubberBand band;
        band.active = true;
        band.centre = (anchor + p) * 0.5f;
        // The half size keeps its sign, which is what lets the start corner be recovered. From
        // (0.2, 0.3) to (0.6, 0.1) the centre is (0.4, 0.2) and the half size (0.2, -0.1);
        // subtracting them gives (0.2, 0.3) again.
        band.halfSize = (p - anchor) * 0.5f;
        // Marks the band as one for control points (1) or for surfaces (0).
        band.spareValue = controlPointBand_ ? 1.0f : 0.0f;
        editor_->SetRubberBand(band);
        if (controlPointBand_) {
            onGridControlPointRubberBandMouseMove(band, p);
        } else {
            selectInRubberBand(p);
            selection_->RecalcMultiSelectionBoxes();
        }
        return;
    }
    if (!dragPending_)
        return;
    moved_ = true;
    drivePending(p, false);
}

// Passes the pointer to the first command that exists, and to no other. The handlers shown here
// let go of their command on release, so it does not stand in the way of the next drag.
void QoxOutputEditorController::drivePending(Vec2 p, bool releasing)
{
    if (move_) {
        releasing ? finishMove(p) : driveMove(p);
    } else if (resize_) {
        onMouseMoveMultipleResize(p, releasing);
    } else if (rotate_) {
        onMouseMoveMultipleRotate(p, releasing);
    } else if (triangle_) {
        onMouseMoveReleaseVSTriangle(p, releasing);
    } else if (rotRectangle_) {
        onMouseMoveReleaseVSRotRectangle(p, releasing);
    } else if (controlPointMove_) {
        driveControlPointMove(p, releasing);
    } else if (gridResize_) {
        onMouseMoveReleaseVSGrid(p, releasing);
    }
}

// Works from the pan and pointer at the press, not from the last move, so rounding does not add
// up. Dragging 0.1 to the right lowers panX by 0.1.
QoxEditorSpaceSettings QoxOutputEditorController::pannedSettings(Vec2 p) const
{
    QoxEditorSpaceSettings settings = editor_->GetEditorSpaceSettings();
    settings.panX = panAtPress_.x - (p.x - p0_.x);
    settings.panY = panAtPress_.y - (p.y - p0_.y);
    return settings;
}

// Moves the surfaces live without an undo entry. The difference is what remains beyond the offset
// already applied: with 0.25 applied and the pointer 0.30 from the press, 0.05 goes through the
// snapping, and the command then runs from 0.25 to its new offset.
void QoxOutputEditorController::driveMove(Vec2 p)
{
    Vec2 d = (p - p0_) - move_->toOffset;
    snapOnMove(d);
    // Must come before toOffset is changed, or the starting point of this step would be lost.
    move_->fromOffset = move_->toOffset;
    move_->toOffset = move_->toOffset + d;
    move_->redo();
}

// Ends a move with a single undo entry for the whole drag, or with none if the surfaces end up
// where they began.
void QoxOutputEditorController::finishMove(Vec2 p)
{
    Vec2 d = (p - p0_) - move_->toOffset;
    // When the pointer has hardly moved since the last step, the position is taken as it is and
    // not snapped again.
    if (std::fabs(d.x) > 0.0001f || std::fabs(d.y) > 0.0001f)
        snapOnMove(d);
    const Vec2 total = move_->toOffset + d;
    if (std::fabs(total.x) >= 1e-6f || std::fabs(total.y) >= 1e-6f) {
        move_->fromOffset = move_->toOffset;
        move_->toOffset = total;
        VirtScreenMoveCommand* command = move_.release();
        Push(command);
        // During the push fromOffset holds what was already applied. Afterwards it is set to zero,
        // so that the entry on the undo stack covers the whole drag and not just its last step.
        command->fromOffset = {0.0f, 0.0f};
    } else {
        // Back to where the drag started, then forgotten.
        move_->fromOffset = move_->toOffset;
        move_->toOffset = {0.0f, 0.0f};
        move_->redo();
        move_.reset();
    }
}

// Unlike driveMove(), the difference is measured from the press and snapped as a whole each time.
// The previous difference is saved before the new one is set, so the command knows how much is
// already applied.
void QoxOutputEditorController::driveControlPointMove(Vec2 p, bool releasing)
{
    Vec2 d = p - p0_;
    snapGridControlPoints(d);
    if (!releasing) {
        controlPointMove_->setDiffPrevPosition(controlPointMove_->diffPosition);
        controlPointMove_->setDiffPosition(d);
        controlPointMove_->redo();
        return;
    }
    if (std::fabs(d.x) >= 1e-6f || std::fabs(d.y) >= 1e-6f) {
        controlPointMove_->setDiffPrevPosition(controlPointMove_->diffPosition);
        controlPointMove_->setDiffPosition(d);
        VirtScreenGridCtrpMoveCommand* command = controlPointMove_.release();
        Push(command);
        // Set to zero after the push for the same reason as in finishMove(): the entry then
        // reaches back to the start of the drag.
        command->setDiffPrevPosition({0.0f, 0.0f});
    } else {
        // A drag that ends at its start sets the points back to a zero difference and leaves no
        // undo entry.
        controlPointMove_->setDiffPrevPosition(controlPointMove_->diffPosition);
        controlPointMove_->setDiffPosition({0.0f, 0.0f});
        controlPointMove_->redo();
        controlPointMove_.reset();
    }
}

// Finishes what the press began: panning, a control point band, a surface band or a drag. The
// first two return early. A menu is shown last, and only for a right press and release that count
// as a click.
void QoxOutputEditorController::MouseRelease(QMouseEvent* event)
{
    const double x = event->localPos().x();
    const double y = event->localPos().y();
    const Vec2 p = toIdentity(x, y);
    // Any release ends the add mode, even one that placed no point.
    EnableGridAddControlPointMode(false);
    const bool click = IsClick(pressX_, pressY_, x, y);
    const bool right = event->button() == Qt::RightButton;
    if (editor_ == nullptr)
        return;
    if (panning_) {
        // Listening is resumed before the final settings are sent, unlike during the drag, where
        // notifications are ignored.
        ignoreSpaceNotifications_ = false;
        editor_->SetEditorSpaceSettings(pannedSettings(p), true);
        panning_ = false;
        buttonDown_ = false;
        return;
    }
    const Vec2 anchor = editor_->GetRubberBand().centre - editor_->GetRubberBand().halfSize;
    if (controlPointBand_) {
        SRubberBand band;
        band.active = false;
        band.centre = (anchor + p) * 0.5f;
        band.halfSize = (p - anchor) * 0.5f;
        band.spareValue = 1.0f;
        editor_->SetRubberBand(band);
        // The closing position is evaluated once more, since the release may come at a point that
        // no move reported.
        onGridControlPointRubberBandMouseMove(band, p);
        controlPointBand_ = false;
        surfaceBand_ = false;
        buttonDown_ = false;
        if (click && !addPointAtPress_ && right)
            showContextMenu();
        return;
    }
    controlPointBand_ = false;
    panning_ = false;
    buttonDown_ = false;
    if (surfaceBand_) {
        if (group_ != nullptr)
            selectInRubberBand(p);
        // Cleared after the selection was made, because selectInRubberBand() reads the start
        // corner from this band.
        editor_->SetRubberBand(ClearedBox());
        surfaceBand_ = false;
    }
    if (dragPending_) {
        drivePending(p, true);
        dragPending_ = false;
    }
    if (click && right)
        showContextMenu();
}

// Resizes the selection box about its fixed centre. The direction from the centre to the press
// point tells which sides were grabbed, and the proportions from the press are kept.
void QoxOutputEditorController::onMouseMoveMultipleResize(Vec2 p, bool releasing)
{
    const Vec2 d = p - p0_;
    const Vec2 c = resize_->oldBox.centre;
    const Vec2 h = resize_->oldBox.half;
    float left = c.x - h.x;
    float right = c.x + h.x;
    float bottom = c.y - h.y;
    float top = c.y + h.y;
    Vec2 u = p0_ - c;
    const float length = std::sqrt(u.x * u.x + u.y * u.y);
    // A press exactly on the centre has no direction; zero avoids the division and leaves the
    // grabbed sides unmoved.
    u = length > 0.0f ? u * (1.0f / length) : Vec2{0.0f, 0.0f};
    if (u.y < -0.001f)
        bottom += 2.0f * d.y;
    else if (u.y > 0.001f)
        top += 2.0f * d.y;
    if (u.x < -0.001f)
        left += 2.0f * d.x;
    else if (u.x > 0.001f)
        right += 2.0f * d.x;
    // The axis on which the press lies further from the centre leads, and the other extent is
    // derived from it through boxAspect_.
    if (std::fabs(u.y) <= std::fabs(u.x)) {
        const float height = (right - left) * boxAspect_;
        if (u.x < 0.01f)
            bottom = top - height;
        else
            top = bottom + height;
    } else {
        // A box that had no height has a ratio of zero and cannot be divided by it; its width is
        // then kept.
        const float width = boxAspect_ != 0.0f ? (top - bottom) / boxAspect_ : right - left;
        if (u.y < 0.01f)
            left = right - width;
        else
            right = left + width;
    }
    const Vec2 half{(right - left) * 0.5f, (top - bottom) * 0.5f};
    resize_->newBox = Zel::Rectangle{c, half};
    if (!releasing) {
        resize_->redo();
        return;
    }
    VirtScreenResizeCommand* command = resize_.release();
    Push(command);
    // The end rectangles can be read only after the push, and they follow the order of the
    // records.
    command->endRectangles.clear();
    for (const ItemIDInfo& record : command->records) {
        QoxVirtualScreen* surface = FindVirtScreenObject(manager_, record, ITEM_VS_OUTPUT);
        command->endRectangles.push_back(surface != nullptr ? surface->GetAABB() : Zel::Rectangle{});
    }
}

void QoxOutputEditorController::onMouseMoveMultipleRotate(Vec2 p, bool releasing)
{
    // The angle is measured from the press and not from the last move, so repeated redo() calls do
    // not add up small errors.
    rotate_->rotationAngle = ScreenAngle(p, rotate_->rotationCentre, aspect_) - handleStartAngle_;
    if (!releasing) {
        rotate_->redo();
        return;
    }
    if (rotate_->rotationAngle != 0.0f) {
        Push(rotate_.release());
    } else {
        // At exactly zero the surfaces are set back to their starting angle and the command is
        // dropped, so that a mere click on the handle leaves no undo entry.
        rotate_->redo();
        rotate_.reset();
    }
}
