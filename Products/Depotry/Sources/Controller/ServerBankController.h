/*
 * Declares the QObject that stands between one deck's panel and the client-wide controller. Its
 * slots take widget-level events such as a clicked item, a scroll value or a chosen server id, and
 * its signals carry such facts outward. Several of them add the ServerDeck fixed at construction,
 * so one receiver can serve both decks and still tell them apart.
 */
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPixmap>
#include <QUuid>
#include <QVector>

#include "Model/MediaFolder.h"
#include "Service/ThumbnailService.h"
#include "UI/ZuvServerBank.h"

class QListWidgetItem;
class QNetworkAccessManager;
class Server;
class UIController;

// One per deck: owns the panel's thumbnail service and turns the panel's
// widget events into controller signals that carry the deck.
class ServerBankController : public QObject {
    Q_OBJECT
public:
    ServerBankController(UIController& controller, ZuvServerBank& bank, QNetworkAccessManager& network,
                         ServerDeck deck);

    const Server& getServerById(const QUuid& id) const;
    ServerDeck deck() const { return deck_; }
    ThumbnailService& thumbnails() { return thumbnailService_; }

signals:
    void sendServerItemsSelectionChanged(ServerDeck deck);
    void sendFolderChanged(int index);
    void sendFolderBack();
    void sendServerSelectionChanged(ServerDeck deck, QUuid serverId);
    void loadThumbnails(const MediaFolder& folder, int mediaFolderIndex, const QHostAddress& serverIp);
    void scrollValueChanged(ServerDeck deck, int value);
    void removeVisuals(ServerDeck deck);
    void moveVisual(int from, int to, ServerDeck deck);

public slots:
    void serverItemSelectionChanged();
    void serverToFolder(QListWidgetItem* item);
    void serverSelectionChanged(QUuid serverId);
    void changeFolder(const MediaFolder& folder, int mediaFolderIndex, const QHostAddress& serverIp);
    void scrollBarValueChanged(int value);
    void removeSelectedItems();
    void moveItem(int from, int to);

private:
    // Has no setter, so it stays what the constructor was given.
    ServerDeck deck_;
    ThumbnailService thumbnailService_;
    // A reference, as is the controller below: both objects must outlive this one.
    ZuvServerBank& bank_;
    UIController& controller_;
};
