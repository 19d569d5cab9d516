#pragma once

#include <QPointer>

#include <utility>
#include <vector>

#include "Tasks/TaskBase.h"

#include "UI/ZuvProgressDialog.h"

// Removes visuals from one server; every result advances the dialog.
class RemoveTask : public TaskBase {
    Q_OBJECT
public:
    struct RemoveState {
        int folderSlot = 0;
        int fileSlot = 0;
        bool done = false;
        bool failed = false;
        QString error;
    };

    RemoveTask(Application& application, ZuvMainWindow& mainWindow, ServerConnectionService& service,
               const QUuid& serverId, const std::vector<std::pair<int, int>>& visuals);
    ~RemoveTask() override;

    bool start() override;
    void abort() override;
    bool hasError() const override;
    QString getErrorMessage() const override;
    QStringList getErrorDetails() const override;
    const QUuid& getAffectedServerId() const override { return serverId_; }
    bool isAffectedByServerDisconnect(const QUuid& serverId) const override { return serverId == serverId_; }

    ZuvProgressDialog* dialog() const { return dialog_; }

private slots:
    void visualRemoveError(QUuid serverId, int folderSlot, int fileSlot, QString error);
    void visualRemoveFinished(QUuid serverId, int folderSlot, int fileSlot);
    void userCanceled();

private:
    void record(const QUuid& serverId, int folderSlot, int fileSlot, const QString* error);

    QPointer<ZuvProgressDialog> dialog_;
    QUuid serverId_;
    std::vector<RemoveState> states_;
};
