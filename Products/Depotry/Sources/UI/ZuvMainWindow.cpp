#include "UI/ZuvMainWindow.h"

#include <QMenu>
#include <QHBoxLayout>
#include <QMenuBar>

#include "Controller/UIController.h"
#include "Model/Application.h"
#include "Service/PersistanceService.h"
#include "Tasks/TaskBase.h"
#include "UI/AboutDialog.h"
#include "UI/ZuvPreferencesDialog.h"
#include "UI/ZuvServerBank.h"

ZuvMainWindow::ZuvMainWindow(QWidget* parent, Application& application)
    : QMainWindow(parent)
    , application_(application)
{
    setWindowTitle(QStringLiteral("Depotry"));
    resize(1024, 640);
    auto* central = new QWidget(this);
    auto* panels = new QHBoxLayout(central);
    deckA_ = new ZuvServerBank(central);
    deckA_->setObjectName(QStringLiteral("deckA"));
    deckB_ = new ZuvServerBank(central);
    deckB_->setObjectName(QStringLiteral("deckB"));
    panels->addWidget(deckA_);
    panels->addWidget(deckB_);
    setCentralWidget(central);
    controller_ = std::make_unique<UIController>(application_, *this);
    controller_->attachBanks(*deckA_, *deckB_);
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
