#include "Service/ServerConnectionService.h"

#include "Log/ZelLog.h"

namespace {

QByteArray Text(const QUuid& id)
{
    return id.toString().toUtf8();
}

} // namespace

ServerConnectionService::ServerConnectionService(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<Depotry::SyncStates>("Depotry::SyncStates");
    qRegisterMetaType<Depotry::ServerDisconnectReason>("Depotry::ServerDisconnectReason");
}

ServerConnectionHandler* ServerConnectionService::handlerById(const QUuid& id) const
{
    for (ServerConnectionHandler* handler : handlers_) {
        if (handler->id() == id) {
            return handler;
        }
    }
    return nullptr;
}

ServerConnectionHandler* ServerConnectionService::handlerByAddress(const QHostAddress& address) const
{
    for (ServerConnectionHandler* handler : handlers_) {
        if (handler->address() == address) {
            return handler;
        }
    }
    return nullptr;
}

bool ServerConnectionService::knownId(const QUuid& id) const
{
    if (handlerById(id) != nullptr) {
        return true;
    }
    ZEL_LOG_INFO("Handler not found for id %s", Text(id).constData());
    return false;
}

void ServerConnectionService::connectToServer(const QHostAddress& address, const QUuid& serverId)
{
    if (ServerConnectionHandler* existing = handlerById(serverId)) {
        emit serverConnected(serverId, existing->address());
        return;
    }
    ZEL_LOG_INFO("Adding handler for %s", address.toString().toUtf8().constData());
    auto* handler = new ServerConnectionHandler(address, serverId, this);
    handlers_.append(handler);
    connect(handler, SIGNAL(handlerSyncProgressUpdate(QUuid, int, int, int, Depotry::SyncStates)), this,
            SLOT(onSyncProgressUpdate(QUuid, int, int, int, Depotry::SyncStates)));
    connect(handler, SIGNAL(handlerServerDisconnected(QHostAddress, QUuid, Depotry::ServerDisconnectReason, QString)),
            this, SLOT(onServerDisconnected(QHostAddress, QUuid, Depotry::ServerDisconnectReason, QString)));
    connect(handler, SIGNAL(handlerServerConnected(QUuid, QHostAddress)), this,
            SLOT(onServerConnected(QUuid, QHostAddress)));
    connect(handler, SIGNAL(handlerSyncOperationFinished(QUuid)), this, SLOT(onSyncOperationFinished(QUuid)));
    connect(handler, SIGNAL(uploadedFileProgress(QUuid, int)), this, SLOT(onUploadedFileProgress(QUuid, int)));
    connect(handler, SIGNAL(uploadedFileError(QUuid, QString)), this, SLOT(onUploadedFileError(QUuid, QString)));
    connect(handler, SIGNAL(uploadedFileFinished(QUuid)), this, SLOT(onUploadedFileFinished(QUuid)));
    connect(handler, SIGNAL(connectedServerLibraryChanged(QHostAddress, QUuid)), this,
            SLOT(onServerLibraryChanged(QHostAddress, QUuid)));
    connect(handler, SIGNAL(connectedServerUpdateStats(QHostAddress, QUuid, float, float, float, bool)), this,
            SLOT(onServerUpdateStats(QHostAddress, QUuid, float, float, float, bool)));
    connect(handler, SIGNAL(handlerSyncError(QUuid, int, int, Depotry::SyncStates, QString, QString)), this,
            SLOT(onSyncError(QUuid, int, int, Depotry::SyncStates, QString, QString)));
    connect(handler, SIGNAL(handlerSyncRequestFinished(QUuid, int, int)), this,
            SLOT(onSyncRequestFinished(QUuid, int, int)));
    connect(handler, SIGNAL(handlerMoveFileError(QUuid, QString)), this, SLOT(onMoveFileError(QUuid, QString)));
    connect(handler, SIGNAL(handlerMoveFileFinished(QUuid)), this, SLOT(onMoveFileFinished(QUuid)));
    connect(handler, SIGNAL(handlerRemoveError(QUuid, int, int, QString)), this,
            SLOT(onRemoveError(QUuid, int, int, QString)));
    connect(handler, SIGNAL(handlerRemoveFinished(QUuid, int, int)), this, SLOT(onRemoveFinished(QUuid, int, int)));
    connect(handler, SIGNAL(handlerRenameError(QUuid, int, QString)), this, SLOT(onRenameError(QUuid, int, QString)));
    connect(handler, SIGNAL(handlerRenameFinished(QUuid, int)), this, SLOT(onRenameFinished(QUuid, int)));
}

void ServerConnectionService::release(ServerConnectionHandler* handler)
{
    disconnect(handler, nullptr, this, nullptr);
    handlers_.removeOne(handler);
    handler->deleteLater();
}

void ServerConnectionService::disconnectFromServer(const QUuid& serverId)
{
    ServerConnectionHandler* handler = handlerById(serverId);
    if (handler == nullptr) {
        ZEL_LOG_INFO("Handler not found for id %s", Text(serverId).constData());
        return;
    }
    ZEL_LOG_INFO(" Handler removed for server id %s", Text(serverId).constData());
    handler->abortConnection();
    release(handler);
}

void ServerConnectionService::removeVisualsFromServer(const QUuid& serverId,
                                                      const std::vector<std::pair<int, int>>& visuals)
{
    if (ServerConnectionHandler* handler = handlerById(serverId)) {
        handler->removeVisuals(visuals);
    } else {
        ZEL_LOG_INFO("Handler not found for id %s", Text(serverId).constData());
    }
}

void ServerConnectionService::cancelRemoveVisualsFromServer(const QUuid& serverId)
{
    if (ServerConnectionHandler* handler = handlerById(serverId)) {
        handler->cancelRemoveVisuals();
    } else {
        ZEL_LOG_INFO("Handler not found for id %s", Text(serverId).constData());
    }
}

void ServerConnectionService::moveVisualsFromServer(const QUuid& serverId, int folder, int fromSlot, int toSlot)
{
    if (ServerConnectionHandler* handler = handlerById(serverId)) {
        handler->moveVisuals(folder, fromSlot, toSlot);
    } else {
        ZEL_LOG_INFO("Handler not found for id: %s", Text(serverId).constData());
    }
}

void ServerConnectionService::startFileUpload(const QUuid& serverId, int folder, int slot, const QString& filePath)
{
    if (ServerConnectionHandler* handler = handlerById(serverId)) {
        handler->startUpload(folder, slot, filePath);
    } else {
        ZEL_LOG_INFO("Handler not found for id: %s", Text(serverId).constData());
    }
}

void ServerConnectionService::cancelFileUpload(const QUuid& serverId)
{
    if (ServerConnectionHandler* handler = handlerById(serverId)) {
        handler->cancelUpload();
    } else {
        ZEL_LOG_INFO("Handler not found for id: %s", Text(serverId).constData());
    }
}

void ServerConnectionService::startFileTransfer(const QUuid& /*sourceId*/, const QHostAddress& sourceAddress,
                                                const QUuid& destinationId,
                                                const QHostAddress& /*destinationAddress*/,
                                                const std::vector<std::pair<int, int>>& visuals)
{
    if (ServerConnectionHandler* handler = handlerById(destinationId)) {
        handler->startSync(sourceAddress, visuals);
    } else {
        ZEL_LOG_INFO("Handler not found for id: %s", Text(destinationId).constData());
    }
}

void ServerConnectionService::renameFoldersOnServer(const QUuid& serverId,
                                                    const std::vector<std::pair<int, QString>>& folders)
{
    if (ServerConnectionHandler* handler = handlerById(serverId)) {
        handler->renameFolders(folders);
    } else {
        ZEL_LOG_INFO("Handler not found for id: %s", Text(serverId).constData());
    }
}

void ServerConnectionService::cancelActiveTransfers()
{
    for (ServerConnectionHandler* handler : handlers_) {
        handler->cancelSync();
    }
}

void ServerConnectionService::onSyncProgressUpdate(QUuid serverId, int folderSlot, int fileSlot, int percent,
                                                   Depotry::SyncStates state)
{
    emit syncProgressUpdate(serverId, folderSlot, fileSlot, percent, state);
}

void ServerConnectionService::onServerDisconnected(QHostAddress address, QUuid uuid,
                                                   Depotry::ServerDisconnectReason reason, QString error)
{
    ServerConnectionHandler* handler = handlerById(uuid);
    if (handler == nullptr) {
        ZEL_LOG_INFO("Handler not found for id %s", Text(uuid).constData());
        return;
    }
    ZEL_LOG_INFO("Handler removed for id %s address %s", Text(uuid).constData(),
                 address.toString().toUtf8().constData());
    release(handler);
    emit serverDisconnected(uuid, reason, error);
}

void ServerConnectionService::onServerConnected(QUuid uuid, QHostAddress address)
{
    if (knownId(uuid)) {
        emit serverConnected(uuid, address);
    }
}

void ServerConnectionService::onSyncOperationFinished(QUuid serverId)
{
    if (knownId(serverId)) {
        emit syncOperationFinished(serverId);
    }
}

void ServerConnectionService::onUploadedFileProgress(QUuid serverId, int percent)
{
    if (knownId(serverId)) {
        emit uploadedFileProgress(serverId, percent);
    }
}

void ServerConnectionService::onUploadedFileError(QUuid serverId, QString error)
{
    if (knownId(serverId)) {
        emit uploadedFileError(serverId, error);
    }
}

void ServerConnectionService::onUploadedFileFinished(QUuid serverId)
{
    if (knownId(serverId)) {
        emit uploadedFileFinished(serverId);
    }
}

void ServerConnectionService::onServerLibraryChanged(QHostAddress address, QUuid serverId)
{
    if (handlerByAddress(address) == nullptr) {
        ZEL_LOG_INFO("Handler not found for address %s", address.toString().toUtf8().constData());
        return;
    }
    emit serverLibraryChanged(serverId);
}

void ServerConnectionService::onServerUpdateStats(QHostAddress address, QUuid serverId, float gfps, float tfps,
                                                  float mfps, bool fullScreen)
{
    if (handlerByAddress(address) == nullptr) {
        ZEL_LOG_INFO("Handler not found for address %s", address.toString().toUtf8().constData());
        return;
    }
    emit serverUpdateStats(serverId, gfps, tfps, mfps, fullScreen);
}

void ServerConnectionService::onSyncError(QUuid serverId, int folderSlot, int fileSlot, Depotry::SyncStates state,
                                          QString error, QString url)
{
    emit syncError(serverId, folderSlot, fileSlot, state, error, url);
}

void ServerConnectionService::onSyncRequestFinished(QUuid serverId, int folderSlot, int fileSlot)
{
    emit syncFinished(serverId, folderSlot, fileSlot);
}

void ServerConnectionService::onMoveFileError(QUuid serverId, QString error)
{
    if (knownId(serverId)) {
        emit movedFileError(serverId, error);
    }
}

void ServerConnectionService::onMoveFileFinished(QUuid serverId)
{
    if (knownId(serverId)) {
        emit movedFileFinished(serverId);
    }
}

void ServerConnectionService::onRemoveError(QUuid uuid, int folderSlot, int fileSlot, QString error)
{
    if (knownId(uuid)) {
        emit visualRemoveError(uuid, folderSlot, fileSlot, error);
    }
}

void ServerConnectionService::onRemoveFinished(QUuid uuid, int folderSlot, int fileSlot)
{
    if (knownId(uuid)) {
        emit visualRemoveFinished(uuid, folderSlot, fileSlot);
    }
}

void ServerConnectionService::onRenameError(QUuid uuid, int folderSlot, QString error)
{
    if (knownId(uuid)) {
        emit folderRenameError(uuid, folderSlot, error);
    }
}

void ServerConnectionService::onRenameFinished(QUuid uuid, int folderSlot)
{
    if (knownId(uuid)) {
        emit folderRenameFinished(uuid, folderSlot);
    }
}
