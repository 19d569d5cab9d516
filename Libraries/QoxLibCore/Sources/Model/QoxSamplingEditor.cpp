/*
 * Keeps the selected surface and its group referenced, and moves them to a previous pair when the
 * selection changes. SetCurrentVirtualScreenSampling starts a countdown, tells the observers and
 * has the manager's canvas rebuild its zones; Trigger runs the countdown down and releases the
 * previous pair. Trigger therefore has to be called regularly, or the old pair stays referenced
 * until the next change or Destroy.
 */
#include "Model/QoxSamplingEditor.h"

#include "Model/QoxCanvas.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"

QoxSamplingEditor::~QoxSamplingEditor()
{
    QoxSamplingEditor::Destroy();
}

void QoxSamplingEditor::Destroy()
{
    QoxEditor::Destroy();
    Drop(surface_);
    Drop(group_);
    dropPrevious();
    countdown_ = 0;
}

void QoxSamplingEditor::dropPrevious()
{
    Drop(previousSurface_);
    Drop(previousGroup_);
}

// An invalid id clears the surface but keeps the group, while a group lookup that yields null
// clears both.
void QoxSamplingEditor::SetCurrentVirtualScreenSampling(Qoxuid groupId, Qoxuid surfaceId)
{
    // These extra references keep the old pair alive while group_ and surface_ are replaced; below
    // they are either released or handed to the previous pair.
    QoxOutputGroup* oldGroup = Hold(group_);
    QoxVirtualScreenSampling* oldSurface = Hold(surface_);
    QoxVirtualScreenSampling* newSurface = nullptr;
    if (groupId.IsValid() && surfaceId.IsValid()) {
        if (group_ == nullptr || group_->GetId() != groupId) {
            Drop(group_);
            group_ = manager_ != nullptr ? Hold(manager_->GetOutputGroup(groupId)) : nullptr;
        }
        if (group_ != nullptr) {
            newSurface = surface_ != nullptr && surface_->GetId() == surfaceId && surface_->GetGroupId() == groupId
                             ? surface_
                             : group_->GetVirtualScreenSampling(surfaceId);
        }
    }
    // Selecting the same pair again must not restart the countdown or notify, so only the two
    // extra references are given back.
    if (group_ == oldGroup && newSurface == oldSurface) {
        Drop(oldSurface);
        Drop(oldGroup);
        return;
    }
    Drop(surface_);
    surface_ = Hold(newSurface);
    dropPrevious();
    // Ownership passes on without another Hold; dropPrevious has to come first, or a pair still
    // kept from an earlier change would leak.
    previousGroup_ = oldGroup;
    previousSurface_ = oldSurface;
    countdown_ = kKeepPrevious;
    notify(SamplingEditorNotifier::kCurrentChanged, false);
    regenerateZones(group_);
}

void QoxSamplingEditor::Trigger()
{
    if (countdown_ == 0) {
        return;
    }
    // With kKeepPrevious at 35, the 35th call after a change reaches zero and releases the pair.
    if (--countdown_ == 0) {
        dropPrevious();
        regenerateZones(nullptr);
    }
}

void QoxSamplingEditor::regenerateZones(QoxOutputGroup* group)
{
    if (manager_ != nullptr && manager_->GetCanvas() != nullptr) {
        manager_->GetCanvas()->RegenerateCanvasZones(group, true);
    }
}

Zel::Vector2D<float> QoxSamplingEditor::GetPixelDimensions() const
{
    const QoxCanvas* canvas = manager_ != nullptr ? manager_->GetCanvas() : nullptr;
    if (canvas == nullptr) {
        return {1.0f, 1.0f};
    }
    const Zel::Vector2D<int> size = canvas->GetCanvasResolution();
    return {static_cast<float>(size.x), static_cast<float>(size.y)};
}

Qoxuid QoxSamplingEditor::GetCurrentVirtualScreenSamplingId() const
{
    return surface_ != nullptr ? surface_->GetId() : Qoxuid();
}

Qoxuid QoxSamplingEditor::GetCurrentVirtualScreenSamplingGroupId() const
{
    return surface_ != nullptr ? surface_->GetGroupId() : Qoxuid();
}

Qoxuid QoxSamplingEditor::GetCurrentVirtualScreenOutputId() const
{
    const QoxVirtualScreenOutput* output = surface_ != nullptr ? surface_->GetOutputParent() : nullptr;
    return output != nullptr ? output->GetId() : Qoxuid();
}

Qoxuid QoxSamplingEditor::GetPrevVirtualScreenSamplingId() const
{
    return previousSurface_ != nullptr ? previousSurface_->GetId() : Qoxuid();
}

void QoxSamplingEditor::SetCropMode(bool on)
{
    if (cropMode_ == on) {
        return;
    }
    // Stored before the observers are told, so one that reads the mode back sees the new value.
    cropMode_ = on;
    if (manager_ != nullptr) {
        QoxOutputManager::GeneralOptionsNotifier::Data data;
        data.kind = 9;
        data.value = on;
        manager_->GetGeneralOptionsNotifier().NotifyObservers(&data);
    }
}

void QoxSamplingEditor::ShowAllVirtualScreens(bool show)
{
    notify(SamplingEditorNotifier::kShowAll, show);
}

void QoxSamplingEditor::notify(uint8_t kind, bool showAll)
{
    SamplingEditorNotifier::Data data;
    data.kind = kind;
    data.groupId = group_ != nullptr ? group_->GetId() : Qoxuid();
    data.samplingId = GetCurrentVirtualScreenSamplingId();
    data.outputId = GetCurrentVirtualScreenOutputId();
    data.showAll = showAll;
    notifier_.NotifyObservers(&data);
}
