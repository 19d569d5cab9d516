#pragma once

#include <memory>

#include <QTreeWidget>

#include "Model/IDService.h"

class OutputTreeItemDelegate;
class QoxItemWidget;
class QoxOutputManager;

// The main window's tree of output groups, each with its outputs and
// surfaces; its rows are painted by the row painter.
class QoxOutputTree : public QTreeWidget {
public:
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

private:
    QoxItemWidget* find(Qoxuid id) const;

    QoxOutputManager* manager_ = nullptr;
    std::unique_ptr<OutputTreeItemDelegate> delegate_;
};
