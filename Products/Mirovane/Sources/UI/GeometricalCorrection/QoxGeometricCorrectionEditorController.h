/*
 * Holds what a gesture has to remember between press, move and release: where it began, whether it
 * pans or drags, and the command that previews it. Positions and radii are kept in identity space,
 * and convertor_ maps view pixels into it, so a change of view size or zoom calls for new radii.
 * The manager, editor, selection, main window and widget are borrowed raw pointers, while the
 * pending commands and the view are held by smart pointers. Call Init first, then RegisterWidget,
 * and Destroy while the borrowed objects still exist.
 */
#pragma once

#include <memory>

#include <QObject>

#include "Framework/Observable.h"
#include "Framework/T_CallbackObserver.h"
#include "GPU/DisplaySettings.h"
#include "Math/ZelVector.h"
#include "Model/IDService.h"
#include "Model/QoxCoordinateConvertor.h"
#include "UI/ItemIDInfo.h"
#include "UI/QoxEditorInteraction.h"

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QoxGeometricCorrection;
class QoxGeometricCorrectionEditor;
class QoxGeometricCorrectionEditorWidget;
class QoxGeometryGrid;
class QoxMainWindow;
class QoxOutput;
class QoxOutputManager;
class QoxSelectionController;
class VirtScreenGridCtrpMoveCommand;
class VirtScreenGridResizeCommand;
class VirtScreenMoveCommand;

// Turns the correction view's input into changes of the edited display's
// warp grid: points, box handles, the whole grid, added points, pan and
// zoom, one undo command per finished gesture. The engine draws the view.
class QoxGeometricCorrectionEditorController : public QObject,
                                               public T_CallbackObserver<QoxGeometricCorrectionEditorController> {
    Q_OBJECT

public:
    using Vec2 = Zel::Vector2D<float>;
    using Vec3 = Zel::Vector3D<float>;

    // These distances are in view pixels. Compare identity-space positions with pickRadius_,
    // handleRadius_ and snapDistance_ instead, which recalcRadii() derives from them for each
    // axis.
    static constexpr float kPickPixels = 8.0f;
    static constexpr float kHandlePixels = 15.0f;
    static constexpr float kSnapPixels = 7.0f;
    static constexpr float kRotationHandleOffset = 1.57f;

    class GeometricCorrectionEditorControllerNotifier : public Observable {
    public:
        class Data : public ObservableData {
        public:
            bool addPointMode = false;
        };
    };

    // Constructor and destructor are defined in the source file because the unique_ptr members
    // hold command types that are only declared here, and deleting them needs the full types.
    QoxGeometricCorrectionEditorController();
    ~QoxGeometricCorrectionEditorController() override;
    QoxGeometricCorrectionEditorController(const QoxGeometricCorrectionEditorController&) = delete;
    QoxGeometricCorrectionEditorController& operator=(const QoxGeometricCorrectionEditorController&) = delete;

    // The main window may be null: the controller then drives no form buttons.
    bool Init(QoxMainWindow* mainWindow, QoxOutputManager* manager, QoxSelectionController* selection);
    // Drops a drag in progress without pushing it and detaches from the widget and the model. The
    // destructor calls it too, so an earlier call is needed only when the model or the widget goes
    // away before the controller.
    void Destroy();
    void RegisterWidget(QoxGeometricCorrectionEditorWidget* widget);
    void UnRegisterWidget();

    void ResizeEditor(unsigned width, unsigned height);
    void MousePress(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void MouseRelease(QMouseEvent* event);
    void MouseDoubleClick(QMouseEvent* event);
    void WheelEvent(QWheelEvent* event);
    void KeyPress(QKeyEvent* event);
    void KeyReleaseTab();

    void SetSnapping(bool on) { snapping_ = on; }
    bool IsSnapping() const { return snapping_; }
    void EnableGridAddControlPointMode(bool on);
    bool IsAddPointModeOn() const { return addPointMode_; }
    // The source is called each time modifiers() is read, with no check beforehand, so it has to
    // be callable. Replacing it lets the controller run without the real keyboard state.
    void SetModifierSource(QoxEditorInteraction::ModifierSource source) { modifiers_ = std::move(source); }

    GeometricCorrectionEditorControllerNotifier& GetNotifier() { return notifier_; }
    const QoxCoordinateConvertor& GetConvertor() const { return convertor_; }
    // The model's editor; null after a failed registration of the view.
    QoxGeometricCorrectionEditor* GetEditor() const { return editor_; }
    int GetSelectedHandle() const { return handle_; }
    float GetRotationHandleOffset() const { return rotationOffset_; }
    Vec2 GetPickRadius() const { return pickRadius_; }
    Vec2 GetHandleRadius() const { return handleRadius_; }
    Vec2 GetSnapDistance() const { return snapDistance_; }

public slots:
    void ZoomIn();
    void ZoomOut();
    void ResetView();

private:
    // Set-up, view and notifications.
    void recalcRadii();
    void applySettings(const QoxEditorSpaceSettings& settings, bool force);
    void observeOutput(Qoxuid group, Qoxuid output, Qoxuid display);
    QoxOutput* observedOutput() const;
    void deletePending();
    void GeometricCorrectionNotification(Observable& observable, ObservableData* data);
    void EditorSpaceNotification(Observable& observable, ObservableData* data);
    void DisplaySettingsNotification(Observable& observable, ObservableData* data);
    Vec2 toIdentity(double x, double y) const;
    // The edited correction when input may change it: enabled, editor known.
    QoxGeometricCorrection* editable() const;
    // The output goes in as the id, its group as the parent and the display as the sub-id, so a
    // command can name one display of an output that has several.
    ItemIDInfo itemRecord(QoxGeometricCorrection& correction) const;
    Qt::KeyboardModifiers modifiers() const { return modifiers_(); }
    QoxEditorSpaceSettings pannedSettings(Vec2 p) const;

    // Grid press, handle drag, snapping and added points.
    bool onMousePressVSGrid(Vec2 p, QoxGeometricCorrection& correction, const ItemIDInfo& item);
    void onMouseMoveReleaseVSGrid(bool releasing, Vec2 p);
    void driveMove(Vec2 p, bool releasing);
    void driveControlPointMove(Vec2 p, bool releasing);
    bool snapToOuterEdge(Vec3& p) const;
    void snapOnMove(Vec2& d) const;
    void snapGridControlPoints(Vec2& d) const;
    bool onGridMouseDownAddPointAnyWhere(Vec2 p);
    void onGridMouseMoveAddPointAnyWhere(Vec2 p);
    void removeGhostPoints();

    // Keys.
    bool onKeyPressVSGrid(int key, QoxGeometricCorrection& correction, const ItemIDInfo& item, Vec2 d);
    void moveSelection(const ItemIDInfo& item, Vec2 d);

    bool buttonDown_ = false;
    // Where the current gesture began, in identity space; move and pan offsets are measured from
    // here.
    Vec2 press_{0.0f, 0.0f};
    Vec2 pivot_{0.0f, 0.0f};
    // True from the first move of a pan until its release, while the convertor ignores view
    // changes.
    bool viewChanging_ = false;
    // One radius per axis, because a pixel can cover different identity distances across and down.
    Vec2 pickRadius_{0.0f, 0.0f};
    Vec2 handleRadius_{0.0f, 0.0f};
    int handle_ = -1;
    // Says that a pending command is being dragged. A pan leaves it false and uses panning_
    // instead.
    bool dragActive_ = false;
    float handleStartAngle_ = 0.0f;
    float rotationOffset_ = kRotationHandleOffset;
    float boxAspect_ = 1.0f;
    Vec2 dragAnchor_{0.0f, 0.0f};
    Vec2 handleAtPress_{0.0f, 0.0f};
    bool snapping_ = false;
    Vec2 snapDistance_{0.0f, 0.0f};
    bool panning_ = false;
    Vec2 panAtPress_{0.0f, 0.0f};
    QoxGeometricCorrectionEditorWidget* widget_ = nullptr;
    // Null until a widget has been registered successfully, and again after UnRegisterWidget() or
    // Destroy().
    GPU::DisplaySettingsOutputPtr view_;
    QoxCoordinateConvertor convertor_;
    QoxOutputManager* manager_ = nullptr;
    QoxGeometricCorrectionEditor* editor_ = nullptr;
    QoxSelectionController* selection_ = nullptr;
    QoxMainWindow* mainWindow_ = nullptr;
    // The handlers try move_, then resize_, then pointMove_ and drive only the first one set, so a
    // leftover command would take over the next drag. deletePending() clears all three.
    std::unique_ptr<VirtScreenMoveCommand> move_;
    std::unique_ptr<VirtScreenGridCtrpMoveCommand> pointMove_;
    std::unique_ptr<VirtScreenGridResizeCommand> resize_;
    GeometricCorrectionEditorControllerNotifier notifier_;
    bool addPointMode_ = false;
    // The ids are kept rather than a pointer to the output, so observedOutput() looks it up afresh
    // and gives null once the group is gone.
    Qoxuid observedGroup_;
    Qoxuid observedOutput_;
    Qoxuid observedDisplay_;
    // The display-settings notifier of the observed output; only its
    // address is used once the output may be gone.
    Observable* watchedNotifier_ = nullptr;

    QoxEditorInteraction::ModifierSource modifiers_ = QoxEditorInteraction::ApplicationModifiers();
};
