#include "Tasks/UploadTask.h"

#include "Service/ServerConnectionService.h"
#include "UI/ZuvMainWindow.h"
#include "UI/ZuvProgressDialog.h"

UploadTask::UploadTask(Application& application, ZuvMainWindow& mainWindow, ServerConnectionService& service,
                       const QUuid& serverId, int folderSlot, int fileSlot, const QString& filePath)
    : OneServerTask(application, mainWindow, service, serverId)
    , folderSlot_(folderSlot)
    , fileSlot_(fileSlot)
    , filePath_(filePath)
{
}

UploadTask::~UploadTask()
{
    if (dialog_) {
        disconnect(&service_, SIGNAL(uploadedFileProgress(QUuid, int)), this, SLOT(uploadVisualProgress(QUuid, int)));
        disconnect(&service_, SIGNAL(uploadedFileError(QUuid, QString)), this, SLOT(uploadVisualError(QUuid, QString)));
        disconnect(&service_, SIGNAL(uploadedFileFinished(QUuid)), this, SLOT(uploadVisualFinished(QUuid)));
    }
}

bool UploadTask::start()
{
    openDialog(tr("Uploading visual"), tr("Uploading..."), false);
    connect(&service_, SIGNAL(uploadedFileProgress(QUuid, int)), this, SLOT(uploadVisualProgress(QUuid, int)));
    connect(&service_, SIGNAL(uploadedFileError(QUuid, QString)), this, SLOT(uploadVisualError(QUuid, QString)));
    connect(&service_, SIGNAL(uploadedFileFinished(QUuid)), this, SLOT(uploadVisualFinished(QUuid)));
    dialog_->increaseMaximum(100, false);
    service_.startFileUpload(serverId_, folderSlot_, fileSlot_, filePath_);
    return true;
}

void UploadTask::abort()
{
    error_ = false;
    if (dialog_) {
        dialog_->hide();
    }
    emit taskFinished(this);
}

QString UploadTask::getErrorMessage() const
{
    return tr("Visual could not be uploaded");
}

QStringList UploadTask::getErrorDetails() const
{
    if (!error_) {
        return {};
    }
    return {tr("Upload for visual %1 in folder %2 to server \"%3\" failed: %4.")
                .arg(slotText(fileSlot_), slotText(folderSlot_), serverName(serverId_), errorText_)};
}

void UploadTask::uploadVisualProgress(QUuid serverId, int percent)
{
    if (!isFor(serverId_, serverId) || !dialog_) {
        return;
    }
    dialog_->setValue(percent);
    if (dialog_->isFinished()) {
        // The file has arrived; the server imports it and that cannot be cancelled.
        dialog_->setWindowTitle(tr("Importing..."));
        dialog_->setLabelText(tr("Importing visual"));
    }
}

void UploadTask::uploadVisualError(QUuid serverId, QString error)
{
    if (!isFor(serverId_, serverId)) {
        return;
    }
    error_ = true;
    errorText_ = error;
    if (dialog_) {
        dialog_->accept();
    }
    emit taskFinished(this);
}

void UploadTask::uploadVisualFinished(QUuid serverId)
{
    if (!isFor(serverId_, serverId)) {
        return;
    }
    if (dialog_) {
        dialog_->accept();
    }
    emit taskFinished(this);
}

void UploadTask::userCanceled()
{
    service_.cancelFileUpload(serverId_);
    error_ = false;
    emit taskFinished(this);
}
