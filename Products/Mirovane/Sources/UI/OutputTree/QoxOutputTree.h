#pragma once

#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>

#include <QTreeWidget>

#include "Model/IDService.h"
#include "Framework/T_CallbackObserver.h"

class GroupItemWidget;
class OutputTreeItemDelegate;
class QoxDrag;
class QoxItemWidget;
class QoxOutputManager;
class QoxOutputTreeController;
class SubItemOutputWidget;
class SubItemVirtualScreen;

// The main window's tree of output groups, each with its outputs and
// surfaces; its rows are painted by the row painter. It follows the model's
// notifications and never shows surfaces marked removed. Its rows are
// dragged to reorder surfaces, move them to another group and merge groups;
// every change to the model goes through the controller.
class QoxOutputTree : public QTreeWidget, public T_CallbackObserver<QoxOutputTree> {
public:
    static constexpr const char* kMissingRowText =
        "Try to access a widget item in the output browser that doesn't exist!";
    static constexpr const char* kMissingOutputText = "Output tree : the item does not exist";

    explicit QoxOutputTree(QWidget* parent = nullptr);
    ~QoxOutputTree() override;

    // Runs a drag that the tree started; the program runs the toolkit's own
    // drag, an in-process test hands the record to the drop handlers.
    using DragRunner = std::function<void(QoxDrag& drag)>;

    bool Init(QoxOutputManager* manager, QoxOutputTreeController* controller = nullptr);
    // The window forgets its controller before it goes.
    void SetController(QoxOutputTreeController* controller) { controller_ = controller; }
    QoxOutputTreeController* GetController() const { return controller_; }
    void SetDragRunner(DragRunner runner);
    // The group's number of outputs in the model; 0 without the group.
    int GetOutputCount(Qoxuid groupId) const;
    // Whether the group exists and each of its outputs has a display.
    bool AreAllOutputsConnected(Qoxuid groupId) const;
    void ExpandAllItems();
    void CollapseAllItems();
    QoxItemWidget* GetItemFromModelIndex(const QModelIndex& index) const;
    void ClearSelection();
    // Makes the row of that id current when the tree has it; returns it.
    QTreeWidgetItem* SelectVirtualScreen(Qoxuid id);
    // The id of the row drawn above that row; 0 without either.
    Qoxuid GetTreeItemAbove(Qoxuid id) const;
    void SelectFirstOutputGroup();
    // Its first child row when shown, else the group row, becomes current.
    void SelectFirstOutputInOutputGroup(Qoxuid groupId);
    void ClearAllInsertionLines();
    // Drags the selected rows when they are all of one kind.
    void PerformDrag();

    // The row painter's icon clicks.
    void ActiveOutputClicked(bool on, const QModelIndex& index);
    void EyeClicked(bool hide, const QModelIndex& index);
    void LockClicked(bool lock, const QModelIndex& index);
    void CloseClicked(bool on, const QModelIndex& index, int kind);
    void AddSurfaceIconGroupClicked(const QModelIndex& index, bool triangle);
    OutputTreeItemDelegate* GetDelegate() const { return delegate_.get(); }
    // The first row of that id, under the group of that id unless it is 0;
    // logged when there is none.
    QoxItemWidget* GetItemWidget(Qoxuid id, Qoxuid groupId) const;
    // Output rows of one-output groups are shown only when all are asked for.
    void ShowAllOutputItems(bool show);
    void UpdateShowAllOutputItems() { ShowAllOutputItems(false); }

    // Model observers.
    void GroupManagerChanged(Observable& observable, ObservableData* data);
    void VirtualScreenManagementChanged(Observable& observable, ObservableData* data);
    void OutputManagementChanged(Observable& observable, ObservableData* data);

    GroupItemWidget* AddNewGroup(Qoxuid groupId);
    void DeleteGroup(Qoxuid groupId);
    void AddNewVirtualScreen(Qoxuid surfaceId, GroupItemWidget& groupRow);
    SubItemOutputWidget* AddNewOutput(Qoxuid outputId, const std::string& name, GroupItemWidget& groupRow);
    void DeleteVirtualScreen(Qoxuid surfaceId);
    void SyncVirtualScreens();
    void SyncZOrderWithModel(Qoxuid groupId);
    void SyncGroupGPUNamesWithModel();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QoxItemWidget* find(Qoxuid id) const;
    QoxItemWidget* rowAt(const QPoint& at) const;
    // The id of the row's group row, 0 for a top-level row.
    static Qoxuid parentId(const QTreeWidgetItem& row);
    // Drops the surface moves and group merges of one read record.
    bool drop(QoxItemWidget& target, bool below, std::span<const int> kinds, std::span<const Qoxuid> groups,
              std::span<const Qoxuid> ids);
    // A row of a group merged by a drop gets its flags back at the group's
    // next notification.
    void thaw(Qoxuid groupId);
    GroupItemWidget* groupRow(Qoxuid groupId) const;
    void refreshGroupRow(Qoxuid groupId, bool count);

    QoxOutputManager* manager_ = nullptr;
    QoxOutputTreeController* controller_ = nullptr;
    std::unique_ptr<OutputTreeItemDelegate> delegate_;
    DragRunner dragRunner_;
    QPoint pressPosition_;
    // The row under the pointer during a drag and where it was recorded;
    // compared, never dereferenced, once the drag may have changed the rows.
    QTreeWidgetItem* dropTarget_ = nullptr;
    QPoint dropPosition_;
    std::set<Qoxuid> frozenGroups_;
};
