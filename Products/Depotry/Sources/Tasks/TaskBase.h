#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "UI/ZuvProgressDialog.h"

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

// A task on one server's library, shown in a progress dialog of its own
// whose Cancel calls userCanceled.
class OneServerTask : public TaskBase {
    Q_OBJECT
public:
    OneServerTask(Application& application, ZuvMainWindow& mainWindow, ServerConnectionService& service,
                  const QUuid& serverId);
    ~OneServerTask() override;

    const QUuid& getAffectedServerId() const override { return serverId_; }
    bool isAffectedByServerDisconnect(const QUuid& serverId) const override { return serverId == serverId_; }

    ZuvProgressDialog* dialog() const { return dialog_; }

protected slots:
    virtual void userCanceled() = 0;

protected:
    // Makes the modal dialog; the task fills in its steps.
    void openDialog(const QString& label, const QString& title, bool autoClose);

    const QUuid serverId_;
    QPointer<ZuvProgressDialog> dialog_;
};
