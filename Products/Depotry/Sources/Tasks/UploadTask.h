#pragma once

#include <QPointer>

#include "Tasks/TaskBase.h"

#include "UI/ZuvProgressDialog.h"

// Uploads one local file into a slot; at 100 % the server imports it and
// the upload can no longer be cancelled.
class UploadTask : public TaskBase {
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
    const QUuid& getAffectedServerId() const override { return serverId_; }
    bool isAffectedByServerDisconnect(const QUuid& serverId) const override { return serverId == serverId_; }

    ZuvProgressDialog* dialog() const { return dialog_; }

private slots:
    void uploadVisualProgress(QUuid serverId, int percent);
    void uploadVisualError(QUuid serverId, QString error);
    void uploadVisualFinished(QUuid serverId);
    void userCanceled();

private:
    QPointer<ZuvProgressDialog> dialog_;
    QUuid serverId_;
    bool error_ = false;
    QString errorText_;
    int folderSlot_;
    int fileSlot_;
    QString filePath_;
};
