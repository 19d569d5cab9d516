#pragma once

#include <QHostAddress>
#include <QPointer>

#include <utility>
#include <vector>

#include "Service/ServerConnectionHandler.h"
#include "Tasks/TaskBase.h"

#include "UI/TransferDialog.h"
#include "UI/ZuvProgressDialog.h"

// Makes the destination's library match the source's for a plan: folder
// renames, then removals, then transfers the destination fetches from the
// source itself. Empty phases are skipped.
class SyncTask : public TaskBase {
    Q_OBJECT
public:
    struct RenameFolderState {
        int folderSlot = 0;
        QString name;
        bool done = false;
        bool failed = false;
        QString error;
    };
    struct RemoveFileState {
        int folderSlot = 0;
        int fileSlot = 0;
        bool done = false;
        bool failed = false;
        QString error;
    };

    SyncTask(const QUuid& sourceId, const QHostAddress& sourceAddress, const QUuid& destinationId,
             const QHostAddress& destinationAddress, const std::vector<std::pair<int, QString>>& renames,
             const std::vector<std::pair<int, int>>& transfers, const std::vector<std::pair<int, int>>& removals,
             Application& application, ZuvMainWindow& mainWindow, ServerConnectionService& service);
    ~SyncTask() override;

    bool start() override;
    void abort() override;
    bool hasError() const override;
    QString getErrorMessage() const override;
    QStringList getErrorDetails() const override;
    const QUuid& getAffectedServerId() const override { return destinationId_; }
    bool isAffectedByServerDisconnect(const QUuid& serverId) const override
    {
        return serverId == sourceId_ || serverId == destinationId_;
    }

    ZuvProgressDialog* renameDialog() const { return renameDialog_; }
    ZuvProgressDialog* removeDialog() const { return removeDialog_; }
    TransferDialog* transferDialog() const { return transferDialog_; }

private slots:
    void userRenameCanceled();
    void folderRenameError(QUuid serverId, int folderSlot, QString error);
    void folderRenameFinished(QUuid serverId, int folderSlot);
    void userRemoveCanceled();
    void visualRemoveError(QUuid serverId, int folderSlot, int fileSlot, QString error);
    void visualRemoveFinished(QUuid serverId, int folderSlot, int fileSlot);
    void userTransferCanceled();
    void visualTransferProgress(QUuid serverId, int folderSlot, int fileSlot, int percent, Depotry::SyncStates state);
    void visualTransferFinished(QUuid serverId, int folderSlot, int fileSlot);
    void visualTransferError(QUuid serverId, int folderSlot, int fileSlot, Depotry::SyncStates state, QString error,
                             QString url);
    void fileTransferFinished(QUuid serverId);

private:
    void startFolderRename();
    void startFileRemove();
    void startFileTransfers();
    void recordRename(const QUuid& serverId, int folderSlot, const QString* error);
    void recordRemove(const QUuid& serverId, int folderSlot, int fileSlot, const QString* error);
    // The row label of a source visual; empty when the source no longer lists it.
    QString transferLabel(int folderSlot, int fileSlot) const;

    QPointer<ZuvProgressDialog> renameDialog_;
    QPointer<ZuvProgressDialog> removeDialog_;
    QPointer<TransferDialog> transferDialog_;
    QUuid sourceId_;
    QUuid destinationId_;
    QHostAddress sourceAddress_;
    QHostAddress destinationAddress_;
    std::vector<RenameFolderState> renames_;
    std::vector<RemoveFileState> removals_;
    std::vector<std::pair<int, int>> transfers_;
    QStringList transferErrors_;
    bool aborted_ = false;
};
