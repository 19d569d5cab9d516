/*
 * Talks to one media server over HTTP: a long-lived GET brings pushed JSON messages, and POST
 * requests carry commands and uploads. Pushed bytes go from canRead through the stream splitter to
 * handleServerMessage, which emits signals and keeps the table of active transfers. The end of a
 * request arrives in connectionTerminated, which finds the right handler by comparing reply
 * pointers, so those members decide whose result is reported. Removals and renames wait in queues
 * and go out one at a time, while sync requests are all posted at once and followed through the
 * push channel. After abortConnection the handlers for ended requests emit nothing.
 */
#include "Service/ServerConnectionHandler.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

#include "File/ZelQtFileName.h"
#include "Log/ZelLog.h"
#include "Model/Server.h"

const char* const ServerConnectionHandler::serverNotifyUrl = "http://%1:4567/depotry/notifier.html?%2";
const char* const ServerConnectionHandler::serverExecuteUrl = "http://%1:4567/depotry/execute.html";
const char* const ServerConnectionHandler::serverUploadUrl = "http://%1:4567/depotry/upload.html";
const char* const ServerConnectionHandler::serverSyncURL = "http://%1:4567";
const char* const ServerConnectionHandler::formHeader = "application/x-www-form-urlencoded";
const char* const ServerConnectionHandler::simplePartHeader = "form-data; name=\"%1\"";
const char* const ServerConnectionHandler::filePartHeader = "form-data; name=\"%1\"; filename=\"%2\"";

namespace {

// The mark is stored on the reply itself, so whoever handles its end can tell a size abort from a
// network failure.
const char* const kOversizedProperty = "depotryOversized";

QString Version()
{
    return QString::number(Server::kProtocolVersion);
}

QByteArray Utf8(const QString& text)
{
    return text.toUtf8();
}

// Stops reading a reply whose body grew past the bound.
void LimitReplySize(QNetworkReply* reply, qint64 limit)
{
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit](qint64 received, qint64 total) {
        // The total is -1 while the length is unknown, so the second test catches just a declared
        // length. The mark guards against a second abort and is set before the first, because code
        // run by the abort already asks Oversized.
        if ((received > limit || total > limit) && !reply->property(kOversizedProperty).toBool()) {
            reply->setProperty(kOversizedProperty, true);
            reply->abort();
        }
    });
}

bool Oversized(const QNetworkReply* reply)
{
    return reply->property(kOversizedProperty).toBool();
}

// A network failure, not a refused body.
bool FailedOnTheNetwork(const QNetworkReply* reply)
{
    // A size abort also leaves an error on the reply. Excluding it sends the caller on to
    // extractResultFromReply, which reports invalid response data.
    return reply->error() != QNetworkReply::NoError && !Oversized(reply);
}

// A field that is missing, not a number or not whole reads as 0, so a message without msg_type is
// handled as type 0.
int Integer(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toInt(0);
}

// Text that is no UUID gives a null id, which the transfer handlers test for and ignore.
QUuid TransferId(const QJsonObject& transfer)
{
    return QUuid(transfer.value(QLatin1String("ID")).toString());
}

} // namespace

ServerConnectionHandler::ServerConnectionHandler(const QHostAddress& address, const QUuid& id, QObject* parent)
    : QObject(parent)
    , address_(address)
    , id_(id)
{
    // Connected before the first request is sent; this one signal reports the end of everything
    // sent through client_.
    connect(&client_, SIGNAL(finished(QNetworkReply*)), this, SLOT(connectionTerminated(QNetworkReply*)));
    const QString query = QStringLiteral("%1=%2").arg(QStringLiteral("ver"), Version());
    const QString url = QString::fromLatin1(serverNotifyUrl).arg(address_.toString(), query);
    ZEL_LOG_INFO("Connecting to notification stream of server : %s", Utf8(url).constData());
    pushReply_ = client_.get(QNetworkRequest(QUrl(url)));
    connect(pushReply_, SIGNAL(readyRead()), this, SLOT(canRead()));
}

void ServerConnectionHandler::canRead()
{
    if (pushReply_ == nullptr) {
        return;
    }
    // A refused channel (the hub serves one at a time) is not connected: its
    // body is the refusal's text.
    const QVariant status = pushReply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) {
        // Keeps refusal text up to kMaxResultSize over all calls; the readAll that follows throws
        // the surplus away so that it does not pile up in the reply. pushChannelEnded adds the
        // kept text to the error.
        refusal_.append(pushReply_->read(kMaxResultSize - refusal_.size()));
        pushReply_->readAll();
        return;
    }
    // The first data of an accepted channel counts as the connection, so the signal goes out once
    // and before any message is handled.
    if (!connected_) {
        connected_ = true;
        emit handlerServerConnected(id_, address_);
    }
    if (overflowed_) {
        return;
    }
    // A chunk from the network need not match message borders, so the splitter calls back once per
    // piece. A piece that does not parse is skipped and the stream goes on.
    const bool withinBound = stream_.feed(pushReply_->readAll(), [this](const QByteArray& piece) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(piece, &error);
        if (error.error == QJsonParseError::NoError) {
            handleServerMessage(document.object());
        }
    });
    // A slot run from inside feed may already have ended the channel, which leaves pushReply_
    // null. The flag is set before the abort so that pushChannelEnded reports the size and not the
    // abort's own error.
    if (!withinBound && pushReply_ != nullptr && !overflowed_) {
        overflowed_ = true;
        pushReply_->abort();
    }
}

void ServerConnectionHandler::handleServerMessage(const QJsonObject& message)
{
    // Sent before the message is interpreted, so listeners also receive types the switch ignores.
    emit processReceivedData(message);
    switch (Integer(message, "msg_type")) {
    case 0: {
        const QJsonValue transfers = message.value(QLatin1String("active_transfers"));
        if (transfers.isArray()) {
            // Transfers listed here are entered exactly like newly started ones, which lets later
            // updates and finishes find them by id.
            for (const QJsonValue& transfer : transfers.toArray()) {
                if (transfer.isObject()) {
                    handleTransferStartedMessage(transfer.toObject());
                }
            }
        }
        break;
    }
    case 1:
        // A missing sync object becomes an empty one, whose null id makes the handler return; the
        // next two cases rely on the same.
        handleTransferStartedMessage(message.value(QLatin1String("sync")).toObject());
        break;
    case 2:
        handleTransferUpdateMessage(message.value(QLatin1String("sync")).toObject());
        break;
    case 3:
        handleTransferFinishedMessage(message.value(QLatin1String("sync")).toObject());
        break;
    case 4:
        // Only notes the reason. The disconnect is reported when the channel really ends, and this
        // value keeps it from being taken for a plain end of stream.
        disconnectReason_ = Depotry::ServerShutdown;
        break;
    case 5:
        emit connectedServerUpdateStats(address_, id_, static_cast<float>(message.value(QLatin1String("GFPS")).toDouble()),
                                        static_cast<float>(message.value(QLatin1String("TFPS")).toDouble()),
                                        static_cast<float>(message.value(QLatin1String("MFPS")).toDouble()),
                                        message.value(QLatin1String("FS")).toBool(false));
        break;
    case 6:
        emit connectedServerLibraryChanged(address_, id_);
        break;
    default:
        break;
    }
}

void ServerConnectionHandler::handleTransferStartedMessage(const QJsonObject& transfer)
{
    const QUuid transferId = TransferId(transfer);
    if (transferId.isNull()) {
        return;
    }
    ActiveTransfer entry;
    entry.status = Integer(transfer, "STATUS");
    entry.folder = Integer(transfer, "FLDIDX");
    entry.file = Integer(transfer, "VISIDX");
    entry.server = transfer.value(QLatin1String("SERVER")).toString();
    // Updates name a transfer by id, so folder and file are remembered here. A repeated start
    // replaces the entry and its progress.
    activeTransfers_.insert(transferId, entry);
    ZEL_LOG_INFO("Sync started folder %d visual %d", entry.folder, entry.file);
    // Listeners start at 0 percent and Queued whatever STATUS said; the entry keeps the received
    // status, which cancelSync looks at.
    emit handlerSyncProgressUpdate(id_, entry.folder, entry.file, 0, Depotry::Queued);
}

// Updates for an id without an entry are dropped. The position reported comes from the entry, not
// from the message.
void ServerConnectionHandler::handleTransferUpdateMessage(const QJsonObject& progress)
{
    const QUuid transferId = TransferId(progress);
    const auto entry = activeTransfers_.find(transferId);
    if (transferId.isNull() || entry == activeTransfers_.end()) {
        return;
    }
    entry->status = Integer(progress, "STATUS");
    entry->percent = Integer(progress, "CPERCENT");
    entry->speed = Integer(progress, "SPEEDBPS");
    emit handlerSyncProgressUpdate(id_, entry->folder, entry->file, entry->percent,
                                   static_cast<Depotry::SyncStates>(entry->status));
}

void ServerConnectionHandler::handleTransferFinishedMessage(const QJsonObject& transfer)
{
    const QUuid transferId = TransferId(transfer);
    if (transferId.isNull() || !activeTransfers_.contains(transferId)) {
        return;
    }
    const int status = Integer(transfer, "STATUS");
    const int folder = Integer(transfer, "FLDIDX");
    const int file = Integer(transfer, "VISIDX");
    // Three outcomes: success and failure each get their own signal, while a cancelled transfer
    // just leaves the table. The position is read from this message, not from the entry.
    if (status == Depotry::Finished) {
        ZEL_LOG_INFO("Sync finished %d visual %d progress %d", folder, file, 100);
        emit handlerSyncRequestFinished(id_, folder, file);
    } else if (status != Depotry::Canceling && status != Depotry::Canceled) {
        emit handlerSyncError(id_, folder, file, static_cast<Depotry::SyncStates>(status),
                              transfer.value(QLatin1String("ERROR")).toString(),
                              transfer.value(QLatin1String("SERVER")).toString());
    }
    activeTransfers_.remove(transferId);
    // The operation ends with its last transfer: of two, the first to finish leaves one entry and
    // no signal, the second empties the table and emits it.
    if (activeTransfers_.isEmpty()) {
        emit handlerSyncOperationFinished(id_);
    }
}

// Replies to sync and cancel requests are stored in no member, so they match no branch and are
// merely deleted. The same holds for an upload whose pointer was cleared earlier.
void ServerConnectionHandler::connectionTerminated(QNetworkReply* reply)
{
    if (reply == pushReply_) {
        pushChannelEnded(reply);
    } else if (reply == uploadReply_) {
        uploadFinished(reply);
    } else if (reply == moveReply_) {
        moveFinished(reply);
    } else if (reply == removeReply_) {
        removeFinished(reply);
    } else if (reply == renameReply_) {
        renameFinished(reply);
    }
    // Deferred, because the reply may still be in the middle of emitting the signal that led here.
    reply->deleteLater();
}

// Settles why the channel ended, in order of precedence: an overflow, then a reason already noted
// such as a shutdown, then the reply's own error. After abortConnection it only clears the state.
void ServerConnectionHandler::pushChannelEnded(QNetworkReply* reply)
{
    ZEL_LOG_INFO("Connection to server %s terminated",
                 Utf8(QString::fromLatin1(serverNotifyUrl).arg(address_.toString())).constData());
    if (!aborted_) {
        QString error;
        if (overflowed_) {
            disconnectReason_ = Depotry::NetworkError;
            error = tr("Push channel message larger than 1 MiB");
        } else if (disconnectReason_ == Depotry::StreamEnded) {
            // Set before the leftover bytes are read, because a shutdown message among them must
            // be able to replace it. That is why the reason is tested again below before an error
            // text is built.
            if (reply->error() != QNetworkReply::NoError) {
                disconnectReason_ = Depotry::NetworkError;
            }
            if (reply->bytesAvailable() > 0) {
                canRead();
            }
            if (disconnectReason_ == Depotry::NetworkError) {
                error = reply->errorString();
                if (!refusal_.isEmpty()) {
                    error += QStringLiteral(": ") + QString::fromUtf8(refusal_);
                }
            }
        }
        // Cleared before the signal, so a slot that calls back in finds the channel gone.
        activeTransfers_.clear();
        pushReply_ = nullptr;
        emit handlerServerDisconnected(address_, id_, disconnectReason_, error);
        return;
    }
    activeTransfers_.clear();
    pushReply_ = nullptr;
}

// Sends one command and returns its reply. A caller that wants the result must store the pointer
// in the member connectionTerminated compares; otherwise the answer is discarded.
QNetworkReply* ServerConnectionHandler::postExecute(const std::vector<std::pair<QString, QString>>& fields)
{
    QUrlQuery query;
    for (const auto& field : fields) {
        // Encoded by hand first so that separators inside a value survive: a folder named "a&b"
        // travels as "a%26b" and does not start a new field.
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(field.first)),
                           QString::fromLatin1(QUrl::toPercentEncoding(field.second)));
    }
    query.addQueryItem(QStringLiteral("ver"), Version());
    QNetworkRequest request(QUrl(QString::fromLatin1(serverExecuteUrl).arg(address_.toString())));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(formHeader));
    QNetworkReply* reply = client_.post(request, query.query(QUrl::FullyEncoded).toUtf8());
    LimitReplySize(reply, kMaxResultSize);
    return reply;
}

// The requests go to this handler's server and name the source server in serverURL, so the
// receiving side is the one told to fetch. Visual (2, 7) is sent as folderIdx=2 and visualIdx=7.
void ServerConnectionHandler::startSync(const QHostAddress& source, const std::vector<std::pair<int, int>>& visuals)
{
    const QString sourceUrl = QString::fromLatin1(serverSyncURL).arg(source.toString());
    for (const auto& visual : visuals) {
        postExecute({{QStringLiteral("req_type"), QStringLiteral("1")},
                     {QStringLiteral("serverURL"), sourceUrl},
                     {QStringLiteral("folderIdx"), QString::number(visual.first)},
                     {QStringLiteral("visualIdx"), QString::number(visual.second)}});
        // Shown as queued at once, without waiting for the server's answer; real progress arrives
        // as pushed messages.
        emit handlerSyncProgressUpdate(id_, visual.first, visual.second, 0, Depotry::Queued);
    }
}

// Logs and returns the reply's error text, or the translated fallback when there is none. Callers
// wrap the fallback in QT_TR_NOOP so that the literal is picked up for translation.
QString ServerConnectionHandler::LoggedNetworkError(QNetworkReply* reply, const char* fallback)
{
    // The reply's text is the whole line, passed as an argument.
    const QString error = reply->errorString();
    if (error.isEmpty()) {
        ZEL_LOG_ERROR("%s", fallback);
        return tr(fallback);
    }
    ZEL_LOG_ERROR("%s", Utf8(error).constData());
    return error;
}

// Starts the queue only when no removal is under way; otherwise removeFinished reaches the new
// entries in turn. Three visuals given while idle mean one request now and two waiting.
void ServerConnectionHandler::removeVisuals(const std::vector<std::pair<int, int>>& visuals)
{
    removeQueue_.insert(removeQueue_.end(), visuals.begin(), visuals.end());
    if (removeReply_ == nullptr) {
        startNextRemove();
    }
}

void ServerConnectionHandler::cancelRemoveVisuals()
{
    // Swapping with an empty vector also frees the storage. A removal already sent is not affected
    // and still reports its result.
    std::vector<std::pair<int, int>>().swap(removeQueue_);
}

void ServerConnectionHandler::startNextRemove()
{
    if (removeQueue_.empty()) {
        // The null pointer is what tells removeVisuals that the queue is idle, so it must be reset
        // here or later removals would wait for good.
        removeReply_ = nullptr;
        removeFolder_ = -1;
        removeFile_ = -1;
        std::vector<std::pair<int, int>>().swap(removeQueue_);
        return;
    }
    const std::pair<int, int> next = removeQueue_.front();
    removeQueue_.erase(removeQueue_.begin());
    // Remembered because the signals name the visual and the position is not read from the reply.
    removeFolder_ = next.first;
    removeFile_ = next.second;
    removeReply_ = postExecute({{QStringLiteral("req_type"), QStringLiteral("2")},
                                {QStringLiteral("folderIdx"), QString::number(next.first)},
                                {QStringLiteral("visualIdx"), QString::number(next.second)}});
}

void ServerConnectionHandler::removeFinished(QNetworkReply* reply)
{
    if (aborted_) {
        return;
    }
    // removeReply_ stays set while the signals below run, so a slot that asks for more removals
    // only extends the queue and does not start a second request beside it.
    const int folder = removeFolder_;
    const int file = removeFile_;
    if (FailedOnTheNetwork(reply)) {
        emit handlerRemoveError(id_, folder, file,
                                LoggedNetworkError(reply, QT_TR_NOOP("Internal error. Element removal failed on server")));
    } else {
        bool ok = false;
        QString error;
        extractResultFromReply(reply, ok, error);
        if (ok) {
            emit handlerRemoveFinished(id_, folder, file);
        } else {
            ZEL_LOG_ERROR("Element remove failed on server %s folder %d file %d reason: %s",
                          Utf8(address_.toString()).constData(), folder, file, Utf8(error).constData());
            emit handlerRemoveError(id_, folder, file, error);
        }
    }
    // Tested again because a slot run by the signals above may have called abortConnection.
    if (!aborted_) {
        startNextRemove();
    }
}

// Follows the same scheme as removeVisuals: one request at a time, with renameFinished starting
// the next.
void ServerConnectionHandler::renameFolders(const std::vector<std::pair<int, QString>>& folders)
{
    renameQueue_.insert(renameQueue_.end(), folders.begin(), folders.end());
    if (renameReply_ == nullptr) {
        startNextRename();
    }
}

void ServerConnectionHandler::startNextRename()
{
    if (renameQueue_.empty()) {
        renameReply_ = nullptr;
        renameFolder_ = -1;
        renameName_.clear();
        std::vector<std::pair<int, QString>>().swap(renameQueue_);
        return;
    }
    const std::pair<int, QString> next = renameQueue_.front();
    renameQueue_.erase(renameQueue_.begin());
    QString name = next.second;
    // The name ends at its first null character, so "Up", a null and "x" is sent as "Up".
    const int nul = name.indexOf(QChar(0));
    if (nul >= 0) {
        name.truncate(nul);
    }
    renameFolder_ = next.first;
    renameName_ = name;
    renameReply_ = postExecute({{QStringLiteral("req_type"), QStringLiteral("5")},
                                {QStringLiteral("folderIdx"), QString::number(next.first)},
                                {QStringLiteral("folderName"), name}});
}

void ServerConnectionHandler::renameFinished(QNetworkReply* reply)
{
    if (aborted_) {
        return;
    }
    const int folder = renameFolder_;
    if (FailedOnTheNetwork(reply)) {
        emit handlerRenameError(id_, folder,
                                LoggedNetworkError(reply, QT_TR_NOOP("Internal error. Folder rename failed on server")));
    } else {
        bool ok = false;
        QString error;
        extractResultFromReply(reply, ok, error);
        if (ok) {
            emit handlerRenameFinished(id_, folder);
        } else {
            ZEL_LOG_ERROR("Folder rename failed on server %s folder %d reason: %s",
                          Utf8(address_.toString()).constData(), folder, Utf8(error).constData());
            emit handlerRenameError(id_, folder, error);
        }
    }
    // As with removals, a failed rename does not stop the queue; only an abort does.
    if (!aborted_) {
        startNextRename();
    }
}

// Moves have no queue. The members describe the latest move, and only that move's reply is
// recognised when it ends.
void ServerConnectionHandler::moveVisuals(int folder, int fromSlot, int toSlot)
{
    moveFolder_ = folder;
    moveFrom_ = fromSlot;
    moveTo_ = toSlot;
    moveReply_ = postExecute({{QStringLiteral("req_type"), QStringLiteral("3")},
                              {QStringLiteral("folderIdx"), QString::number(folder)},
                              {QStringLiteral("visualIdx"), QString::number(fromSlot)},
                              {QStringLiteral("visualToIdx"), QString::number(toSlot)}});
}

void ServerConnectionHandler::moveFinished(QNetworkReply* reply)
{
    if (!aborted_) {
        if (FailedOnTheNetwork(reply)) {
            const QString error = reply->errorString();
            ZEL_LOG_ERROR("Element move failed on server %s folder %d from file %d to file %d reason: %s",
                          Utf8(address_.toString()).constData(), moveFolder_, moveFrom_, moveTo_,
                          Utf8(error).constData());
            emit handlerMoveFileError(id_, error);
        } else {
            bool ok = false;
            QString error;
            extractResultFromReply(reply, ok, error);
            if (ok) {
                emit handlerMoveFileFinished(id_);
            } else {
                emit handlerMoveFileError(id_, error);
            }
        }
    }
    // A slot run by the signals above may have started another move, whose reply and positions
    // must not be wiped here.
    if (reply == moveReply_) {
        moveReply_ = nullptr;
        moveFolder_ = moveFrom_ = moveTo_ = -1;
    }
}

// Marks the transfers that can still be stopped and shows them as cancelling right away. Their
// entries stay until the server's finish message removes them, which also brings the end of the
// operation. The request names no visual and is sent even when the table is empty.
void ServerConnectionHandler::cancelSync()
{
    for (auto entry = activeTransfers_.begin(); entry != activeTransfers_.end(); ++entry) {
        if (entry->status == Depotry::Queued || entry->status == Depotry::Downloading) {
            entry->status = Depotry::Canceling;
            emit handlerSyncProgressUpdate(id_, entry->folder, entry->file, entry->percent, Depotry::Canceling);
        }
    }
    postExecute({{QStringLiteral("req_type"), QStringLiteral("4")}});
}

// One upload runs at a time; a call during another does nothing. The body is a form with three
// plain fields followed by the file, and the result comes back through uploadError or
// uploadFinished.
void ServerConnectionHandler::startUpload(int folder, int slot, const QString& filePath)
{
    if (uploadReply_ != nullptr) {
        return;
    }
    auto file = std::make_unique<QFile>(filePath);
    if (!file->open(QIODevice::ReadOnly)) {
        return;
    }
    auto body = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    const auto simplePart = [](const QString& name, const QString& value) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QString::fromLatin1(simplePartHeader).arg(name).toUtf8());
        part.setBody(value.toUtf8());
        return part;
    };
    body->append(simplePart(QStringLiteral("folderIdx"), QString::number(folder)));
    body->append(simplePart(QStringLiteral("visualIdx"), QString::number(slot)));
    body->append(simplePart(QStringLiteral("ver"), Version()));
    // The name as the file system holds it: a byte outside UTF-8 goes as it is.
    const std::string name = Zel::FileSystemPath(QFileInfo(filePath).fileName()).native();
    // Filling in one argument replaces %1 and leaves %2 standing. The file name is then put in at
    // byte level, since a trip through QString could change bytes that are not valid text.
    QByteArray disposition = QString::fromLatin1(filePartHeader).arg(QStringLiteral("visualFile")).toLatin1();
    disposition.replace("%2", QByteArray(name.data(), static_cast<int>(name.size())));
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
    // The file is streamed while the request runs, so it has to stay open and alive. It is
    // therefore handed to the body, and the body to the reply once that exists; deleting the reply
    // frees all three.
    filePart.setBodyDevice(file.get());
    file.release()->setParent(body.get());
    body->append(filePart);

    QNetworkRequest request(QUrl(QString::fromLatin1(serverUploadUrl).arg(address_.toString())));
    uploadReply_ = client_.post(request, body.get());
    body.release()->setParent(uploadReply_);
    LimitReplySize(uploadReply_, kMaxResultSize);
    connect(uploadReply_, SIGNAL(errorOccurred(QNetworkReply::NetworkError)), this,
            SLOT(uploadError(QNetworkReply::NetworkError)));
    connect(uploadReply_, SIGNAL(uploadProgress(qint64, qint64)), this, SLOT(uploadProgress(qlonglong, qlonglong)));
}

void ServerConnectionHandler::uploadProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    // A total that is zero or unknown would give no usable percentage. Otherwise 50 of 200 bytes
    // gives 25, and fractions are cut off, so 100 appears only at the end.
    if (bytesSent > 0 && bytesTotal > 0) {
        const float percent = static_cast<float>(bytesSent) / static_cast<float>(bytesTotal) * 100.0f;
        emit uploadedFileProgress(id_, static_cast<int>(percent));
    }
}

void ServerConnectionHandler::uploadError(QNetworkReply::NetworkError error)
{
    ZEL_LOG_ERROR("File upload error: %d", static_cast<int>(error));
    // An oversized reply is left to uploadFinished, which reports it as invalid response data.
    if (uploadReply_ == nullptr || Oversized(uploadReply_)) {
        return;
    }
    // Taking the pointer away first means the finish that follows matches nothing in
    // connectionTerminated, so one failure yields one signal. It also lets a slot start a new
    // upload.
    QNetworkReply* reply = std::exchange(uploadReply_, nullptr);
    const QString text = reply->errorString();
    reply->deleteLater();
    emit uploadedFileError(id_, text);
}

void ServerConnectionHandler::uploadFinished(QNetworkReply* reply)
{
    // Cleared before any signal, so a slot can start the next upload straight away.
    uploadReply_ = nullptr;
    if (aborted_) {
        return;
    }
    bool ok = false;
    QString error;
    extractResultFromReply(reply, ok, error);
    if (ok) {
        emit uploadedFileFinished(id_);
    } else {
        ZEL_LOG_ERROR("Upload failed on server %s reason: %s", Utf8(address_.toString()).constData(),
                      Utf8(error).constData());
        emit uploadedFileError(id_, error);
    }
}

void ServerConnectionHandler::cancelUpload()
{
    if (uploadReply_ == nullptr) {
        return;
    }
    // The pointer is cleared and both signals are cut before the abort, because aborting raises an
    // error and a finish. A cancelled upload thus ends without a signal.
    QNetworkReply* reply = std::exchange(uploadReply_, nullptr);
    disconnect(reply, SIGNAL(errorOccurred(QNetworkReply::NetworkError)), this,
               SLOT(uploadError(QNetworkReply::NetworkError)));
    disconnect(reply, SIGNAL(uploadProgress(qint64, qint64)), this, SLOT(uploadProgress(qlonglong, qlonglong)));
    reply->abort();
    reply->deleteLater();
}

void ServerConnectionHandler::abortConnection()
{
    // Set first, since the aborts below can run the end handlers at once and those look at this
    // flag to stay silent.
    aborted_ = true;
    if (pushReply_ != nullptr) {
        // The abort may lead to pushChannelEnded, which nulls pushReply_, so the later deletion
        // needs this copy.
        QNetworkReply* reply = pushReply_;
        reply->abort();
        reply->deleteLater();
    }
    // Removals still waiting were never sent, yet each is reported as finished so that it gets an
    // answer; the one under way ends silently. The queue is emptied before the signals so that
    // slots find nothing left in it.
    const std::vector<std::pair<int, int>> queued = std::exchange(removeQueue_, {});
    for (const auto& visual : queued) {
        emit handlerRemoveFinished(id_, visual.first, visual.second);
    }
    if (removeReply_ != nullptr) {
        removeReply_->abort();
    }
    if (moveReply_ != nullptr) {
        moveReply_->abort();
    }
    cancelUpload();
}

// Turns a command's answer into a success flag and an error text. The flag starts as false, so
// each early return counts as a failure.
void ServerConnectionHandler::extractResultFromReply(QNetworkReply* reply, bool& ok, QString& error)
{
    ok = false;
    // Covers both a reply stopped on the way and one that arrived whole but is too long.
    if (Oversized(reply) || reply->bytesAvailable() > kMaxResultSize) {
        error = tr("Invalid response data");
        return;
    }
    QByteArray body = reply->readAll();
    // Bytes from the first null on are dropped, because a terminator after the JSON would make the
    // parse fail.
    const int nul = body.indexOf('\0');
    if (nul >= 0) {
        body.truncate(nul);
    }
    const QJsonObject result = QJsonDocument::fromJson(body).object();
    // A body that does not parse becomes an empty object, whose type reads as 0, so it ends here
    // as well.
    if (Integer(result, "msg_type") != 7) {
        error = tr("Invalid response data");
        return;
    }
    const int code = Integer(result, "RESULT");
    ok = code == 0;
    switch (code) {
    case 0:
        error.clear();
        break;
    case 1:
        error = tr("Visual is in use");
        break;
    case 2:
        error = tr("Unknown failure");
        break;
    case 3:
        // The one code whose text comes from the server itself.
        error = result.value(QLatin1String("ERROR")).toString();
        break;
    case 4:
        error = tr("Media library folder is in use");
        break;
    case 5:
        error = tr("Reserved or read-only folder");
        break;
    default:
        // An unlisted code still counts as a failure and leaves the caller's text as it was.
        break;
    }
}
