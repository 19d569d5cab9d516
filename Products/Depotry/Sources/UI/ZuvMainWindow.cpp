/*
 * Builds the main window and joins its buttons to the controller. The constructor runs in a fixed
 * order of resources, setupUi, controller and connections, because the later steps use what the
 * earlier ones made. Clicks on the buttons go straight to UIController, while enableTransfer,
 * showUnsync and the two select methods carry state the other way, onto the widgets. Preferences
 * bypass the controller: onPreferences changes the application model itself and has it stored.
 */
#include "UI/ZuvMainWindow.h"

#include <QCoreApplication>
#include <QIcon>

#include "Controller/UIController.h"
#include "Model/Application.h"
#include "Service/PersistanceService.h"
#include "UI/AboutDialog.h"
#include "UI/DepotryResources.h"
#include "UI/ZuvPreferencesDialog.h"
#include "UI/ZuvServerBank.h"

namespace {

// One string made of adjacent literals, so no comma may stand between them, and a rule that runs
// over two literals needs its own space at the break. Set on the window, it also reaches dialogs
// that have the window as parent, such as the about box, through the QDialog rule. The # selectors
// match object names given in code; renaming a view button in setupUi would cost it its
// transparent look.
const char* const kStyleSheet =
    "QMainWindow, QWidget#centralwidget, QSplitter::handle { background-color: rgb(39,45,52); }\n"
    "QToolBar, QDialog { background-color: rgb(51,58,67); }\n"
    "QListWidget, QTableWidget, QTableView, QTabWidget::pane, QTabWidget > QStackedWidget > QWidget {"
    " background-color: rgb(73,83,96); }\n"
    "QScrollArea { background: transparent; }\n"
    "QLabel { color: white; }\n"
    "QProgressBar { color: white; background-color: rgb(39,44,51); border: 1px solid rgb(137,146,160);"
    " border-radius: 3px; text-align: center; }\n"
    "QProgressBar::chunk { background-color: rgb(63,106,182); border-radius: 2px; }\n"
    "QFrame { border: none; }\n"
    "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(55,63,75), stop:1 rgb(72,83,98));"
    " color: rgb(220,220,220); border: 1px solid rgb(31,35,39); border-radius: 3px; padding: 3px; }\n"
    "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(70,79,91),"
    " stop:1 rgb(93,105,121)); }\n"
    "QPushButton:pressed, QPushButton:checked { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 rgb(40,44,51), stop:1 rgb(28,31,35)); color: white; border: none; }\n"
    "QPushButton#listModeButton, QPushButton#gridModeButton, QPushButton#smallSizeButton,"
    " QPushButton#mediumSizeButton, QPushButton#largeSizeButton, QPushButton#addButton, QPushButton#removeButton,"
    " QPushButton#logoButton { background: transparent; border: none; }\n"
    "QComboBox { background-color: rgb(39,44,51); border: 1px solid rgb(137,146,160); border-radius: 4px;"
    " color: white; min-width: 85px; min-height: 30px; }\n"
    "QComboBox::drop-down { border: none; }\n"
    "QComboBox::down-arrow { image: url(:/icons/Bin/bitmap/icons/combobox-arrows.png); width: 11px; height: 22px; }\n"
    "QComboBox QAbstractItemView::item { min-height: 20px; font-size: 11px; }\n"
    "QComboBox QAbstractItemView::item:selected, QComboBox QAbstractItemView::item:hover {"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(63,106,182), stop:1 rgb(96,151,209)); }\n"
    "QScrollBar:vertical { width: 10px; background: rgb(39,44,51); }\n"
    "QScrollBar:horizontal { height: 10px; background: rgb(39,44,51); }\n"
    "QScrollBar::handle { background: rgb(92,102,115); border-radius: 3px; min-height: 20px; min-width: 20px; }\n"
    "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }\n"
    "QTabBar::tab { background: rgb(51,58,67); color: white; min-width: 100px; min-height: 25px;"
    " border-top-left-radius: 4px; border-top-right-radius: 4px; }\n"
    "QTabBar::tab:selected { background: rgb(73,83,96); }\n"
    "QTabBar::tab:!selected { margin-top: 3px; }\n";

// The checked picture is entered for both Normal and Active, so it stays while the pointer hovers.
// With a null second path only the Off picture exists, and QIcon falls back to it for the checked
// state.
QIcon ToggleIcon(const char* off, const char* on)
{
    QIcon icon;
    icon.addFile(QString::fromLatin1(off), QSize(), QIcon::Normal, QIcon::Off);
    if (on != nullptr) {
        icon.addFile(QString::fromLatin1(on), QSize(), QIcon::Active, QIcon::On);
        icon.addFile(QString::fromLatin1(on), QSize(), QIcon::Normal, QIcon::On);
    }
    return icon;
}

// Returns a button of fixed size owned by parent. The name matters beyond lookup, as the style
// sheet selects by it: the five view buttons are listed there as transparent, while the two arrow
// buttons are not and take the general QPushButton look.
QPushButton* MakeButton(QWidget* parent, const char* name, QSize size, QSize iconSize, const char* off,
                        const char* on, bool checkable)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(size);
    button->setIcon(ToggleIcon(off, on));
    button->setIconSize(iconSize);
    button->setCheckable(checkable);
    button->setFlat(true);
    return button;
}

} // namespace

void Ui_ZuvMainWindow::setupUi(QMainWindow* window)
{
    window->setObjectName(QStringLiteral("ZuvMainWindow"));
    window->resize(1163, 700);
    window->setMinimumSize(1163, 700);
    window->setWindowIcon(QIcon(QStringLiteral(":/icons/Depotry.png")));
    window->setStyleSheet(QString::fromLatin1(kStyleSheet));
    actionPreferences = new QAction(window);
    actionPreferences->setObjectName(QStringLiteral("actionPreferences"));
    actionQuit = new QAction(window);
    actionQuit->setObjectName(QStringLiteral("actionQuit"));
    actionAbout = new QAction(window);
    actionAbout->setObjectName(QStringLiteral("actionAbout"));

    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    horizontalLayout = new QHBoxLayout(centralwidget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(6, 6, 6, 6);
    // This layout and the ones below start without a parent. Each gets one when addLayout puts it
    // into an outer layout, up to horizontalLayout on centralwidget, so a layout left out of that
    // chain would be neither placed nor freed with the window.
    verticalLayout_3 = new QVBoxLayout();
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));

    const QSize tool(35, 35);
    horizontalLayout_4 = new QHBoxLayout();
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setSpacing(20);
    horizontalLayout_4->setContentsMargins(0, 0, 6, 0);
    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(3);
    listModeButton = MakeButton(centralwidget, "listModeButton", tool, tool, ":/icons/Bin/bitmap/icons/list.png",
                                ":/icons/Bin/bitmap/icons/list_frame.png", true);
    gridModeButton = MakeButton(centralwidget, "gridModeButton", tool, tool, ":/icons/Bin/bitmap/icons/grid.png",
                                ":/icons/Bin/bitmap/icons/grid_frame.png", true);
    horizontalLayout_3->addWidget(listModeButton);
    horizontalLayout_3->addWidget(gridModeButton);
    horizontalLayout_4->addLayout(horizontalLayout_3);
    horizontalLayout_5 = new QHBoxLayout();
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setSpacing(3);
    smallSizeButton = MakeButton(centralwidget, "smallSizeButton", tool, tool, ":/icons/Bin/bitmap/icons/imageS.png",
                                 ":/icons/Bin/bitmap/icons/imageS_frame.png", true);
    smallSizeButton->setAutoExclusive(true);
    mediumSizeButton = MakeButton(centralwidget, "mediumSizeButton", tool, tool, ":/icons/Bin/bitmap/icons/imageM.png",
                                  ":/icons/Bin/bitmap/icons/imageM_frame.png", true);
    largeSizeButton = MakeButton(centralwidget, "largeSizeButton", tool, tool, ":/icons/Bin/bitmap/icons/imageL.png",
                                 ":/icons/Bin/bitmap/icons/imageL_frame.png", true);
    horizontalLayout_5->addWidget(smallSizeButton);
    horizontalLayout_5->addWidget(mediumSizeButton);
    horizontalLayout_5->addWidget(largeSizeButton);
    horizontalLayout_4->addLayout(horizontalLayout_5);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_4->addItem(horizontalSpacer);
    label = new QLabel(centralwidget);
    label->setObjectName(QStringLiteral("label"));
    label->setPixmap(QPixmap(QStringLiteral(":/bitmaps/Bin/bitmap/bitmaps/zelkorLogo.png")));
    horizontalLayout_4->addWidget(label);
    verticalLayout_3->addLayout(horizontalLayout_4);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    serverBankA = new ZuvServerBank(centralwidget);
    serverBankA->setObjectName(QStringLiteral("serverBankA"));
    serverBankA->setMinimumSize(526, 610);
    horizontalLayout_2->addWidget(serverBankA);
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(10);
    horizontalLayout_6 = new QHBoxLayout();
    horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
    // An expanding spacer on each side keeps the 60 x 60 indicator centred in the narrow column;
    // the arrow buttons below are centred the same way.
    horizontalLayout_6->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    unsyncServers = new QLabel(centralwidget);
    unsyncServers->setObjectName(QStringLiteral("unsyncServers"));
    unsyncServers->setFixedSize(60, 60);
    unsyncServers->setPixmap(QPixmap(QStringLiteral(":/icons/Bin/bitmap/icons/unsynced.png")));
    horizontalLayout_6->addWidget(unsyncServers);
    horizontalLayout_6->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout_6);
    // This spacer and the one after the buttons share the spare height, so the arrows sit midway
    // between the indicator and the bottom.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_7 = new QHBoxLayout();
    horizontalLayout_7->setObjectName(QStringLiteral("horizontalLayout_7"));
    horizontalLayout_7->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_4 = new QVBoxLayout();
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->setContentsMargins(1, 0, 0, 0);
    const QSize transfer(65, 50);
    const QSize arrow(50, 50);
    leftToRightButton = MakeButton(centralwidget, "leftToRightButton", transfer, arrow,
                                   ":/icons/Bin/bitmap/icons/leftToRight.png", nullptr, false);
    leftToRightButton->setEnabled(false);
    rightToLeftButton = MakeButton(centralwidget, "rightToLeftButton", transfer, arrow,
                                   ":/icons/Bin/bitmap/icons/rightToLeft.png", nullptr, false);
    rightToLeftButton->setEnabled(false);
    verticalLayout_4->addWidget(leftToRightButton);
    verticalLayout_4->addWidget(rightToLeftButton);
    horizontalLayout_7->addLayout(verticalLayout_4);
    horizontalLayout_7->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout_7);
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_2->addLayout(verticalLayout);
    serverBankB = new ZuvServerBank(centralwidget);
    serverBankB->setObjectName(QStringLiteral("serverBankB"));
    serverBankB->setMinimumSize(526, 610);
    horizontalLayout_2->addWidget(serverBankB);
    // Items 0 and 2 are the panels and item 1 is the column between them, which keeps stretch 0,
    // so extra width goes to the panels in equal parts. At the minimum width of 1163 the margins
    // take 12 and the panels 2 x 526 = 1052, leaving 99 for the column and the spacing.
    horizontalLayout_2->setStretch(0, 1);
    horizontalLayout_2->setStretch(2, 1);
    verticalLayout_3->addLayout(horizontalLayout_2);
    verticalLayout_3->setStretch(1, 1);
    horizontalLayout->addLayout(verticalLayout_3);
    window->setCentralWidget(centralwidget);

    menuBar = new QMenuBar(window);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuFile = new QMenu(menuBar);
    menuFile->setObjectName(QStringLiteral("menuFile"));
    menuHelp = new QMenu(menuBar);
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    window->setMenuBar(menuBar);
    menuBar->addAction(menuFile->menuAction());
    menuBar->addAction(menuHelp->menuAction());
    menuFile->addAction(actionPreferences);
    menuFile->addAction(actionQuit);
    menuHelp->addAction(actionAbout);

    // Button groups are exclusive by default, so checking one button clears the others of its set.
    // All five view buttons share centralwidget as parent; the two groups are what keeps a size
    // click from clearing the view mode.
    listViewModeButtonGroup = new QButtonGroup(window);
    listViewModeButtonGroup->setObjectName(QStringLiteral("listViewModeButtonGroup"));
    listViewModeButtonGroup->addButton(listModeButton);
    listViewModeButtonGroup->addButton(gridModeButton);
    iconSizeButtonGroup = new QButtonGroup(window);
    iconSizeButtonGroup->setObjectName(QStringLiteral("iconSizeButtonGroup"));
    iconSizeButtonGroup->addButton(smallSizeButton);
    iconSizeButtonGroup->addButton(mediumSizeButton);
    iconSizeButtonGroup->addButton(largeSizeButton);

    retranslateUi(window);
    QObject::connect(actionQuit, SIGNAL(triggered()), window, SLOT(close()));
    // Looks for slots named after a child object and its signal, so it has to follow every
    // setObjectName above.
    QMetaObject::connectSlotsByName(window);
}

// Creates no widgets, so it can run again after a change of language; setupUi must have filled the
// pointers first.
void Ui_ZuvMainWindow::retranslateUi(QMainWindow* window)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("ZuvMainWindow", text); };
    window->setWindowTitle(tr("Zelkor Depotry"));
    actionPreferences->setText(tr("Preferences..."));
    // The key text is translated as well, so a translation must still be a sequence that
    // QKeySequence can parse.
    actionPreferences->setShortcut(QKeySequence(tr("Ctrl+P")));
    actionQuit->setText(tr("Quit"));
    actionQuit->setShortcut(QKeySequence(tr("Ctrl+Q")));
    actionAbout->setText(tr("About..."));
    for (QPushButton* button : {listModeButton, gridModeButton, smallSizeButton, mediumSizeButton, largeSizeButton,
                                leftToRightButton, rightToLeftButton}) {
        button->setText(QString());
    }
    label->setText(QString());
    label->setPixmap(QPixmap(QStringLiteral(":/bitmaps/Bin/bitmap/bitmaps/zelkorLogo.png")));
    unsyncServers->setToolTip(tr("Content of both servers is not fully in sync"));
    menuFile->setTitle(tr("File"));
    menuHelp->setTitle(tr("Help"));
}

// Keeps a reference to application, not a copy, so that object must outlive the window.
ZuvMainWindow::ZuvMainWindow(QWidget* parent, Application& application)
    : QMainWindow(parent, Qt::WindowFlags())
    , model_(application)
{
    // Comes before setupUi, which loads pictures from resource paths; a path that cannot be found
    // gives an empty picture and no error.
    DepotryResources::Register();
    ui_.setupUi(this);
    // One button of each exclusive group is checked from the start. A click on a checked button
    // does not clear it, so each set keeps a choice.
    ui_.listModeButton->setChecked(true);
    ui_.smallSizeButton->setChecked(true);
    // While the controller's constructor runs, controller_ and about_ are still null, so it must
    // not call controller() or aboutDialog() on the window; the widgets in ui_ are ready by then.
    controller_ = new UIController(model_, *this, *ui_.serverBankA, *ui_.serverBankB);
    connect(ui_.leftToRightButton, &QPushButton::clicked, controller_, &UIController::transferFromServerA);
    connect(ui_.rightToLeftButton, &QPushButton::clicked, controller_, &UIController::transferFromServerB);
    // clicked fires for user clicks and not for setChecked, so selectIconSize and selectViewMode
    // can update the buttons without calling the controller back.
    connect(ui_.listModeButton, &QPushButton::clicked, controller_, &UIController::setListMode);
    connect(ui_.gridModeButton, &QPushButton::clicked, controller_, &UIController::setGridMode);
    connect(ui_.smallSizeButton, &QPushButton::clicked, controller_, &UIController::setSmallSize);
    connect(ui_.mediumSizeButton, &QPushButton::clicked, controller_, &UIController::setMediumSize);
    connect(ui_.largeSizeButton, &QPushButton::clicked, controller_, &UIController::setLargeSize);
    // The pointer form of connect accepts an ordinary member function, which onPreferences is, as
    // the class has no Q_OBJECT.
    connect(ui_.actionPreferences, &QAction::triggered, this, &ZuvMainWindow::onPreferences);
    about_ = new AboutDialog(this);
    connect(ui_.actionAbout, &QAction::triggered, about_, &QDialog::exec);
    // setupUi has already disabled both arrows; repeating it after the controller is built makes
    // them start disabled whatever the controller's constructor did.
    enableTransfer(false);
}

// Left to Qt, the controller would be deleted in the QWidget destructor, after ui_ and the other
// members of this class are gone.
ZuvMainWindow::~ZuvMainWindow()
{
    // The controller first: it stops discovery and drops every connection
    // while the panels it drives still stand.
    delete controller_;
    // Deleting a QObject takes it off its parent's child list, so the QWidget destructor does not
    // delete it a second time.
    controller_ = nullptr;
}

void ZuvMainWindow::onPreferences()
{
    auto* dialog = new ZuvPreferencesDialog(model_.warningLevel, this);
    // The dialog works on its own copy of the level, so Cancel leaves the model as it was. On OK
    // the model changes first, because persistApplication is handed the whole model.
    if (dialog->exec() == QDialog::Accepted) {
        model_.warningLevel = dialog->warningLevel();
        PersistanceService::persistApplication(model_);
    }
    // The window is the parent and would otherwise keep one finished dialog per visit until it is
    // destroyed itself.
    delete dialog;
}

void ZuvMainWindow::enableTransfer(bool enable)
{
    ui_.leftToRightButton->setEnabled(enable);
    ui_.rightToLeftButton->setEnabled(enable);
}

// setupUi leaves the label visible, so it takes a call with false to hide it.
void ZuvMainWindow::showUnsync(bool show)
{
    ui_.unsyncServers->setVisible(show);
}

// A value other than SmallIcons and MediumIcons picks the large button. iconSizeButtonGroup clears
// the one checked before.
void ZuvMainWindow::selectIconSize(int size)
{
    (size == SmallIcons ? ui_.smallSizeButton : size == MediumIcons ? ui_.mediumSizeButton : ui_.largeSizeButton)
        ->setChecked(true);
}

// Checking one button is enough, as listViewModeButtonGroup clears the other.
void ZuvMainWindow::selectViewMode(bool listMode)
{
    (listMode ? ui_.listModeButton : ui_.gridModeButton)->setChecked(true);
}
