#include "Controller/UIController.h"

#include "Log/ZelLog.h"
#include <QFileDialog>
#include <QNetworkAccessManager>

#include "Model/Application.h"
#include "Tasks/MoveTask.h"
#include "Tasks/RemoveTask.h"
#include "Tasks/TaskBase.h"
#include "Tasks/UploadTask.h"
#include "UI/ErrorMessageDialog.h"
#include "UI/ZuvMainWindow.h"
#include "UI/ZuvServerBank.h"

UIController::UIController(Application& application, ZuvMainWindow& mainWindow, QObject* parent)
    : QObject(parent)
    , application_(application)
    , mainWindow_(mainWindow)
    , network_(std::make_unique<QNetworkAccessManager>())
{
    qRegisterMetaType<Server>("Server");
    connect(&listener_, SIGNAL(addServer(QUuid, QHostAddress, int, QString)), this,
            SLOT(onAddServer(QUuid, QHostAddress, int, QString)));
    connect(&listener_, SIGNAL(addServerConnection(QUuid, QHostAddress, int)), this,
            SLOT(onAddServerConnection(QUuid, QHostAddress, int)));
    connect(&listener_, SIGNAL(removeServerConnection(QUuid, QHostAddress, int)), this,
            SLOT(onRemoveServerConnection(QUuid, QHostAddress, int)));
    connect(&listener_, SIGNAL(removeServer(QUuid)), this, SLOT(onRemoveServer(QUuid)));
    connect(&listener_, SIGNAL(serverNameChanged(QUuid, QString)), this, SLOT(onServerNameChanged(QUuid, QString)));
    connect(&info_, SIGNAL(receivedServer(Server)), this, SLOT(onReceivedServer(Server)));
    connect(&connections_, SIGNAL(serverConnected(QUuid, QHostAddress)), this,
            SLOT(onServerConnected(QUuid, QHostAddress)));
    connect(&connections_, SIGNAL(serverDisconnected(QUuid, Depotry::ServerDisconnectReason, QString)), this,
            SLOT(onServerDisconnected(QUuid, Depotry::ServerDisconnectReason, QString)));
    connect(&connections_, SIGNAL(serverLibraryChanged(QUuid)), this, SLOT(onServerLibraryChanged(QUuid)));
    connect(&connections_, SIGNAL(serverUpdateStats(QUuid, float, float, float, bool)), this,
            SLOT(onServerUpdateStats(QUuid, float, float, float, bool)));
}

UIController::~UIController()
{
    delete task_;
}

void UIController::attachBanks(ZuvServerBank& deckA, ZuvServerBank& deckB)
{
    banks_[DeckA] = &deckA;
    banks_[DeckB] = &deckB;
    for (const ServerDeck deck : {DeckA, DeckB}) {
        ZuvServerBank& bank = *banks_[deck];
        bank.createController(*this, *network_, deck);
        bank.setServerDeck(deck);
        bank.setListMode(application_.listMode);
        bank.setIconSize(application_.iconSize);
        bank.setServers(application_.servers());
    }
}

const Server& UIController::server(const QUuid& id) const
{
    return application_.server(id);
}

void UIController::refreshBanks(const QUuid& changed)
{
    if (banks_[DeckA] == nullptr || banks_[DeckB] == nullptr) {
        return;
    }
    // Deck A picks the first server once by itself; deck B never offers deck A's.
    QList<QUuid> ids = application_.servers();
    const auto refill = [&](ServerDeck deck) {
        ZuvServerBank& bank = *banks_[deck];
        const QUuid selected = bank.serverUuid();
        bank.setServers(ids);
        if (!selected.isNull() && ids.contains(selected)) {
            bank.selectServer(selected);
        } else if (selected.isNull() && !autoSelected_[deck] && !ids.isEmpty()) {
            bank.selectServer(ids.first());
            autoSelected_[deck] = true;
        }
        if (bank.serverUuid() != selected || !changed.isNull()) {
            bank.serverContentChanged(bank.serverUuid());
        }
        ids.removeAll(bank.serverUuid());
        const Server& shown = application_.server(bank.serverUuid());
        bank.setCPUGPU(shown.connected, shown.gfps, shown.tfps);
    };
    refill(DeckA);
    refill(DeckB);
}

void UIController::serverItemsSelectionChanged(int) {}

void UIController::folderChanged(int, int) {}

void UIController::backToFolders(int) {}

void UIController::scrollValueChanged(int, int) {}

void UIController::serverSelectionChanged(int deck, QUuid)
{
    if (ZuvServerBank* bank = banks_[deck == DeckB ? DeckB : DeckA]) {
        bank->updateButtonState();
        bank->reloadFolders();
    }
}

void UIController::moveVisual(int, const QUuid& serverId, int folderSlot, int fromSlot, int toSlot)
{
    if (fromSlot == toSlot) {
        return;
    }
    runTask(new MoveTask(application_, mainWindow_, connections_, serverId, folderSlot, fromSlot, toSlot));
}

void UIController::removeVisuals(const QUuid& serverId, const std::vector<std::pair<int, int>>& visuals)
{
    if (!visuals.empty()) {
        runTask(new RemoveTask(application_, mainWindow_, connections_, serverId, visuals));
    }
}

void UIController::uploadFile(QUuid serverId, int folderSlot, int fileSlot)
{
    const QString path = QFileDialog::getOpenFileName(&mainWindow_, tr("Upload visual"));
    if (!path.isEmpty()) {
        runTask(new UploadTask(application_, mainWindow_, connections_, serverId, folderSlot, fileSlot, path));
    }
}

bool UIController::runTask(TaskBase* task)
{
    if (task_) {
        ZEL_LOG_ERROR("A task is already running");
        delete task;
        return false;
    }
    task_ = task;
    // Queued: a task may finish from inside its own slots, and is deleted only after they return.
    connect(task, SIGNAL(taskFinished(TaskBase*)), this, SLOT(onTaskFinished(TaskBase*)), Qt::QueuedConnection);
    return task->start();
}

void UIController::onTaskFinished(TaskBase* task)
{
    if (task == nullptr || task != task_) {
        ZEL_LOG_INFO("Finished notification of a task that is not running");
        return;
    }
    const bool failed = task->hasError();
    const QString message = task->getErrorMessage();
    const QStringList details = task->getErrorDetails();
    const QUuid affected = task->getAffectedServerId();
    disconnect(task, nullptr, this, nullptr);
    delete task;
    task_ = nullptr;
    onServerLibraryChanged(affected);
    if (failed) {
        emit taskReported(message, details);
        ErrorMessageDialog dialog(&mainWindow_);
        dialog.displayErrorMessage(message, details);
        dialog.exec();
    }
}

void UIController::abortTaskOf(const QUuid& serverId)
{
    if (task_ && task_->isAffectedByServerDisconnect(serverId)) {
        task_->abort();
    }
}

const Server* UIController::record(const QUuid& id) const
{
    for (const Server& server : application_.allServers()) {
        if (server.id == id) {
            return &server;
        }
    }
    return nullptr;
}

void UIController::onAddServer(QUuid uuid, QHostAddress ipAddress, int netmask, QString name)
{
    const Server server(uuid, ipAddress, netmask, name);
    application_.setDiscoveredServer(server);
    info_.fetchServer(server);
}

void UIController::onAddServerConnection(QUuid uuid, QHostAddress ipAddress, int netmask)
{
    const Server copy = application_.addServerConnection(uuid, ipAddress, netmask);
    if (!copy.id.isNull()) {
        info_.fetchServer(copy);
    }
}

void UIController::onRemoveServerConnection(QUuid uuid, QHostAddress ipAddress, int netmask)
{
    application_.removeServerConnection(uuid, ipAddress, netmask);
}

void UIController::onRemoveServer(QUuid uuid)
{
    abortTaskOf(uuid);
    connections_.disconnectFromServer(uuid);
    application_.removeServer(uuid);
    refreshBanks(QUuid());
}

void UIController::onServerNameChanged(QUuid uuid, QString name)
{
    application_.setServerName(uuid, name);
}

void UIController::onReceivedServer(Server server)
{
    // Discovery's paths and name and the push channel's state are newer than the download's copy.
    if (const Server* known = record(server.id)) {
        server.connections = known->connections;
        server.name = known->name;
        server.connected = known->connected;
        server.connectedIndex = known->connectedIndex;
    }
    ZEL_LOG_INFO("Server %s lists %d folders with hash %s", server.name.toUtf8().constData(),
                 static_cast<int>(server.folders.size()), server.libraryHash.toUtf8().constData());
    application_.setDiscoveredServer(server);
    refreshBanks(server.id);
    if (!server.connections.isEmpty()) {
        connections_.connectToServer(server.connections.first().first, server.id);
    }
}

void UIController::onServerConnected(QUuid uuid, QHostAddress address)
{
    application_.setServerConnected(uuid, address);
    refreshBanks(QUuid());
}

void UIController::onServerDisconnected(QUuid uuid, Depotry::ServerDisconnectReason reason, QString error)
{
    ZEL_LOG_INFO("Server %s disconnected, reason %d: %s", uuid.toString().toUtf8().constData(),
                 static_cast<int>(reason), error.toUtf8().constData());
    abortTaskOf(uuid);
    for (const Server& server : application_.allServers()) {
        if (server.id == uuid) {
            Server copy = server;
            copy.connected = false;
            application_.setDiscoveredServer(copy);
            break;
        }
    }
    refreshBanks(QUuid());
}

void UIController::onServerLibraryChanged(QUuid uuid)
{
    if (const Server* known = record(uuid)) {
        const Server copy = *known;
        info_.fetchServer(copy);
    }
}

void UIController::onServerUpdateStats(QUuid uuid, float gfps, float tfps, float mfps, bool fullScreen)
{
    application_.updateServerStats(uuid, gfps, tfps, mfps, fullScreen);
    for (ZuvServerBank* bank : banks_) {
        if (bank != nullptr && bank->serverUuid() == uuid) {
            bank->setCPUGPU(true, gfps, tfps);
        }
    }
}
