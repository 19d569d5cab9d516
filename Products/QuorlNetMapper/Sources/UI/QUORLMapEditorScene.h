/*
 * Declares a graphics scene that links mapping items to a device model in both directions. Changes
 * from the model enter through slots that name an item by its 64-bit unique id, and gestures on
 * items enter through the Notify methods. Move, size, rotate and template-mapping steps each have
 * a member for one unfinished undo command, and Push takes a command over by value. The shared
 * pointers start null, so Init and the two Connect methods belong before any editing.
 */
#pragma once

#include <QGraphicsScene>
#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPointF>

#include <cstdint>
#include <memory>
#include <vector>

#include "UI/QUORLMapEditorController.h"

// Pointers, references and unique_ptr members need no full type here, so these names are only
// declared. The controller's header is included because controller_ is held by value.
class DeviceManager;
class DeviceModel;
class QUndoCommand;
class GraphCanvas;
class GraphForeground;
class MapEditorInfo;
class MappingObject;
class MappingRectangle;
class MappingTemplate;
class MoveCommand;
class QAction;
class QPixmap;
class QSortFilterProxyModel;
class QUndoStack;
class RotateRectangleCommand;
class SizeRectangleCommand;
class TemplateMappingModeCommand;
class QUORLMMain;
class QGraphicsSceneDragDropEvent;
class QGraphicsSceneContextMenuEvent;
class QMenu;

// 0 an object became selected, 1 it became unselected, 2 a selected object
// was pressed and released without moving.
using selectionEvent = int;

// The editor's canvas: one item per mapped device output and template,
// following the device model's signals; the items' drags become undo
// commands on the device manager.
class QUORLMapEditorScene : public QGraphicsScene {
    Q_OBJECT
public:
    explicit QUORLMapEditorScene(QObject* parent = nullptr);
    // Needs a definition in a source file that sees the full command classes, since unique_ptr
    // deletes through a complete type.
    ~QUORLMapEditorScene() override;

    void Init(QWidget* mainWindow, MapEditorInfo* info, DeviceManager* devices, QPixmap* pattern, QUndoStack* stack,
              QSortFilterProxyModel* deviceListProxy);
    // The main window's delete action removes the selected objects.
    void ConnectDeleteAction(QAction* action);
    // The device model's change and creation signals reach the slots below.
    void ConnectModel(DeviceModel* model);

    // The argument order differs from OnCreateRectangleDevice, which puts rotation and the flips
    // before the index and the id. bool, int, float and int64_t convert into one another silently,
    // so a swapped pair such as draft and rotation would still compile.
    void CreateRectangle(float x, float y, float width, float height, const QPersistentModelIndex& index,
                         int64_t uniqueId, bool draft, float rotation, int flipH, int flipV, bool assigned,
                         int64_t templateUniqueId);
    void CreateTemplate(int64_t uniqueId, const QPersistentModelIndex& index, float x, float y, float width,
                        float height, float rotation, int columns, int rows);
    MappingTemplate* getGraphicsItemTemplate(int64_t templateUniqueId) const;
    // Plain QModelIndex values hold only until the model changes, so use the list at once.
    // getModelIndexFromSelectedItems returns persistent indexes, which Qt keeps up to date when
    // rows are inserted, moved or removed.
    void GetAllObjectIndexes(QList<QModelIndex>& indexes) const;
    void GetSelectedObjectIndexes(QList<QModelIndex>& indexes) const;
    QList<QPersistentModelIndex> getModelIndexFromSelectedItems() const;
    void SetCanvasSize(int width, int height);
    void SelectAll();
    void reorderItems();

    void NotifyRectangleSelection(selectionEvent event, int64_t uniqueId);
    void NotifyCMDRectanglePositionChange(int phase, QPointF offset);
    void NotifyCMDRectangleSizeChange(int phase, int grabber, float widthChange, float heightChange);
    void NotifyCMDRectangleRotation(int phase, float angle);
    void NotifyCMDAssignDeviceToTemplate(QPoint& cell);
    // Enters or leaves the mapping of one template's cells; the whole stay
    // is one undo step.
    void EnableTemplateEditMode(bool on, int64_t templateUniqueId, MappingTemplate* templateItem);
    // The draft under the cursor that the one dragged device could replace.
    MappingObject* getActivatedDraft(QGraphicsSceneDragDropEvent* event) const;
    // The context menu as it stands for the selection (shown by
    // contextMenuEvent).
    void FillContextMenu(QMenu& menu);
    QAction* FlipHorizontalAction() const noexcept { return flipH_; }
    QAction* FlipVerticalAction() const noexcept { return flipV_; }
    QAction* SplitAction() const noexcept { return split_; }
    QAction* UnsplitAfterAction() const noexcept { return unsplitAfter_; }
    QAction* UnsplitAllAction() const noexcept { return unsplitAll_; }

    QUORLMapEditorController& Controller() noexcept { return controller_; }
    MapEditorInfo* Info() const noexcept { return info_; }
    DeviceManager* Devices() const noexcept { return devices_; }
    GraphCanvas* Canvas() const noexcept { return canvas_; }
    GraphForeground* Foreground() const noexcept { return foreground_; }
    QUndoStack* UndoStack() const noexcept { return stack_; }
    unsigned SelectedCount() const noexcept { return selected_; }
    // Every mapping object on the canvas.
    QList<MappingObject*> MappingObjects() const;

public slots:
    // The slots take qint64 while the plain methods take int64_t. On 64-bit Linux these are long
    // long and long: a value converts, but a reference, a QList or a string-based connect does not
    // match.
    void SetCentreXItem(qint64 uniqueId, float x);
    void SetCentreYItem(qint64 uniqueId, float y);
    void SetCentreXYItem(qint64 uniqueId, float x, float y);
    void SetSizeItem(qint64 uniqueId, float width, float height);
    void SetSelectionItem(qint64 uniqueId, bool selected);
    void SetSelectionItemList(const QList<qint64>& uniqueIds, bool selected, const QList<QModelIndex>& indexes);
    void SetSelectionClear();
    void SetRotationItem(qint64 uniqueId, float degrees);
    void SetFlipStateItem(qint64 uniqueId, int axis, bool state);
    void setDeviceFilteredOut(qint64 uniqueId, bool filteredOut);
    void DeleteObjectItem(qint64 uniqueId);
    void SetTestPatternImage(QPixmap* pattern);
    void RemoveSelectedRectangle();
    void FlipHSelectedRectangle();
    void FlipVSelectedRectangle();
    void SplitSelectedRectangle();
    void UnsplitAfterSelectedRectangle();
    void UnsplitAllSelectedRectangle();
    void OnCreateRectangleDevice(float x, float y, float width, float height, float rotation, int flipH, int flipV,
                                 const QPersistentModelIndex& index, qint64 uniqueId, bool draft, bool inTemplate,
                                 qint64 templateId);
    void OnCreateTemplate(qint64 uniqueId, const QPersistentModelIndex& index, float x, float y, float width,
                          float height, float rotation, int columns, int rows);

signals:
    // event carries a selectionEvent value. An emitter may leave out the index; receivers then get
    // an invalid QModelIndex and must test isValid() before using it.
    void RectangleSelectionEvent(int event, unsigned count, const QModelIndex& index = QModelIndex());
    void testPatternImageChange(QPixmap* pattern);
    void sceneClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // QUORLMapEditorView accepts the press, moves and release of a Ctrl-drag itself, so a panning
    // gesture ends without a call here.
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    QUORLMMain* MainWindow() const;
    // The device-model rows selected in the drag's source tree view.
    QList<QModelIndex> DroppedRows(QGraphicsSceneDragDropEvent* event) const;
    void DropIntoTemplate(const QList<QModelIndex>& rows, QPointF scenePoint);
    void FlipSelected(int axis);
    // The first selected object's index, invalid without a selection.
    QPersistentModelIndex FirstSelected() const;
    MappingObject* Item(int64_t uniqueId) const;
    QList<MappingObject*> SelectedObjects() const;
    // Ownership by value makes the caller std::move a pending member in, which leaves that member
    // null and free for the next gesture.
    void Push(std::unique_ptr<QUndoCommand> command);

    QUORLMapEditorController controller_;
    DeviceManager* devices_ = nullptr;
    QSortFilterProxyModel* deviceListProxy_ = nullptr;
    MapEditorInfo* info_ = nullptr;
    // Unsigned, so a decrement at 0 would wrap to the largest value instead of going negative;
    // selects and unselects have to stay paired.
    unsigned selected_ = 0;
    GraphCanvas* canvas_ = nullptr;
    QUndoStack* stack_ = nullptr;
    GraphForeground* foreground_ = nullptr;
    // Members are destroyed before the QGraphicsScene base, which deletes the items still in the
    // scene. Unfinished commands therefore go while those items exist, and an item's destructor
    // must not reach back into members of this class.
    std::unique_ptr<RotateRectangleCommand> pendingRotate_;
    std::unique_ptr<SizeRectangleCommand> pendingSize_;
    std::unique_ptr<MoveCommand> pendingMove_;
    std::unique_ptr<TemplateMappingModeCommand> pendingTemplateMapping_;
    QAction* flipH_ = nullptr;
    QAction* flipV_ = nullptr;
    QAction* split_ = nullptr;
    QAction* unsplitAfter_ = nullptr;
    QAction* unsplitAll_ = nullptr;
    QWidget* mainWindow_ = nullptr;
};
