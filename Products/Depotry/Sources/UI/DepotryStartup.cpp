#include "UI/DepotryStartup.h"

#include <QApplication>
#include <QDir>
#include <QPixmapCache>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <boost/filesystem/path.hpp>

#include "File/ZelQtFileName.h"
#include "Log/ZelLog.h"
#include "Model/Application.h"
#include "Service/PersistanceService.h"
#include "UI/ZuvMainWindow.h"

namespace {

int gQuitPipe[2] = {-1, -1};

void OnQuitSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gQuitPipe[1], &byte, 1);
    errno = saved;
}

// SIGTERM and SIGINT end the run like a quit from the window, so the
// settings are saved. The handler only writes to a pipe the loop watches.
class QuitOnSignal {
public:
    QuitOnSignal()
    {
        if (::pipe2(gQuitPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            return;
        }
        notifier_ = std::make_unique<QSocketNotifier>(gQuitPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
        struct sigaction action {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, &previousTerm_);
        ::sigaction(SIGINT, &action, &previousInt_);
        installed_ = true;
    }
    ~QuitOnSignal()
    {
        if (installed_) {
            ::sigaction(SIGTERM, &previousTerm_, nullptr);
            ::sigaction(SIGINT, &previousInt_, nullptr);
        }
        notifier_.reset();
        for (int& end : gQuitPipe) {
            if (end >= 0) {
                ::close(end);
                end = -1;
            }
        }
    }
    QuitOnSignal(const QuitOnSignal&) = delete;
    QuitOnSignal& operator=(const QuitOnSignal&) = delete;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previousTerm_ {};
    struct sigaction previousInt_ {};
    bool installed_ = false;
};

} // namespace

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
    const QuitOnSignal quitOnSignal;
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
