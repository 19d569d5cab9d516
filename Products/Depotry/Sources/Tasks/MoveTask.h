#pragma once

#include <QPointer>

#include "Tasks/TaskBase.h"

#include "UI/ZuvProgressDialog.h"

// Moves one visual to another slot of its folder.
class MoveTask : public TaskBase {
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
    const QUuid& getAffectedServerId() const override { return serverId_; }
    bool isAffectedByServerDisconnect(const QUuid& serverId) const override { return serverId == serverId_; }

    ZuvProgressDialog* dialog() const { return dialog_; }

private slots:
    void visualMoveError(QUuid serverId, QString error);
    void visualMoveFinished(QUuid serverId);
    void userCanceled();

private:
    void record(const QUuid& serverId, const QString* error);

    QPointer<ZuvProgressDialog> dialog_;
    QUuid serverId_;
    bool error_ = false;
    QString errorText_;
    int folderSlot_;
    int fromSlot_;
    int toSlot_;
};
