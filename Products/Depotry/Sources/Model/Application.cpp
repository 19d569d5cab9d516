/*
 * Keeps the known servers in one list and answers each lookup and change by walking it from the
 * front. A record enters through setDiscoveredServer, gains network paths through
 * addServerConnection and is found by the two lookups only while its connected flag is set.
 * Lookups return references into the list, so a caller must not hold one across a call that adds,
 * replaces or removes a record.
 */
#include "Model/Application.h"

const Server Application::NO_SERVER;

const Server& Application::server(const QUuid& id) const
{
    for (const Server& record : servers_) {
        if (record.connected && record.id == id) {
            return record;
        }
    }
    return NO_SERVER;
}

const Server& Application::server(const QHostAddress& address) const
{
    for (const Server& record : servers_) {
        if (record.connected && record.hasAddress(address)) {
            return record;
        }
    }
    return NO_SERVER;
}

QList<QUuid> Application::servers() const
{
    QList<QUuid> ids;
    for (const Server& record : servers_) {
        // A connected server is left out until a listing has given it at least one folder.
        if (record.connected && !record.folders.empty()) {
            ids.append(record.id);
        }
    }
    return ids;
}

// Replaces the whole record, connected flag, folders and figures included, so a known server takes
// exactly the state the argument carries. This also keeps ids unique in the list.
void Application::setDiscoveredServer(const Server& discovered)
{
    for (Server& record : servers_) {
        if (record.id == discovered.id) {
            record = discovered;
            return;
        }
    }
    servers_.append(discovered);
}

// Finds records that are not connected too, since paths may be heard before a connection exists.
// An unknown id adds nothing.
const Server& Application::addServerConnection(const QUuid& id, const QHostAddress& address, int netmask)
{
    for (Server& record : servers_) {
        if (record.id == id) {
            record.addConnection(address, netmask);
            return record;
        }
    }
    return NO_SERVER;
}

void Application::removeServerConnection(const QUuid& id, const QHostAddress& address, int netmask)
{
    for (Server& record : servers_) {
        if (record.connected && record.id == id) {
            record.removeConnection(address, netmask);
            return;
        }
    }
}

void Application::setServerConnected(const QUuid& id, const QHostAddress& address)
{
    for (Server& record : servers_) {
        if (record.id == id) {
            record.setConnectedAddress(address);
            record.connected = true;
        }
    }
}

void Application::setServerName(const QUuid& id, const QString& name)
{
    for (Server& record : servers_) {
        if (record.id == id) {
            record.name = name;
            return;
        }
    }
}

bool Application::removeServer(const QUuid& id)
{
    for (int index = 0; index < servers_.size(); ++index) {
        if (servers_[index].id == id) {
            servers_.removeAt(index);
            return true;
        }
    }
    return false;
}

void Application::updateServerStats(const QUuid& id, float gfps, float tfps, float mfps, bool fullScreen)
{
    for (Server& record : servers_) {
        if (record.connected && record.id == id) {
            record.updateStats(gfps, tfps, mfps, fullScreen);
            return;
        }
    }
}
