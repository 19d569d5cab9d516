/*
 * Declares the controller between the output editor widget and the model. For a surface's own
 * handles, a press builds a command object and holds it in a member, moves rewrite its new values
 * and redo it, and a release hands it to the undo service or drops it. The fields from the press
 * position down to the box aspect carry the state of that press, and the move functions read them
 * without checking, so a press has to come first. Snapping functions correct a position or
 * displacement in place before it reaches the command.
 */
#pragma once

#include <memory>

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSlider>

#include "Framework/Observable.h"
#include "Framework/T_CallbackObserver.h"
#include "GPU/DisplaySettings.h"
#include "Model/QoxCoordinateConvertor.h"
#include "Model/QoxEditor.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/ControlPoints/SWControlPoints.h"
#include "UI/ItemIDInfo.h"
#include "UI/QoxEditorInteraction.h"

class QAction;
class QKeyEvent;
class QMouseEvent;
class QPushButton;
class QToolButton;
class QWheelEvent;
class QoxMainWindow;
class QoxOutputEditor;
class QoxOutputEditorWidget;
class QoxOutputGroup;
class QoxOutputManager;
class QoxSelectionController;
class QoxVirtualScreen;
class QoxVirtualScreenOutput;
class VirtScreenGridCtrpMoveCommand;
class VirtScreenGridResizeCommand;
class VirtScreenMoveCommand;
class VirtScreenResizeCommand;
class VirtScreenRotRectangleModCommand;
class VirtScreenRotateCommand;
class VirtScreenTriangleModCommand;

// Turns the output editor view's input into view changes, selection changes
// and undo commands on the model; the engine draws what it sets.
class QoxOutputEditorController : public QObject, public T_CallbackObserver<QoxOutputEditorController> {
    Q_OBJECT

public:
    using Vec2 = Zel::Vector2D<float>;
    using Vec3 = Zel::Vector3D<float>;

    // EnableGridAddControlPointMode fills the Data object on its own stack and passes its address,
    // so an observer must copy the flag and not keep the pointer.
    class OutputEditorControllerNotifier : public Observable {
    public:
        class Data : public ObservableData {
        public:
            bool addPointMode = false;
        };
    };

    QoxOutputEditorController();
    // Has to be defined where the command classes are complete types, because the unique_ptr
    // members below delete them and this header only declares them forward.
    ~QoxOutputEditorController() override;
    QoxOutputEditorController(const QoxOutputEditorController&) = delete;
    QoxOutputEditorController& operator=(const QoxOutputEditorController&) = delete;

    // The main window may be null: the controller then drives no form.
    bool Init(QoxMainWindow* mainWindow, QoxOutputManager* manager, QoxSelectionController* selection);
    void Destroy();
    void RegisterWidget(QoxOutputEditorWidget* widget);
    void UnRegisterWidget();
    Qoxuid GetCurrentGroupID() const;

    void ResizeEditor(int width, int height);
    void EnterEvent();
    void LeaveEvent();
    void WheelEvent(QWheelEvent* event);
    void MouseDoubleClick(QMouseEvent* event);
    void MousePress(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void MouseRelease(QMouseEvent* event);
    void KeyPress(QKeyEvent* event);
    void KeyPressTab();
    bool KeyReleaseTab();
    void KeyRelease(QKeyEvent*) {}

    // The snapping functions read this flag on each call, so switching it during a drag takes
    // effect with the next mouse move.
    void SetSnapping(bool on) { snapping_ = on; }
    // Read at the press, when the control point move command is built.
    void SetGridLink(bool on) { gridLink_ = on; }
    void EnableGridAddControlPointMode(bool on);
    bool IsAddPointModeOn() const { return addPointAnywhere_; }
    // modifiers() calls the source without testing it, so it must be callable.
    void SetModifierSource(QoxEditorInteraction::ModifierSource source) { modifiers_ = std::move(source); }

    OutputEditorControllerNotifier& GetNotifier() { return notifier_; }
    const QoxEditorInteraction::PickSizes& GetPickSizes() const { return pick_; }
    const QoxCoordinateConvertor& GetConvertor() const { return convertor_; }
    QMenu* GetEditorMenu() const { return editorMenu_; }
    QMenu* GetSurfaceMenu() const { return surfaceMenu_; }
    QSlider* GetCheckerSlider() const { return checkerSlider_; }
    // The rotation handle of the selection box, 15 screen pixels outside its top edge.
    Vec2 SelectionRotationHandle() const;

public slots:
    void OnResetView();
    void ZoomIn();
    void ZoomOut();
    void ResetView();
    void OnButtonFSCursor();
    void OnButtonFSEditing();
    void OnButtonFSFlashSelection();
    void OnButtonCheckerBoard();
    void OnSliderChangeCheckerBoard();

private:
    // Set-up, view and notifications.
    void wireForm();
    void initializeMenus();
    void showContextMenu();
    void applySettings(const QoxEditorSpaceSettings& settings, bool force);
    void recalcPickSizes();
    void recalcAspect();
    void watchGroup(QoxOutputGroup* group);
    void deletePending();
    void OutputEditorNotification(Observable& observable, ObservableData* data);
    void EditorSpaceNotification(Observable& observable, ObservableData* data);
    void GroupDisplaySettingsNotification(Observable& observable, ObservableData* data);
    void OutputManagementNotification(Observable& observable, ObservableData* data);
    Vec2 toIdentity(double x, double y) const;
    bool hasValidGroup() const;
    // Asks the source afresh on each call, so a handle drag can change between its plain, Shift
    // and Alt forms while the button stays down.
    Qt::KeyboardModifiers modifiers() const { return modifiers_(); }

    // Mouse.
    struct Hits {
        ItemIDInfoList outputs;
        ItemIDInfoList samplings;
        bool anySelected = false;
        bool selectionEmpty = true;
    };
    Hits virtualScreenAABBPointTest(Vec2 p) const;
    void onRubberBandMousePress(Vec2 p);
    bool rightButtonPressed(Vec2 p);
    void clearSelectionBox();
    void selectInRubberBand(Vec2 p);
    void changeSelection(const ItemIDInfoList& outputs, const ItemIDInfoList& samplings);
    ItemIDInfoList selectedOutputRecords() const;
    void onMouseMoveMultipleResize(Vec2 p, bool releasing);
    void onMouseMoveMultipleRotate(Vec2 p, bool releasing);
    void drivePending(Vec2 p, bool releasing);
    QoxEditorSpaceSettings pannedSettings(Vec2 p) const;
    void driveMove(Vec2 p);
    void finishMove(Vec2 p);
    void driveControlPointMove(Vec2 p, bool releasing);

    // Handles, grids and snapping.
    QoxVirtualScreenOutput* singleSelectedOutput() const;
    bool onMousePressVSTriangle(Vec2 p, QoxVirtualScreen& surface, const ItemIDInfo& item);
    void onMouseMoveReleaseVSTriangle(Vec2 p, bool releasing);
    bool onMousePressVSRotRectangle(Vec2 p, QoxVirtualScreen& surface, const ItemIDInfo& item);
    void onMouseMoveReleaseVSRotRectangle(Vec2 p, bool releasing);
    bool onMousePressVSGrid(Vec2 p, QoxVirtualScreen& surface, const ItemIDInfo& item);
    void onMouseMoveReleaseVSGrid(Vec2 p, bool releasing);
    // The shared box drag of rotated rectangles and grids; false when the
    // pointer did not move.
    bool boxHandleDrag(Vec2 p, float& angle, Zel::Rectangle& rectangle, float oldAngle,
                       const Zel::Rectangle& oldRectangle, float rotationOffset);
    // The drag of a rotated-rectangle or grid-resize command.
    template <typename Command>
    void dragBoxCommand(std::unique_ptr<Command>& command, Vec2 p, bool releasing, float rotationOffset);
    float handleStartAngle(int handle, Vec2 half, float angle) const;
    void onGridMouseMoveAddPointAnyWhere(Vec2 p);
    bool onGridMouseDownAddPointAnyWhere(Vec2 p);
    void removeGhostPoints();
    void onGridControlPointRubberBandMouseMove(const SRubberBand& band, Vec2 p);
    // Corrects p in place; the result tells whether a snap took place.
    bool snapToOuterEdge(Vec3& p) const;
    void snapOnMove(Vec2& d) const;
    void snapGridControlPoints(Vec2& d) const;

    // Keyboard.
    void moveSelection(Vec2 delta);
    void resizeSelection(float step);
    bool onKeyPressVSTriangle(QKeyEvent* event, QoxVirtualScreen& surface, const ItemIDInfo& item, Vec2 step);
    bool onKeyPressVSRotRectangle(QKeyEvent* event, QoxVirtualScreen& surface, const ItemIDInfo& item, Vec2 step);
    bool onKeyPressVSGrid(QKeyEvent* event, QoxVirtualScreen& surface, const ItemIDInfo& item, Vec2 step);
    bool selectCornerBoxByArrow(int key, QoxVirtualScreen& surface);
    void applyBoxArrow(Vec2 delta, int handle, float angle, const Zel::Rectangle& from, Zel::Rectangle& to) const;
    bool pushControlPointStep(QoxVirtualScreen& surface, const ItemIDInfo& item, Vec2 delta);

    QoxMainWindow* mainWindow_ = nullptr;
    QoxOutputManager* manager_ = nullptr;
    QoxOutputEditor* editor_ = nullptr;
    QoxSelectionController* selection_ = nullptr;
    QoxOutputGroup* group_ = nullptr;
    QoxOutputEditorWidget* widget_ = nullptr;
    GPU::DisplaySettingsOutputPtr view_;
    QoxCoordinateConvertor convertor_;

    // QPointer becomes null by itself when the menu is deleted, so GetEditorMenu can return null.
    // The plain QAction pointers are not cleared in that way.
    QPointer<QMenu> editorMenu_;
    QAction* resetViewAction_ = nullptr;
    QPointer<QMenu> surfaceMenu_;
    std::unique_ptr<QAction> showAllAction_;
    std::unique_ptr<QAction> unlockAllAction_;
    QAction* sendBottomAction_ = nullptr;
    QAction* sendBackwardsAction_ = nullptr;
    QAction* bringForwardsAction_ = nullptr;
    QAction* bringTopAction_ = nullptr;
    bool wantSurfaceMenu_ = false;
    bool wantEditorMenu_ = false;

    QPushButton* fsCursorButton_ = nullptr;
    QPushButton* fsEditButton_ = nullptr;
    QPushButton* fsFlashButton_ = nullptr;
    QToolButton* checkerButton_ = nullptr;
    QPointer<QSlider> checkerSlider_;

    // Tolerances per axis, in the units of the pointer positions. Dividing cornerBox by
    // kCornerBoxPixels gives the size of one pixel in those units.
    QoxEditorInteraction::PickSizes pick_;
    // Brings a horizontal distance to the scale of a vertical one before an angle is taken or a
    // point is turned.
    float aspect_ = 1.0f;

    double pressX_ = 0.0;
    double pressY_ = 0.0;
    bool buttonDown_ = false;
    // Pointer position at the press. Plain corner drags add the distance from here to the start
    // position, so nothing accumulates between moves.
    Vec2 p0_{0.0f, 0.0f};
    bool moved_ = false;
    bool panning_ = false;
    Vec2 panAtPress_{0.0f, 0.0f};
    // Set once a handle or control point press has built its command; entering add-point mode
    // clears it.
    bool dragPending_ = false;
    bool surfaceBand_ = false;
    bool controlPointBand_ = false;
    bool addPointAtPress_ = false;
    // -1 means no handle. On a triangle 0 to 2 are the corners and 3 is the rotation handle; on a
    // rotated rectangle or grid box 0 to 7 resize and 8 rotates.
    int handle_ = -1;
    // Where a box drag measures its displacement from: the press position, or under Alt that
    // position turned about the centre.
    Vec2 lastPosition_{0.0f, 0.0f};
    // Position of the grabbed resize handle itself, which can differ from the pointer by up to the
    // pick radius. Used when the drag snaps.
    Vec2 grabbedHandle_{0.0f, 0.0f};
    // Fixed at the press: the centroid of a triangle, or the centre of a box.
    Vec2 centre_{0.0f, 0.0f};
    float handleStartAngle_ = 0.0f;
    // Changes meaning with the surface: for a triangle it is the pointer angle at the last move,
    // for a rotated rectangle a constant offset taken at the press.
    float pointerStartAngle_ = 0.0f;
    // Height over width of the box at the press, for example 0.5 for half sizes 0.4 and 0.2. It is
    // 1 when the width is nearly zero, which avoids the division.
    float boxAspect_ = 1.0f;
    bool tabHeld_ = false;
    bool arrowWhileTab_ = false;

    bool snapping_ = false;
    bool gridLink_ = false;
    bool addPointAnywhere_ = false;
    bool curveState_ = false;
    bool ignoreSpaceNotifications_ = false;

    // Resetting a pending command leaves no undo step, while release() gives its ownership up to
    // the undo service.
    std::unique_ptr<VirtScreenMoveCommand> move_;
    std::unique_ptr<VirtScreenResizeCommand> resize_;
    std::unique_ptr<VirtScreenRotateCommand> rotate_;
    std::unique_ptr<VirtScreenTriangleModCommand> triangle_;
    std::unique_ptr<VirtScreenRotRectangleModCommand> rotRectangle_;
    std::unique_ptr<VirtScreenGridCtrpMoveCommand> controlPointMove_;
    std::unique_ptr<VirtScreenGridResizeCommand> gridResize_;

    // Has a default, so modifiers() works before SetModifierSource is called.
    QoxEditorInteraction::ModifierSource modifiers_ = QoxEditorInteraction::ApplicationModifiers();
    OutputEditorControllerNotifier notifier_;
};
