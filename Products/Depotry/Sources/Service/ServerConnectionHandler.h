#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUuid>

#include <utility>
#include <vector>

#include <QJsonObject>

namespace Depotry {

// The state of one transfer as the server reports it; 4 is set here when
// this client cancels.
enum SyncStates : int { Queued = 0, Downloading = 1, Importing = 2, Failed = 3, Canceling = 4, Canceled = 5, Finished = 6 };

// Why a push channel ended.
enum ServerDisconnectReason : int { StreamEnded = 0, ServerShutdown = 1, NetworkError = 3 };

} // namespace Depotry

Q_DECLARE_METATYPE(Depotry::SyncStates)
Q_DECLARE_METATYPE(Depotry::ServerDisconnectReason)

// Splits the push channel's bytes into its NUL-terminated messages.
class PushStreamParser {
public:
    // A stream without a NUL within this many bytes is no push channel.
    static constexpr int kMaxPendingBytes = 1024 * 1024;

    // Appends the bytes and hands every whole message that parses as JSON to
    // the callback; false when the pending bytes grew past the bound.
    template <typename Dispatch>
    bool feed(const QByteArray& bytes, Dispatch&& dispatch);

    const QByteArray& pending() const { return buffer_; }

private:
    QByteArray buffer_;
};

// The client's link to one media server: its push channel and the requests
// that change its library.
class ServerConnectionHandler : public QObject {
    Q_OBJECT
public:
    struct ActiveTransfer {
        int status = 0;
        int folder = 0;
        int file = 0;
        int percent = 0;
        int speed = 0;
        QString server;
        QString error;
    };

    static const char* const serverNotifyUrl;
    static const char* const serverExecuteUrl;
    static const char* const serverUploadUrl;
    static const char* const serverSyncURL;
    static const char* const formHeader;
    static const char* const simplePartHeader;
    static const char* const filePartHeader;
    // A result is a small object; a larger body is no result.
    static constexpr qint64 kMaxResultSize = 64 * 1024;

    ServerConnectionHandler(const QHostAddress& address, const QUuid& id, QObject* parent);

    const QHostAddress& address() const { return address_; }
    const QUuid& id() const { return id_; }

    void startSync(const QHostAddress& source, const std::vector<std::pair<int, int>>& visuals);
    void startUpload(int folder, int slot, const QString& filePath);
    void cancelUpload();
    void removeVisuals(const std::vector<std::pair<int, int>>& visuals);
    void cancelRemoveVisuals();
    void moveVisuals(int folder, int fromSlot, int toSlot);
    void cancelSync();
    void renameFolders(const std::vector<std::pair<int, QString>>& folders);
    void abortConnection();

    static void extractResultFromReply(QNetworkReply* reply, bool& ok, QString& error);

signals:
    void handlerServerDisconnected(QHostAddress address, QUuid id, Depotry::ServerDisconnectReason reason, QString error);
    void handlerServerConnected(QUuid uuid, QHostAddress address);
    void handlerSyncProgressUpdate(QUuid id, int folderSlot, int fileSlot, int percent, Depotry::SyncStates state);
    void handlerSyncError(QUuid id, int folderSlot, int fileSlot, Depotry::SyncStates state, QString error, QString serverUrl);
    void handlerSyncRequestFinished(QUuid id, int folderSlot, int fileSlot);
    void handlerSyncOperationFinished(QUuid id);
    void handlerRemoveError(QUuid uuid, int folderSlot, int fileSlot, QString error);
    void handlerRemoveFinished(QUuid uuid, int folderSlot, int fileSlot);
    void handlerMoveFileError(QUuid id, QString error);
    void handlerMoveFileFinished(QUuid id);
    void uploadedFileProgress(QUuid id, int percent);
    void uploadedFileError(QUuid id, QString error);
    void uploadedFileFinished(QUuid id);
    void connectedServerLibraryChanged(QHostAddress address, QUuid id);
    void connectedServerUpdateStats(QHostAddress address, QUuid id, float gfps, float tfps, float mfps, bool fullScreen);
    void handlerRenameError(QUuid uuid, int folderSlot, QString error);
    void handlerRenameFinished(QUuid uuid, int folderSlot);
    // Every push message as it is dispatched; not relayed by the service.
    void processReceivedData(QJsonObject message);

private slots:
    void canRead();
    void connectionTerminated(QNetworkReply* reply);
    void uploadError(QNetworkReply::NetworkError error);
    void uploadProgress(qlonglong bytesSent, qlonglong bytesTotal);

private:
    void handleServerMessage(const QJsonObject& message);
    void handleTransferStartedMessage(const QJsonObject& transfer);
    void handleTransferUpdateMessage(const QJsonObject& progress);
    void handleTransferFinishedMessage(const QJsonObject& transfer);
    void pushChannelEnded(QNetworkReply* reply);
    void removeFinished(QNetworkReply* reply);
    void moveFinished(QNetworkReply* reply);
    void renameFinished(QNetworkReply* reply);
    void uploadFinished(QNetworkReply* reply);
    void startNextRemove();
    void startNextRename();
    // The reply's error text, logged, or the fallback when it has none.
    static QString LoggedNetworkError(QNetworkReply* reply, const char* fallback);
    QNetworkReply* postExecute(const std::vector<std::pair<QString, QString>>& fields);

    QNetworkAccessManager client_;
    QHostAddress address_;
    QUuid id_;
    QNetworkReply* pushReply_ = nullptr;
    QNetworkReply* uploadReply_ = nullptr;
    PushStreamParser stream_;
    bool aborted_ = false;
    Depotry::ServerDisconnectReason disconnectReason_ = Depotry::StreamEnded;
    QHash<QUuid, ActiveTransfer> activeTransfers_;
    std::vector<std::pair<int, int>> removeQueue_;
    std::vector<std::pair<int, QString>> renameQueue_;
    QNetworkReply* removeReply_ = nullptr;
    int removeFolder_ = -1;
    int removeFile_ = -1;
    QNetworkReply* moveReply_ = nullptr;
    int moveFolder_ = -1;
    int moveFrom_ = -1;
    int moveTo_ = -1;
    QNetworkReply* renameReply_ = nullptr;
    int renameFolder_ = -1;
    QString renameName_;
    bool connected_ = false;
    bool overflowed_ = false;
    QByteArray refusal_;
};

template <typename Dispatch>
bool PushStreamParser::feed(const QByteArray& bytes, Dispatch&& dispatch)
{
    buffer_.append(bytes);
    int nul = buffer_.indexOf('\0');
    if (nul < 0) {
        return buffer_.size() <= kMaxPendingBytes;
    }
    // The whole messages are taken out before any is handed on: a handler
    // may run the event loop and feed more bytes.
    std::vector<std::pair<int, int>> messages; // start, length in consumed
    int start = 0;
    while (nul >= 0) {
        if (nul > start) {
            messages.emplace_back(start, nul - start);
        }
        start = nul + 1;
        nul = buffer_.indexOf('\0', start);
    }
    const QByteArray consumed = buffer_.left(start);
    buffer_.remove(0, start);
    const bool withinBound = buffer_.size() <= kMaxPendingBytes;
    for (const auto& [offset, length] : messages) {
        dispatch(QByteArray::fromRawData(consumed.constData() + offset, length));
    }
    return withinBound;
}
