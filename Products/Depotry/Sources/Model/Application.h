#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>

#include "Model/Server.h"

enum IconSize { SmallIcons = 0, MediumIcons = 1, LargeIcons = 2 };

// The client's one model, shared by reference: the known servers, the folder
// open on both panels and the user's three preferences. Lookups that find
// nothing return NO_SERVER, recognised by its null id.
class Application {
public:
    enum OperationWarningLevel : std::uint32_t {
        WarnDeleteAndOverwrite = 1,
        WarnMove = 2,
        WarnUpload = 4,
        WarnLargeOperation = 8,
    };
    static constexpr std::uint32_t kAllWarnings = 0xFFFFFFFFu;
    static const Server NO_SERVER;

    const Server& server(const QUuid& id) const;
    const Server& server(const QHostAddress& address) const;
    // Connected servers with at least one folder, in list order.
    QList<QUuid> servers() const;

    void setDiscoveredServer(const Server& discovered);
    const Server& addServerConnection(const QUuid& id, const QHostAddress& address, int netmask);
    void removeServerConnection(const QUuid& id, const QHostAddress& address, int netmask);
    void setServerConnected(const QUuid& id, const QHostAddress& address);
    void setServerName(const QUuid& id, const QString& name);
    bool removeServer(const QUuid& id);
    void updateServerStats(const QUuid& id, float gfps, float tfps, float mfps, bool fullScreen);

    const QList<Server>& allServers() const { return servers_; }

    int selectedFolder = -1;
    bool listMode = false;
    int iconSize = MediumIcons;
    std::uint32_t warningLevel = kAllWarnings;

private:
    QList<Server> servers_;
};
