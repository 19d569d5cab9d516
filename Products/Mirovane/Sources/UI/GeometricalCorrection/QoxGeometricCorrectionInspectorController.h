#pragma once

#include <QObject>

#include "Framework/Observable.h"
#include "Framework/T_CallbackObserver.h"
#include "Model/IDService.h"
#include "Model/QoxCoordinateConvertor.h"
#include "UI/Commands/VirtScreenGridCommands.h"
#include "UI/ItemIDInfo.h"

class QSignalMapper;
class QoxApplicationCore;
class QoxDisplaySelectionWidget;
class QoxGeometricCorrection;
class QoxGeometricCorrectionEditorController;
class QoxOutputManager;
class QoxSelectionController;
class Ui_QoxMainWindow;

// Drives the "Geometry" panel of the inspector's "Correction" tab for the
// display chosen in the display selection widget: the correction switch,
// the grid buttons, the interpolation controls and the selected points'
// position; every edit but the switch is an undo command.
class QoxGeometricCorrectionInspectorController : public QObject,
                                                  public T_CallbackObserver<QoxGeometricCorrectionInspectorController> {
    Q_OBJECT

public:
    static constexpr int kCorrectionTabIndex = 1;
    // Grids hold at most this many control points a side.
    static constexpr size_t kMaxGridPoints = 32;

    QoxGeometricCorrectionInspectorController();
    ~QoxGeometricCorrectionInspectorController() override;
    QoxGeometricCorrectionInspectorController(const QoxGeometricCorrectionInspectorController&) = delete;
    QoxGeometricCorrectionInspectorController& operator=(const QoxGeometricCorrectionInspectorController&) = delete;

    void Init(Ui_QoxMainWindow* form, QoxOutputManager* manager, QoxSelectionController* selection,
              QoxDisplaySelectionWidget* displaySelection, QoxGeometricCorrectionEditorController* editor,
              QoxApplicationCore* application);
    void Destroy();

    void ObserveOutputGroup(Qoxuid group, Qoxuid output, Qoxuid display);
    QoxGeometricCorrection* GetCurrentGeometricCorrection() const;
    const ControlPointList& GetSelectedControlPoints() const { return selected_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void EnableGeometricalCorrectionChecked(int state);
    void ControlPointButtonClicked(int index);
    void GridAddRandomPointClicked();
    void GCGridLinearTypeSelected();
    void GCGridCurvedTypeSelected();
    void GCGridSegmentInterpolChanged(GRID_ELEMENT_CTRP element);
    void gcXBoxEdited(double value);
    void gcYBoxEdited(double value);

private:
    void DoConnect();
    void UpdateGridControlButtons();
    void ObserveControlPoint();
    void UpdateControlPointPosition();
    void MoveGridControlPoint(double value, int axis);
    void pushGlobalType(ECONTROLPOINTTYPE type);
    void unobserveGroup();
    ItemIDInfo itemRecord(QoxGeometricCorrection& correction) const;
    void setCheckboxFromCorrection();

    void DisplaySelectionChanged(Observable& observable, ObservableData* data);
    void ApplicationNotification(Observable& observable, ObservableData* data);
    void EditorControllerNotification(Observable& observable, ObservableData* data);
    void GCGridChanged(Observable& observable, ObservableData* data);
    void GCChanged(Observable& observable, ObservableData* data);
    void UpdateOutputGroupDisplaySettings(Observable& observable, ObservableData* data);

    QSignalMapper* mapper_ = nullptr;
    QoxSelectionController* selection_ = nullptr;
    QoxDisplaySelectionWidget* displaySelection_ = nullptr;
    QoxGeometricCorrectionEditorController* editor_ = nullptr;
    Ui_QoxMainWindow* form_ = nullptr;
    QoxOutputManager* manager_ = nullptr;
    QoxCoordinateConvertor convertor_;
    QoxApplicationCore* application_ = nullptr;
    bool observing_ = false;
    Qoxuid group_;
    Qoxuid output_;
    Qoxuid display_;
    ControlPointList selected_;
    int savedTabIndex_ = kCorrectionTabIndex;
    // The observed group's three notifiers; only their addresses are used
    // once the group may be gone.
    Observable* gridNotifier_ = nullptr;
    Observable* surfaceNotifier_ = nullptr;
    Observable* displayNotifier_ = nullptr;
    // Set while the switch writes the model: its own notifications are not heard.
    bool writing_ = false;
};
