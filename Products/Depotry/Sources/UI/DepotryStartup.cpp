#include "UI/DepotryStartup.h"

#include <QApplication>
#include <QDir>
#include <QPixmapCache>
#include <QStandardPaths>

#include <memory>

#include <boost/filesystem/path.hpp>

#include "File/ZelQtFileName.h"
#include "Log/ZelLog.h"
#include "Model/Application.h"
#include "Service/PersistanceService.h"
#include "System/ZelQuitSignals.h"
#include "UI/ZuvMainWindow.h"

QString DepotryStartup::MakeLogFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty()) {
        base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    }
    if (base.isEmpty()) {
        return {};
    }
    const QString folder = QDir(base + QStringLiteral("/logs")).absolutePath();
    if (!QDir().mkpath(folder)) {
        return {};
    }
    return folder;
}

int DepotryStartup::Run(QApplication& application)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Zelkor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Depotry"));
    QCoreApplication::setApplicationName(QStringLiteral("Depotry"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    const QString logFolder = MakeLogFolder();
    if (!logFolder.isEmpty()) {
        Zel::Singleton<Zel::Log>::Create(
            Zel::FileSystemPath(QDir(logFolder).filePath(QStringLiteral("Depotry.log"))).native());
    }

    ZEL_LOG_INFO("Depotry %s started", QCoreApplication::applicationVersion().toUtf8().constData());
    // SIGTERM and SIGINT end the run like a quit from the window, so the
    // settings are saved.
    Zel::QuitSignals quitSignals([] { QCoreApplication::quit(); });
    quitSignals.Arm();
    int exitCode = 0;
    {
        Application model;
        PersistanceService::loadApplication(model);
        QPixmapCache::setCacheLimit(40960);
        {
            auto window = std::make_unique<ZuvMainWindow>(nullptr, model);
            window->show();
            exitCode = application.exec();
            PersistanceService::persistApplication(model);
        }
    }
    // Every line of the run reaches the file before the process ends.
    if (Zel::Singleton<Zel::Log>::instance_) {
        Zel::Singleton<Zel::Log>::instance_->Shutdown();
    }
    return exitCode;
}
