/*
 * Keeps five toggle buttons and their actions in the same state and carries the full-screen choice
 * over between runs. ReadSettings comes first because Init puts the value it read into the button
 * and the action; WriteSettings later saves the button's live state. The two-way connections come
 * to rest because toggled is sent only when a state really changes.
 */
#include "UI/QoxToolbarController.h"

#include <QSettings>

#include "ui_QoxMainWindow.h"

void QoxToolbarController::ReadSettings(QSettings* settings)
{
    if (settings != nullptr)
        globalFullScreen_ = settings->value(QLatin1String(kGlobalFullScreenKey), QString()).toBool();
}

void QoxToolbarController::Init(QoxMainWindow* window, Ui_QoxMainWindow* form, QoxOutputManager* manager)
{
    window_ = window;
    form_ = form;
    manager_ = manager;
    Ui_QoxMainWindow& f = *form_;
    f.showBrowserButton->setCheckable(true);
    f.showInfoButton->setCheckable(true);
    f.globalSnapButton->setCheckable(true);
    f.globalFullScreenButton->setCheckable(true);
    f.showInfoButton->hide();
    f.globalFullScreenButton->setChecked(globalFullScreen_);
    // The remembered state shows while the engine stays in the mode the
    // application launched it in, until the user toggles again.
    const bool blocked = f.actionGo_Fullscreen->blockSignals(true);
    // Signals are blocked so that no listener takes the restored state for a toggle by the user;
    // the previous blocking state is put back afterwards.
    f.actionGo_Fullscreen->setChecked(globalFullScreen_);
    f.actionGo_Fullscreen->blockSignals(blocked);

    connect(f.showBrowserButton, &QPushButton::toggled, f.actionShow_Browser, &QAction::setChecked);
    connect(f.showInfoButton, &QPushButton::toggled, f.actionShow_Info, &QAction::setChecked);
    connect(f.globalSnapButton, &QPushButton::toggled, f.actionSnap, &QAction::setChecked);
    connect(f.globalLinkButton, &QPushButton::toggled, f.actionLink, &QAction::setChecked);
    connect(f.globalFullScreenButton, &QPushButton::toggled, f.actionGo_Fullscreen, &QAction::setChecked);
    connect(f.actionShow_Browser, &QAction::toggled, f.showBrowserButton, &QPushButton::setChecked);
    connect(f.actionShow_Info, &QAction::toggled, f.showInfoButton, &QPushButton::setChecked);
    connect(f.actionSnap, &QAction::toggled, f.globalSnapButton, &QPushButton::setChecked);
    connect(f.actionLink, &QAction::toggled, f.globalLinkButton, &QPushButton::setChecked);
    connect(f.actionGo_Fullscreen, &QAction::toggled, f.globalFullScreenButton, &QPushButton::setChecked);
    // This has to follow the connections, since the action's toggled signal is what checks
    // globalSnapButton.
    f.actionSnap->setChecked(true);
}

void QoxToolbarController::WriteSettings(QSettings* settings)
{
    // Before Init there is no button to read, so the stored value stays as it is.
    if (settings != nullptr && form_ != nullptr)
        settings->setValue(QLatin1String(kGlobalFullScreenKey), form_->globalFullScreenButton->isChecked());
}
