#include "Tasks/MoveTask.h"

#include "Service/ServerConnectionService.h"
#include "UI/ZuvMainWindow.h"
#include "UI/ZuvProgressDialog.h"

MoveTask::MoveTask(Application& application, ZuvMainWindow& mainWindow, ServerConnectionService& service,
                   const QUuid& serverId, int folderSlot, int fromSlot, int toSlot)
    : OneServerTask(application, mainWindow, service, serverId)
    , folderSlot_(folderSlot)
    , fromSlot_(fromSlot)
    , toSlot_(toSlot)
{
}

MoveTask::~MoveTask()
{
    if (dialog_) {
        disconnect(&service_, SIGNAL(movedFileError(QUuid, QString)), this, SLOT(visualMoveError(QUuid, QString)));
        disconnect(&service_, SIGNAL(movedFileFinished(QUuid)), this, SLOT(visualMoveFinished(QUuid)));
    }
}

bool MoveTask::start()
{
    openDialog(tr("Moving visuals"), tr("Moving..."), true);
    connect(&service_, SIGNAL(movedFileError(QUuid, QString)), this, SLOT(visualMoveError(QUuid, QString)));
    connect(&service_, SIGNAL(movedFileFinished(QUuid)), this, SLOT(visualMoveFinished(QUuid)));
    dialog_->increaseMaximum(1, true);
    service_.moveVisualsFromServer(serverId_, folderSlot_, fromSlot_, toSlot_);
    return true;
}

void MoveTask::abort()
{
    error_ = false;
    if (dialog_) {
        dialog_->hide();
    }
    emit taskFinished(this);
}

QString MoveTask::getErrorMessage() const
{
    return tr("Visual could not be moved");
}

QStringList MoveTask::getErrorDetails() const
{
    if (!error_) {
        return {};
    }
    return {tr("Move from %1 to %2 in folder %3 on server \"%4\" failed: %5.")
                .arg(slotText(fromSlot_), slotText(toSlot_), slotText(folderSlot_), serverName(serverId_), errorText_)};
}

void MoveTask::record(const QUuid& serverId, const QString* error)
{
    if (!isFor(serverId_, serverId)) {
        return;
    }
    if (error != nullptr) {
        error_ = true;
        errorText_ = *error;
    }
    if (dialog_) {
        dialog_->setValue(dialog_->value() + 1);
        if (dialog_->isFinished()) {
            emit taskFinished(this);
        }
    }
}

void MoveTask::visualMoveError(QUuid serverId, QString error)
{
    record(serverId, &error);
}

void MoveTask::visualMoveFinished(QUuid serverId)
{
    record(serverId, nullptr);
}

void MoveTask::userCanceled()
{
    // The server is not told: the move goes on there.
    emit taskFinished(this);
}
