#include "UI/OutputTree/QoxOutputTree.h"

#include <QTreeWidgetItemIterator>

#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "UI/OutputTree/OutputTreeItemDelegate.h"
#include "UI/OutputTree/QoxItemWidget.h"

QoxOutputTree::QoxOutputTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    setDropIndicatorShown(false);
    setColumnWidth(0, 70);
}

QoxOutputTree::~QoxOutputTree()
{
    // The rows go before the painter that the view still refers to.
    clear();
}

bool QoxOutputTree::Init(QoxOutputManager* manager)
{
    manager_ = manager;
    setAttribute(Qt::WA_MacShowFocusRect, false);
    delegate_ = std::make_unique<OutputTreeItemDelegate>(this, nullptr);
    setItemDelegate(delegate_.get());
    setSortingEnabled(true);
    sortByColumn(0, Qt::DescendingOrder);
    return true;
}

int QoxOutputTree::GetOutputCount(Qoxuid groupId) const
{
    const QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(groupId) : nullptr;
    return group != nullptr ? group->GetOutputCount() : 0;
}

QoxItemWidget* QoxOutputTree::GetItemFromModelIndex(const QModelIndex& index) const
{
    return dynamic_cast<QoxItemWidget*>(itemFromIndex(index));
}

void QoxOutputTree::ClearSelection()
{
    setCurrentItem(nullptr);
    clearSelection();
}

QoxItemWidget* QoxOutputTree::find(Qoxuid id) const
{
    for (QTreeWidgetItemIterator it(const_cast<QoxOutputTree*>(this)); *it != nullptr; ++it) {
        auto* row = dynamic_cast<QoxItemWidget*>(*it);
        if (row != nullptr && row->GetId() == id)
            return row;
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
    const auto* above = dynamic_cast<const QoxItemWidget*>(item != nullptr ? itemAbove(item) : nullptr);
    return above != nullptr ? above->GetId() : Qoxuid(0);
}

void QoxOutputTree::SelectFirstOutputGroup()
{
    QTreeWidgetItem* first = topLevelItem(0);
    if (first == nullptr || first->childCount() == 0)
        return;
    QTreeWidgetItem* child = first->child(0);
    setCurrentItem(child->isHidden() ? first : child);
}
