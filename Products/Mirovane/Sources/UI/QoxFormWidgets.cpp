/*
 * Finds and selects rows of the output tree by the id stored in column 0 under kIdRole, and asks
 * the manager for output counts.
 */
#include "UI/QoxFormWidgets.h"

#include <QTreeWidgetItemIterator>

#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"

bool QoxOutputTree::Init(QoxOutputManager* manager)
{
    manager_ = manager;
    return true;
}

int QoxOutputTree::GetOutputCount(Qoxuid groupId) const
{
    const QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(groupId) : nullptr;
    return group != nullptr ? group->GetOutputCount() : 0;
}

void QoxOutputTree::ClearSelection()
{
    // Qt keeps the current item and the selection separately, so both are cleared.
    setCurrentItem(nullptr);
    clearSelection();
}

QTreeWidgetItem* QoxOutputTree::find(Qoxuid id) const
{
    // Hidden rows are searched too, and a row without a stored id reads as 0.
    for (QTreeWidgetItemIterator it(const_cast<QoxOutputTree*>(this)); *it != nullptr; ++it) {
        if ((*it)->data(0, kIdRole).toUInt() == id.value)
            return *it;
    }
    return nullptr;
}

QTreeWidgetItem* QoxOutputTree::SelectVirtualScreen(Qoxuid id)
{
    QTreeWidgetItem* item = find(id);
    if (item != nullptr)
        setCurrentItem(item);
    return item;
}

Qoxuid QoxOutputTree::GetTreeItemAbove(Qoxuid id) const
{
    QTreeWidgetItem* item = find(id);
    // This is the row shown above, which may be the parent or lie in another branch.
    QTreeWidgetItem* above = item != nullptr ? itemAbove(item) : nullptr;
    return above != nullptr ? Qoxuid(above->data(0, kIdRole).toUInt()) : Qoxuid(0);
}

void QoxOutputTree::SelectFirstOutputGroup()
{
    QTreeWidgetItem* first = topLevelItem(0);
    if (first == nullptr || first->childCount() == 0)
        return;
    QTreeWidgetItem* child = first->child(0);
    // A hidden first child makes its parent current; later children are not tried.
    setCurrentItem(child->isHidden() ? first : child);
}
