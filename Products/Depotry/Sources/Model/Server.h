#pragma once

#include <QHostAddress>
#include <QJsonObject>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QUuid>
#include <QVector>

#include <cstdint>
#include <vector>

#include "Model/MediaFolder.h"

// The client's record of one media server: who it is, the network paths
// discovery hears it by, its library as last listed and its pushed figures.
class Server {
public:
    static constexpr std::uint64_t kProtocolVersion = 281474976710656ULL;
    static const char* const foldersKey;
    static const char* const hashKey;

    // The first subnet two servers share: own address, then the other's.
    struct SharedConnection {
        bool found = false;
        QHostAddress ownAddress;
        QHostAddress otherAddress;
    };

    Server() = default;
    Server(const QUuid& id, const QHostAddress& address, int netmask, const QString& name);

    void addConnection(const QHostAddress& address, int netmask);
    void removeConnection(const QHostAddress& address, int netmask);
    bool hasAddress(const QHostAddress& address) const;
    void setConnectedAddress(const QHostAddress& address);
    // A null address for a record without connections.
    const QHostAddress& getConnectedAddress() const;
    SharedConnection hasServerConnection(const Server& other) const;

    // Reads folders and hash of a listing; false leaves the record unchanged.
    bool load(const QJsonObject& listing);
    void updateStats(float gfps, float tfps, float mfps, bool fullScreen);

    MediaFolder folder(int index) const;
    int getArrayIndexFromSlot(int slot) const;

    std::vector<MediaFolder> folders;
    QVector<QPair<QHostAddress, int>> connections;
    QUuid id;
    QString libraryHash;
    QString name;
    std::uint64_t protocolVersion = kProtocolVersion;
    bool featureBit = true;
    float gfps = 0;
    float tfps = 0;
    float mfps = 0;
    int connectedIndex = 0;
    bool fullScreen = false;
    bool figuresValid = false;
    bool connected = false;
};

Q_DECLARE_METATYPE(Server)
