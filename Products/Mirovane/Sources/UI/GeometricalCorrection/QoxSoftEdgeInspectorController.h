#pragma once

#include <cstdint>
#include <memory>

#include <QObject>

#include "Framework/Observable.h"
#include "Framework/ObservableData.h"
#include "Framework/T_CallbackObserver.h"
#include "Model/IDService.h"

class IPCApplication;
class QoxCoordinateConvertor;
class QoxDisplaySelectionWidget;
class QoxOutputGroup;
class QoxOutputManager;
class QoxSoftEdgeSelectionController;
class QoxSpanElement;
class Ui_QoxMainWindow;

// Drives the "Soft-Edge" and "Per Display" panels of the Correction tab for
// the display and edge picked in the soft-edge selection: the group's soft-
// edge switch, the edge's width, curve and centre, and the display's colour
// transform. Every value has a spin box and a slider; both write the model
// directly, without undo, through the spin box.
class QoxSoftEdgeInspectorController : public QObject, public T_CallbackObserver<QoxSoftEdgeInspectorController> {
    Q_OBJECT

public:
    QoxSoftEdgeInspectorController();
    ~QoxSoftEdgeInspectorController() override;
    QoxSoftEdgeInspectorController(const QoxSoftEdgeInspectorController&) = delete;
    QoxSoftEdgeInspectorController& operator=(const QoxSoftEdgeInspectorController&) = delete;

    bool Init(Ui_QoxMainWindow* form, QoxOutputManager* manager, QoxDisplaySelectionWidget* displaySelection,
              QoxSoftEdgeSelectionController* softEdgeSelection, IPCApplication* application);

    void ObserveOutputGroup(Qoxuid group, Qoxuid output, Qoxuid display);
    void updateUI();
    uint8_t GetSelectedEdge() const { return selectedEdge_; }

public slots:
    void UpdateValues();
    void SoftEdgeWidthChanged(double value);
    void SoftEdgeCurveChanged(double value);
    void SoftEdgeCenterChanged(double value);
    void SoftEdgeWidthSliderChanged(int value);
    void UpdateSliderValues();
    void SoftEdgeProcessingChanged(int state);
    void ColorTransformChanged(int state);

private:
    void SoftEdgeSelectionControllerNotification(Observable& observable, ObservableData* data);
    void NewMappingLoaded(Observable& observable, ObservableData* data);
    void UpdateOutputGroupManager(Observable& observable, ObservableData* data);
    void UpdateOutputGroupDisplaySettings(Observable& observable, ObservableData* data);
    QoxOutputGroup* observedGroup() const;
    QoxSpanElement* observedDisplay() const;
    void resetPixelSpace();
    void connectControls();

    QoxOutputManager* manager_ = nullptr;
    QoxSoftEdgeSelectionController* softEdgeSelection_ = nullptr;
    IPCApplication* application_ = nullptr;
    Ui_QoxMainWindow* form_ = nullptr;
    std::unique_ptr<QoxCoordinateConvertor> convertor_;
    Qoxuid groupId_;
    Qoxuid outputId_;
    Qoxuid displayId_;
    uint8_t selectedEdge_ = 0;
};
