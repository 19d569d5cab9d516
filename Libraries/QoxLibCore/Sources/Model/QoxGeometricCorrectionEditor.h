/*
 * Adds a chosen group, output and display to the common editor and reports a new choice to
 * observers. The group is kept alive by a reference between calls, while the warp itself is looked
 * up on demand.
 */
#pragma once

#include "Model/QoxEditor.h"

class QoxGeometricCorrection;
class QoxOutputGroup;

// The warp of one display of one output of a group.
class QoxGeometricCorrectionEditor final : public QoxEditor {
public:
    class GeometricCorrectionEditorNotifier : public Observable {
    public:
        class Data : public ObservableData {
        public:
            Qoxuid groupId;
            Qoxuid outputId;
            Qoxuid displayId;
        };
    };

    using QoxEditor::QoxEditor;
    ~QoxGeometricCorrectionEditor() override;

    void Destroy() override;

    void SetCurrentGeometryId(Qoxuid groupId, Qoxuid outputId, Qoxuid displayId);
    void GetCurrentGeometryId(Qoxuid& groupId, Qoxuid& outputId, Qoxuid& displayId) const;
    Qoxuid GetCurrentOutputGroupId() const;
    Zel::Vector2D<float> GetPixelDimensions() const;
    QoxGeometricCorrection* GetCurrentGeometryCorrection() const;

    GeometricCorrectionEditorNotifier& GetGeometricCorrectionEditorNotifier() { return notifier_; }

protected:
    // This editor derives no handles from the selection box, so they keep their initial values.
    void recalcMultiSelAABBBoxCornerBoxes(const SRubberBand&) override {}
    void OutputGroupIsRemoved(Qoxuid id) override;

private:
    QoxOutput* currentOutput() const;

    // Counted reference taken with Hold; null means nothing is chosen, whatever the two ids hold.
    QoxOutputGroup* group_ = nullptr;
    Qoxuid outputId_;
    Qoxuid displayId_;
    GeometricCorrectionEditorNotifier notifier_;
};
