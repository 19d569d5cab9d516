#include "Tasks/TaskBase.h"

#include "Log/ZelLog.h"
#include "Model/Application.h"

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
