#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUuid>

#include "Model/Server.h"
#include "Service/ServerConnectionService.h"
#include "Service/ServerInfoService.h"
#include "Service/ServerListenerService.h"

class Application;

// The client's hub: discovery, the library downloads and the connection
// service report here, and the model follows them.
class UIController : public QObject {
    Q_OBJECT
public:
    explicit UIController(Application& application, QObject* parent = nullptr);

    ServerConnectionService& connections() { return connections_; }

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

    Application& application_;
    ServerListenerService listener_;
    ServerInfoService info_;
    ServerConnectionService connections_;
};
