#include "UI/OutputTree/QoxOutputTree.h"

#include <QTreeWidgetItemIterator>

#include "Log/ZelLog.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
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
    if (manager_ == nullptr)
        return true;
    RegisterCallback(manager_->GetGroupManagementNotifier(), &QoxOutputTree::GroupManagerChanged);
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        GroupItemWidget* row = AddNewGroup(it->first);
        row->SetName(it->second->GetName());
        for (auto output = it->second->GetOutputIteratorBegin(); output != it->second->GetOutputIteratorEnd(); ++output)
            AddNewOutput(output->first, output->second->GetName(), *row);
        refreshGroupRow(it->first, true);
    }
    SyncVirtualScreens();
    SyncGroupGPUNamesWithModel();
    UpdateShowAllOutputItems();
    return true;
}

QoxItemWidget* QoxOutputTree::GetItemWidget(Qoxuid id, Qoxuid groupId) const
{
    for (QTreeWidgetItemIterator it(const_cast<QoxOutputTree*>(this)); *it != nullptr; ++it) {
        auto* row = dynamic_cast<QoxItemWidget*>(*it);
        if (row == nullptr || !(row->GetId() == id))
            continue;
        const auto* parent = dynamic_cast<const QoxItemWidget*>(row->parent());
        if (groupId == Qoxuid(0) || (parent != nullptr && parent->GetId() == groupId))
            return row;
    }
    ZEL_LOG_ERROR("%s", kMissingRowText);
    return nullptr;
}

GroupItemWidget* QoxOutputTree::groupRow(Qoxuid groupId) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        auto* row = dynamic_cast<GroupItemWidget*>(topLevelItem(i));
        if (row != nullptr && row->GetId() == groupId)
            return row;
    }
    return nullptr;
}

void QoxOutputTree::ShowAllOutputItems(bool show)
{
    bool changed = false;
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        auto* row = dynamic_cast<QoxItemWidget*>(*it);
        if (row == nullptr || row->parent() == nullptr)
            continue;
        const bool wasHidden = row->isHidden();
        const auto* group = dynamic_cast<const GroupItemWidget*>(row->parent());
        row->ShowOutput(show || (group != nullptr && GetOutputCount(group->GetId()) > 1));
        changed = changed || wasHidden != row->isHidden();
    }
    if (changed)
        viewport()->update();
}

GroupItemWidget* QoxOutputTree::AddNewGroup(Qoxuid groupId)
{
    auto* row = new GroupItemWidget(this);
    row->Init(groupId, nullptr);
    sortItems(0, Qt::DescendingOrder);
    if (QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(groupId) : nullptr) {
        RegisterCallback(group->GetVSManagementNotifier(), &QoxOutputTree::VirtualScreenManagementChanged);
        RegisterCallback(group->GetOutputManagementNotifier(), &QoxOutputTree::OutputManagementChanged);
        row->RegisterCallback(group->GetDescriptionNotifier(), &GroupItemWidget::UpdateItemDescription);
    }
    row->setData(0, QoxItemWidget::kConnectedRole, false);
    return row;
}

void QoxOutputTree::DeleteGroup(Qoxuid groupId)
{
    if (QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(groupId) : nullptr) {
        UnregisterCallback(group->GetVSManagementNotifier());
        UnregisterCallback(group->GetOutputManagementNotifier());
    }
    delete groupRow(groupId);
}

void QoxOutputTree::AddNewVirtualScreen(Qoxuid surfaceId, GroupItemWidget& row)
{
    QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(row.GetId()) : nullptr;
    const QoxVirtualScreenOutput* surface = group != nullptr ? group->GetVirtualScreenOutput(surfaceId) : nullptr;
    if (surface == nullptr)
        return;
    auto* added = new SubItemVirtualScreen();
    const QSignalBlocker blocker(this);
    row.addChild(added);
    added->Init(surfaceId, surface->GetName(), nullptr);
    added->setData(0, QoxItemWidget::kHiddenRole, !surface->IsVisible());
    added->setData(0, QoxItemWidget::kLockedRole, surface->IsLocked());
    sortItems(0, Qt::DescendingOrder);
    row.setExpanded(true);
}

SubItemOutputWidget* QoxOutputTree::AddNewOutput(Qoxuid outputId, const std::string& name, GroupItemWidget& row)
{
    auto* added = new SubItemOutputWidget();
    row.insertChild(0, added);
    added->Init(outputId, nullptr);
    added->SetName(name);
    QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(row.GetId()) : nullptr;
    if (const QoxOutput* output = group != nullptr ? group->GetOutput(outputId) : nullptr) {
        added->setData(0, QoxItemWidget::kGPUNameRole, QString::fromStdString(output->GetGPUName()));
        added->setData(0, QoxItemWidget::kConnectedRole, output->IsConnected());
    }
    row.setExpanded(true);
    return added;
}

void QoxOutputTree::DeleteVirtualScreen(Qoxuid surfaceId)
{
    QoxItemWidget* row = find(surfaceId);
    if (row != nullptr && row->parent() != nullptr && row->GetType() == 2)
        delete row;
}

void QoxOutputTree::SyncVirtualScreens()
{
    std::vector<QTreeWidgetItem*> surfaces;
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        const auto* row = dynamic_cast<const QoxItemWidget*>(*it);
        if (row != nullptr && row->GetType() == 2)
            surfaces.push_back(*it);
    }
    for (QTreeWidgetItem* row : surfaces)
        delete row;
    if (manager_ == nullptr)
        return;
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        GroupItemWidget* row = groupRow(it->first);
        if (row == nullptr)
            continue;
        for (const auto& [id, surface] : it->second->GetVirtualScreenOutputs()) {
            if (surface != nullptr && !surface->IsRemoved())
                AddNewVirtualScreen(id, *row);
        }
        SyncZOrderWithModel(it->first);
    }
}

void QoxOutputTree::SyncZOrderWithModel(Qoxuid groupId)
{
    QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(groupId) : nullptr;
    GroupItemWidget* row = groupRow(groupId);
    if (group == nullptr || row == nullptr)
        return;
    int k = 0;
    for (const QoxVirtualScreenOutput* surface : group->GetDrawingOrder()) {
        if (surface == nullptr || surface->IsRemoved())
            continue;
        for (int i = 0; i < row->childCount(); ++i) {
            auto* child = dynamic_cast<QoxItemWidget*>(row->child(i));
            if (child != nullptr && child->GetType() == 2 && child->GetId() == surface->GetId())
                child->SetZIndex(k);
        }
        ++k;
    }
    sortItems(0, Qt::DescendingOrder);
}

void QoxOutputTree::SyncGroupGPUNamesWithModel()
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        auto* row = dynamic_cast<GroupItemWidget*>(topLevelItem(i));
        QoxOutputGroup* group = row != nullptr && manager_ != nullptr ? manager_->GetOutputGroup(row->GetId()) : nullptr;
        if (group == nullptr)
            continue;
        QString gpu;
        if (group->GetOutputCount() == 1 && group->GetOutputIteratorBegin()->second != nullptr)
            gpu = QString::fromStdString(group->GetOutputIteratorBegin()->second->GetGPUName());
        row->setData(0, QoxItemWidget::kGPUNameRole, gpu);
    }
}

void QoxOutputTree::refreshGroupRow(Qoxuid groupId, bool count)
{
    GroupItemWidget* row = groupRow(groupId);
    QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(groupId) : nullptr;
    if (row == nullptr || group == nullptr)
        return;
    row->setData(0, QoxItemWidget::kConnectedRole, group->AreAllOutputsConnectedToDisplays());
    if (count)
        row->SetOutputCount(group->GetOutputCount());
}

void QoxOutputTree::GroupManagerChanged(Observable&, ObservableData* data)
{
    const auto* change = static_cast<const QoxOutputManager::GroupManagementNotifier::Data*>(data);
    if (change == nullptr)
        return;
    switch (change->kind) {
    case QoxOutputManager::kGroupCreated:
        if (groupRow(change->groupId) != nullptr)
            return;
        if (QoxOutputGroup* group = manager_->GetOutputGroup(change->groupId)) {
            GroupItemWidget* row = AddNewGroup(change->groupId);
            row->SetName(group->GetName());
            // A group brought back keeps its outputs and surfaces.
            for (auto it = group->GetOutputIteratorBegin(); it != group->GetOutputIteratorEnd(); ++it)
                AddNewOutput(it->first, it->second->GetName(), *row);
            for (const auto& [id, surface] : group->GetVirtualScreenOutputs()) {
                if (surface != nullptr && !surface->IsRemoved())
                    AddNewVirtualScreen(id, *row);
            }
            refreshGroupRow(change->groupId, true);
            SyncZOrderWithModel(change->groupId);
            SyncGroupGPUNamesWithModel();
            UpdateShowAllOutputItems();
        }
        return;
    case QoxOutputManager::kGroupRemoved:
        DeleteGroup(change->groupId);
        return;
    case QoxOutputManager::kOutputMoved: {
        // The group ids: the output went from the second to the first.
        GroupItemWidget* source = groupRow(change->secondGroupId);
        GroupItemWidget* target = groupRow(change->groupId);
        QoxItemWidget* old = source != nullptr ? GetItemWidget(change->outputId, change->secondGroupId) : nullptr;
        if (source == nullptr || target == nullptr || old == nullptr) {
            ZEL_LOG_ERROR("%s", kMissingOutputText);
            return;
        }
        const std::string name = old->GetSavedName();
        source->removeChild(old);
        AddNewOutput(change->outputId, name, *target);
        delete old;
        refreshGroupRow(change->secondGroupId, true);
        refreshGroupRow(change->groupId, true);
        UpdateShowAllOutputItems();
        SyncGroupGPUNamesWithModel();
        return;
    }
    case QoxOutputManager::kSurfacesMoved:
        SyncVirtualScreens();
        return;
    default:
        return;
    }
}

void QoxOutputTree::VirtualScreenManagementChanged(Observable&, ObservableData* data)
{
    const auto* change = static_cast<const VSManagementNotifier::Data*>(data);
    if (change == nullptr)
        return;
    GroupItemWidget* row = groupRow(change->groupId);
    QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(change->groupId) : nullptr;
    const Qoxuid first = change->outputIds.empty() ? Qoxuid() : change->outputIds.front();
    switch (change->kind) {
    case VSKind::Added:
    case VSKind::Removed:
        for (const Qoxuid& id : change->outputIds) {
            DeleteVirtualScreen(id);
            if (change->kind == VSKind::Added && row != nullptr)
                AddNewVirtualScreen(id, *row);
        }
        SyncZOrderWithModel(change->groupId);
        return;
    case VSKind::Reordered:
    case VSKind::AllRestored:
        SyncZOrderWithModel(change->groupId);
        return;
    default:
        break;
    }
    const QoxVirtualScreenOutput* surface = group != nullptr ? group->GetVirtualScreenOutput(first) : nullptr;
    if (surface == nullptr)
        return;
    if (change->kind == VSKind::Name) {
        const QSignalBlocker blocker(this);
        if (QoxItemWidget* named = GetItemWidget(first, change->groupId))
            named->SetName(surface->GetName());
    } else if (change->kind == VSKind::OutputVisibility || change->kind == VSKind::OutputLock) {
        QoxItemWidget* marked = GetItemWidget(first, change->groupId);
        if (marked == nullptr)
            return;
        if (change->kind == VSKind::OutputVisibility)
            marked->setData(0, QoxItemWidget::kHiddenRole, !surface->IsVisible());
        else
            marked->setData(0, QoxItemWidget::kLockedRole, surface->IsLocked());
    }
}

void QoxOutputTree::OutputManagementChanged(Observable&, ObservableData* data)
{
    const auto* change = static_cast<const QoxOutputGroup::OutputManagementNotifier::Data*>(data);
    if (change == nullptr || manager_ == nullptr)
        return;
    QoxOutputGroup* group = manager_->GetOutputGroup(change->groupId);
    GroupItemWidget* row = groupRow(change->groupId);
    if (group == nullptr || row == nullptr)
        return;
    switch (change->kind) {
    case 1:
        if (!change->outputIds.empty())
            AddNewOutput(change->outputIds.front(), change->name, *row);
        refreshGroupRow(change->groupId, true);
        break;
    case 2:
    case 5:
        refreshGroupRow(change->groupId, true);
        break;
    case 7:
        refreshGroupRow(change->groupId, false);
        break;
    default:
        return;
    }
    SyncGroupGPUNamesWithModel();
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
