#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVector>

#include <cstdint>
#include <functional>
#include <vector>

#include "ZelConnect/BroadcastListener.h"

class QTimer;

// Polls the discovery listener four times a second and tells which servers
// and paths to them appeared, changed their name or fell silent.
class ServerListenerService : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollInterval = 250;
    // A path unheard for this many polls is gone (about 30 s).
    static constexpr std::uint64_t kExpiryPolls = 121;
    // So that a flood of datagrams cannot hold the user-interface thread.
    static constexpr int kMaxDatagramsPerPoll = 256;

    struct ServerConnection {
        QHostAddress address;
        int netmask = 0;
        std::uint64_t lastSeen = 0;
    };
    struct ServerData {
        QString name;
        QVector<ServerConnection> connections;
    };

    // pollByTimer false: the owner drives listServers itself.
    explicit ServerListenerService(QObject* parent = nullptr, bool pollByTimer = true,
                                   std::uint16_t port = ZelConnect::BroadcastListener::kPort);

signals:
    void serverNameChanged(QUuid uuid, QString name);
    void addServer(QUuid uuid, QHostAddress ipAddress, int netmask, QString name);
    void addServerConnection(QUuid uuid, QHostAddress ipAddress, int netmask);
    void removeServerConnection(QUuid uuid, QHostAddress ipAddress, int netmask);
    void removeServer(QUuid uuid);

public slots:
    // One poll.
    void listServers();

private:
    void takeRecord(const ZelConnect::ServerReference& record);
    void expire();

    ZelConnect::BroadcastListener listener_;
    QHash<QUuid, ServerData> servers_;
    std::uint64_t pollNumber_ = 0;
    // The signals of one poll, sent once its table is up to date.
    std::vector<std::function<void()>> events_;
    QTimer* timer_ = nullptr;
    bool polling_ = false;
};
