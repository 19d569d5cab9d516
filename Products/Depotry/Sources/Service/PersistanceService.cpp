/*
 * Moves the preferences between the model and an INI file; loading and saving must agree on the
 * path and on the three key names.
 */
#include "Service/PersistanceService.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include "Model/Application.h"

namespace {

// The folder depends on the application's name, which therefore has to be set before the first
// load or save.
QString SettingsFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("settings.ini"));
}

} // namespace

void PersistanceService::loadApplication(Application& application)
{
    const QSettings settings(SettingsFile(), QSettings::IniFormat);
    // Missing entries fall back to medium icons, list mode off and all warnings on.
    application.iconSize = settings.value(QStringLiteral("selectedIconSize"), 1).toInt();
    application.listMode = settings.value(QStringLiteral("selectedViewMode"), false).toBool();
    application.warningLevel =
        settings.value(QStringLiteral("warningLevel"), static_cast<unsigned>(Application::kAllWarnings)).toUInt();
}

void PersistanceService::persistApplication(Application& application)
{
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    // Drops keys that are not written again below.
    settings.clear();
    settings.setValue(QStringLiteral("selectedIconSize"), application.iconSize);
    settings.setValue(QStringLiteral("selectedViewMode"), application.listMode);
    settings.setValue(QStringLiteral("warningLevel"), static_cast<unsigned>(application.warningLevel));
    // Writes the file now instead of leaving it to a later moment.
    settings.sync();
}
