#include "Controller/ServerBankController.h"

#include <QListWidgetItem>
#include <QMetaObject>
#include <QPixmap>
#include <QVector>

#include "Controller/UIController.h"
#include "Model/Server.h"

ServerBankController::ServerBankController(UIController& controller, QNetworkAccessManager& network, ServerDeck deck,
                                           ZuvServerBank& bank)
    : controller_(controller)
    , network_(network)
    , deck_(deck)
    , bank_(bank)
{
}

const Server& ServerBankController::getServerById(const QUuid& id) const
{
    return controller_.server(id);
}

void ServerBankController::serverSelectionChanged(QUuid serverId)
{
    emit sendServerSelectionChanged(deck_, serverId);
}

void ServerBankController::serverItemSelectionChanged()
{
    bank_.updateUploadButtonState();
    emit sendServerItemsSelectionChanged(deck_);
}

void ServerBankController::serverToFolder(QListWidgetItem* item)
{
    const int row = bank_.form().mediaListWidget->row(item);
    if (!bank_.inFolder()) {
        bank_.goToFolder(row, false);
        emit sendFolderChanged(deck_, row);
    } else if (row == 0) {
        bank_.reloadFolders();
        emit sendFolderBack(deck_);
    }
}

void ServerBankController::moveItem(int fromIdx, int toIdx)
{
    controller_.moveVisual(deck_, bank_.serverUuid(), bank_.currentFolder(), fromIdx, toIdx);
}

void ServerBankController::changeFolder(const MediaFolder&, int mediaFolderIndex, const QHostAddress&)
{
    // Until thumbnails are downloaded every visual shows the empty-slot picture;
    // delivered later, as a download would be.
    QMetaObject::invokeMethod(this, "deliverFolder", Qt::QueuedConnection, Q_ARG(int, mediaFolderIndex));
}

void ServerBankController::deliverFolder(int mediaFolderIndex)
{
    const QPixmap placeholder(QStringLiteral(":/icons/Bin/bitmap/icons/background.png"));
    bank_.folderChanged(mediaFolderIndex, QVector<QPixmap>(256, placeholder));
}

void ServerBankController::scrollBarValueChanged(int value)
{
    emit scrollValueChanged(deck_, value);
}

void ServerBankController::removeSelectedItems()
{
    controller_.removeVisuals(bank_.serverUuid(), bank_.getSelectedFiles(true));
}
