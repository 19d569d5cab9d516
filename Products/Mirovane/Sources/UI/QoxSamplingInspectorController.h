#pragma once

#include "UI/QoxVirtualScreenInspectorController.h"

// The sampling half of the surface inspector: where the selected surface
// takes its picture from, in canvas pixels, and the "Edit Grid" switch of
// its sampling side.
class QoxSamplingInspectorController : public QoxVirtualScreenInspectorController {
    Q_OBJECT

public:
    explicit QoxSamplingInspectorController(QObject* parent = nullptr);
    ~QoxSamplingInspectorController() override;

    // The partner is the surface-output inspector, told of geometry-type
    // changes of the sampling side; not owned.
    bool Init(QoxVirtualScreenInspectorController* surfaceOutputInspector, Ui_QoxMainWindow* form,
              QoxOutputManager* manager, QoxSelectionController* selection);
    void DoConnect() override;

    void UI_ShowInspectorContent(bool show) override;
    void UI_ShowSizeInfo(bool show) override;
    void UI_ShowRotationInfo(bool show) override;
    void UI_ShowGlobalGridInfo(bool show) override;
    void UI_ShowPointPosition(bool show) override;
    void UI_ShowInterpolationEditor(bool show) override;
    void UI_ShowGridCheckBox(bool show) override;
    SignalBlockers BlockOutputNotifications() override;
    void UpdateVSTriangle(QoxVirtualScreen* surface) override;
    void UpdateVSRotRectangle(QoxVirtualScreen* surface) override;
    void UpdateVSGrid(QoxVirtualScreen* surface) override;
    void UpdateControlPointPosition() override;
    void UpdateCornerBoxPosition(QoxVirtualScreen* surface) override;
    void UpdateEditGridCheckBox(bool checked) override;
    void IChangedOfGeometricType() override;
    Zel::Vector2D<float> GetOutputResolution(QoxOutputGroup* group) override;
    void SendMoveCommand(Zel::Vector2D<float> position) override;
    void SendResizeCommand(Zel::Vector2D<float> size) override;
    void SendResizeAABBCommand(const Zel::Rectangle& oldBox, const Zel::Rectangle& newBox) override;

public slots:
    void KeyStoneChecked(int state);
    void HighQalitySurfaceChecked(int state);

private:
    using QoxVirtualScreenInspectorController::Init;
    void showBoxValues(const VSParametersValues& values);

    QoxVirtualScreenInspectorController* partner_ = nullptr;
};
