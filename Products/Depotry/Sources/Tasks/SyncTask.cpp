#include "Tasks/SyncTask.h"

#include <algorithm>

#include "Log/ZelLog.h"
#include "Model/Application.h"
#include "Service/ServerConnectionService.h"
#include "UI/TransferDialog.h"
#include "UI/ZuvMainWindow.h"
#include "UI/ZuvProgressDialog.h"

namespace {

const char* const fileTransferPattern = "%1 - %2 ";

} // namespace

SyncTask::SyncTask(const QUuid& sourceId, const QHostAddress& sourceAddress, const QUuid& destinationId,
                   const QHostAddress& destinationAddress, const std::vector<std::pair<int, QString>>& renames,
                   const std::vector<std::pair<int, int>>& transfers, const std::vector<std::pair<int, int>>& removals,
                   Application& application, ZuvMainWindow& mainWindow, ServerConnectionService& service)
    : TaskBase(application, mainWindow, service)
    , sourceId_(sourceId)
    , destinationId_(destinationId)
    , sourceAddress_(sourceAddress)
    , destinationAddress_(destinationAddress)
    , transfers_(transfers)
{
    for (const auto& [folder, name] : renames) {
        renames_.push_back(RenameFolderState{folder, name, false, false, {}});
    }
    for (const auto& [folder, file] : removals) {
        removals_.push_back(RemoveFileState{folder, file, false, false, {}});
    }
}

SyncTask::~SyncTask()
{
    if (renameDialog_) {
        delete renameDialog_;
        disconnect(&service_, SIGNAL(folderRenameError(QUuid, int, QString)), this,
                   SLOT(folderRenameError(QUuid, int, QString)));
        disconnect(&service_, SIGNAL(folderRenameFinished(QUuid, int)), this, SLOT(folderRenameFinished(QUuid, int)));
    }
    if (removeDialog_) {
        delete removeDialog_;
        disconnect(&service_, SIGNAL(visualRemoveError(QUuid, int, int, QString)), this,
                   SLOT(visualRemoveError(QUuid, int, int, QString)));
        disconnect(&service_, SIGNAL(visualRemoveFinished(QUuid, int, int)), this,
                   SLOT(visualRemoveFinished(QUuid, int, int)));
    }
    if (transferDialog_) {
        delete transferDialog_;
        disconnect(&service_, nullptr, this, nullptr);
    }
}

bool SyncTask::start()
{
    if (!renames_.empty()) {
        startFolderRename();
    } else {
        startFileRemove();
    }
    return true;
}

void SyncTask::startFolderRename()
{
    renameDialog_ = new ZuvProgressDialog(tr("Renaming folders"), true, &mainWindow_);
    renameDialog_->setWindowTitle(tr("Renaming..."));
    connect(renameDialog_, SIGNAL(rejected()), this, SLOT(userRenameCanceled()));
    connect(&service_, SIGNAL(folderRenameError(QUuid, int, QString)), this,
            SLOT(folderRenameError(QUuid, int, QString)));
    connect(&service_, SIGNAL(folderRenameFinished(QUuid, int)), this, SLOT(folderRenameFinished(QUuid, int)));
    renameDialog_->setModal(true);
    renameDialog_->increaseMaximum(renames_.size(), true);
    std::vector<std::pair<int, QString>> folders;
    for (const RenameFolderState& state : renames_) {
        folders.emplace_back(state.folderSlot, state.name);
    }
    service_.renameFoldersOnServer(destinationId_, folders);
}

void SyncTask::startFileRemove()
{
    if (removals_.empty()) {
        startFileTransfers();
        return;
    }
    removeDialog_ = new ZuvProgressDialog(tr("Removing visuals"), true, &mainWindow_);
    removeDialog_->setWindowTitle(tr("Removing..."));
    connect(removeDialog_, SIGNAL(rejected()), this, SLOT(userRemoveCanceled()));
    connect(&service_, SIGNAL(visualRemoveError(QUuid, int, int, QString)), this,
            SLOT(visualRemoveError(QUuid, int, int, QString)));
    connect(&service_, SIGNAL(visualRemoveFinished(QUuid, int, int)), this,
            SLOT(visualRemoveFinished(QUuid, int, int)));
    removeDialog_->setModal(true);
    removeDialog_->increaseMaximum(removals_.size(), true);
    std::vector<std::pair<int, int>> visuals;
    for (const RemoveFileState& state : removals_) {
        visuals.emplace_back(state.folderSlot, state.fileSlot);
    }
    service_.removeVisualsFromServer(destinationId_, visuals);
}

void SyncTask::startFileTransfers()
{
    if (transfers_.empty()) {
        emit taskFinished(this);
        return;
    }
    transferDialog_ = new TransferDialog(&mainWindow_);
    transferDialog_->setModal(true);
    connect(transferDialog_, SIGNAL(cancelSync()), this, SLOT(userTransferCanceled()));
    connect(&service_, SIGNAL(syncProgressUpdate(QUuid, int, int, int, Depotry::SyncStates)), this,
            SLOT(visualTransferProgress(QUuid, int, int, int, Depotry::SyncStates)));
    connect(&service_, SIGNAL(syncFinished(QUuid, int, int)), this, SLOT(visualTransferFinished(QUuid, int, int)));
    connect(&service_, SIGNAL(syncError(QUuid, int, int, Depotry::SyncStates, QString, QString)), this,
            SLOT(visualTransferError(QUuid, int, int, Depotry::SyncStates, QString, QString)));
    connect(&service_, SIGNAL(syncOperationFinished(QUuid)), this, SLOT(fileTransferFinished(QUuid)));
    service_.startFileTransfer(sourceId_, sourceAddress_, destinationId_, destinationAddress_, transfers_);
    if (transferDialog_) {
        transferDialog_->show();
    }
}

void SyncTask::abort()
{
    aborted_ = true;
    if (removeDialog_) {
        removeDialog_->hide();
    }
    if (transferDialog_) {
        transferDialog_->hide();
    }
    emit taskFinished(this);
}

bool SyncTask::hasError() const
{
    if (aborted_) {
        return false;
    }
    const bool renameFailed =
        std::any_of(renames_.begin(), renames_.end(), [](const RenameFolderState& state) { return state.failed; });
    const bool removeFailed =
        std::any_of(removals_.begin(), removals_.end(), [](const RemoveFileState& state) { return state.failed; });
    return renameFailed || removeFailed || (transferDialog_ && transferDialog_->hasErrors());
}

QString SyncTask::getErrorMessage() const
{
    return tr("Folder synchronization completed with errors");
}

QStringList SyncTask::getErrorDetails() const
{
    QStringList details;
    const QString destination = serverName(destinationId_);
    for (const RemoveFileState& state : removals_) {
        if (state.failed) {
            details << tr("Remove visual %1 in folder %2 on server \"%3\" failed: %4.")
                           .arg(slotText(state.fileSlot), slotText(state.folderSlot), destination, state.error);
        }
    }
    for (const RenameFolderState& state : renames_) {
        if (state.failed) {
            details << tr("Rename folder index %1 to %2 on server \"%3\" failed: %4.")
                           .arg(slotText(state.folderSlot), state.name, destination, state.error);
        }
    }
    details << transferErrors_;
    return details;
}

void SyncTask::recordRename(const QUuid& serverId, int folderSlot, const QString* error)
{
    if (!isFor(destinationId_, serverId)) {
        return;
    }
    const auto found = std::find_if(renames_.begin(), renames_.end(),
                                    [&](const RenameFolderState& state) { return state.folderSlot == folderSlot; });
    if (found != renames_.end()) {
        found->done = true;
        if (error != nullptr) {
            found->failed = true;
            found->error = *error;
        }
        if (renameDialog_) {
            renameDialog_->setValue(renameDialog_->value() + 1);
        }
    }
    if (renameDialog_ && renameDialog_->isFinished()) {
        startFileRemove();
    }
}

void SyncTask::folderRenameError(QUuid serverId, int folderSlot, QString error)
{
    recordRename(serverId, folderSlot, &error);
}

void SyncTask::folderRenameFinished(QUuid serverId, int folderSlot)
{
    recordRename(serverId, folderSlot, nullptr);
}

void SyncTask::userRenameCanceled()
{
    service_.cancelRemoveVisualsFromServer(destinationId_);
    emit taskFinished(this);
}

void SyncTask::recordRemove(const QUuid& serverId, int folderSlot, int fileSlot, const QString* error)
{
    if (!isFor(destinationId_, serverId)) {
        return;
    }
    const auto found = std::find_if(removals_.begin(), removals_.end(), [&](const RemoveFileState& state) {
        return state.folderSlot == folderSlot && state.fileSlot == fileSlot;
    });
    if (found != removals_.end()) {
        found->done = true;
        if (error != nullptr) {
            found->failed = true;
            found->error = *error;
        }
        if (removeDialog_) {
            removeDialog_->setValue(removeDialog_->value() + 1);
        }
    }
    if (removeDialog_ && removeDialog_->isFinished()) {
        startFileTransfers();
    }
}

void SyncTask::visualRemoveError(QUuid serverId, int folderSlot, int fileSlot, QString error)
{
    recordRemove(serverId, folderSlot, fileSlot, &error);
}

void SyncTask::visualRemoveFinished(QUuid serverId, int folderSlot, int fileSlot)
{
    recordRemove(serverId, folderSlot, fileSlot, nullptr);
}

void SyncTask::userRemoveCanceled()
{
    service_.cancelRemoveVisualsFromServer(destinationId_);
    emit taskFinished(this);
}

void SyncTask::userTransferCanceled()
{
    // The rows follow the handlers' cancel reports; the task ends on the
    // destination's operation-finished notice.
    service_.cancelActiveTransfers();
}

QString SyncTask::transferLabel(int folderSlot, int fileSlot) const
{
    const Server& source = application_.server(sourceId_);
    const int folderIndex = source.getArrayIndexFromSlot(folderSlot);
    if (folderIndex < 0) {
        return {};
    }
    const MediaFolder& folder = source.folders[static_cast<size_t>(folderIndex)];
    const int fileIndex = folder.getArrayIndexFromSlot(static_cast<std::uint64_t>(fileSlot));
    if (fileIndex < 0) {
        return {};
    }
    return QString::fromLatin1(fileTransferPattern).arg(folder.name, folder.files[static_cast<size_t>(fileIndex)].name);
}

void SyncTask::visualTransferProgress(QUuid, int folderSlot, int fileSlot, int percent, Depotry::SyncStates state)
{
    if (!transferDialog_) {
        return;
    }
    if (state != Depotry::Queued) {
        transferDialog_->updateRowState(folderSlot, fileSlot, percent, state);
        return;
    }
    // A visual the source no longer lists gets a row under its slots.
    QString label = transferLabel(folderSlot, fileSlot);
    if (label.isEmpty()) {
        label = QString::fromLatin1(fileTransferPattern).arg(slotText(folderSlot), slotText(fileSlot));
    }
    transferDialog_->addRow(folderSlot, fileSlot, label);
}

void SyncTask::visualTransferFinished(QUuid, int folderSlot, int fileSlot)
{
    if (transferDialog_) {
        transferDialog_->rowFinished(folderSlot, fileSlot);
    }
}

void SyncTask::visualTransferError(QUuid serverId, int folderSlot, int fileSlot, Depotry::SyncStates state,
                                   QString error, QString url)
{
    if (transferDialog_) {
        transferDialog_->updateRowState(folderSlot, fileSlot, 100, Depotry::Failed);
    }
    const Server& destination = application_.server(serverId);
    if (destination.id.isNull()) {
        return;
    }
    const QString destinationName = destination.name;
    const QString sourceName = serverName(sourceId_);
    QString message;
    switch (state) {
    case Depotry::Queued:
        message = tr("Visual sync from %2 failed while queued on server \"%1\": %3.")
                      .arg(destinationName, sourceName, error);
        break;
    case Depotry::Downloading:
        message = tr("Server %1 failed to download URL \"%2\".").arg(destinationName, url);
        break;
    case Depotry::Importing:
        message = tr("Visual sync from \"%1\" on server \"%2\" in folder %3 at index %4 failed: Import failure.")
                      .arg(sourceName, destinationName, slotText(folderSlot), slotText(fileSlot));
        break;
    case Depotry::Failed:
        message = tr("Visual sync from \"%1\" on server \"%2\" in folder %3 at index %4 failed: %5.")
                      .arg(sourceName, destinationName, slotText(folderSlot), slotText(fileSlot), error);
        break;
    default:
        message = tr("Unexpected failure message for sync op on sever \"%1\" from \"%2\".").arg(destinationName, url);
        break;
    }
    ZEL_LOG_ERROR("%s", message.toUtf8().constData());
    transferErrors_ << message;
}

void SyncTask::fileTransferFinished(QUuid)
{
    if (transferDialog_) {
        transferDialog_->allTransfersComplete();
    }
    emit taskFinished(this);
}
