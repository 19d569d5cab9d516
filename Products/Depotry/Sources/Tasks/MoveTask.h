#pragma once

#include "Tasks/TaskBase.h"

// Moves one visual to another slot of its folder.
class MoveTask : public OneServerTask {
    Q_OBJECT
public:
    MoveTask(Application& application, ZuvMainWindow& mainWindow, ServerConnectionService& service,
             const QUuid& serverId, int folderSlot, int fromSlot, int toSlot);
    ~MoveTask() override;

    bool start() override;
    void abort() override;
    bool hasError() const override { return error_; }
    QString getErrorMessage() const override;
    QStringList getErrorDetails() const override;

private slots:
    void visualMoveError(QUuid serverId, QString error);
    void visualMoveFinished(QUuid serverId);
    void userCanceled() override;

private:
    void record(const QUuid& serverId, const QString* error);

    bool error_ = false;
    QString errorText_;
    int folderSlot_;
    int fromSlot_;
    int toSlot_;
};
