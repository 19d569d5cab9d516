/*
 * Shows output groups as top-level rows, with their outputs and surfaces as children, and keeps
 * them in step with the model. Init fills the tree from the manager and registers for its
 * notifications; from then on the three Changed handlers add, replace, refresh or delete rows.
 * User input goes the other way: icon clicks and drops are passed to the controller rather than
 * applied to the rows. A drag runs from mouseMoveEvent through PerformDrag and the drag events to
 * drop, with dropTarget_ and dropPosition_ carrying the hovered row between them.
 */
#include "UI/OutputTree/QoxOutputTree.h"

#include <algorithm>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidgetItemIterator>

#include "Log/ZelLog.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/OutputTree/OutputTreeItemDelegate.h"
#include "UI/OutputTree/QoxItemWidget.h"
#include "UI/QoxDrag.h"
#include "UI/QoxOutputTreeController.h"

QoxOutputTree::QoxOutputTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    setDropIndicatorShown(false);
    setColumnWidth(0, 70);
    dragRunner_ = [](QoxDrag& drag) { drag.exec(Qt::MoveAction); };
}

QoxOutputTree::~QoxOutputTree()
{
    // The rows go before the painter that the view still refers to.
    clear();
}

bool QoxOutputTree::Init(QoxOutputManager* manager, QoxOutputTreeController* controller)
{
    manager_ = manager;
    controller_ = controller;
    setAttribute(Qt::WA_MacShowFocusRect, false);
    delegate_ = std::make_unique<OutputTreeItemDelegate>(this, nullptr);
    // setItemDelegate does not take ownership, so delegate_ keeps the painter alive.
    setItemDelegate(delegate_.get());
    OutputTreeItemDelegate* painter = delegate_.get();
    connect(painter, &OutputTreeItemDelegate::ActiveOutputIconPressed, this, &QoxOutputTree::ActiveOutputClicked);
    connect(painter, &OutputTreeItemDelegate::EyeIconPressed, this, &QoxOutputTree::EyeClicked);
    connect(painter, &OutputTreeItemDelegate::LockIconPressed, this, &QoxOutputTree::LockClicked);
    connect(painter, &OutputTreeItemDelegate::CloseIconPressed, this, &QoxOutputTree::CloseClicked);
    connect(painter, &OutputTreeItemDelegate::AddSurfaceIconPressed, this, &QoxOutputTree::AddSurfaceIconGroupClicked);
    setSortingEnabled(true);
    // The rows' operator< is written for descending order: a higher z index ends up nearer the
    // top. The other sortItems calls have to use the same order.
    sortByColumn(0, Qt::DescendingOrder);
    // Without a manager the tree stays empty but is otherwise set up, and that counts as success.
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
    // Needs the group rows made above: a group without a row gets no surfaces.
    SyncVirtualScreens();
    SyncGroupGPUNamesWithModel();
    UpdateShowAllOutputItems();
    return true;
}

// Looks through all rows for the id. A groupId of 0 takes the first match anywhere, while another
// value takes just a child of that group, so a top-level row is found only with 0. A miss is
// logged; find and groupRow are the quiet lookups.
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

// With show off, output rows still appear in groups of more than one output: a group with one
// output hides its row, a group with two shows both. Surface rows go through the same loop
// unchanged, since their ShowOutput does nothing.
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

// The tree itself listens for changes to the group's surfaces and outputs, the row for its name
// and display settings. Without a model group the row is still made, but nothing is registered.
GroupItemWidget* QoxOutputTree::AddNewGroup(Qoxuid groupId)
{
    auto* row = new GroupItemWidget(this);
    row->Init(groupId, controller_);
    sortItems(0, Qt::DescendingOrder);
    if (QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(groupId) : nullptr) {
        RegisterCallback(group->GetVSManagementNotifier(), &QoxOutputTree::VirtualScreenManagementChanged);
        RegisterCallback(group->GetOutputManagementNotifier(), &QoxOutputTree::OutputManagementChanged);
        row->RegisterCallback(group->GetDescriptionNotifier(), &GroupItemWidget::UpdateItemDescription);
        row->RegisterCallback(group->GetGroupDisplaySettingsNotifier(), &GroupItemWidget::UpdateItemDisplayInfo);
        row->SetActive(group->GetDisplayInfo().active != 0);
    }
    row->setData(0, QoxItemWidget::kConnectedRole, false);
    return row;
}

// The tree's own registrations are reached through the model group, if the manager still returns
// it. The row is deleted either way, along with its children, and a missing row is no error.
void QoxOutputTree::DeleteGroup(Qoxuid groupId)
{
    if (QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(groupId) : nullptr) {
        UnregisterCallback(group->GetVSManagementNotifier());
        UnregisterCallback(group->GetOutputManagementNotifier());
    }
    delete groupRow(groupId);
}

// Adds a row only if the model has the surface in that group. The z index stays at the placeholder
// from Init, so callers run SyncZOrderWithModel afterwards.
void QoxOutputTree::AddNewVirtualScreen(Qoxuid surfaceId, GroupItemWidget& row)
{
    QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(row.GetId()) : nullptr;
    const QoxVirtualScreenOutput* surface = group != nullptr ? group->GetVirtualScreenOutput(surfaceId) : nullptr;
    if (surface == nullptr)
        return;
    auto* added = new SubItemVirtualScreen();
    // Filling in the row changes item data, which would otherwise be signalled as though the user
    // had edited it.
    const QSignalBlocker blocker(this);
    row.addChild(added);
    added->Init(surfaceId, surface->GetName(), controller_);
    added->setData(0, QoxItemWidget::kHiddenRole, !surface->IsVisible());
    added->setData(0, QoxItemWidget::kLockedRole, surface->IsLocked());
    sortItems(0, Qt::DescendingOrder);
    row.setExpanded(true);
}

SubItemOutputWidget* QoxOutputTree::AddNewOutput(Qoxuid outputId, const std::string& name, GroupItemWidget& row)
{
    auto* added = new SubItemOutputWidget();
    // Must precede Init, which hides the row; ShowOutput brings it back where wanted.
    row.insertChild(0, added);
    added->Init(outputId, controller_);
    added->SetName(name);
    QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(row.GetId()) : nullptr;
    if (QoxOutput* output = group != nullptr ? group->GetOutput(outputId) : nullptr) {
        added->setData(0, QoxItemWidget::kGPUNameRole, QString::fromStdString(output->GetGPUName()));
        added->setData(0, QoxItemWidget::kConnectedRole, output->IsConnected());
        // A display plugged in or out later recolours both rows.
        added->RegisterCallback(output->GetDisplaySettingsNotifier(), &SubItemOutputWidget::UpdateOutputInfo);
        // The group row listens too, since its connected state depends on every output it holds.
        // This registration has to go when the output leaves the group, as the kOutputMoved case
        // does.
        row.RegisterCallback(output->GetDisplaySettingsNotifier(), &GroupItemWidget::UpdateOutputInfo);
    }
    row.setExpanded(true);
    return added;
}

void QoxOutputTree::DeleteVirtualScreen(Qoxuid surfaceId)
{
    QoxItemWidget* row = find(surfaceId);
    // find returns the first row with the id whatever its kind, so the type is checked before
    // deleting.
    if (row != nullptr && row->parent() != nullptr && row->GetType() == 2)
        delete row;
}

void QoxOutputTree::SyncVirtualScreens()
{
    // Collected first, so that the walk is over before rows disappear from the tree.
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
            // A surface marked as removed can still be in the model's collection but gets no row.
            if (surface != nullptr && !surface->IsRemoved())
                AddNewVirtualScreen(id, *row);
        }
        SyncZOrderWithModel(it->first);
    }
}

// Numbers the surfaces in drawing order from 0, leaving out removed ones: for A, B (removed), C
// the rows get A 0 and C 1, and the descending sort puts C above A.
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
    // The z index is not item data, so setting it does not make the view sort again.
    sortItems(0, Qt::DescendingOrder);
}

// A group row carries a GPU name only with exactly one output. With none or several the role is
// cleared, so this has to run again when outputs come or go.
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

bool QoxOutputTree::AreAllOutputsConnected(Qoxuid groupId) const
{
    const QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(groupId) : nullptr;
    return group != nullptr && group->AreAllOutputsConnectedToDisplays();
}

void QoxOutputTree::ExpandAllItems() { expandAll(); }

void QoxOutputTree::CollapseAllItems() { collapseAll(); }

// With count set, the output count cached in the row is refreshed too; without it only the
// connected state is reread from the model.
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
    // News about a group ends the freeze that a drop put on its rows, whatever the news is, so
    // this comes before the switch and its early returns.
    thaw(change->groupId);
    if (change->kind == QoxOutputManager::kOutputMoved)
        thaw(change->secondGroupId);
    switch (change->kind) {
    case QoxOutputManager::kGroupCreated:
        // A repeated notice must not give the group a second row.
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
        // The model has already moved the output, but its row still hangs under the source group,
        // so the row is looked up there and the output itself in the target group below.
        QoxItemWidget* old = source != nullptr ? GetItemWidget(change->outputId, change->secondGroupId) : nullptr;
        if (source == nullptr || target == nullptr || old == nullptr) {
            ZEL_LOG_ERROR("%s", kMissingOutputText);
            return;
        }
        // Taken as a copy, since the old row that owns the name is deleted below.
        const std::string name = old->GetSavedName();
        // The group the output left no longer follows its display.
        if (QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(change->groupId) : nullptr)
            if (QoxOutput* output = group->GetOutput(change->outputId))
                source->UnregisterCallback(output->GetDisplaySettingsNotifier());
        source->removeChild(old);
        // A new row is built rather than the old one moved, which also registers the target
        // group's row with the output.
        AddNewOutput(change->outputId, name, *target);
        delete old;
        refreshGroupRow(change->secondGroupId, true);
        refreshGroupRow(change->groupId, true);
        UpdateShowAllOutputItems();
        SyncGroupGPUNamesWithModel();
        return;
    }
    case QoxOutputManager::kSurfacesMoved:
        // The surface rows of all groups are rebuilt, as the notice is not used to tell which ones
        // moved.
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
    thaw(change->groupId);
    GroupItemWidget* row = groupRow(change->groupId);
    QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(change->groupId) : nullptr;
    // These are surface ids despite the field's name. Name, visibility and lock changes use just
    // the first one.
    const Qoxuid first = change->outputIds.empty() ? Qoxuid() : change->outputIds.front();
    switch (change->kind) {
    case VSKind::Added:
    case VSKind::Removed:
        for (const Qoxuid& id : change->outputIds) {
            // Deleting comes first for added surfaces too, so an id that already has a row, even
            // in another group, does not end up with two.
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
        // Setting the name here is no edit by the user, so the tree's item signals must stay
        // silent.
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
    thaw(change->groupId);
    QoxOutputGroup* group = manager_->GetOutputGroup(change->groupId);
    GroupItemWidget* row = groupRow(change->groupId);
    if (group == nullptr || row == nullptr)
        return;
    // Kind 1 adds a row, while 2 and 5 just reread the count and connected state. Kind 7 rereads
    // the connected state alone and leaves the visibility of output rows as it is.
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
    // A group's output rows show once it has more than one output.
    if (change->kind != 7)
        UpdateShowAllOutputItems();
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
    // Qt keeps the current item apart from the selection, so both are cleared.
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

// Above means the next visible row upwards: for a surface usually the one with the next higher z
// index, but for a group's first visible child it is the group row, whose id is then returned. 0
// stands for no row above.
Qoxuid QoxOutputTree::GetTreeItemAbove(Qoxuid id) const
{
    QTreeWidgetItem* item = find(id);
    const auto* above = dynamic_cast<const QoxItemWidget*>(item != nullptr ? itemAbove(item) : nullptr);
    return above != nullptr ? above->GetId() : Qoxuid(0);
}

void QoxOutputTree::SelectFirstOutputGroup()
{
    if (const auto* first = dynamic_cast<const QoxItemWidget*>(topLevelItem(0)))
        SelectFirstOutputInOutputGroup(first->GetId());
}

void QoxOutputTree::SelectFirstOutputInOutputGroup(Qoxuid groupId)
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        auto* row = dynamic_cast<GroupItemWidget*>(topLevelItem(i));
        if (row == nullptr || !(row->GetId() == groupId) || row->childCount() == 0)
            continue;
        // Sorting puts output rows first, so this is normally an output. In a group with one
        // output it may be hidden, and then the group row is selected instead.
        QTreeWidgetItem* child = row->child(0);
        setCurrentItem(child->isHidden() ? row : child);
        return;
    }
}

// The runner gets the prepared drag. PerformDrag calls it without a check, so it must be callable.
void QoxOutputTree::SetDragRunner(DragRunner runner) { dragRunner_ = std::move(runner); }

QoxItemWidget* QoxOutputTree::rowAt(const QPoint& at) const { return dynamic_cast<QoxItemWidget*>(itemAt(at)); }

Qoxuid QoxOutputTree::parentId(const QTreeWidgetItem& row)
{
    const auto* parent = dynamic_cast<const QoxItemWidget*>(row.parent());
    return parent != nullptr ? parent->GetId() : Qoxuid(0);
}

// A group that is not in frozenGroups_ is left alone. The entry goes even if the row has already
// been deleted, so a later row with the same id is not taken for frozen.
void QoxOutputTree::thaw(Qoxuid groupId)
{
    if (frozenGroups_.erase(groupId) == 0)
        return;
    GroupItemWidget* row = groupRow(groupId);
    if (row == nullptr)
        return;
    row->Thaw();
    for (int i = 0; i < row->childCount(); ++i) {
        if (auto* child = dynamic_cast<QoxItemWidget*>(row->child(i)))
            child->Thaw();
    }
}

void QoxOutputTree::ClearAllInsertionLines()
{
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        if (auto* row = dynamic_cast<QoxItemWidget*>(*it))
            row->SetDropMark(false);
    }
    viewport()->update();
}

void QoxOutputTree::mousePressEvent(QMouseEvent* event)
{
    // A press on empty space keeps the selection.
    if (rowAt(event->pos()) == nullptr) {
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton)
        pressPosition_ = event->pos();
    QTreeWidget::mousePressEvent(event);
}

void QoxOutputTree::mouseMoveEvent(QMouseEvent* event)
{
    // No rubber band and no drag selection: a move only starts a drag.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if ((event->pos() - pressPosition_).manhattanLength() < QApplication::startDragDistance())
        return;
    PerformDrag();
}

void QoxOutputTree::keyPressEvent(QKeyEvent* event)
{
    // Rows are neither collapsed nor expanded from the keyboard.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)
        return;
    QTreeWidget::keyPressEvent(event);
}

void QoxOutputTree::contextMenuEvent(QContextMenuEvent* event)
{
    if (controller_ != nullptr)
        controller_->ContextMenuCalled(event->globalPos());
}

void QoxOutputTree::PerformDrag()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    const auto* first = selected.isEmpty() ? nullptr : dynamic_cast<const QoxItemWidget*>(selected.front());
    if (first == nullptr)
        return;
    QoxDrag::List<int> kinds;
    QoxDrag::List<Qoxuid> groups;
    QoxDrag::List<Qoxuid> ids;
    // A dragged group has no parent group and carries -1 in its place.
    const Qoxuid group = first->GetType() == 0 ? Qoxuid(-1) : parentId(*first);
    for (QTreeWidgetItem* item : selected) {
        const auto* row = dynamic_cast<const QoxItemWidget*>(item);
        if (row == nullptr || row->GetType() != first->GetType())
            return;
        kinds.push_back(row->GetType());
        groups.push_back(group);
        ids.push_back(row->GetId());
    }
    auto* data = new QMimeData;
    // Kinds, groups and ids run in parallel: entry i of each describes the same row, which drop
    // relies on.
    QoxDrag::WriteMimeStruct({kinds.data(), kinds.size()}, {groups.data(), groups.size()},
                             {ids.data(), ids.size()}, false, *data);
    auto drag = std::make_unique<QoxDrag>(this);
    drag->setMimeData(data);
    const QPixmap picture = viewport()->grab(visualItemRect(selected.front()).adjusted(1, 1, -1, -1));
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    dragRunner_(*drag);
    drag.reset();
    // The runner has returned, so the drag is over and its target is forgotten; a stale row would
    // otherwise be compared in the next drag.
    dropTarget_ = nullptr;
    ClearAllInsertionLines();
}

void QoxOutputTree::dragEnterEvent(QDragEnterEvent* event)
{
    const QoxItemWidget* row = rowAt(event->pos());
    const QoxOutputGroup* group =
        row != nullptr && row->GetType() == 0 && manager_ != nullptr ? manager_->GetOutputGroup(row->GetId()) : nullptr;
    if (row == nullptr || (group != nullptr && group->IsDraft())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void QoxOutputTree::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(Qt::MoveAction);
    event->accept();
    QoxItemWidget* row = rowAt(event->pos());
    QoxDrag::List<int> kinds;
    QoxDrag::List<Qoxuid> groups;
    QoxDrag::List<Qoxuid> ids;
    QoxDrag::List<bool> copies;
    if (row != nullptr && event->mimeData() != nullptr &&
        QoxDrag::ReadMimeStruct(*event->mimeData(), kinds, groups, ids, copies)) {
        // Marks are wiped when the hovered row changes, or when the last position no longer shows
        // the same row, for instance after scrolling.
        if (dropTarget_ == nullptr || itemAt(dropPosition_) != dropTarget_ || row != dropTarget_)
            ClearAllInsertionLines();
        if (row->GetType() == 2) {
            row->SetDropMark(true);
            const QRect rect = visualItemRect(row);
            // The lower half of the row means insert below: with top 40 and height 20, y 51 is
            // below while 50 still counts as above.
            row->SetInsertBelow(event->pos().y() > rect.top() + rect.height() / 2);
        } else if (row->GetType() == 0) {
            const bool oneGroup = kinds.size() == 1 && kinds[0] == 0;
            if (oneGroup && !(ids[0] == row->GetId()) && !(groups[0] == row->GetId()))
                row->SetDropMark(true);
        }
        dropTarget_ = row;
        dropPosition_ = event->pos();
    }
    viewport()->update();
}

void QoxOutputTree::dragLeaveEvent(QDragLeaveEvent*) { ClearAllInsertionLines(); }

void QoxOutputTree::dropEvent(QDropEvent* event)
{
    QoxDrag::List<int> kinds;
    QoxDrag::List<Qoxuid> groups;
    QoxDrag::List<Qoxuid> ids;
    QoxDrag::List<bool> copies;
    if (event->mimeData() == nullptr || !QoxDrag::ReadMimeStruct(*event->mimeData(), kinds, groups, ids, copies))
        return;
    // The target is the row recorded by the last move, not the one under the event. dropTarget_ is
    // only compared with a fresh lookup and never dereferenced: if its row was deleted in the
    // meantime, the two do not match and nothing is dropped.
    QoxItemWidget* hovered = dropTarget_ != nullptr ? rowAt(dropPosition_) : nullptr;
    bool accepted = true;
    if (hovered != nullptr && hovered == dropTarget_) {
        // Cut to the shortest list, so that no index runs past another list's end.
        const size_t count = std::min({kinds.size(), groups.size(), ids.size(), copies.size()});
        accepted = drop(*hovered, hovered->IsInsertBelow(), {kinds.data(), count}, {groups.data(), count},
                        {ids.data(), count});
    }
    event->setDropAction(Qt::MoveAction);
    event->setAccepted(accepted);
}

// Turns the dragged entries into controller calls, one entry at a time. The result becomes false
// when the controller declines a group merge or when an output is dropped; an entry that is
// skipped does not change it.
bool QoxOutputTree::drop(QoxItemWidget& hovered, bool below, std::span<const int> kinds,
                         std::span<const Qoxuid> groups, std::span<const Qoxuid> ids)
{
    auto* target = dynamic_cast<GroupItemWidget*>(hovered.GetType() == 0 ? &hovered : hovered.parent());
    if (target == nullptr || controller_ == nullptr || manager_ == nullptr)
        return true;
    const Qoxuid targetId = target->GetId();
    QoxOutputGroup* targetGroup = manager_->GetOutputGroup(targetId);
    // Surfaces above the hovered one are higher in the z-order.
    const int hoveredIndex = targetGroup != nullptr && hovered.GetType() == 2
                                 ? targetGroup->GetVirtualScreenOutputZOrderIdx(hovered.GetId())
                                 : -1;
    bool accepted = true;
    for (size_t i = 0; i < kinds.size(); ++i) {
        QoxItemWidget* dragged = GetItemWidget(ids[i], kinds[i] == 0 ? Qoxuid(0) : groups[i]);
        if (groups[i] == targetId && kinds[i] == 2) {
            // Reordering inside a group works for one surface at a time.
            if (kinds.size() != 1 || dragged == &hovered || dragged == nullptr || targetGroup == nullptr)
                continue;
            // Above the hovered row its z index plus one, below it minus one.
            if (hovered.GetZIndex() + (below ? -1 : 1) == dragged->GetZIndex())
                continue;
            const int own = targetGroup->GetVirtualScreenOutputZOrderIdx(ids[i]);
            const int last = static_cast<int>(targetGroup->GetDrawingOrder().size()) - 1;
            // The index is the slot after the dragged surface has left its old one. In A B C D,
            // with indexes 0 to 3, dropping A above C gives 2 (B C A D) and below C gives 1 (B A C
            // D); dropping D above A gives 1 (A D B C).
            int index = hoveredIndex;
            if (own < hoveredIndex && below)
                index = std::max(hoveredIndex - 1, 0);
            else if (own > hoveredIndex && !below)
                index = std::min(hoveredIndex + 1, last);
            controller_->MoveVirtualScreenOrder(targetId, ids[i], own, index);
        } else if (kinds[i] == 2 || kinds[i] == 3) {
            if (targetGroup == nullptr || dragged == nullptr)
                continue;
            // A slot in the target group, one past the hovered surface when dropping above it:
            // hovered index 2 gives 3 above and 2 below. On a group or output row the hovered
            // index is -1, so the insertion is 0.
            const int insertion = std::max(0, hoveredIndex + (below && hovered.GetType() == 2 ? 0 : 1));
            const Qoxuid moved[] = {ids[i]};
            controller_->MoveVirtualScreenGroup(groups[i], moved, targetId, dragged->GetZIndex(), insertion);
        } else if (kinds[i] == 0) {
            if (kinds.size() != 1 || ids[i] == targetId || dragged == nullptr)
                continue;
            accepted = controller_->ItemDroppedInGroup(0, Qoxuid(-1), ids[i], targetId);
            // Looked up again instead of using dragged, as the controller call may already have
            // led to the row being deleted.
            QoxItemWidget* merged = accepted ? groupRow(ids[i]) : nullptr;
            if (merged == nullptr)
                continue;
            // Frozen until the model decides whether the group stays.
            merged->Freeze();
            for (int c = 0; c < merged->childCount(); ++c) {
                if (auto* child = dynamic_cast<QoxItemWidget*>(merged->child(c)))
                    child->Freeze();
            }
            frozenGroups_.insert(ids[i]);
        } else if (kinds[i] == 1) {
            // An output is never merged as a group: such a drop is refused.
            accepted = false;
        }
    }
    return accepted;
}

void QoxOutputTree::ActiveOutputClicked(bool on, const QModelIndex& index)
{
    // An index that maps to no row gives null, and the click is dropped; the other icon handlers
    // do the same.
    const QoxItemWidget* row = GetItemFromModelIndex(index);
    if (row != nullptr && controller_ != nullptr)
        controller_->GroupEnableStateChanged(row->GetId(), on);
}

void QoxOutputTree::EyeClicked(bool hide, const QModelIndex& index)
{
    const QoxItemWidget* row = GetItemFromModelIndex(index);
    // The new state goes to the controller only; kHiddenRole changes when the OutputVisibility
    // notice arrives. The lock icon works the same way with OutputLock.
    if (row != nullptr && controller_ != nullptr)
        controller_->VsVisibleStateChanged(parentId(*row), row->GetId(), hide);
}

void QoxOutputTree::LockClicked(bool lock, const QModelIndex& index)
{
    const QoxItemWidget* row = GetItemFromModelIndex(index);
    if (row != nullptr && controller_ != nullptr)
        controller_->VsLockStateChanged(parentId(*row), row->GetId(), lock);
}

void QoxOutputTree::CloseClicked(bool, const QModelIndex& index, int kind)
{
    const QoxItemWidget* row = GetItemFromModelIndex(index);
    if (row == nullptr || controller_ == nullptr)
        return;
    // These are display kinds, not the values of GetType, which are the other way round: here 2 is
    // an output and 1 a surface. Confusing them would send a surface to EjectOutput. A group row
    // (0) is ignored.
    if (kind == 2)
        controller_->EjectOutput(parentId(*row), row->GetId());
    else if (kind == 1)
        controller_->VsCloseChanged(parentId(*row), row->GetId());
}

void QoxOutputTree::AddSurfaceIconGroupClicked(const QModelIndex& index, bool triangle)
{
    const QoxItemWidget* row = GetItemFromModelIndex(index);
    if (row != nullptr && controller_ != nullptr)
        controller_->AddSurfaceClicked(row->GetId(), triangle);
}
