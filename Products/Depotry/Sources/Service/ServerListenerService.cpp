#include "Service/ServerListenerService.h"

#include <QByteArray>
#include <QTimer>

#include <arpa/inet.h>

#include <cstring>
#include <functional>
#include <vector>

#include "Log/ZelLog.h"

ServerListenerService::ServerListenerService(QObject* parent, bool pollByTimer, std::uint16_t port)
    : QObject(parent)
{
    // A listener that cannot bind hears nothing; there is no one to tell.
    listener_.init(port);
    timer_ = new QTimer(this);
    connect(timer_, SIGNAL(timeout()), this, SLOT(listServers()));
    if (pollByTimer) {
        timer_->start(kPollInterval);
    }
}

void ServerListenerService::listServers()
{
    // A slot may open a modal box whose event loop polls again.
    if (polling_) {
        return;
    }
    polling_ = true;
    listener_.clearServers();
    for (int count = 0; count < kMaxDatagramsPerPoll && listener_.processUDPMessages(); ++count) {
    }
    ++pollNumber_;

    // The table is brought up to date first; the signals follow.
    const ZelConnect::ServerReference* records = nullptr;
    unsigned long count = 0;
    listener_.getServers(records, count);
    const std::vector<ZelConnect::ServerReference> heard(records, records + count);
    listener_.clearServers();
    for (const ZelConnect::ServerReference& record : heard) {
        takeRecord(record);
    }
    expire();
    std::vector<std::function<void()>> events;
    events.swap(events_);
    for (const auto& event : events) {
        event();
    }
    polling_ = false;
}

void ServerListenerService::takeRecord(const ZelConnect::ServerReference& record)
{
    const QHostAddress address(ntohl(record.source.sin_addr.s_addr));
    const QHostAddress mask(((record.netmask & 0xFFu) << 24) | ((record.netmask & 0xFF00u) << 8) |
                            ((record.netmask >> 8) & 0xFF00u) | (record.netmask >> 24));
    const int prefix = QHostAddress::parseSubnet(address.toString() + QLatin1Char('/') + mask.toString()).second;
    if (prefix == -1) {
        return;
    }
    const QUuid id = QUuid::fromRfc4122(
        QByteArray(reinterpret_cast<const char*>(record.serverId.data()), static_cast<int>(record.serverId.size())));
    const auto* nameBytes = reinterpret_cast<const char*>(record.nameBlock.data());
    const QString name = QString::fromUtf8(nameBytes, static_cast<int>(::strnlen(nameBytes, record.nameBlock.size())));
    const QByteArray idText = id.toString().toUtf8();
    const QByteArray addressText = address.toString().toUtf8();

    auto known = servers_.find(id);
    if (known == servers_.end()) {
        ZEL_LOG_INFO("Found new server: %s | %s | %d | %s", idText.constData(), addressText.constData(), prefix,
                     name.toUtf8().constData());
        servers_.insert(id, ServerData{name, {ServerConnection{address, prefix, pollNumber_}}});
        events_.push_back([this, id, address, prefix, name] { emit addServer(id, address, prefix, name); });
        return;
    }
    bool found = false;
    for (ServerConnection& connection : known->connections) {
        if (connection.address == address) {
            connection.netmask = prefix;
            connection.lastSeen = pollNumber_;
            found = true;
            break;
        }
    }
    if (!found) {
        known->connections.append(ServerConnection{address, prefix, pollNumber_});
        ZEL_LOG_INFO("Found new server connection: %s | %s | %d | %s", idText.constData(), addressText.constData(),
                     prefix, known->name.toUtf8().constData());
    }
    const bool renamed = known->name != name;
    const QString oldName = known->name;
    if (renamed) {
        ZEL_LOG_INFO("server name changed from %s to %s", oldName.toUtf8().constData(), name.toUtf8().constData());
        known->name = name;
    }
    if (!found) {
        events_.push_back([this, id, address, prefix] { emit addServerConnection(id, address, prefix); });
    }
    if (renamed) {
        events_.push_back([this, id, name] { emit serverNameChanged(id, name); });
    }
}

void ServerListenerService::expire()
{
    struct Lost {
        QUuid id;
        ServerConnection connection;
    };
    std::vector<Lost> lostPaths;
    std::vector<QUuid> lostServers;
    for (auto server = servers_.begin(); server != servers_.end();) {
        QVector<ServerConnection>& connections = server->connections;
        for (int index = 0; index < connections.size();) {
            if (pollNumber_ - connections[index].lastSeen >= kExpiryPolls) {
                lostPaths.push_back({server.key(), connections[index]});
                connections.remove(index);
            } else {
                ++index;
            }
        }
        if (connections.isEmpty()) {
            lostServers.push_back(server.key());
            server = servers_.erase(server);
        } else {
            ++server;
        }
    }
    for (const Lost& lost : lostPaths) {
        events_.push_back([this, lost] {
            emit removeServerConnection(lost.id, lost.connection.address, lost.connection.netmask);
        });
    }
    for (const QUuid& id : lostServers) {
        events_.push_back([this, id] { emit removeServer(id); });
    }
}
