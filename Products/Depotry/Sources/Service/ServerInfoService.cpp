#include "Service/ServerInfoService.h"

#include <QJsonDocument>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QUrl>

#include "Log/ZelLog.h"

const char* const ServerInfoService::libraryJsonUrl = "http://%1:4567/depotry/library.json?%2";

namespace {

const char* const kOversizedProperty = "depotryOversized";

QByteArray Utf8(const QString& text)
{
    return text.toUtf8();
}

} // namespace

ServerInfoService::ServerInfoService(QObject* parent)
    : QObject(parent)
{
    auto* cache = new QNetworkDiskCache(this);
    cache->setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                             QStringLiteral("serverInfo"));
    cache->setMaximumCacheSize(kCacheSize);
    client_.setCache(cache);
    connect(&client_, SIGNAL(finished(QNetworkReply*)), this, SLOT(downloadFinished(QNetworkReply*)));
}

void ServerInfoService::fetchServer(const Server& server)
{
    for (auto entry = pending_.begin(); entry != pending_.end(); ++entry) {
        if (entry.value().id == server.id) {
            entry.value() = server;
        }
    }
    if (server.connections.isEmpty()) {
        ZEL_LOG_ERROR("No address to download server info of %s", Utf8(server.name).constData());
        return;
    }
    const QString query = QStringLiteral("%1=%2").arg(QStringLiteral("ver")).arg(Server::kProtocolVersion);
    const QString url =
        QString::fromLatin1(libraryJsonUrl).arg(server.connections.first().first.toString(), query);
    ZEL_LOG_INFO("Downloading server info from: %s", Utf8(url).constData());
    QNetworkReply* reply = client_.get(QNetworkRequest(QUrl(url)));
    pending_.insert(reply, server);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 received, qint64 total) { limitSize(reply, received, total); });
}

void ServerInfoService::limitSize(QNetworkReply* reply, qint64 received, qint64 total)
{
    if ((received > kMaxListingSize || total > kMaxListingSize) && !reply->property(kOversizedProperty).toBool()) {
        reply->setProperty(kOversizedProperty, true);
        reply->abort();
    }
}

void ServerInfoService::downloadFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    const auto entry = pending_.find(reply);
    if (entry == pending_.end()) {
        ZEL_LOG_ERROR("Reply was not found for server info");
        return;
    }
    Server record = entry.value();
    pending_.erase(entry);
    const QByteArray url = Utf8(reply->request().url().toString());
    if (reply->property(kOversizedProperty).toBool()) {
        ZEL_LOG_ERROR("Refused server info from %s: larger than %lld bytes", url.constData(),
                      static_cast<long long>(kMaxListingSize));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        ZEL_LOG_ERROR("Failed to download server info from %s error: %s", url.constData(),
                      Utf8(reply->errorString()).constData());
        return;
    }
    ZEL_LOG_INFO("Downloaded server info from: %s", url.constData());

    bool numeric = false;
    std::uint64_t version = reply->rawHeader("X-ZuvProtocolVersion").toULongLong(&numeric);
    if (!numeric) {
        version = 0;
    }
    // Only the first character counts; anything but "1" leaves the bit clear.
    const bool feature = reply->rawHeader("X-ZuvFeatureList").startsWith('1');
    if (version < 1) {
        ZEL_LOG_ERROR("Discarding library.json from server %s for unsupported version", Utf8(record.name).constData());
        return;
    }
    QByteArray body = reply->readAll();
    const int nul = body.indexOf('\0');
    if (nul >= 0) {
        body.truncate(nul);
    }
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!record.load(document.object())) {
        ZEL_LOG_ERROR("Error while parsing library.json from server %s", Utf8(record.name).constData());
        return;
    }
    record.protocolVersion = version;
    record.featureBit = feature;
    emit receivedServer(record);
}
