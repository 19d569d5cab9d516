#pragma once

#include "Model/QoxEditor.h"

class QoxOutputGroup;

// The output side of one output group, and the pointer mirrored on the
// group's full-screen outputs.
class QoxOutputEditor final : public QoxEditor {
public:
    class OutputEditorNotifier : public Observable {
    public:
        class Data : public ObservableData {
        public:
            Qoxuid groupId;
        };
    };
    class OutputMousePos : public Observable {
    public:
        class Data : public ObservableData {
        public:
            // None to hide the pointer.
            Qoxuid groupId;
            Zel::Vector2D<float> position{0.0f, 0.0f};
        };
    };

    using QoxEditor::QoxEditor;
    ~QoxOutputEditor() override;

    void Destroy() override;

    void SetCurrentOutputGroup(Qoxuid id);
    QoxOutputGroup* GetCurrentOutputGroup() const { return group_; }
    Zel::Vector2D<float> GetPixelDimensions() const;

    void SetFullscreenMousePos(Zel::Vector2D<float> position);
    void ShowFullScreenMouse();
    void HideFullScreenMouse();
    void EnableFullScreenMouse(bool enabled);

    OutputEditorNotifier& GetOutputEditorNotifier() { return editorNotifier_; }
    OutputMousePos& GetOutputMousePosNotifier() { return mouseNotifier_; }

protected:
    // A turned box turns in a frame corrected by the group's aspect ratio.
    void recalcMultiSelAABBBoxCornerBoxes(const SRubberBand& box) override;
    void OutputGroupIsRemoved(Qoxuid id) override;

private:
    void notifyMouse();

    QoxOutputGroup* group_ = nullptr;
    Zel::Vector2D<float> mousePosition_{0.0f, 0.0f};
    bool mouseShown_ = false;
    bool mouseEnabled_ = true;
    OutputEditorNotifier editorNotifier_;
    OutputMousePos mouseNotifier_;
};
