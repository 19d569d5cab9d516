#include "Tasks/RemoveTask.h"

#include <algorithm>

#include "Service/ServerConnectionService.h"
#include "UI/ZuvMainWindow.h"
#include "UI/ZuvProgressDialog.h"

RemoveTask::RemoveTask(Application& application, ZuvMainWindow& mainWindow, ServerConnectionService& service,
                       const QUuid& serverId, const std::vector<std::pair<int, int>>& visuals)
    : OneServerTask(application, mainWindow, service, serverId)
{
    for (const auto& [folder, file] : visuals) {
        states_.push_back(RemoveState{folder, file, false, false, {}});
    }
}

RemoveTask::~RemoveTask()
{
    if (dialog_) {
        disconnect(&service_, SIGNAL(visualRemoveError(QUuid, int, int, QString)), this,
                   SLOT(visualRemoveError(QUuid, int, int, QString)));
        disconnect(&service_, SIGNAL(visualRemoveFinished(QUuid, int, int)), this,
                   SLOT(visualRemoveFinished(QUuid, int, int)));
    }
}

bool RemoveTask::start()
{
    openDialog(tr("Removing visuals"), tr("Removing..."), true);
    connect(&service_, SIGNAL(visualRemoveError(QUuid, int, int, QString)), this,
            SLOT(visualRemoveError(QUuid, int, int, QString)));
    connect(&service_, SIGNAL(visualRemoveFinished(QUuid, int, int)), this,
            SLOT(visualRemoveFinished(QUuid, int, int)));
    dialog_->increaseMaximum(states_.size(), true);
    std::vector<std::pair<int, int>> visuals;
    for (const RemoveState& state : states_) {
        visuals.emplace_back(state.folderSlot, state.fileSlot);
    }
    service_.removeVisualsFromServer(serverId_, visuals);
    return true;
}

void RemoveTask::abort()
{
    states_.clear();
    if (dialog_) {
        dialog_->hide();
    }
    emit taskFinished(this);
}

bool RemoveTask::hasError() const
{
    return std::any_of(states_.begin(), states_.end(), [](const RemoveState& state) { return state.failed; });
}

QString RemoveTask::getErrorMessage() const
{
    const auto failed = std::count_if(states_.begin(), states_.end(), [](const RemoveState& state) { return state.failed; });
    return tr("Failed to remove %1 visuals from a total of %2.").arg(failed).arg(states_.size());
}

QStringList RemoveTask::getErrorDetails() const
{
    QStringList details;
    const QString name = serverName(serverId_);
    for (const RemoveState& state : states_) {
        if (state.failed) {
            details << tr("Remove visual %1 in folder %2 on server \"%3\" failed: %4.")
                           .arg(slotText(state.fileSlot), slotText(state.folderSlot), name, state.error);
        }
    }
    return details;
}

void RemoveTask::record(const QUuid& serverId, int folderSlot, int fileSlot, const QString* error)
{
    if (!isFor(serverId_, serverId)) {
        return;
    }
    const auto found = std::find_if(states_.begin(), states_.end(), [&](const RemoveState& state) {
        return state.folderSlot == folderSlot && state.fileSlot == fileSlot;
    });
    if (found != states_.end()) {
        found->done = true;
        if (error != nullptr) {
            found->failed = true;
            found->error = *error;
        }
        if (dialog_) {
            dialog_->setValue(dialog_->value() + 1);
        }
    }
    if (dialog_ && dialog_->isFinished()) {
        emit taskFinished(this);
    }
}

void RemoveTask::visualRemoveError(QUuid serverId, int folderSlot, int fileSlot, QString error)
{
    record(serverId, folderSlot, fileSlot, &error);
}

void RemoveTask::visualRemoveFinished(QUuid serverId, int folderSlot, int fileSlot)
{
    record(serverId, folderSlot, fileSlot, nullptr);
}

void RemoveTask::userCanceled()
{
    service_.cancelRemoveVisualsFromServer(serverId_);
    emit taskFinished(this);
}
