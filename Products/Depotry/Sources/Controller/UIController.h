#pragma once

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <bitset>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Model/Server.h"
#include "Service/ServerConnectionService.h"
#include "Service/ServerInfoService.h"
#include "Service/ServerListenerService.h"
#include "Tasks/TaskBase.h"
#include "UI/ZuvServerBank.h"

class Application;
class UploadFilePrompt;
class ZuvMainWindow;
class ZuvProgressDialog;

// The client's hub: discovery, the library downloads and the connection
// service report here; it keeps deck A and deck B in step with the model,
// compares the two shown servers and runs the one operation at a time.
class UIController : public QObject {
    Q_OBJECT
public:
    using SyncSet = std::bitset<256>;
    static const QString extension;
    static QString visualThumbnailErrorPattern();

    UIController(Application& application, ZuvMainWindow& mainWindow, ZuvServerBank& deckA, ZuvServerBank& deckB);
    ~UIController() override;

    ServerConnectionService& connections() { return connectionService_; }
    QNetworkAccessManager& network() { return network_; }
    ZuvProgressDialog* thumbnailProgressDialog() const { return thumbnailProgress_; }

    // Runs the task as the one operation of the client; refused (and the
    // task deleted) while another runs.
    bool runTask(TaskBase* task);
    TaskBase* runningTask() const { return currentTask_; }
    // Null restores the toolkit's file dialog.
    void setUploadFilePrompt(UploadFilePrompt* prompt) { uploadPrompt_ = prompt; }

    const Server& getServerById(const QUuid& id) const;
    bool isSync(int folderSlot, int visualSlot) const;
    bool isEmpty(const ZuvServerBank& panel, int folderSlot) const;
    bool isEmpty(const ZuvServerBank& panel, int folderSlot, int visualSlot) const;
    // Also shows or hides the window's out-of-sync indicator.
    SyncSet readFolderSync();
    SyncSet readFileSync(int folderSlot) const;
    bool readFolderNameSync(int folderSlot) const;

    void updateServerViews();
    void updateServerDeckBView();
    void refreshSyncState();
    void updateServerTransfer();

    void startSyncTask(ZuvServerBank& source, ZuvServerBank& destination);
    void doRemoveServer(const QUuid& id, bool disconnect);

signals:
    void downloadCanceled();
    void serverContentChanged(const QUuid& serverId);

public slots:
    void receivedServer(Server server);
    void serverConnected(QUuid id, QHostAddress address);
    void serverLibraryChanged(QUuid id);
    void serverUpdateFpsStats(QUuid id, float gfps, float tfps, float mfps, bool fullScreen);
    void addServer(QUuid id, QHostAddress address, int netmask, QString name);
    void addServerConnection(QUuid id, QHostAddress address, int netmask);
    void removeServerConnection(QUuid id, QHostAddress address, int netmask);
    void serverNameChanged(QUuid id, QString name);
    void serverSelectionChanged(ServerDeck deck, QUuid id);
    void serverItemsSelectionChanged(ServerDeck deck);
    void scrollValueChanged(ServerDeck deck, int value);
    void folderChanged(int index);
    void backToFolders();
    void setSmallSize();
    void setMediumSize();
    void setLargeSize();
    void setListMode();
    void setGridMode();
    void increaseThumbnailDownloadSize(int count);
    void updateProgress();
    void aborted();
    void downloadCancel();

    void handleRemoveVisuals(ServerDeck deck);
    void handleMoveVisual(int from, int to, ServerDeck deck);
    void uploadFile(QUuid id, int folderIndex, int visualIndex);
    void transferFromServerA();
    void transferFromServerB();
    void onTaskFinished(TaskBase* task);
    void removeServer(QUuid id);
    void serverDisconnected(QUuid id, Depotry::ServerDisconnectReason reason, QString error);
    void thumbnailError(int visualSlot, QHostAddress address);
    void showErrorMessage(const QString& message);
    void showErrorMessageWithDetail(const QString& message, const QStringList& details);

private:
    struct Shown {
        const Server* a = nullptr;
        const Server* b = nullptr;
    };
    struct Folders {
        const MediaFolder* a = nullptr;
        const MediaFolder* b = nullptr;
    };
    // The records deck A and deck B show; nothing when either deck shows none.
    std::optional<Shown> shownServers() const;
    std::optional<Folders> shownFolders(int folderSlot) const;
    ZuvServerBank& panel(ServerDeck deck) { return deck == DeckA ? deckA_ : deckB_; }
    ZuvServerBank& other(ServerDeck deck) { return deck == DeckA ? deckB_ : deckA_; }
    bool shows(const QUuid& id) const;
    // A running task refuses every further operation.
    bool busy() const;
    // The warning box; false when the user declined. "Don't ask again"
    // clears the bit and saves the settings at once.
    bool confirm(const QString& title, const QString& text, std::uint32_t bit);
    void applyIconSize(int size);
    void applyListMode(bool list);

    ServerListenerService discovery_;
    QNetworkAccessManager network_;
    Application& model_;
    ZuvServerBank& deckA_;
    ZuvServerBank& deckB_;
    ZuvMainWindow& window_;
    ServerInfoService infoService_;
    ServerConnectionService connectionService_;
    ZuvProgressDialog* thumbnailProgress_ = nullptr;
    int savedFolderScroll_ = 0;
    QString lastUploadFolder_;
    // Guarded: a modal dialog's event loop may run while the task ends.
    QPointer<TaskBase> currentTask_;
    bool deckAAutoSelected_ = false;
    bool deckBAutoSelected_ = false;
    UploadFilePrompt* uploadPrompt_ = nullptr;
};
