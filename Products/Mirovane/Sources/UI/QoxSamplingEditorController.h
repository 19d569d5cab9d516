/*
 * Declares the controller whose state carries one mouse drag from press to release. A press picks
 * a handle, records the geometry at that moment and creates one of the pending commands; moves
 * write new values into it and redo it as a preview. The release hands the command to the undo
 * service, or drops it if nothing changed. Positions are in identity space, where a unit in x and
 * a unit in y may cover different lengths on screen, so rotations take aspect_ into account.
 */
#pragma once

#include <memory>

#include <QObject>

#include "Framework/Observable.h"
#include "Framework/T_CallbackObserver.h"
#include "GPU/DisplaySettings.h"
#include "Model/QoxCoordinateConvertor.h"
#include "Model/QoxEditor.h"
#include "UI/ItemIDInfo.h"
#include "UI/QoxEditorInteraction.h"

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QoxInputSourcePool;
class QoxMainWindow;
class QoxOutputManager;
class QoxSamplingEditor;
class QoxSamplingEditorWidget;
class QoxSelectionController;
class QoxVirtualScreen;
class VirtScreenGridCtrpMoveCommand;
class VirtScreenGridResizeCommand;
class VirtScreenMoveCommand;
class VirtScreenResizeCommand;
class VirtScreenRotRectangleModCommand;
class VirtScreenTriangleModCommand;

// Turns the sampling view's input into view changes, selection changes and
// undo commands on the surfaces' sampling sides; the engine draws what the
// model's sampling editor holds.
class QoxSamplingEditorController : public QObject, public T_CallbackObserver<QoxSamplingEditorController> {
    Q_OBJECT

public:
    using Vec2 = Zel::Vector2D<float>;
    using Vec3 = Zel::Vector3D<float>;

    QoxSamplingEditorController();
    ~QoxSamplingEditorController() override;
    QoxSamplingEditorController(const QoxSamplingEditorController&) = delete;
    QoxSamplingEditorController& operator=(const QoxSamplingEditorController&) = delete;

    // The main window and the pool may be null: the controller then drives
    // no form and loads no dropped file.
    bool Init(QoxMainWindow* mainWindow, QoxOutputManager* manager, QoxSelectionController* selection,
              QoxInputSourcePool* pool);
    // Has to run while the objects given to Init still exist, since it unregisters from them. The
    // destructor calls it as well.
    void Destroy();
    void RegisterWidget(QoxSamplingEditorWidget* widget);
    void UnRegisterWidget();

    // Sizes are in widget pixels. A negative size reaches the editor as 0.
    void ResizeEditor(int width, int height);
    void WheelEvent(QWheelEvent* event);
    void MouseDoubleClick(QMouseEvent* event);
    void MousePress(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void MouseRelease(QMouseEvent* event);
    void KeyPress(QKeyEvent* event);
    void KeyRelease(QKeyEvent*) {}
    // A tree row dropped on the view; only an output group is taken.
    bool ItemDropped(int dragType, Qoxuid itemId, Qoxuid parentId);
    // An absolute local path, loaded as a picture source.
    bool FileDropped(const QString& path);

    void SetSnapping(bool on) { snapping_ = on; }
    void SetGridLink(bool on) { gridLink_ = on; }
    // The source must be callable, because modifiers() invokes it without a check. Replacing it
    // lets a caller supply the modifier keys instead of the application's.
    void SetModifierSource(QoxEditorInteraction::ModifierSource source) { modifiers_ = std::move(source); }

    const QoxEditorInteraction::PickSizes& GetPickSizes() const { return pick_; }
    const QoxCoordinateConvertor& GetConvertor() const { return convertor_; }
    float GetAspectRatio() const { return aspect_; }
    QoxSamplingEditorWidget* GetWidget() const { return widget_; }

public slots:
    void OnResetView();
    void ZoomIn();
    void ZoomOut();
    void ResetView();
    void ShowAllVirtualScreens(bool show);

private:
    // Set-up, view and notifications.
    void wireForm();
    void applySettings(const QoxEditorSpaceSettings& settings, bool force);
    void updatePixelSpaceDimensions();
    void recalcPickSizes();
    void deletePending();
    void SamplingEditorNotification(Observable& observable, ObservableData* data);
    void EditorSpaceNotification(Observable& observable, ObservableData* data);
    void CanvasNotification(Observable& observable, ObservableData* data);
    void GeneralOptionNotification(Observable& observable, ObservableData* data);
    // Takes a position in widget pixels and depends on convertor_ being up to date with size, zoom
    // and pan.
    Vec2 toIdentity(double x, double y) const;
    Qt::KeyboardModifiers modifiers() const { return modifiers_(); }

    // Mouse.
    struct Hits {
        // Pairs: the sampling side, then its output side.
        ItemIDInfoList records;
        bool anySelected = false;
        size_t selectedCount = 0;
    };
    Hits virtualScreenAABBPointTest(Vec2 p) const;
    void onRubberBandMousePress(Vec2 p);
    bool offerHandlePress(Vec2 p, const ItemIDInfo& item);
    void selectInRubberBand(Vec2 p);
    void changeSelection(const ItemIDInfoList& outputs, const ItemIDInfoList& samplings);
    void startMoveOfSelection();
    void drivePending(Vec2 p, bool releasing);
    QoxEditorSpaceSettings pannedSettings(Vec2 p) const;
    void driveMove(Vec2 p, bool releasing);
    void driveBoxResize(Vec2 p, bool releasing);
    void driveControlPointMove(Vec2 p, bool releasing);

    // Handles and snapping.
    bool onMousePressVSTriangle(Vec2 p, QoxVirtualScreen& surface, const ItemIDInfo& item);
    void onMouseMoveReleaseVSTriangle(Vec2 p, bool releasing);
    bool onMousePressVSRotRectangle(Vec2 p, QoxVirtualScreen& surface, const ItemIDInfo& item);
    void onMouseMoveReleaseVSRotRectangle(Vec2 p, bool releasing);
    bool onMousePressVSGrid(Vec2 p, QoxVirtualScreen& surface, const ItemIDInfo& item);
    void onMouseMoveReleaseVSGrid(Vec2 p, bool releasing);
    // The box drag of rotated rectangles and grids; false when the pointer
    // did not move.
    bool boxHandleDrag(Vec2 p, float& angle, Zel::Rectangle& rectangle, float oldAngle,
                       const Zel::Rectangle& oldRectangle, float rotationOffset);
    // Defined in QoxSamplingEditorHandles.cpp, so calls to it belong in that file.
    template <typename Command>
    void dragBoxCommand(std::unique_ptr<Command>& command, Vec2 p, bool releasing, float rotationOffset);
    // Moves p onto an edge and returns true, or returns false when snapping is off or nothing is
    // near enough.
    bool snapToOuterEdge(Vec3& p) const;
    // Both take the planned step d and correct it in place, so that a moved point lands on an
    // edge.
    void snapOnMove(Vec2& d) const;
    void snapGridControlPoints(Vec2& d) const;

    // Keyboard.
    ItemIDInfoList keyItems() const;
    void moveSelection(Vec2 delta, const ItemIDInfoList& items);
    bool onKeyPressVSTriangle(int key, QoxVirtualScreen& surface, const ItemIDInfo& item, Vec2 step);
    bool onKeyPressVSRotRectangle(int key, QoxVirtualScreen& surface, const ItemIDInfo& item, Vec2 step);
    bool onKeyPressVSGrid(int key, QoxVirtualScreen& surface, const ItemIDInfo& item, Vec2 step);

    // The raw pointers here are borrowed and never deleted by the controller.
    QoxMainWindow* mainWindow_ = nullptr;
    QoxOutputManager* manager_ = nullptr;
    // Comes from the manager, so a non-null editor_ implies a non-null manager_.
    QoxSamplingEditor* editor_ = nullptr;
    QoxSelectionController* selection_ = nullptr;
    QoxInputSourcePool* pool_ = nullptr;
    QoxSamplingEditorWidget* widget_ = nullptr;
    // Exists between RegisterWidget and UnRegisterWidget; empty when no widget is registered.
    GPU::DisplaySettingsOutputPtr view_;
    QoxCoordinateConvertor convertor_;

    // Hit tolerances in identity space. They follow the zoom, so that a handle keeps its size in
    // screen pixels.
    QoxEditorInteraction::PickSizes pick_;
    float aspect_ = 1.0f;

    bool buttonDown_ = false;
    // The press point of the current drag; offsets are measured from it and not from the previous
    // move.
    Vec2 p0_{0.0f, 0.0f};
    bool panning_ = false;
    Vec2 panAtPress_{0.0f, 0.0f};
    bool dragPending_ = false;
    bool rubberBand_ = false;
    // -1 for none. Triangles use 0 to 2 for corners and 3 for rotation; rotated rectangles and
    // grids use 0 to 7 for the box handles and 8 for rotation.
    int handle_ = -1;
    // Reference point of a box drag: the press point, or under Alt that point turned along with
    // the box.
    Vec2 lastPosition_{0.0f, 0.0f};
    // Exact position of the box handle that was hit, which can differ from the press point by up
    // to the pick radius.
    Vec2 grabbedHandle_{0.0f, 0.0f};
    // Fixed at the press: a triangle's centroid or a box's centre.
    Vec2 centre_{0.0f, 0.0f};
    float handleStartAngle_ = 0.0f;
    // Has two uses. For a triangle it is the pointer's angle at the last step and advances with
    // it; for a rotated rectangle it is a constant offset between pointer and handle.
    float pointerStartAngle_ = 0.0f;
    // Half height divided by half width at the press, or 1 for a box with almost no width.
    float boxAspect_ = 1.0f;

    bool snapping_ = false;
    bool gridLink_ = false;
    bool showAll_ = false;
    // While true, EditorSpaceNotification returns without touching convertor_.
    bool ignoreSpaceNotifications_ = false;

    // The pending commands of a drag. They are owned here until the release passes them to the
    // undo service; deletePending drops them all.
    std::unique_ptr<VirtScreenMoveCommand> move_;
    std::unique_ptr<VirtScreenResizeCommand> resize_;
    std::unique_ptr<VirtScreenTriangleModCommand> triangle_;
    std::unique_ptr<VirtScreenRotRectangleModCommand> rotRectangle_;
    std::unique_ptr<VirtScreenGridCtrpMoveCommand> controlPointMove_;
    std::unique_ptr<VirtScreenGridResizeCommand> gridResize_;

    QoxEditorInteraction::ModifierSource modifiers_ = QoxEditorInteraction::ApplicationModifiers();
};
