#include "Tasks/TaskBase.h"

#include "Log/ZelLog.h"
#include "Model/Application.h"
#include "UI/ZuvMainWindow.h"
#include "UI/ZuvProgressDialog.h"

TaskBase::TaskBase(Application& application, ZuvMainWindow& mainWindow, ServerConnectionService& service)
    : application_(application)
    , mainWindow_(mainWindow)
    , service_(service)
{
}

QString TaskBase::slotText(int slot)
{
    return QStringLiteral("%1").arg(slot, 3, 10, QLatin1Char('0'));
}

QString TaskBase::serverName(const QUuid& id) const
{
    return application_.server(id).name;
}

bool TaskBase::isFor(const QUuid& expected, const QUuid& notified)
{
    if (notified != expected) {
        ZEL_LOG_INFO("Invalid server id in notification %s", notified.toString().toUtf8().constData());
        return false;
    }
    return true;
}

OneServerTask::OneServerTask(Application& application, ZuvMainWindow& mainWindow, ServerConnectionService& service,
                             const QUuid& serverId)
    : TaskBase(application, mainWindow, service)
    , serverId_(serverId)
{
}

OneServerTask::~OneServerTask()
{
    if (dialog_) {
        disconnect(dialog_, nullptr, this, nullptr);
        delete dialog_;
    }
}

void OneServerTask::openDialog(const QString& label, const QString& title, bool autoClose)
{
    dialog_ = new ZuvProgressDialog(label, autoClose, &mainWindow_);
    dialog_->setWindowTitle(title);
    connect(dialog_, SIGNAL(rejected()), this, SLOT(userCanceled()));
    dialog_->setModal(true);
}
