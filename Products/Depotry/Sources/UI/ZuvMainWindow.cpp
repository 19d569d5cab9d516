#include "UI/ZuvMainWindow.h"

#include <QMenu>
#include <QMenuBar>

#include "Controller/UIController.h"
#include "Model/Application.h"
#include "Service/PersistanceService.h"
#include "Tasks/TaskBase.h"
#include "UI/AboutDialog.h"
#include "UI/ZuvPreferencesDialog.h"

ZuvMainWindow::ZuvMainWindow(QWidget* parent, Application& application)
    : QMainWindow(parent)
    , application_(application)
    , controller_(std::make_unique<UIController>(application_, *this))
{
    setWindowTitle(QStringLiteral("Depotry"));
    resize(1024, 640);
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    QAction* preferences = edit->addAction(tr("Preferences..."), this, SLOT(showPreferences()));
    preferences->setObjectName(QStringLiteral("actionPreferences"));
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* about = help->addAction(tr("About..."), this, SLOT(showAbout()));
    about->setObjectName(QStringLiteral("actionAbout"));
}

ZuvMainWindow::~ZuvMainWindow() = default;

void ZuvMainWindow::showPreferences()
{
    ZuvPreferencesDialog dialog(application_.warningLevel, this);
    if (dialog.exec() == QDialog::Accepted) {
        application_.warningLevel = dialog.warningLevel();
        PersistanceService::persistApplication(application_);
    }
}

void ZuvMainWindow::showAbout()
{
    AboutDialog dialog(this);
    dialog.exec();
}
