#pragma once

#include <QObject>
#include <QString>

#include "Framework/T_CallbackObserver.h"
#include "Model/IDService.h"

class QoxOutputGroup;
class QoxOutputManager;
class QoxSelectionController;
class Ui_QoxMainWindow;

// The "Custom Canvas Resolution" panel: the canvas size of the selected
// group, which the user may set explicitly or hand back to the group's own
// resolution. Changes go to the model directly, without undo.
class QoxCanvasInspectorController : public QObject, public T_CallbackObserver<QoxCanvasInspectorController> {
    Q_OBJECT

public:
    QoxCanvasInspectorController() = default;
    ~QoxCanvasInspectorController() override;
    QoxCanvasInspectorController(const QoxCanvasInspectorController&) = delete;
    QoxCanvasInspectorController& operator=(const QoxCanvasInspectorController&) = delete;

    bool Init(Ui_QoxMainWindow* form, QoxOutputManager* manager, QoxSelectionController* selection);

    Qoxuid GetShownGroup() const { return groupId_; }
    bool IsSizeEdited() const { return sizeEdited_; }

public slots:
    void useCustomCanvasSizeChanged(int state);
    void applyCustomCanvasSizeClicked();
    void canvasSizeChanged(const QString& text);

private:
    void itemSelectionChanged(Observable& observable, ObservableData* data);
    void UpdateOutputGroupManager(Observable& observable, ObservableData* data);
    void UpdateOutputGroupDisplaySettings(Observable& observable, ObservableData* data);

    void DisplayOutput(Qoxuid groupId);
    void updateUI(QoxOutputGroup& group);
    void clearUI();
    // Shows no group: its callbacks go.
    void forgetGroup();

    Ui_QoxMainWindow* form_ = nullptr;
    QoxOutputManager* manager_ = nullptr;
    QoxSelectionController* selection_ = nullptr;
    Qoxuid groupId_;
    bool sizeEdited_ = false;
};
