#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

class Application;
class ServerConnectionService;
class ZuvMainWindow;

// One user operation on a server's library. The owner starts it, and when
// it has emitted taskFinished reads its report and deletes it.
class TaskBase : public QObject {
    Q_OBJECT
public:
    TaskBase(Application& application, ZuvMainWindow& mainWindow, ServerConnectionService& service);

    virtual bool start() = 0;
    virtual void abort() = 0;
    virtual bool hasError() const = 0;
    virtual QString getErrorMessage() const = 0;
    virtual QStringList getErrorDetails() const = 0;
    virtual const QUuid& getAffectedServerId() const = 0;
    virtual bool isAffectedByServerDisconnect(const QUuid& serverId) const = 0;

    // Slot numbers as messages write them: at least three digits.
    static QString slotText(int slot);

signals:
    void taskFinished(TaskBase* task);

protected:
    // The name of the connected server with the id, empty when unknown.
    QString serverName(const QUuid& id) const;
    // Whether a notification is for the server; logs the ones that are not.
    static bool isFor(const QUuid& expected, const QUuid& notified);

    Application& application_;
    ZuvMainWindow& mainWindow_;
    ServerConnectionService& service_;
};
