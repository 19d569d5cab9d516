#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <memory>
#include <utility>
#include <vector>

#include "Model/Server.h"
#include "Service/ServerConnectionService.h"
#include "Service/ServerInfoService.h"
#include "Service/ServerListenerService.h"
#include "Tasks/TaskBase.h"

class Application;
class ZuvMainWindow;
class ZuvServerBank;
class QNetworkAccessManager;

// The client's hub: discovery, the library downloads and the connection
// service report here, and the model follows them.
class UIController : public QObject {
    Q_OBJECT
public:
    UIController(Application& application, ZuvMainWindow& mainWindow, QObject* parent = nullptr);
    ~UIController() override;

    ServerConnectionService& connections() { return connections_; }

    // Runs the task as the one operation of the client; refused (and the
    // task deleted) while another runs.
    bool runTask(TaskBase* task);
    TaskBase* runningTask() const { return task_; }

    // The two panels, deck A and deck B, set up with the stored view settings.
    void attachBanks(ZuvServerBank& deckA, ZuvServerBank& deckB);
    const Server& server(const QUuid& id) const;
    void moveVisual(int deck, const QUuid& serverId, int folderSlot, int fromSlot, int toSlot);
    void removeVisuals(const QUuid& serverId, const std::vector<std::pair<int, int>>& visuals);

signals:
    // A task's report, as it is shown.
    void taskReported(QString message, QStringList details);

public slots:
    void serverItemsSelectionChanged(int deck);
    void folderChanged(int deck, int folderSlot);
    void backToFolders(int deck);
    void serverSelectionChanged(int deck, QUuid serverId);
    void scrollValueChanged(int deck, int value);
    void uploadFile(QUuid serverId, int folderSlot, int fileSlot);

private slots:
    void onTaskFinished(TaskBase* task);

private slots:
    void onAddServer(QUuid uuid, QHostAddress ipAddress, int netmask, QString name);
    void onAddServerConnection(QUuid uuid, QHostAddress ipAddress, int netmask);
    void onRemoveServerConnection(QUuid uuid, QHostAddress ipAddress, int netmask);
    void onRemoveServer(QUuid uuid);
    void onServerNameChanged(QUuid uuid, QString name);
    void onReceivedServer(Server server);
    void onServerConnected(QUuid uuid, QHostAddress address);
    void onServerDisconnected(QUuid uuid, Depotry::ServerDisconnectReason reason, QString error);
    void onServerLibraryChanged(QUuid uuid);
    void onServerUpdateStats(QUuid uuid, float gfps, float tfps, float mfps, bool fullScreen);

private:
    const Server* record(const QUuid& id) const;
    void abortTaskOf(const QUuid& serverId);
    // The panels follow the model's servers; their choices are kept.
    void refreshBanks(const QUuid& changed);

    Application& application_;
    ZuvMainWindow& mainWindow_;
    // Guarded: a modal dialog's event loop may run while the task ends.
    QPointer<TaskBase> task_;
    ServerListenerService listener_;
    ServerInfoService info_;
    ServerConnectionService connections_;
    std::unique_ptr<QNetworkAccessManager> network_;
    ZuvServerBank* banks_[2] = {nullptr, nullptr};
    bool autoSelected_[2] = {false, false};
};
