#include "Service/ThumbnailService.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmapCache>
#include <QPointer>
#include <QUrl>

#include <utility>

#include "Log/ZelLog.h"
#include "Model/Server.h"
#include "UI/DepotryResources.h"

namespace {

const QString& VersionQuery()
{
    static const QString query = QStringLiteral("%1=%2").arg(QStringLiteral("ver")).arg(Server::kProtocolVersion);
    return query;
}

} // namespace

ThumbnailService::ThumbnailService(QSize size, QNetworkAccessManager& manager, QObject* parent)
    : QObject(parent)
    , manager_(manager)
    , size_(size)
{
    qRegisterMetaType<MediaFolder>("MediaFolder");
    connect(&manager_, SIGNAL(finished(QNetworkReply*)), this, SLOT(downloadFinished(QNetworkReply*)));
}

QString ThumbnailService::cacheKey(const QString& hash)
{
    return QStringLiteral("thumbnail+") + hash;
}

QString ThumbnailService::thumbnailUrl(const QHostAddress& server, int folderSlot, int fileSlot)
{
    return QStringLiteral("http://%1:4567/depotry/thumbnails/%2/%3.png?%4")
        .arg(server.toString())
        .arg(folderSlot)
        .arg(fileSlot)
        .arg(VersionQuery());
}

const QPixmap& ThumbnailService::placeholder()
{
    static const QPixmap picture = [] {
        DepotryResources::Register();
        return QPixmap(QStringLiteral(":/icons/Bin/bitmap/icons/no_thumbnail.png"));
    }();
    return picture;
}

void ThumbnailService::loadThumbnails(const MediaFolder& folder, int mediaFolderIndex, const QHostAddress& serverIp)
{
    mediaFolderIndex_ = mediaFolderIndex;
    clearCurrentDownloads();
    serverIp_ = serverIp;
    pictures_ = QVector<QPixmap>(256);
    for (const MediaFile& file : folder.files) {
        if (file.slot < 0 || file.slot >= pictures_.size()) {
            continue;
        }
        const QString key = cacheKey(file.hash);
        QPixmap cached;
        if (QPixmapCache::find(key, &cached)) {
            pictures_[file.slot] = cached;
            continue;
        }
        const QString url = thumbnailUrl(serverIp_, folder.slot, file.slot);
        ZEL_LOG_INFO("Downloading thumbnail from: %s", url.toUtf8().constData());
        QNetworkReply* reply = manager_.get(QNetworkRequest(QUrl(url)));
        pendingDownloads_.insert(reply, qMakePair(file.slot, key));
    }
    emit increaseDownloadSize(pendingCount());
    if (pendingDownloads_.isEmpty()) {
        emit finished(mediaFolderIndex_, pictures_);
    }
}

bool ThumbnailService::decode(QNetworkReply& reply, QPixmap& picture) const
{
    const QByteArray body = reply.readAll();
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize announced = reader.size();
    if (announced.isValid() && static_cast<qint64>(announced.width()) * announced.height() > kMaxPixels) {
        ZEL_LOG_ERROR("Thumbnail of %d x %d pixels refused for: %s", announced.width(), announced.height(),
                      reply.url().toEncoded().constData());
        return false;
    }
    const QImage image = reader.read();
    picture = QPixmap::fromImage(image).scaled(size_, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return true;
}

void ThumbnailService::downloadFinished(QNetworkReply* reply)
{
    ZEL_LOG_INFO("Download finished for thumbnail from: %s", reply->url().toEncoded().constData());
    const auto found = pendingDownloads_.constFind(reply);
    emit progress();
    if (found == pendingDownloads_.constEnd()) {
        reply->deleteLater();
        return;
    }
    const int slot = found.value().first;
    const QString key = found.value().second;
    QPixmap picture;
    bool failed = false;
    if (reply->error() != QNetworkReply::NoError) {
        ZEL_LOG_ERROR("Error while getting thumbnail: %s for: %s", reply->errorString().toUtf8().constData(),
                      reply->url().toEncoded().constData());
        failed = true;
    } else if (!decode(*reply, picture)) {
        failed = true;
    } else {
        ZEL_LOG_INFO("Downloaded was a success");
        if (!QPixmapCache::insert(key, picture)) {
            ZEL_LOG_INFO("Failed to add %s thumbnail to cache", key.toUtf8().constData());
        }
    }
    pictures_[slot] = failed ? placeholder() : picture;
    // The report runs a dialog's event loop: the load may be replaced or
    // aborted meanwhile, and this reply deleted with it.
    const QPointer<QNetworkReply> guard(reply);
    if (failed) {
        emit error(slot, serverIp_);
    }
    if (guard && pendingDownloads_.contains(reply)) {
        if (pendingDownloads_.size() == 1) {
            emit finished(mediaFolderIndex_, pictures_);
            pictures_.clear();
        }
        pendingDownloads_.remove(reply);
    }
    if (guard) {
        guard->deleteLater();
    }
}

void ThumbnailService::clearCurrentDownloads()
{
    const QHash<QNetworkReply*, QPair<int, QString>> taken = std::exchange(pendingDownloads_, {});
    for (auto it = taken.constBegin(); it != taken.constEnd(); ++it) {
        it.key()->abort();
        it.key()->deleteLater();
    }
    pictures_.clear();
}

void ThumbnailService::abort()
{
    ZEL_LOG_INFO("Abort thumbnail download");
    clearCurrentDownloads();
    emit aborted();
}
