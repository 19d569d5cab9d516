#pragma once

#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>

#include "Model/Server.h"

class QNetworkReply;

// Downloads a server's library listing through a disk cache, checks the
// protocol headers of the answer and hands the filled record back.
class ServerInfoService : public QObject {
    Q_OBJECT
public:
    static const char* const libraryJsonUrl;
    static constexpr qint64 kCacheSize = 8388608;
    // A larger listing than any library can hold is refused unread.
    static constexpr qint64 kMaxListingSize = 64 * 1024 * 1024;

    explicit ServerInfoService(QObject* parent = nullptr);

    void fetchServer(const Server& server);

signals:
    void receivedServer(Server server);

private slots:
    void downloadFinished(QNetworkReply* reply);

private:
    void limitSize(QNetworkReply* reply, qint64 received, qint64 total);

    QNetworkAccessManager client_;
    QHash<QNetworkReply*, Server> pending_;
};
