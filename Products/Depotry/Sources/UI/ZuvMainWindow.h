/*
 * Declares the main window and the form that holds its widgets. The form is a plain set of
 * pointers, null until setupUi fills them, and it deletes none of them, since Qt's parent links
 * tie them to the window. The window keeps the form by value beside a reference to the application
 * model. Other code changes the view through the enable, show and select methods, or reaches the
 * parts through the accessors.
 */
#pragma once

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

// Only pointers and references to these classes are used here, so their headers are needed just
// where their members are called.
class AboutDialog;
class Application;
class UIController;
class ZuvServerBank;

// The form of the main window.
class Ui_ZuvMainWindow {
public:
    QAction* actionPreferences = nullptr;
    QAction* actionQuit = nullptr;
    QAction* actionAbout = nullptr;
    QWidget* centralwidget = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QPushButton* listModeButton = nullptr;
    QPushButton* gridModeButton = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QPushButton* smallSizeButton = nullptr;
    QPushButton* mediumSizeButton = nullptr;
    QPushButton* largeSizeButton = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QLabel* label = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    ZuvServerBank* serverBankA = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QLabel* unsyncServers = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QPushButton* leftToRightButton = nullptr;
    QPushButton* rightToLeftButton = nullptr;
    ZuvServerBank* serverBankB = nullptr;
    QMenuBar* menuBar = nullptr;
    QMenu* menuFile = nullptr;
    QMenu* menuHelp = nullptr;
    QButtonGroup* listViewModeButtonGroup = nullptr;
    QButtonGroup* iconSizeButtonGroup = nullptr;

    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);
};

// The client's only main window: the two server panels side by side, the
// out-of-sync indicator and the transfer buttons between them, the view
// buttons above. It owns the controller that drives them.
class ZuvMainWindow : public QMainWindow {
public:
    ZuvMainWindow(QWidget* parent, Application& application);
    ~ZuvMainWindow() override;

    void onPreferences();
    void enableTransfer(bool enable);
    void showUnsync(bool show);
    void selectIconSize(int size);
    void selectViewMode(bool listMode);

    // Dereferences without a test, so it may be called only between the end of the constructor and
    // the start of the destructor.
    UIController& controller() { return *controller_; }
    // Deck 0 is the left panel; any other number gives the right one, with no range check.
    ZuvServerBank& bank(int deck) { return deck == 0 ? *ui_.serverBankA : *ui_.serverBankB; }
    const Ui_ZuvMainWindow& form() const { return ui_; }
    AboutDialog& aboutDialog() { return *about_; }

private:
    Ui_ZuvMainWindow ui_;
    Application& model_;
    // A child of this window, deleted first by its destructor.
    UIController* controller_ = nullptr;
    // Made once in the constructor and freed by Qt as a child of the window.
    AboutDialog* about_ = nullptr;
};
