/*
 * Shows the transfers of a synchronisation as table rows and sums them up in one progress bar.
 * addRow must list a pair of folder and file slot before updateRowState or rowFinished can reach
 * it, as both ignore pairs that rows_ does not hold. The map carries state and progress, the table
 * displays them, and the total is worked out from the map.
 */
#include "UI/TransferDialog.h"

#include <algorithm>

TransferDialog::TransferDialog(QWidget* parent)
    : QDialog(parent)
{
    ui_.setupUi(this);
    ui_.statusList->setShowGrid(false);
    ui_.statusList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui_.statusList->setColumnCount(2);
    ui_.statusList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui_.statusList->verticalHeader()->hide();
    connect(ui_.cancelSync, SIGNAL(clicked(bool)), this, SLOT(onCancelSync(bool)));
}

QString TransferDialog::GetStateName(Depotry::SyncStates state)
{
    switch (state) {
    case Depotry::Queued:
        return tr("queued...");
    case Depotry::Importing:
        return tr("importing...");
    case Depotry::Failed:
        return tr("failed");
    case Depotry::Canceling:
        return tr("canceling...");
    case Depotry::Canceled:
        return tr("canceled");
    case Depotry::Finished:
        return tr("finished");
    default:
        return tr("uninitialized");
    }
}

void TransferDialog::addRow(int folderSlot, int fileSlot, const QString& name)
{
    const int row = ui_.statusList->rowCount();
    // The row goes in before the lookup, so a repeated pair leaves one row too many for a moment:
    // with three pairs known, a repeat makes four rows and the trim to rows_.size() brings back
    // three.
    ui_.statusList->insertRow(row);
    const std::pair<int, int> key(folderSlot, fileSlot);
    if (rows_.find(key) == rows_.end()) {
        rows_[key] = TransferStateEntry{row, Depotry::Queued, 0};
        ui_.statusList->setItem(row, 0, new QTableWidgetItem(name));
        ui_.statusList->setItem(row, 1, new QTableWidgetItem(GetStateName(Depotry::Queued)));
    }
    // Drops the row again when the pair was already listed.
    ui_.statusList->setRowCount(static_cast<int>(rows_.size()));
}

void TransferDialog::updateRowState(int folderSlot, int fileSlot, int progress, Depotry::SyncStates state)
{
    const auto found = rows_.find({folderSlot, fileSlot});
    // A row in Canceling takes no more updates, so late progress cannot hide the cancellation;
    // rowFinished then labels it canceled.
    if (found == rows_.end() || found->second.state == Depotry::Canceling) {
        return;
    }
    TransferStateEntry& entry = found->second;
    entry.state = state;
    entry.progress = std::clamp(progress, 0, 100);
    QTableWidgetItem* item = ui_.statusList->item(entry.row, 1);
    if (item == nullptr) {
        return;
    }
    // Downloading has no name in GetStateName and would read as uninitialized, so it shows its
    // percentage instead, such as 40%.
    item->setText(state == Depotry::Downloading ? QStringLiteral("%1%").arg(entry.progress) : GetStateName(state));
    updateTotalProgressState();
    if (ui_.ckAutoScroll->isChecked() && state != Depotry::Canceling && state != Depotry::Finished) {
        ui_.statusList->scrollToItem(item, QAbstractItemView::EnsureVisible);
    }
}

// Only the cell text changes here; the map entry keeps its state, so hasErrors still counts a row
// that failed.
void TransferDialog::rowFinished(int folderSlot, int fileSlot)
{
    if (rows_.empty()) {
        hide();
        return;
    }
    const auto found = rows_.find({folderSlot, fileSlot});
    if (found == rows_.end()) {
        return;
    }
    if (QTableWidgetItem* item = ui_.statusList->item(found->second.row, 1)) {
        item->setText(GetStateName(found->second.state == Depotry::Canceling ? Depotry::Canceled : Depotry::Finished));
    }
}

bool TransferDialog::hasErrors() const
{
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const auto& row) { return row.second.state == Depotry::Failed; });
}

void TransferDialog::allTransfersComplete()
{
    allTransfersComplete_ = true;
    hide();
}

void TransferDialog::setTransferStatus(const QString& status)
{
    if (ui_.transferStateLabel->text() != status) {
        ui_.transferStateLabel->setText(status);
    }
}

void TransferDialog::updateTotalProgressState()
{
    if (rows_.empty()) {
        return;
    }
    int sum = 0;
    for (const auto& row : rows_) {
        sum += row.second.progress;
    }
    // Rounds down, so rows at 100, 100 and 99 give 299 / 3 = 99. As updateRowState caps each row
    // at 100, the total reaches 100 only when every row has.
    const int total = sum / static_cast<int>(rows_.size());
    setTransferStatus(total == 100 ? tr("Importing in progress...") : tr("Transfer in progress..."));
    updateProgressBar(static_cast<unsigned long>(total));
}

void TransferDialog::updateProgressBar(unsigned long value)
{
    if (static_cast<unsigned long>(ui_.progressBar->value()) != value) {
        ui_.progressBar->setValue(static_cast<int>(value));
    }
}

// Once allTransfersComplete has run, the button merely hides the list; before that it emits the
// request to stop and leaves the dialog open.
void TransferDialog::onCancelSync(bool)
{
    if (allTransfersComplete_) {
        hide();
    } else {
        emit cancelSync();
    }
}
