#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPair>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QVector>

#include "Model/MediaFolder.h"

class QNetworkAccessManager;
class QNetworkReply;

// Fetches one picture per file of a folder from its server, keeps them in
// the process-wide pixmap cache under the file's hash and hands the panel
// all 256 slots at once when the folder is done.
class ThumbnailService : public QObject {
    Q_OBJECT
public:
    // Pictures whose header announces more pixels than this are refused
    // before decoding: they come from the network.
    static constexpr qint64 kMaxPixels = 8192LL * 8192LL;

    ThumbnailService(QSize size, QNetworkAccessManager& manager, QObject* parent = nullptr);

    static QString cacheKey(const QString& hash);
    static QString thumbnailUrl(const QHostAddress& server, int folderSlot, int fileSlot);
    int pendingCount() const { return static_cast<int>(pendingDownloads_.size()); }

public slots:
    void loadThumbnails(const MediaFolder& folder, int mediaFolderIndex, const QHostAddress& serverIp);
    void abort();
    void downloadFinished(QNetworkReply* reply);

signals:
    void finished(int mediaFolderIndex, QVector<QPixmap> pixmaps);
    void progress();
    void error(int fileSlot, QHostAddress serverIp);
    void aborted();
    void increaseDownloadSize(int count);

private:
    void clearCurrentDownloads();
    // The decoded picture at the thumbnail size; false for a picture that
    // announces too many pixels.
    bool decode(QNetworkReply& reply, QPixmap& picture) const;
    static const QPixmap& placeholder();

    QNetworkAccessManager& manager_;
    QHash<QNetworkReply*, QPair<int, QString>> pendingDownloads_;
    QVector<QPixmap> pictures_;
    QSize size_;
    int mediaFolderIndex_ = 0;
    QHostAddress serverIp_;
};
