/*
 * Puts a search line and a drop-down menu with two check marks side by side and passes their
 * changes on. It filters nothing itself: the signals of the line edit and the menu actions are
 * connected straight to the widget's own signals, and whoever listens does the work.
 */
#include "UI/QuorlNetDeviceSearchField.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

QuorlNetDeviceSearchField::QuorlNetDeviceSearchField(QWidget* parent)
    : QWidget(parent)
    , text_(new QLineEdit(this))
    , kinds_(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    text_->setObjectName("searchText");
    text_->setPlaceholderText(QCoreApplication::translate("QuorlNetDeviceSearchField", "Search"));
    text_->setClearButtonEnabled(true);
    layout->addWidget(text_);
    kinds_->setObjectName("searchKinds");
    kinds_->setPopupMode(QToolButton::InstantPopup);
    kinds_->setAutoRaise(true);
    kinds_->setText(QCoreApplication::translate("QuorlNetDeviceSearchField", "Show"));
    auto* menu = new QMenu(kinds_);
    QAction* nodes = menu->addAction(QCoreApplication::translate("QuorlNetDeviceSearchField", "Quorl-Force Devices"));
    QAction* standalone = menu->addAction(QCoreApplication::translate("QuorlNetDeviceSearchField", "Standalone Devices"));
    // Both marks are set before the signals are connected, so nothing is emitted for the initial
    // state; a listener has to start out showing both kinds.
    for (QAction* kind : {nodes, standalone}) {
        kind->setCheckable(true);
        kind->setChecked(true);
    }
    kinds_->setMenu(menu);
    layout->addWidget(kinds_);
    connect(text_, &QLineEdit::textChanged, this, &QuorlNetDeviceSearchField::filterChanged);
    connect(nodes, &QAction::toggled, this, &QuorlNetDeviceSearchField::showQuorlForceDevices);
    connect(standalone, &QAction::toggled, this, &QuorlNetDeviceSearchField::showStandaloneDevices);
}
