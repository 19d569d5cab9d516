#pragma once

#include <utility>
#include <vector>

#include "Tasks/TaskBase.h"

// Removes visuals from one server; every result advances the dialog.
class RemoveTask : public OneServerTask {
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

private slots:
    void visualRemoveError(QUuid serverId, int folderSlot, int fileSlot, QString error);
    void visualRemoveFinished(QUuid serverId, int folderSlot, int fileSlot);
    void userCanceled() override;

private:
    void record(const QUuid& serverId, int folderSlot, int fileSlot, const QString* error);

    std::vector<RemoveState> states_;
};
