#pragma once

#include <span>

#include <QObject>
#include <QPoint>

#include "Framework/T_CallbackObserver.h"
#include "Model/IDService.h"

class QoxMainWindow;
class QoxOutputGroup;
class QoxOutputManager;
class QoxOutputTree;
class QoxSelectionController;
class QTreeWidgetItem;

// Connects the output tree to the editor: the tree's selection goes to the
// selection controller and every other selection comes back into the tree
// without an echo; renames, icon clicks, drops and the context menu become
// model calls and undo commands.
class QoxOutputTreeController : public QObject, public T_CallbackObserver<QoxOutputTreeController> {
    Q_OBJECT

public:
    QoxOutputTreeController() = default;
    ~QoxOutputTreeController() override;
    QoxOutputTreeController(const QoxOutputTreeController&) = delete;
    QoxOutputTreeController& operator=(const QoxOutputTreeController&) = delete;

    bool Init(QoxMainWindow* window, QoxOutputTree* tree, QoxOutputManager* manager,
              QoxSelectionController* selection);

    // From the tree's rows; not undoable.
    void GroupEnableStateChanged(Qoxuid groupId, bool enable);
    // True hides a visible surface, false shows it.
    void VsVisibleStateChanged(Qoxuid groupId, Qoxuid surfaceId, bool hide);
    void VsLockStateChanged(Qoxuid groupId, Qoxuid surfaceId, bool lock);
    // Undoable.
    void VsCloseChanged(Qoxuid groupId, Qoxuid surfaceId);
    void AddSurfaceClicked(Qoxuid groupId, bool triangle);
    // Kind 0: a group dropped on a group merges them when both can be;
    // false when refused.
    bool ItemDroppedInGroup(int kind, Qoxuid firstId, Qoxuid draggedGroupId, Qoxuid targetGroupId);
    void MoveVirtualScreenOrder(Qoxuid groupId, Qoxuid surfaceId, int oldIndex, int newIndex);
    void MoveVirtualScreenGroup(Qoxuid sourceGroupId, std::span<const Qoxuid> surfaceIds, Qoxuid targetGroupId,
                                int sourceIndex, int targetIndex);
    void EjectOutput(Qoxuid groupId, Qoxuid outputId);
    int GetOutputCount(Qoxuid groupId) const;
    QoxOutputGroup* GetOutputGroup(Qoxuid groupId) const;
    void ContextMenuCalled(const QPoint& globalPosition);

    // Each listed group merges into the target as an undo step of its own.
    void MergeOutputGroups(std::span<const Qoxuid> groupIds, Qoxuid targetGroupId);
    void UnmergeOutputGroups(Qoxuid groupId);

public slots:
    void ItemSelectionChanged();
    void ItemDataChanged(QTreeWidgetItem* item, int column);

private:
    void DoConnect();
    void ExternalItemSelectionChanged(Observable& observable, ObservableData* data);
    void fillContextMenu(class QMenu& menu) const;

    QoxMainWindow* window_ = nullptr;
    QoxOutputTree* tree_ = nullptr;
    QoxOutputManager* manager_ = nullptr;
    QoxSelectionController* selection_ = nullptr;
    // Set while the tree's own selection goes out, so it does not come back.
    bool sendingSelection_ = false;
};
