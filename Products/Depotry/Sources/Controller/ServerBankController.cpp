#include "Controller/ServerBankController.h"

#include <QListWidgetItem>

#include "Controller/UIController.h"
#include "Model/Server.h"

ServerBankController::ServerBankController(UIController& controller, ZuvServerBank& bank,
                                           QNetworkAccessManager& network, ServerDeck deck)
    : QObject(&bank)
    , deck_(deck)
    , thumbnailService_(QSize(128, 96), network)
    , bank_(bank)
    , controller_(controller)
{
    connect(this, SIGNAL(loadThumbnails(MediaFolder, int, QHostAddress)), &thumbnailService_,
            SLOT(loadThumbnails(MediaFolder, int, QHostAddress)));
    connect(&controller_, SIGNAL(downloadCanceled()), &thumbnailService_, SLOT(abort()));
    connect(&thumbnailService_, SIGNAL(finished(int, QVector<QPixmap>)), &bank_,
            SLOT(folderChanged(int, QVector<QPixmap>)));
    connect(&thumbnailService_, SIGNAL(progress()), &controller_, SLOT(updateProgress()));
    connect(&thumbnailService_, SIGNAL(aborted()), &controller_, SLOT(aborted()));
    connect(&thumbnailService_, SIGNAL(increaseDownloadSize(int)), &controller_,
            SLOT(increaseThumbnailDownloadSize(int)));
    connect(&thumbnailService_, SIGNAL(error(int, QHostAddress)), &controller_, SLOT(thumbnailError(int, QHostAddress)));
    connect(this, SIGNAL(removeVisuals(ServerDeck)), &controller_, SLOT(handleRemoveVisuals(ServerDeck)));
    connect(this, SIGNAL(moveVisual(int, int, ServerDeck)), &controller_, SLOT(handleMoveVisual(int, int, ServerDeck)));
}

const Server& ServerBankController::getServerById(const QUuid& id) const
{
    return controller_.getServerById(id);
}

void ServerBankController::serverSelectionChanged(QUuid serverId)
{
    emit sendServerSelectionChanged(deck_, serverId);
}

void ServerBankController::serverItemSelectionChanged()
{
    emit sendServerItemsSelectionChanged(deck_);
    bank_.updateUploadButtonState();
}

void ServerBankController::serverToFolder(QListWidgetItem* item)
{
    const int row = bank_.form().mediaListWidget->row(item);
    if (!bank_.inFolder()) {
        emit sendFolderChanged(row);
    } else if (row == 0) {
        emit sendFolderBack();
    }
}

void ServerBankController::changeFolder(const MediaFolder& folder, int mediaFolderIndex, const QHostAddress& serverIp)
{
    emit loadThumbnails(folder, mediaFolderIndex, serverIp);
}

void ServerBankController::scrollBarValueChanged(int value)
{
    emit scrollValueChanged(deck_, value);
}

void ServerBankController::removeSelectedItems()
{
    emit removeVisuals(deck_);
}

void ServerBankController::moveItem(int from, int to)
{
    emit moveVisual(from, to, deck_);
}
