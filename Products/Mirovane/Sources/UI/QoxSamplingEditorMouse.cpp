// Selecting, moving and box resizing with the mouse in the sampling editor.
#include <algorithm>
#include <cmath>

#include <QMouseEvent>

#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/QoxSamplingEditor.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/Commands/VirtScreenCommands.h"
#include "UI/Commands/VirtScreenGridCommands.h"
#include "UI/QoxSamplingEditorController.h"
#include "UI/QoxSelectionController.h"

using namespace QoxEditorInteraction;

namespace {

bool Takes(const QoxVirtualScreen& surface) { return surface.IsVisible() && !surface.IsLocked() && !surface.IsRemoved(); }

ItemIDInfo SideRecord(QoxVirtualScreen& side, Qoxuid group, EITEMTYPE type, bool selected)
{
    ItemIDInfo record;
    record.object = &side;
    record.id = side.GetId();
    record.parentId = group;
    record.type = type;
    record.editTarget = selected;
    return record;
}

void Push(QoxCommand* command) { QoxUndoService::Instance().Push(command, false); }

} // namespace

QoxSamplingEditorController::Hits QoxSamplingEditorController::virtualScreenAABBPointTest(Vec2 p) const
{
    Hits hits;
    const auto& selected = selection_->GetSelectedVirtualScreenSampling();
    hits.selectedCount = selected.size();
    const auto& order = manager_->GetSamplingZOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        QoxVirtualScreenSampling* surface = *it;
        if (surface == nullptr || !Takes(*surface) || !surface->IsInAABB(p, pick_.hitMargin))
            continue;
        QoxVirtualScreenOutput* output = surface->GetOutputParent();
        if (output == nullptr)
            continue;
        const bool isSelected = selected.count(surface->GetId()) != 0;
        hits.anySelected = hits.anySelected || isSelected;
        hits.records.push_back(SideRecord(*surface, surface->GetGroupId(), ITEM_VS_SAMPLING, isSelected));
        hits.records.push_back(SideRecord(*output, surface->GetGroupId(), ITEM_VS_OUTPUT, isSelected));
    }
    return hits;
}

void QoxSamplingEditorController::onRubberBandMousePress(Vec2 p)
{
    SRubberBand band;
    band.active = false;
    band.centre = p;
    band.halfSize = {0.0f, 0.0f};
    editor_->SetRubberBand(band);
    rubberBand_ = true;
}

void QoxSamplingEditorController::changeSelection(const ItemIDInfoList& outputs, const ItemIDInfoList& samplings)
{
    selection_->GraphicalEditorSelectionChanged({outputs.data(), outputs.size()}, {samplings.data(), samplings.size()});
}

bool QoxSamplingEditorController::offerHandlePress(Vec2 p, const ItemIDInfo& item)
{
    auto* surface = static_cast<QoxVirtualScreenSampling*>(item.object);
    if (surface == nullptr)
        return false;
    switch (surface->GetGeometryType()) {
    case VSGEOM_TRIANGLE: return onMousePressVSTriangle(p, *surface, item);
    case VSGEOM_ROTRECTANGLE: return onMousePressVSRotRectangle(p, *surface, item);
    case VSGEOM_GRID: return onMousePressVSGrid(p, *surface, item);
    default: return false;
    }
}

void QoxSamplingEditorController::startMoveOfSelection()
{
    move_ = std::make_unique<VirtScreenMoveCommand>(*manager_, *selection_, ITEM_VS_SAMPLING);
    for (const auto& [id, record] : selection_->GetSelectedVirtualScreenSampling())
        move_->records.push_back(record);
    dragPending_ = true;
}

void QoxSamplingEditorController::MousePress(QMouseEvent* event)
{
    if (editor_ == nullptr || manager_ == nullptr || selection_ == nullptr)
        return;
    const Qt::KeyboardModifiers mods = modifiers();
    const Vec2 p = toIdentity(event->localPos().x(), event->localPos().y());
    // A box resize released in place is still pending: it must not be
    // driven by this press's gesture.
    deletePending();
    dragPending_ = false;
    p0_ = p;
    buttonDown_ = true;
    const Qt::MouseButton button = event->button();

    if (button == Qt::MiddleButton || (button == Qt::LeftButton && mods == Qt::ControlModifier)) {
        const QoxEditorSpaceSettings& settings = editor_->GetEditorSpaceSettings();
        panAtPress_ = {settings.panX, settings.panY};
        panning_ = true;
        return;
    }

    if (editor_->IsCropModeEnabled()) {
        QoxVirtualScreenSampling* cropped = editor_->GetCurrentVirtualScreenSampling();
        if (cropped == nullptr)
            return;
        const ItemIDInfo item = SideRecord(*cropped, cropped->GetGroupId(), ITEM_VS_SAMPLING, true);
        if (offerHandlePress(p, item))
            return;
        if (cropped->IsInVSPolygon(p)) {
            move_ = std::make_unique<VirtScreenMoveCommand>(*manager_, *selection_, ITEM_VS_SAMPLING);
            move_->records.push_back(item);
            dragPending_ = true;
        }
        return;
    }

    const SRubberBand& box = editor_->GetSelectionAABB();
    if (box.active) {
        handle_ = -1;
        const Vec2 low = box.centre - box.halfSize - pick_.cornerBox;
        const Vec2 high = box.centre + box.halfSize + pick_.cornerBox;
        if (p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y) {
            const QoxEditor::Handles& handles = editor_->GetSelectionHandles();
            for (int i = 0; i < 8 && handle_ < 0; ++i) {
                if (std::fabs(handles[size_t(i)].x - p.x) <= pick_.cornerBox.x &&
                    std::fabs(handles[size_t(i)].y - p.y) <= pick_.cornerBox.y)
                    handle_ = i;
            }
        }
        if (handle_ >= 0) {
            resize_ = std::make_unique<VirtScreenResizeCommand>(*manager_, *selection_, ITEM_VS_SAMPLING);
            resize_->oldBox = Zel::Rectangle{box.centre, box.halfSize};
            resize_->newBox = resize_->oldBox;
            for (const auto& [id, record] : selection_->GetSelectedVirtualScreenSampling()) {
                resize_->records.push_back(record);
                QoxVirtualScreen* surface = FindVirtScreenObject(manager_, record, ITEM_VS_SAMPLING);
                resize_->startRectangles.push_back(surface != nullptr ? surface->GetAABB() : Zel::Rectangle{});
            }
            resize_->StartResize();
            dragPending_ = true;
            return;
        }
    }

    const Hits hits = virtualScreenAABBPointTest(p);
    if (hits.records.empty()) {
        onRubberBandMousePress(p);
        editor_->SetSelectionAABB(SRubberBand{}, true);
        changeSelection({}, {});
        selection_->RecalcMultiSelectionBoxes();
        return;
    }

    ItemIDInfoList copied;
    for (const auto& [id, record] : selection_->GetSelectedVirtualScreenSampling())
        copied.push_back(record);
    if (copied.size() == 1) {
        for (size_t i = 0; i < hits.records.size(); i += 2) {
            if (!hits.records[i].editTarget)
                continue;
            if (offerHandlePress(p, hits.records[i]))
                return;
            break;
        }
    }

    ItemIDInfoList outputs;
    ItemIDInfoList samplings;
    bool onSelection = false;
    const QoxVirtualScreenSampling* found = nullptr;
    for (size_t i = 0; i < hits.records.size(); i += 2) {
        auto* surface = static_cast<QoxVirtualScreenSampling*>(hits.records[i].object);
        if (!surface->IsInVSPolygon(p))
            continue;
        found = surface;
        if (hits.records[i].editTarget) {
            onSelection = true;
        } else {
            handle_ = -1;
            auto* output = static_cast<QoxVirtualScreenOutput*>(hits.records[i + 1].object);
            if (QoxGeometryGrid* grid = GridGeometryOf(output);
                grid != nullptr && grid->GetGrid().AreThereAnyControlPointsSelected()) {
                grid->GetGrid().DeSelectAllControlPoints();
                grid->SendControlPointSelectionUpdate();
            }
            surface->SetSelectedCornerBox(-1, true);
        }
        outputs.push_back(hits.records[i + 1]);
        samplings.push_back(hits.records[i]);
        break;
    }

    const bool toggle = mods == Qt::ShiftModifier || (mods == Qt::ControlModifier && found != nullptr);
    if (toggle) {
        if (onSelection) {
            outputs.clear();
            samplings.clear();
        }
        for (const ItemIDInfo& record : copied) {
            if (found != nullptr && record.id == found->GetId())
                continue;
            QoxOutputGroup* group = manager_->GetOutputGroup(record.parentId);
            QoxVirtualScreenSampling* surface = group != nullptr ? group->GetVirtualScreenSampling(record.id) : nullptr;
            QoxVirtualScreenOutput* output = surface != nullptr ? surface->GetOutputParent() : nullptr;
            if (output == nullptr)
                continue;
            samplings.push_back(SideRecord(*surface, record.parentId, ITEM_VS_SAMPLING, false));
            outputs.push_back(SideRecord(*output, record.parentId, ITEM_VS_OUTPUT, false));
        }
        changeSelection(outputs, samplings);
    } else if (!onSelection) {
        changeSelection(outputs, samplings);
    }

    selection_->RecalcMultiSelectionBoxes();
    startMoveOfSelection();
}

void QoxSamplingEditorController::selectInRubberBand(Vec2 p)
{
    const Vec2 anchor = editor_->GetRubberBand().centre - editor_->GetRubberBand().halfSize;
    const Vec2 low{std::min(anchor.x, p.x), std::min(anchor.y, p.y)};
    const Vec2 high{std::max(anchor.x, p.x), std::max(anchor.y, p.y)};
    const Zel::Rectangle band{(low + high) * 0.5f, (high - low) * 0.5f};
    ItemIDInfoList outputs;
    ItemIDInfoList samplings;
    for (auto group = manager_->GetOutputGroupIteratorBegin(); group != manager_->GetOutputGroupIteratorEnd(); ++group) {
        for (const auto& [id, surface] : group->second->GetVirtualScreenSamplings()) {
            QoxVirtualScreenOutput* output = surface != nullptr ? surface->GetOutputParent() : nullptr;
            if (output == nullptr || !surface->IsAABBContainedIn(band))
                continue;
            outputs.push_back(SideRecord(*output, group->second->GetId(), ITEM_VS_OUTPUT, false));
            samplings.push_back(SideRecord(*surface, group->second->GetId(), ITEM_VS_SAMPLING, false));
        }
    }
    changeSelection(outputs, samplings);
}

QoxEditorSpaceSettings QoxSamplingEditorController::pannedSettings(Vec2 p) const
{
    QoxEditorSpaceSettings settings = editor_->GetEditorSpaceSettings();
    settings.panX = panAtPress_.x - (p.x - p0_.x);
    settings.panY = panAtPress_.y - (p.y - p0_.y);
    return settings;
}

void QoxSamplingEditorController::MouseMove(QMouseEvent* event)
{
    if (editor_ == nullptr || (!buttonDown_ && !panning_))
        return;
    const Vec2 p = toIdentity(event->localPos().x(), event->localPos().y());
    if (panning_) {
        // The converter keeps the view of the press until the release.
        ignoreSpaceNotifications_ = true;
        editor_->SetEditorSpaceSettings(pannedSettings(p), false);
        return;
    }
    if (rubberBand_) {
        const Vec2 anchor = editor_->GetRubberBand().centre - editor_->GetRubberBand().halfSize;
        SRubberBand band;
        band.active = true;
        band.centre = (anchor + p) * 0.5f;
        band.halfSize = (p - anchor) * 0.5f;
        editor_->SetRubberBand(band);
        selectInRubberBand(p);
        selection_->RecalcMultiSelectionBoxes();
        return;
    }
    if (dragPending_)
        drivePending(p, false);
}

void QoxSamplingEditorController::MouseRelease(QMouseEvent* event)
{
    if (editor_ == nullptr)
        return;
    const Vec2 p = toIdentity(event->localPos().x(), event->localPos().y());
    if (panning_) {
        const QoxEditorSpaceSettings settings = pannedSettings(p);
        ignoreSpaceNotifications_ = false;
        editor_->SetEditorSpaceSettings(settings, true);
        panning_ = false;
        buttonDown_ = false;
        return;
    }
    if (!buttonDown_)
        return;
    buttonDown_ = false;
    if (rubberBand_) {
        selectInRubberBand(p);
        editor_->SetRubberBand(SRubberBand{false, {0.0f, 0.0f}, {1.0f, 1.0f}});
        rubberBand_ = false;
    }
    if (dragPending_) {
        drivePending(p, true);
        dragPending_ = false;
    }
}

void QoxSamplingEditorController::drivePending(Vec2 p, bool releasing)
{
    if (move_)
        driveMove(p, releasing);
    else if (resize_)
        driveBoxResize(p, releasing);
    else if (triangle_)
        onMouseMoveReleaseVSTriangle(p, releasing);
    else if (rotRectangle_)
        onMouseMoveReleaseVSRotRectangle(p, releasing);
    else if (controlPointMove_)
        driveControlPointMove(p, releasing);
    else if (gridResize_)
        onMouseMoveReleaseVSGrid(p, releasing);
}

void QoxSamplingEditorController::driveMove(Vec2 p, bool releasing)
{
    Vec2 w = (p - p0_) - move_->toOffset;
    if (!releasing) {
        snapOnMove(w);
        move_->fromOffset = move_->toOffset;
        move_->toOffset = move_->toOffset + w;
        move_->redo();
        return;
    }
    if (std::fabs(w.x) > 0.0001f || std::fabs(w.y) > 0.0001f)
        snapOnMove(w);
    const Vec2 total = move_->toOffset + w;
    if ((std::fabs(total.x) < 1e-6f && std::fabs(total.y) < 1e-6f) || move_->records.empty()) {
        // Back where the drag started, or nothing moved: nothing enters the history.
        move_->fromOffset = move_->toOffset;
        move_->toOffset = {0.0f, 0.0f};
        move_->redo();
        move_.reset();
        return;
    }
    move_->fromOffset = move_->toOffset;
    move_->toOffset = total;
    VirtScreenMoveCommand* command = move_.release();
    Push(command);
    command->fromOffset = {0.0f, 0.0f};
}

void QoxSamplingEditorController::driveBoxResize(Vec2 p, bool releasing)
{
    const Vec2 u = p - p0_;
    if (releasing && std::fabs(u.x) < 1e-6f && std::fabs(u.y) < 1e-6f)
        return;
    const Vec2 c = resize_->oldBox.centre;
    const Vec2 h = resize_->oldBox.half;
    Vec2 low = c - h;
    Vec2 high = c + h;
    const bool both = modifiers() == Qt::ControlModifier;
    const bool left = handle_ == 0 || handle_ == 6 || handle_ == 7;
    const bool right = handle_ == 2 || handle_ == 3 || handle_ == 4;
    const bool bottom = handle_ == 0 || handle_ == 1 || handle_ == 2;
    const bool top = handle_ == 4 || handle_ == 5 || handle_ == 6;
    if (left) {
        low.x += u.x;
        if (both)
            high.x -= u.x;
    }
    if (right) {
        high.x += u.x;
        if (both)
            low.x -= u.x;
    }
    if (bottom) {
        low.y += u.y;
        if (both)
            high.y -= u.y;
    }
    if (top) {
        high.y += u.y;
        if (both)
            low.y -= u.y;
    }
    resize_->newBox = Zel::Rectangle{(low + high) * 0.5f, (high - low) * 0.5f};
    if (!releasing) {
        resize_->redo();
        return;
    }
    VirtScreenResizeCommand* command = resize_.release();
    Push(command);
    command->endRectangles.clear();
    for (const ItemIDInfo& record : command->records) {
        QoxVirtualScreen* surface = FindVirtScreenObject(manager_, record, ITEM_VS_SAMPLING);
        command->endRectangles.push_back(surface != nullptr ? surface->GetAABB() : Zel::Rectangle{});
    }
}

void QoxSamplingEditorController::driveControlPointMove(Vec2 p, bool releasing)
{
    Vec2 d = p - p0_;
    snapGridControlPoints(d);
    if (!releasing) {
        controlPointMove_->setDiffPrevPosition(controlPointMove_->diffPosition);
        controlPointMove_->setDiffPosition(d);
        controlPointMove_->redo();
        return;
    }
    if (std::fabs(d.x) < 1e-6f && std::fabs(d.y) < 1e-6f) {
        controlPointMove_->setDiffPrevPosition(controlPointMove_->diffPosition);
        controlPointMove_->setDiffPosition({0.0f, 0.0f});
        controlPointMove_->redo();
        controlPointMove_.reset();
        return;
    }
    controlPointMove_->setDiffPrevPosition(controlPointMove_->diffPosition);
    controlPointMove_->setDiffPosition(d);
    VirtScreenGridCtrpMoveCommand* command = controlPointMove_.release();
    Push(command);
    command->setDiffPrevPosition({0.0f, 0.0f});
}
