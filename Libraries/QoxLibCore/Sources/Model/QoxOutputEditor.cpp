/*
 * Keeps the output group being edited and tells observers when that group or its mirrored pointer
 * changes. The group is taken with Hold and given back with Drop, also on Destroy. Pointer
 * position and both switches are kept while the pointer is hidden, and notifyMouse decides at
 * sending time whether it shows.
 */
#include "Model/QoxOutputEditor.h"

#include <cmath>

#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"

QoxOutputEditor::~QoxOutputEditor()
{
    QoxOutputEditor::Destroy();
}

void QoxOutputEditor::Destroy()
{
    QoxEditor::Destroy();
    Drop(group_);
}

void QoxOutputEditor::SetCurrentOutputGroup(Qoxuid id)
{
    if (!id.IsValid()) {
        if (group_ == nullptr) {
            return;
        }
        Drop(group_);
    } else {
        if (group_ != nullptr && group_->GetId() == id) {
            return;
        }
        Drop(group_);
        group_ = manager_ != nullptr ? Hold(manager_->GetOutputGroup(id)) : nullptr;
    }
    // Observers get the requested id, which is invalid after the selection was cleared.
    OutputEditorNotifier::Data data;
    data.groupId = id;
    editorNotifier_.NotifyObservers(&data);
}

Zel::Vector2D<float> QoxOutputEditor::GetPixelDimensions() const
{
    if (group_ == nullptr) {
        return {1.0f, 1.0f};
    }
    const Zel::Vector2D<int> size = group_->GetGroupResolutionWithOverlap();
    return {static_cast<float>(size.x), static_cast<float>(size.y)};
}

void QoxOutputEditor::SetFullscreenMousePos(Zel::Vector2D<float> position)
{
    // A NaN never equals, so it always counts as a move.
    if (position.x == mousePosition_.x && position.y == mousePosition_.y) {
        return;
    }
    // Stored even while hidden, so a later show sends the latest position.
    mousePosition_ = position;
    if (mouseEnabled_ && mouseShown_) {
        notifyMouse();
    }
}

void QoxOutputEditor::ShowFullScreenMouse()
{
    if (!mouseShown_) {
        mouseShown_ = true;
        notifyMouse();
    }
}

void QoxOutputEditor::HideFullScreenMouse()
{
    if (mouseShown_) {
        mouseShown_ = false;
        notifyMouse();
    }
}

void QoxOutputEditor::EnableFullScreenMouse(bool enabled)
{
    if (mouseEnabled_ != enabled) {
        mouseEnabled_ = enabled;
        notifyMouse();
    }
}

void QoxOutputEditor::notifyMouse()
{
    // A groupId left at its default hides the pointer: it stays so when hidden, disabled or
    // without a group.
    OutputMousePos::Data data;
    if (mouseShown_ && mouseEnabled_ && group_ != nullptr) {
        data.groupId = group_->GetId();
    }
    data.position = mousePosition_;
    mouseNotifier_.NotifyObservers(&data);
}

void QoxOutputEditor::recalcMultiSelAABBBoxCornerBoxes(const SRubberBand& box)
{
    std::array<Zel::Vector2D<float>, 4> corners = cornersOf(box);
    if (box.angle != 0.0f) {
        // Heights are divided by the ratio before the turn and multiplied back after it. With
        // ratio 2, a corner 0.2 right of the pivot lands 0.4 below or above it after a quarter
        // turn.
        float aspect = group_ != nullptr ? group_->GetDisplayInfo().aspectRatio.x : 1.0f;
        // An unset or broken ratio turns in the plain frame.
        if (!(aspect > 0.0f) || !std::isfinite(aspect)) {
            aspect = 1.0f;
        }
        const float c = std::cos(box.angle);
        const float s = std::sin(box.angle);
        for (Zel::Vector2D<float>& corner : corners) {
            const float dx = corner.x - box.pivot.x;
            const float dy = (corner.y - box.pivot.y) / aspect;
            corner = {dx * c - dy * s + box.pivot.x, (dx * s + dy * c) * aspect + box.pivot.y};
        }
    }
    setHandles(corners);
}

void QoxOutputEditor::OutputGroupIsRemoved(Qoxuid id)
{
    // Going through the setter also tells the observers.
    if (group_ != nullptr && group_->GetId() == id) {
        SetCurrentOutputGroup(Qoxuid());
    }
}
