/*
 * Maintains one server's network paths, library and figures. The paths are address and netmask
 * pairs, and connectedIndex picks the one in use by position. A listing replaces the library as a
 * whole or not at all, and folders are then reached either by position or through their slot.
 */
#include "Model/Server.h"

#include <QJsonArray>

#include "Model/JsonSlot.h"

const char* const Server::foldersKey = "folders";
const char* const Server::hashKey = "hash";

Server::Server(const QUuid& serverId, const QHostAddress& address, int netmask, const QString& serverName)
    : id(serverId)
    , name(serverName)
{
    // connectedIndex starts at 0, so this first path counts as the connected address until
    // setConnectedAddress picks another.
    connections.append(qMakePair(address, netmask));
}

void Server::addConnection(const QHostAddress& address, int netmask)
{
    connections.append(qMakePair(address, netmask));
}

void Server::removeConnection(const QHostAddress& address, int netmask)
{
    for (int index = 0; index < connections.size(); ++index) {
        if (connections[index].first == address && connections[index].second == netmask) {
            connections.remove(index);
            return;
        }
    }
}

bool Server::hasAddress(const QHostAddress& address) const
{
    for (const auto& connection : connections) {
        if (connection.first == address) {
            return true;
        }
    }
    return false;
}

// An address that is not among the paths leaves the earlier choice in place.
void Server::setConnectedAddress(const QHostAddress& address)
{
    for (int index = 0; index < connections.size(); ++index) {
        if (connections[index].first == address) {
            connectedIndex = index;
            return;
        }
    }
}

const QHostAddress& Server::getConnectedAddress() const
{
    // Static because the method returns a reference, which must outlive the call.
    static const QHostAddress none;
    if (connectedIndex < 0 || connectedIndex >= connections.size()) {
        return none;
    }
    return connections[connectedIndex].first;
}

Server::SharedConnection Server::hasServerConnection(const Server& other) const
{
    for (const auto& own : connections) {
        for (const auto& theirs : other.connections) {
            if (own.first.isInSubnet(theirs.first, theirs.second) && theirs.first.isInSubnet(own.first, own.second)) {
                return {true, own.first, theirs.first};
            }
        }
    }
    return {};
}

bool Server::load(const QJsonObject& listing)
{
    const QJsonValue foldersValue = listing.value(QLatin1String(foldersKey));
    const QJsonValue hashValue = listing.value(QLatin1String(hashKey));
    if (!foldersValue.isArray() || !hashValue.isString()) {
        return false;
    }
    std::vector<MediaFolder> newFolders;
    if (!Depotry::LoadObjects(foldersValue.toArray(), newFolders)) {
        return false;
    }
    folders = std::move(newFolders);
    libraryHash = hashValue.toString();
    return true;
}

void Server::updateStats(float graph, float total, float monitor, bool full)
{
    gfps = graph;
    tfps = total;
    mfps = monitor;
    fullScreen = full;
    figuresValid = true;
}

// Returns a copy, and an empty folder for an index out of range, so callers need no bounds check
// of their own.
MediaFolder Server::folder(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= folders.size()) {
        return {};
    }
    return folders[static_cast<size_t>(index)];
}

// Translates a slot into a position in folders: with slots 0, 3, 7, slot 3 gives 1 and slot 4
// gives -1.
int Server::getArrayIndexFromSlot(int wanted) const
{
    for (size_t index = 0; index < folders.size(); ++index) {
        if (folders[index].slot == wanted) {
            return static_cast<int>(index);
        }
    }
    return -1;
}
