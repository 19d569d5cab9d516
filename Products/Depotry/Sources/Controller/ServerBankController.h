#pragma once

#include <QHostAddress>
#include <QObject>
#include <QUuid>

#include "Model/MediaFolder.h"
#include "UI/ZuvServerBank.h"

class QListWidgetItem;
class QNetworkAccessManager;
class Server;
class UIController;

// Relays one panel's events to the UI controller and answers the panel's
// server lookups.
class ServerBankController : public QObject {
    Q_OBJECT
public:
    ServerBankController(UIController& controller, QNetworkAccessManager& network, ServerDeck deck,
                         ZuvServerBank& bank);

    const Server& getServerById(const QUuid& id) const;
    ServerDeck deck() const { return deck_; }

signals:
    void sendServerItemsSelectionChanged(int deck);
    void sendFolderChanged(int deck, int folderSlot);
    void sendFolderBack(int deck);
    void sendServerSelectionChanged(int deck, QUuid serverId);
    void scrollValueChanged(int deck, int value);

public slots:
    void serverSelectionChanged(QUuid serverId);
    void serverItemSelectionChanged();
    void serverToFolder(QListWidgetItem* item);
    void moveItem(int fromIdx, int toIdx);
    void changeFolder(const MediaFolder& folder, int mediaFolderIndex, const QHostAddress& serverIp);
    void scrollBarValueChanged(int value);
    void removeSelectedItems();

private slots:
    void deliverFolder(int mediaFolderIndex);

private:
    UIController& controller_;
    QNetworkAccessManager& network_;
    ServerDeck deck_;
    ZuvServerBank& bank_;
};
