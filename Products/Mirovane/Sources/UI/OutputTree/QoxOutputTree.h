#pragma once

#include <memory>
#include <string>

#include <QTreeWidget>

#include "Model/IDService.h"
#include "Framework/T_CallbackObserver.h"

class GroupItemWidget;
class OutputTreeItemDelegate;
class QoxItemWidget;
class QoxOutputManager;
class SubItemOutputWidget;
class SubItemVirtualScreen;

// The main window's tree of output groups, each with its outputs and
// surfaces; its rows are painted by the row painter. It follows the model's
// notifications and never shows surfaces marked removed.
class QoxOutputTree : public QTreeWidget, public T_CallbackObserver<QoxOutputTree> {
public:
    static constexpr const char* kMissingRowText =
        "Try to access a widget item in the output browser that doesn't exist!";
    static constexpr const char* kMissingOutputText = "Output tree : the item does not exist";

    explicit QoxOutputTree(QWidget* parent = nullptr);
    ~QoxOutputTree() override;

    bool Init(QoxOutputManager* manager);
    // The group's number of outputs in the model; 0 without the group.
    int GetOutputCount(Qoxuid groupId) const;
    QoxItemWidget* GetItemFromModelIndex(const QModelIndex& index) const;
    void ClearSelection();
    // Makes the row of that id current when the tree has it; returns it.
    QTreeWidgetItem* SelectVirtualScreen(Qoxuid id);
    // The id of the row drawn above that row; 0 without either.
    Qoxuid GetTreeItemAbove(Qoxuid id) const;
    void SelectFirstOutputGroup();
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

private:
    QoxItemWidget* find(Qoxuid id) const;
    GroupItemWidget* groupRow(Qoxuid groupId) const;
    void refreshGroupRow(Qoxuid groupId, bool count);

    QoxOutputManager* manager_ = nullptr;
    std::unique_ptr<OutputTreeItemDelegate> delegate_;
};
