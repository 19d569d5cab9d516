#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include "Model/Server.h"
#include "Service/ServerConnectionService.h"
#include "Service/ServerInfoService.h"
#include "Service/ServerListenerService.h"

class Application;
class TaskBase;
class ZuvMainWindow;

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

signals:
    // A task's report, as it is shown.
    void taskReported(QString message, QStringList details);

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

    Application& application_;
    ZuvMainWindow& mainWindow_;
    // Guarded: a modal dialog's event loop may run while the task ends.
    QPointer<TaskBase> task_;
    ServerListenerService listener_;
    ServerInfoService info_;
    ServerConnectionService connections_;
};
