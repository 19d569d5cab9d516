// One selection in five places: the canvas, the device list, the
// mapped-object list, the inspector and the devices. The device manager
// holds it; the flags stop a change from echoing back to it.
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QItemSelectionModel>
#include <QSignalBlocker>

#include <set>

#include "Devices/DeviceListProxies.h"
#include "Devices/DeviceManager.h"
#include "Editor/MapEditorInfo.h"
#include "UI/MappingObject.h"
#include "UI/QUORLInspectorController.h"
#include "UI/QUORLMMain.h"
#include "UI/QUORLMMainForm.h"
#include "UI/QUORLMapEditorScene.h"
#include "UI/QUORLMapEditorView.h"

namespace {

// Clears the three flags however the guarded operation ends.
class SyncGuard {
public:
    // Marks a change as coming from one list. For the device list, fromList is
    // changeFromDeviceList_: UpdateDeviceListSelection then leaves that list alone and still
    // updates the mapped-object list.
    SyncGuard(bool& sync, bool& fromList, bool& fromOther, bool setList)
        : sync_(sync)
        , fromList_(fromList)
        , fromOther_(fromOther)
    {
        sync_ = true;
        fromList_ = setList;
    }
    ~SyncGuard()
    {
        // The flags go to false, not back to their earlier values, so guards must not be nested.
        // Both users make one only when syncInProgress_ is false.
        sync_ = false;
        fromList_ = false;
        fromOther_ = false;
    }
    // A copy would clear the flags when it dies, while the first guard is still at work.
    SyncGuard(const SyncGuard&) = delete;
    SyncGuard& operator=(const SyncGuard&) = delete;

private:
    bool& sync_;
    bool& fromList_;
    bool& fromOther_;
};

// One index per row, in ascending row order.
QList<QModelIndex> RowsOf(const QModelIndexList& indexes)
{
    // A selected row brings one index for each column. Rows are told apart by number alone:
    // indexes in rows 3, 1, 3 give rows 1 and 3.
    std::set<int> seen;
    QList<QModelIndex> rows;
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && seen.insert(index.row()).second) {
            rows.append(index.sibling(index.row(), 0));
        }
    }
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return rows;
}

// Every column of the device-model row's line in the list, at once.
void SelectWholeRow(QAbstractItemView* list, const QAbstractProxyModel& proxy, const QModelIndex& index,
                    QItemSelectionModel::SelectionFlags flag)
{
    // The mapping is invalid when the proxy filters the row out; then there is no line to select.
    const QModelIndex row = proxy.mapFromSource(index);
    if (row.isValid()) {
        list->selectionModel()->select(
            QItemSelection(row.sibling(row.row(), 0), row.sibling(row.row(), proxy.columnCount() - 1)), flag);
    }
}

} // namespace

// List 0 is the device list, any other value the mapped-object list. The selection must come from
// the view of that list, since each proxy can map only its own indexes.
QModelIndexList QUORLMMain::SourceIndexes(const QItemSelection& selection, int list) const
{
    QModelIndexList indexes;
    if (list == 0) {
        for (const QModelIndex& index : selection.indexes()) {
            indexes.append(deviceListProxy_->mapToSource(index));
        }
    } else {
        indexes = mappedObjectProxy_->mapSelectionToSource(selection).indexes();
    }
    return indexes;
}

// Events 0 and 2 select the device and any other event deselects it. Event 2 is what the scene
// sends after a move that ended where it began, so the device is selected again.
void QUORLMMain::UpdateModelSelection(int event, unsigned int /*count*/, const QModelIndex& index)
{
    if (!syncInProgress_) {
        syncInProgress_ = true;
        devices_->SetDeviceSelection(QPersistentModelIndex(index), event == 0 || event == 2);
        syncInProgress_ = false;
    }
    // Runs also when the flag stopped the update, because the actions have to follow the scene
    // whoever began the change.
    SelectionHasChanged();
}

void QUORLMMain::UpdateModelSelection(const QItemSelection& selected, const QItemSelection& deselected, int list)
{
    if (!syncInProgress_) {
        // The guard lives only in this block: the flags hold while the device manager reports
        // back, and are clear again before SelectionHasChanged.
        const SyncGuard guard(syncInProgress_, list == 0 ? changeFromDeviceList_ : changeFromMappedList_,
                              list == 0 ? changeFromMappedList_ : changeFromDeviceList_, true);
        for (const QModelIndex& row : RowsOf(SourceIndexes(selected, list))) {
            devices_->SetDeviceSelection(QPersistentModelIndex(row), true);
        }
        for (const QModelIndex& row : RowsOf(SourceIndexes(deselected, list))) {
            devices_->SetDeviceSelection(QPersistentModelIndex(row), false);
        }
    }
    SelectionHasChanged();
}

void QUORLMMain::UpdateModlSelectionFromDeviceList(const QItemSelection& selected, const QItemSelection& deselected)
{
    UpdateModelSelection(selected, deselected, 0);
}

void QUORLMMain::UpdateModlSelectionFromMappedObjectList(const QItemSelection& selected,
                                                         const QItemSelection& deselected)
{
    UpdateModelSelection(selected, deselected, 1);
}

void QUORLMMain::DeviceListTreeMouseReleaseEvent()
{
    // Passes the whole current selection, not a difference. A click on a row that is already
    // selected changes nothing in the selection model, so no change signal would carry it.
    DeviceListTreeMouseReleaseEvent(ui_->treeView->selectionModel()->selection(), 0);
}

void QUORLMMain::DeviceListMappedTreeMouseReleaseEvent()
{
    DeviceListTreeMouseReleaseEvent(ui_->mappedTreeView->selectionModel()->selection(), 1);
}

void QUORLMMain::DeviceListTreeMouseReleaseEvent(const QItemSelection& selection, int list)
{
    if (syncInProgress_) {
        return;
    }
    const SyncGuard guard(syncInProgress_, list == 0 ? changeFromDeviceList_ : changeFromMappedList_,
                          list == 0 ? changeFromMappedList_ : changeFromDeviceList_, true);
    // A row already selected is selected again: its device shows it anew.
    for (const QModelIndex& row : RowsOf(SourceIndexes(selection, list))) {
        devices_->SetDeviceSelection(QPersistentModelIndex(row), true);
    }
}

void QUORLMMain::UpdateDeviceListSelection(qint64 /*uniqueId*/, bool selected, const QModelIndex& index)
{
    // During a drag on the canvas, the lists and the inspector stay as they are; only the node
    // tree below can still be cleared.
    if (!ui_->mappingEditorView->IsDragged()) {
        const QItemSelectionModel::SelectionFlags flag =
            selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
        // The list where the change began already shows it, so only the other one is updated.
        if (!changeFromDeviceList_) {
            SelectWholeRow(ui_->treeView, *deviceListProxy_, index, flag);
            ui_->treeView->viewport()->update();
        }
        if (!changeFromMappedList_) {
            SelectWholeRow(ui_->mappedTreeView, *mappedObjectProxy_, index, flag);
            ui_->mappedTreeView->viewport()->update();
        }
        inspector_->UpdateInspectorSelection(selected ? 0 : 1, mapEditorScene_->SelectedCount());
        SelectionHasChanged();
    }
    // Selecting a device ends a node selection, unless the node itself is selecting its outputs. A
    // deselection leaves the node tree alone.
    if (selected && !nodeSelectionInProgress_) {
        ui_->connectedNodesTree->clearSelection();
    }
}

// The form for many devices at once. It goes by the indexes only, and unlike the form for one
// device it runs during a drag too.
void QUORLMMain::UpdateDeviceListSelection(const QList<qint64>& /*uniqueIds*/, bool selected,
                                           const QList<QModelIndex>& indexes)
{
    const QItemSelectionModel::SelectionFlags flag =
        selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
    {
        // With the views and their selection models blocked, the selection made here raises no
        // change signal that would be taken for the user's. The block ends before the inspector is
        // updated.
        const QSignalBlocker listBlocked(ui_->treeView);
        const QSignalBlocker mappedBlocked(ui_->mappedTreeView);
        const QSignalBlocker listModelBlocked(ui_->treeView->selectionModel());
        const QSignalBlocker mappedModelBlocked(ui_->mappedTreeView->selectionModel());
        if (!changeFromDeviceList_) {
            // The rows are gathered first, so that the selection model does its work in one call.
            QItemSelection ranges;
            for (const QModelIndex& index : indexes) {
                const QModelIndex row = deviceListProxy_->mapFromSource(index);
                if (row.isValid()) {
                    ranges.select(row.sibling(row.row(), 0),
                                  row.sibling(row.row(), deviceListProxy_->columnCount() - 1));
                }
            }
            ui_->treeView->selectionModel()->select(ranges, flag);
        }
        if (!changeFromMappedList_) {
            for (const QModelIndex& index : indexes) {
                SelectWholeRow(ui_->mappedTreeView, *mappedObjectProxy_, index, flag);
            }
        }
        // The blocked selection models tell the views nothing, so both are asked to repaint here.
        ui_->treeView->viewport()->update();
        ui_->mappedTreeView->viewport()->update();
        ui_->treeView->setFocus();
        ui_->mappingEditorView->setFocus();
        ui_->mappedTreeView->setFocus();
        // The last call decides: the keyboard focus ends on the canvas.
        ui_->mappingEditorView->setFocus();
    }
    inspector_->UpdateInspectorSelection(selected ? 0 : 1, mapEditorScene_->SelectedCount());
    SelectionHasChanged();
    if (!nodeSelectionInProgress_) {
        ui_->connectedNodesTree->clearSelection();
    }
}

void QUORLMMain::SyncDeviceListSelectionWithScene()
{
    // Cleared first, because the update below only adds rows. Without this, rows whose objects are
    // no longer selected in the scene would stay selected.
    UpdateDeviceListClearSelection();
    QList<QModelIndex> indexes;
    mapEditorScene_->GetSelectedObjectIndexes(indexes);
    UpdateDeviceListSelection(QList<qint64>(), true, indexes);
}

void QUORLMMain::UpdateDeviceListClearSelection()
{
    {
        const QSignalBlocker listBlocked(ui_->treeView);
        const QSignalBlocker mappedBlocked(ui_->mappedTreeView);
        const QSignalBlocker listModelBlocked(ui_->treeView->selectionModel());
        const QSignalBlocker mappedModelBlocked(ui_->mappedTreeView->selectionModel());
        ui_->treeView->selectionModel()->clearSelection();
        ui_->mappedTreeView->selectionModel()->clearSelection();
        ui_->treeView->viewport()->update();
        ui_->mappedTreeView->viewport()->update();
    }
    inspector_->UpdateInspectorClearSelection();
    SelectionHasChanged();
}

void QUORLMMain::ClearAllSelection()
{
    if (!nodeSelectionInProgress_) {
        ui_->connectedNodesTree->clearSelection();
    }
    UpdateDeviceListClearSelection();
    inspector_->UpdateInspectorClearSelection();
}

void QUORLMMain::SelectionHasChanged()
{
    // Without a scene or editor info the actions keep the state they have.
    if (mapEditorScene_ == nullptr || !mapEditorInfo_) {
        return;
    }
    const QList<QGraphicsItem*> selected = mapEditorScene_->selectedItems();
    ui_->actionActionDelete->setEnabled(!selected.isEmpty());
    QAction* templateMode = ui_->actionMap_Template_Mode;
    // In template mode the selection has no say: the action stays usable so that the mode can be
    // left.
    if (mapEditorInfo_->templateMapping_) {
        templateMode->setEnabled(true);
        templateMode->setChecked(true);
        return;
    }
    templateMode->setChecked(false);
    // The size is tested first, so first() is never called on an empty list. A template together
    // with a device makes two items, and the action is disabled.
    templateMode->setEnabled(selected.size() == 1 && dynamic_cast<MappingTemplate*>(selected.first()) != nullptr);
}

void QUORLMMain::UnselectUnmappedObjects()
{
    QItemSelectionModel* selection = ui_->treeView->selectionModel();
    if (!selection->hasSelection()) {
        return;
    }
    // selectedRows returns a list of its own, so deselecting devices does not disturb the loop.
    // Only objects of type 0 that are not mapped are deselected.
    for (const QModelIndex& row : selection->selectedRows(0)) {
        const QModelIndex source = deviceListProxy_->mapToSource(row);
        if (devices_->GetObjectType(source) == 0 && !devices_->GetDeviceMappedState(source)) {
            devices_->SetDeviceSelection(QPersistentModelIndex(source), false);
        }
    }
}

void QUORLMMain::QuorlForceNodeSelectionChanged(unsigned int id, bool selected)
{
    if (selected) {
        // The device manager's selection of the outputs comes back here:
        // it must not clear the node's own row.
        nodeSelectionInProgress_ = true;
        devices_->QuorlForceNodeSelected(id);
        nodeSelectionInProgress_ = false;
    } else {
        devices_->QuorlForceNodeDeselected(id);
    }
}

void QUORLMMain::QuorlForceNodeSelected(const QuorlForceNode& node)
{
    // The canvas is cleared for the node panel; the device manager keeps
    // the node's outputs selected, so that the devices show them.
    syncInProgress_ = true;
    // While the flag is set, UpdateModelSelection passes no deselection on to the device manager.
    mapEditorScene_->clearSelection();
    syncInProgress_ = false;
    UpdateDeviceListClearSelection();
    // Comes after the clearing, which also clears the inspector and would otherwise undo the
    // node's panel.
    inspector_->SetQuorlForceNodeSelection(node);
    SelectionHasChanged();
}

void QUORLMMain::UpdateSelectedQuorlForceNodeProperties(const QuorlForceNode& node)
{
    inspector_->UpdateQuorlForceNodeSelection(node);
}
