/*
 * Row edits, icon clicks and drops arrive here as ids and are looked up in the output manager on
 * each call, so a vanished group shows up as null rather than as a stale pointer. Selection runs
 * both ways: ItemSelectionChanged collects the selected rows for the selection controller, and
 * ExternalItemSelectionChanged applies a notification to the tree. Structural edits and renames
 * become commands that go through Push to the undo service, while enabled, visible and locked
 * states are set directly on the model. Init must come first, since it stores the pointers and
 * makes the connections the rest relies on.
 */
#include "UI/QoxOutputTreeController.h"

#include <QMenu>
#include <QSignalBlocker>

#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/Commands/QoxGroupCommands.h"
#include "UI/Commands/QoxSurfaceCommands.h"
#include "UI/OutputTree/QoxItemWidget.h"
#include "UI/OutputTree/QoxOutputTree.h"
#include "UI/QoxMainwindow/QoxMainWindow.h"
#include "UI/QoxSelectionController.h"
#include "UI/QoxUndoService.h"

namespace {

void Push(QoxCommand* command) { QoxUndoService::Instance().Push(command, false); }

// Every output of the group drives exactly one display.
bool SpansOneDisplayEach(const QoxOutputGroup& group)
{
    size_t displays = 0;
    for (auto it = group.GetOutputIteratorBegin(); it != group.GetOutputIteratorEnd(); ++it)
        displays += it->second != nullptr ? it->second->GetSpanElements().size() : 0;
    return displays == static_cast<size_t>(group.GetOutputCount());
}

} // namespace

QoxOutputTreeController::~QoxOutputTreeController() = default;

bool QoxOutputTreeController::Init(QoxMainWindow* window, QoxOutputTree* tree, QoxOutputManager* manager,
                                   QoxSelectionController* selection)
{
    window_ = window;
    tree_ = tree;
    manager_ = manager;
    selection_ = selection;
    DoConnect();
    // Without a selection controller the tree signals are still connected; ItemSelectionChanged
    // then returns at once.
    if (selection_ != nullptr)
        RegisterCallback(selection_->GetSelectionNotifier(), &QoxOutputTreeController::ExternalItemSelectionChanged);
    return true;
}

void QoxOutputTreeController::DoConnect()
{
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, &QoxOutputTreeController::ItemSelectionChanged);
    // itemChanged fires for any data change in a row, programmatic ones included, which is why
    // ItemDataChanged filters and compares names before it acts.
    connect(tree_, &QTreeWidget::itemChanged, this, &QoxOutputTreeController::ItemDataChanged);
}

void QoxOutputTreeController::ItemSelectionChanged()
{
    if (selection_ == nullptr)
        return;
    std::vector<ItemIDInfo> items;
    for (QTreeWidgetItem* item : tree_->selectedItems()) {
        const auto* row = dynamic_cast<const QoxItemWidget*>(item);
        // Inactive rows may be highlighted in the tree but never reach the selection controller.
        if (row == nullptr || row->data(0, QoxItemWidget::kInactiveRole).toBool())
            continue;
        ItemIDInfo info;
        info.id = row->GetId();
        const auto* parent = dynamic_cast<const QoxItemWidget*>(row->parent());
        // A top-level row has no parent widget, so the cast yields null and the parent id becomes
        // 0.
        info.parentId = parent != nullptr ? parent->GetId() : Qoxuid(0);
        info.type = static_cast<EITEMTYPE>(row->GetType());
        items.push_back(info);
    }
    // The flag only covers notifications sent while TreeSelectionChanged runs, so it must enclose
    // the whole call. An empty list is sent too, which lets a cleared tree clear the selection.
    sendingSelection_ = true;
    selection_->TreeSelectionChanged(items);
    sendingSelection_ = false;
}

void QoxOutputTreeController::ExternalItemSelectionChanged(Observable&, ObservableData* data)
{
    const auto* change = static_cast<const QoxSelectionController::SelectionNotifier::Data*>(data);
    if (sendingSelection_ || change == nullptr || tree_ == nullptr)
        return;
    // Selecting rows below would otherwise emit itemSelectionChanged and send this selection back
    // as if the user had clicked. The blocker lasts until the method returns.
    const QSignalBlocker blocker(tree_);
    // A missing row leaves the tree's current row as it is; passing null on to setCurrentItem
    // would drop it.
    const auto current = [this](QTreeWidgetItem* row) {
        if (row != nullptr)
            tree_->setCurrentItem(row);
    };
    const auto quiet = [this](Qoxuid id) {
        // Rows an external selection names may be gone: no log for them.
        for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
            auto* row = dynamic_cast<QoxItemWidget*>(*it);
            if (row != nullptr && row->GetId() == id)
                return row;
        }
        // The cast gives both returns of the lambda the same type; a bare nullptr would break the
        // return type deduction.
        return static_cast<QoxItemWidget*>(nullptr);
    };
    switch (change->type) {
    case SELECTION_VS_OUTPUT:
    case SELECTION_VS_SAMPLING:
        // The old selection is cleared first because setSelected only adds rows. Two surfaces in
        // vsOutputs thus end up selected together, and ids without a row are skipped.
        tree_->setCurrentItem(nullptr, 0, QItemSelectionModel::Clear);
        for (const ItemIDInfo& item : change->vsOutputs) {
            if (QoxItemWidget* row = quiet(item.id))
                row->setSelected(true);
        }
        break;
    case SELECTION_OUTPUT_GROUP:
        if (!change->items.empty())
            current(quiet(change->items.front().id));
        break;
    case SELECTION_OUTPUT:
        if (!change->items.empty()) {
            QoxItemWidget* row = quiet(change->items.front().id);
            // An output whose row is absent or hidden is represented by its group: the search is
            // repeated with parentId. If that row is missing too, the tree keeps its current row.
            if (row == nullptr || row->isHidden())
                row = quiet(change->items.front().parentId);
            current(row);
        }
        break;
    case SELECTION_NONE:
        tree_->ClearSelection();
        break;
    // A mixed selection leaves the rows untouched.
    case SELECTION_MIXED:
        break;
    }
    tree_->viewport()->update();
}

void QoxOutputTreeController::ItemDataChanged(QTreeWidgetItem* item, int column)
{
    auto* row = dynamic_cast<QoxItemWidget*>(item);
    // Only column 0 of a surface row holds a name that can be edited here; changes to other rows
    // and columns end at this point.
    if (row == nullptr || column != 0 || row->GetDisplayKind() != QoxItemWidget::kSurfaceRow)
        return;
    row->SetUpdating(true);
    // Both names are copied before the push, so the SetName call below writes the text that was
    // typed, whatever the command does to the row. Equal names push nothing, which keeps unrelated
    // data changes out of the undo history.
    const std::string current = row->GetCurrentName();
    const std::string saved = row->GetSavedName();
    if (current != saved) {
        const auto* parent = dynamic_cast<const QoxItemWidget*>(row->parent());
        Push(new RenameItemCommand(2, saved, current, parent != nullptr ? parent->GetId() : Qoxuid(0), row->GetId()));
    }
    row->SetName(current);
    row->SetUpdating(false);
}

void QoxOutputTreeController::GroupEnableStateChanged(Qoxuid groupId, bool enable)
{
    if (manager_ != nullptr)
        manager_->SetOutputGroupEnable(groupId, enable);
}

void QoxOutputTreeController::VsVisibleStateChanged(Qoxuid groupId, Qoxuid surfaceId, bool hide)
{
    QoxOutputGroup* group = GetOutputGroup(groupId);
    // An unknown group or surface id gives a null surface and the click is ignored. The flag is
    // inverted on the way: hide true becomes SetVisible(false).
    if (QoxVirtualScreen* surface = group != nullptr ? group->GetVirtualScreen(surfaceId) : nullptr)
        surface->SetVisible(!hide, true);
}

void QoxOutputTreeController::VsLockStateChanged(Qoxuid groupId, Qoxuid surfaceId, bool lock)
{
    QoxOutputGroup* group = GetOutputGroup(groupId);
    if (QoxVirtualScreen* surface = group != nullptr ? group->GetVirtualScreen(surfaceId) : nullptr)
        surface->SetLocked(lock, true);
}

void QoxOutputTreeController::VsCloseChanged(Qoxuid groupId, Qoxuid surfaceId)
{
    // Closing shares its command class with AddSurfaceClicked: here the first argument is 0 and
    // the surface's own id is given, there it is 1 with id 0. The geometry passed is a rectangle
    // whatever shape the surface has.
    Push(new CreateVirtualScreenCommand(0, VSGEOM_RECTANGLE, groupId, surfaceId));
}

void QoxOutputTreeController::AddSurfaceClicked(Qoxuid groupId, bool triangle)
{
    // The limit says so in a box of its own.
    if (window_ != nullptr && window_->IsMaxNbOfVirtualScreensReached())
        return;
    Push(new CreateVirtualScreenCommand(1, triangle ? VSGEOM_TRIANGLE : VSGEOM_ROTRECTANGLE, groupId, Qoxuid(0)));
}

bool QoxOutputTreeController::ItemDroppedInGroup(int kind, Qoxuid firstId, Qoxuid draggedGroupId,
                                                 Qoxuid targetGroupId)
{
    // For kind 1 the group to merge is firstId, and draggedGroupId is not read. The result is true
    // even if one of the groups is gone and nothing was pushed, so false is kept for a merge
    // refused with a message.
    if (kind == 1) {
        QoxOutputGroup* target = GetOutputGroup(targetGroupId);
        if (target != nullptr && GetOutputGroup(firstId) != nullptr)
            Push(new MergeOutputGroupsCommand(firstId, targetGroupId, tree_));
        return true;
    }
    if (kind != 0)
        return true;
    const QoxOutputGroup* dragged = GetOutputGroup(draggedGroupId);
    const QoxOutputGroup* target = GetOutputGroup(targetGroupId);
    // A missing group does not count as a draft; it fails the null checks of the next condition
    // instead.
    const bool draft = (dragged != nullptr && dragged->IsDraft()) || (target != nullptr && target->IsDraft());
    if (dragged != nullptr && target != nullptr && !draft && SpansOneDisplayEach(*dragged) &&
        SpansOneDisplayEach(*target)) {
        const Qoxuid groups[] = {draggedGroupId};
        // Besides pushing the command, this selects the first output of the target, which the kind
        // 1 path does not do.
        MergeOutputGroups(groups, targetGroupId);
        return true;
    }
    if (window_ != nullptr)
        window_->ShowUnsupportedGroupMergeMessage(draft, !draft);
    return false;
}

void QoxOutputTreeController::MoveVirtualScreenOrder(Qoxuid groupId, Qoxuid surfaceId, int oldIndex, int newIndex)
{
    Push(new MoveVirtualscreenOutputZOrderCommand(groupId, surfaceId, oldIndex, newIndex));
}

void QoxOutputTreeController::MoveVirtualScreenGroup(Qoxuid sourceGroupId, std::span<const Qoxuid> surfaceIds,
                                                     Qoxuid targetGroupId, int sourceIndex, int targetIndex)
{
    Push(new MoveVirtualScreenGroupCommand(sourceGroupId, surfaceIds, targetGroupId, sourceIndex, targetIndex));
}

void QoxOutputTreeController::EjectOutput(Qoxuid groupId, Qoxuid outputId)
{
    auto* command = new EjectOutputCommand(groupId, outputId, tree_);
    // The history keeps the command: it is read after its redo.
    Push(command);
    tree_->SelectFirstOutputInOutputGroup(command->createdGroupId);
}

// An unknown group also reports 0, so a caller that must tell an empty group from a missing one
// has to check GetOutputGroup as well.
int QoxOutputTreeController::GetOutputCount(Qoxuid groupId) const
{
    const QoxOutputGroup* group = GetOutputGroup(groupId);
    return group != nullptr ? group->GetOutputCount() : 0;
}

QoxOutputGroup* QoxOutputTreeController::GetOutputGroup(Qoxuid groupId) const
{
    return manager_ != nullptr ? manager_->GetOutputGroup(groupId) : nullptr;
}

void QoxOutputTreeController::MergeOutputGroups(std::span<const Qoxuid> groupIds, Qoxuid targetGroupId)
{
    for (const Qoxuid& id : groupIds)
        Push(new MergeOutputGroupsCommand(id, targetGroupId, tree_));
    // The selection moves once, after the last merge. With an empty list nothing is pushed, but
    // the target is still selected.
    tree_->SelectFirstOutputInOutputGroup(targetGroupId);
}

void QoxOutputTreeController::UnmergeOutputGroups(Qoxuid groupId)
{
    Push(new UnmergeGroupCommand(groupId, tree_));
}

void QoxOutputTreeController::fillContextMenu(QMenu& menu) const
{
    if (window_ == nullptr || selection_ == nullptr)
        return;
    const QoxSelectionController::GroupList& groups = selection_->GetSelectedOutputGroups();
    switch (selection_->GetSelectionType()) {
    case SELECTION_OUTPUT_GROUP:
        // Unmerging needs a single selected item whose group has at least two outputs; merging is
        // offered for every group selection.
        if (selection_->GetSelectedItems().size() == 1 && !groups.empty() && GetOutputCount(groups.front()) > 1)
            menu.addAction(window_->GetUnmergeGroupsAction());
        menu.addAction(window_->GetMergeGroupsAction());
        break;
    case SELECTION_VS_OUTPUT: {
        // Both start as false, so a direction that is not reported as possible stays disabled.
        bool up = false;
        bool down = false;
        selection_->GetPossibleZorderOperationsForSelection(up, down);
        // The actions belong to the window and the menu only borrows them, so the enabled states
        // set here outlast the menu and show wherever else these actions appear.
        window_->GetVSSendBottomAction()->setEnabled(down);
        window_->GetVSSendBackwardsAction()->setEnabled(down);
        window_->GetVSBringForwardsAction()->setEnabled(up);
        window_->GetVSBringTopAction()->setEnabled(up);
        menu.addAction(window_->GetVSSendBottomAction());
        menu.addAction(window_->GetVSSendBackwardsAction());
        menu.addAction(window_->GetVSBringForwardsAction());
        menu.addAction(window_->GetVSBringTopAction());
        menu.addSeparator();
        menu.addAction(window_->GetVisibleSurfaceAction());
        menu.addAction(window_->GetLockedSurfaceAction());
        menu.addSeparator();
        menu.addAction(window_->getCopyFromOutput());
        menu.addAction(window_->getCopyFromSampling());
        menu.addSeparator();
        menu.addAction(window_->GetHideAllOtherAction());
        menu.addAction(window_->GetShowAllAction());
        menu.addSeparator();
        menu.addAction(window_->GetDuplicateSurfaceAction());
        break;
    }
    default:
        break;
    }
    // This test stands outside the switch and applies to every selection type. The null check
    // matters because a missing group counts 0 outputs just like an empty one.
    if (groups.size() == 1 && GetOutputGroup(groups.front()) != nullptr && GetOutputCount(groups.front()) == 0)
        menu.addAction(window_->GetDeleteEmptyOutputAction());
}

void QoxOutputTreeController::ContextMenuCalled(const QPoint& globalPosition)
{
    // The menu can live on the stack because exec blocks until it closes. A selection that offers
    // no action shows no menu at all.
    QMenu menu(tree_);
    fillContextMenu(menu);
    if (menu.actions().isEmpty())
        return;
    menu.exec(globalPosition);
}
