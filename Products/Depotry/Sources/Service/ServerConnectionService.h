#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <utility>
#include <vector>

#include "Service/ServerConnectionHandler.h"

// The one way the controller and the tasks reach the media servers: one
// handler per server id, requests routed by id, every handler notification
// re-emitted as the service's own.
class ServerConnectionService : public QObject {
    Q_OBJECT
public:
    explicit ServerConnectionService(QObject* parent = nullptr);

    void connectToServer(const QHostAddress& address, const QUuid& serverId);
    void disconnectFromServer(const QUuid& serverId);

    void removeVisualsFromServer(const QUuid& serverId, const std::vector<std::pair<int, int>>& visuals);
    void cancelRemoveVisualsFromServer(const QUuid& serverId);
    void moveVisualsFromServer(const QUuid& serverId, int folder, int fromSlot, int toSlot);
    void startFileUpload(const QUuid& serverId, int folder, int slot, const QString& filePath);
    void cancelFileUpload(const QUuid& serverId);
    void startFileTransfer(const QUuid& sourceId, const QHostAddress& sourceAddress, const QUuid& destinationId,
                           const QHostAddress& destinationAddress, const std::vector<std::pair<int, int>>& visuals);
    void renameFoldersOnServer(const QUuid& serverId, const std::vector<std::pair<int, QString>>& folders);
    void cancelActiveTransfers();

    int handlerCount() const { return handlers_.size(); }

signals:
    void syncProgressUpdate(QUuid serverId, int folderSlot, int fileSlot, int progressPercent,
                            Depotry::SyncStates progressState);
    void serverDisconnected(QUuid uuid, Depotry::ServerDisconnectReason reason, QString error);
    void serverConnected(QUuid uuid, QHostAddress address);
    void syncOperationFinished(QUuid serverId);
    void uploadedFileProgress(QUuid serverId, int percent);
    void uploadedFileError(QUuid serverId, QString error);
    void uploadedFileFinished(QUuid serverId);
    void serverLibraryChanged(QUuid serverId);
    void serverUpdateStats(QUuid serverId, float gfps, float tfps, float mfps, bool fullScreen);
    void syncError(QUuid serverId, int folderSlot, int fileSlot, Depotry::SyncStates state, QString error, QString url);
    void syncFinished(QUuid serverId, int folderSlot, int fileSlot);
    void movedFileError(QUuid serverId, QString error);
    void movedFileFinished(QUuid serverId);
    void visualRemoveError(QUuid uuid, int folderSlot, int fileSlot, QString error);
    void visualRemoveFinished(QUuid uuid, int folderSlot, int fileSlot);
    void folderRenameError(QUuid uuid, int folderSlot, QString error);
    void folderRenameFinished(QUuid uuid, int folderSlot);

private slots:
    void onSyncProgressUpdate(QUuid serverId, int folderSlot, int fileSlot, int percent, Depotry::SyncStates state);
    void onServerDisconnected(QHostAddress address, QUuid uuid, Depotry::ServerDisconnectReason reason, QString error);
    void onServerConnected(QUuid uuid, QHostAddress address);
    void onSyncOperationFinished(QUuid serverId);
    void onUploadedFileProgress(QUuid serverId, int percent);
    void onUploadedFileError(QUuid serverId, QString error);
    void onUploadedFileFinished(QUuid serverId);
    void onServerLibraryChanged(QHostAddress address, QUuid serverId);
    void onServerUpdateStats(QHostAddress address, QUuid serverId, float gfps, float tfps, float mfps, bool fullScreen);
    void onSyncError(QUuid serverId, int folderSlot, int fileSlot, Depotry::SyncStates state, QString error, QString url);
    void onSyncRequestFinished(QUuid serverId, int folderSlot, int fileSlot);
    void onMoveFileError(QUuid serverId, QString error);
    void onMoveFileFinished(QUuid serverId);
    void onRemoveError(QUuid uuid, int folderSlot, int fileSlot, QString error);
    void onRemoveFinished(QUuid uuid, int folderSlot, int fileSlot);
    void onRenameError(QUuid uuid, int folderSlot, QString error);
    void onRenameFinished(QUuid uuid, int folderSlot);

private:
    ServerConnectionHandler* handlerById(const QUuid& id) const;
    ServerConnectionHandler* handlerByAddress(const QHostAddress& address) const;
    // Whether a handler has the id; the log tells when none has.
    bool knownId(const QUuid& id) const;
    void release(ServerConnectionHandler* handler);

    QList<ServerConnectionHandler*> handlers_;
};
