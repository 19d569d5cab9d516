#pragma once

#include <memory>

#include <QString>

#include "UI/QoxPrompts.h"
#include "UI/QoxVirtualScreenInspectorController.h"

class QAction;
class QMenu;
class QSettings;
class QSignalMapper;
class QoxMaskSourcePool;
class QoxOutputEditorController;
struct VirtScreenMaskSettings;

// The output half of the surface inspector: where the selected surface lands
// on its group's outputs, in pixels, its warp grid (rows and columns, curve
// types, the add-a-point mode of the output editor) and its mask. Every edit
// is one undo step.
class QoxVirtualScreenOutputInspectorController : public QoxVirtualScreenInspectorController {
    Q_OBJECT

public:
    static constexpr const char* kMaskSourcePathKey = "MaskSourcePath";
    static constexpr const char* kOpenMaskTitle = "Open Mask";
    static constexpr const char* kMaskFilter = "Image Files (*.png *.jpeg *.jpg *.bmp)";

    explicit QoxVirtualScreenOutputInspectorController(QObject* parent = nullptr);
    ~QoxVirtualScreenOutputInspectorController() override;

    // The pool and the output editor controller are not owned; the prompts
    // answer the mask file dialog (the toolkit's own dialog without them).
    bool Init(Ui_QoxMainWindow* form, QoxOutputManager* manager, QoxSelectionController* selection,
              QoxMaskSourcePool* masks, QoxOutputEditorController* outputEditor, QoxPrompts* prompts = nullptr);
    void DoConnect() override;

    // A null store reads or writes the toolkit's default settings.
    void ReadSettings(QSettings* settings);
    void WriteSettings(QSettings* settings) const;
    const QString& GetMaskFolder() const { return maskFolder_; }
    QMenu* GetMaskMenu() const { return maskMenu_; }

    void OutputEditorControllerNotification(Observable& observable, ObservableData* data) override;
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
    void UpdateGridControlButtons() override;
    void UpdateCornerBoxPosition(QoxVirtualScreen* surface) override;
    void UpdateEditGridCheckBox(bool checked) override;
    void UpdateVSMask(QoxVirtualScreen* surface) override;
    void VSSamplingGeomtricTypeChanged() override;
    void SendMoveCommand(Zel::Vector2D<float> position) override;
    void SendResizeCommand(Zel::Vector2D<float> size) override;
    void SendResizeAABBCommand(const Zel::Rectangle& oldBox, const Zel::Rectangle& newBox) override;

public slots:
    void ControlPointButtonClicked(int index);
    void VsOutputEditGridChecked(int state);
    void vsGridLinearTypeSelected();
    void vsGridCurvedTypeSelected();
    void vsGridCurveTypeChanged(ECONTROLPOINTTYPE type);
    void vsGridSegmentInterpolChanged(GRID_ELEMENT_CTRP element);
    void GridAddRandomPointClicked();
    void MaskModeBlackClicked();
    void MaskModeTransparentClicked();
    void MaskInvertClicked();
    void MaskThumbnailClicked();
    void MaskThumbnailRightClicked();
    void MaskCheckEnableClicked();
    void MaskClearMask();

private:
    using QoxVirtualScreenInspectorController::Init;
    void showBoxValues(const VSParametersValues& values);
    // The shown surface when it is a grid of the output side.
    QoxVirtualScreen* ShownOutputGrid() const;
    void PushGridCommand(VirtScreenGridModCommand* command) const;
    // A mask command of that kind for the shown surface, its old state kept.
    void PushMaskCommand(int kind, const VirtScreenMaskSettings& settings);

    QSignalMapper* mapper_ = nullptr;
    QoxMaskSourcePool* masks_ = nullptr;
    QoxOutputEditorController* outputEditor_ = nullptr;
    QString maskFolder_;
    QAction* clearMaskAction_ = nullptr;
    QMenu* maskMenu_ = nullptr;
    QoxPrompts* prompts_ = nullptr;
    QoxWidgetPrompts widgetPrompts_;
    // The stand-in pool a "Clear Mask" command is made with when there is none.
    std::unique_ptr<QoxMaskSourcePool> noMasks_;
};
