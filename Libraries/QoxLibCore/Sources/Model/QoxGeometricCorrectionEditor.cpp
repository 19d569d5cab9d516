/*
 * Points an editor at one display's warp by holding a reference on its group and keeping the
 * output and display only as ids. SetCurrentGeometryId changes the choice and notifies, while the
 * getters look the output up afresh and answer null or a default when it cannot be found. Removal
 * of the held group clears the choice through the same path.
 */
#include "Model/QoxGeometricCorrectionEditor.h"

#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"

QoxGeometricCorrectionEditor::~QoxGeometricCorrectionEditor()
{
    QoxGeometricCorrectionEditor::Destroy();
}

void QoxGeometricCorrectionEditor::Destroy()
{
    // The base goes first: it stops the manager's notifications, and the reference is then dropped
    // without telling observers.
    QoxEditor::Destroy();
    Drop(group_);
}

void QoxGeometricCorrectionEditor::SetCurrentGeometryId(Qoxuid groupId, Qoxuid outputId, Qoxuid displayId)
{
    GeometricCorrectionEditorNotifier::Data data;
    if (!groupId.IsValid()) {
        // Clearing an already empty choice sends nothing.
        if (group_ == nullptr) {
            return;
        }
        Drop(group_);
        outputId_ = displayId_ = Qoxuid();
    } else {
        if (group_ != nullptr && group_->GetId() == groupId && outputId_ == outputId && displayId_ == displayId) {
            return;
        }
        Drop(group_);
        group_ = manager_ != nullptr ? Hold(manager_->GetOutputGroup(groupId)) : nullptr;
        if (group_ != nullptr) {
            outputId_ = outputId;
            displayId_ = displayId;
        } else {
            outputId_ = displayId_ = Qoxuid();
        }
        // The requested group id is sent even if the lookup failed; the output and display ids are
        // default ones then.
        data.groupId = groupId;
    }
    data.outputId = outputId_;
    data.displayId = displayId_;
    notifier_.NotifyObservers(&data);
}

void QoxGeometricCorrectionEditor::GetCurrentGeometryId(Qoxuid& groupId, Qoxuid& outputId, Qoxuid& displayId) const
{
    groupId = GetCurrentOutputGroupId();
    outputId = groupId.IsValid() ? outputId_ : Qoxuid();
    displayId = groupId.IsValid() ? displayId_ : Qoxuid();
}

Qoxuid QoxGeometricCorrectionEditor::GetCurrentOutputGroupId() const
{
    return group_ != nullptr ? group_->GetId() : Qoxuid();
}

QoxOutput* QoxGeometricCorrectionEditor::currentOutput() const
{
    return group_ != nullptr ? group_->GetOutput(outputId_) : nullptr;
}

Zel::Vector2D<float> QoxGeometricCorrectionEditor::GetPixelDimensions() const
{
    const QoxOutput* output = currentOutput();
    if (output == nullptr) {
        // A 1 x 1 size lets callers divide by it when no output is chosen.
        return {1.0f, 1.0f};
    }
    const Zel::Vector2D<int> size = output->GetSpanResolution();
    return {static_cast<float>(size.x), static_cast<float>(size.y)};
}

QoxGeometricCorrection* QoxGeometricCorrectionEditor::GetCurrentGeometryCorrection() const
{
    const QoxOutput* output = currentOutput();
    return output != nullptr ? output->GetGeometricCorrection(displayId_) : nullptr;
}

void QoxGeometricCorrectionEditor::OutputGroupIsRemoved(Qoxuid id)
{
    if (group_ != nullptr && group_->GetId() == id) {
        SetCurrentGeometryId(Qoxuid(), Qoxuid(), Qoxuid());
    }
}
