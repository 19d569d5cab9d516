/*
 * Moves a tree view's selection to the nearest mapped row above or below; both slots share one
 * search and differ only in the sign of the step.
 */
#include "UI/DeviceListViews.h"

#include <QItemSelectionModel>

#include "Devices/DeviceModel.h"

QUORLDeviceListView::QUORLDeviceListView(QWidget* parent)
    : QTreeView(parent)
{
}

void QUORLDeviceListView::selectPreviousMappedDevice()
{
    SelectMapped(-1);
}

void QUORLDeviceListView::selectNextMappedDevice()
{
    SelectMapped(1);
}

void QUORLDeviceListView::SelectMapped(int step)
{
    QAbstractItemModel* rows = model();
    QItemSelectionModel* selection = selectionModel();
    if (rows == nullptr || selection == nullptr) {
        return;
    }
    const QModelIndexList selected = selection->selectedRows();
    // With nothing selected the start lies just outside the list, so the first step lands on an
    // end row: rowCount() - 1 going up, 0 going down.
    int row = selected.isEmpty() ? (step < 0 ? rows->rowCount() : -1) : selected.last().row();
    for (row += step; row >= 0 && row < rows->rowCount(); row += step) {
        if (rows->index(row, DeviceModel::kMapped).data(Qt::UserRole).toBool()) {
            const QModelIndex found = rows->index(row, 0);
            selection->select(found, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            // NoUpdate moves the current index without touching the selection just made.
            selection->setCurrentIndex(found, QItemSelectionModel::NoUpdate);
            scrollTo(found);
            return;
        }
    }
}

QUORLMappedObjectTreeView::QUORLMappedObjectTreeView(QWidget* parent)
    : QTreeView(parent)
{
}
