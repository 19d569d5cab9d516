#pragma once

#include "Tasks/TaskBase.h"

// Uploads one local file into a slot; at 100 % the server imports it and
// the upload can no longer be cancelled.
class UploadTask : public OneServerTask {
    Q_OBJECT
public:
    UploadTask(Application& application, ZuvMainWindow& mainWindow, ServerConnectionService& service,
               const QUuid& serverId, int folderSlot, int fileSlot, const QString& filePath);
    ~UploadTask() override;

    bool start() override;
    void abort() override;
    bool hasError() const override { return error_; }
    QString getErrorMessage() const override;
    QStringList getErrorDetails() const override;

private slots:
    void uploadVisualProgress(QUuid serverId, int percent);
    void uploadVisualError(QUuid serverId, QString error);
    void uploadVisualFinished(QUuid serverId);
    void userCanceled() override;

private:
    bool error_ = false;
    QString errorText_;
    int folderSlot_;
    int fileSlot_;
    QString filePath_;
};
