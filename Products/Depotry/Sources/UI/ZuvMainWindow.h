#pragma once

#include <QMainWindow>

#include <memory>

class Application;
class UIController;

// The client's main window; it owns the controller that drives the servers.
class ZuvMainWindow : public QMainWindow {
    Q_OBJECT
public:
    ZuvMainWindow(QWidget* parent, Application& application);
    ~ZuvMainWindow() override;

    UIController& controller() { return *controller_; }

public slots:
    void showPreferences();
    void showAbout();

private:
    Application& application_;
    std::unique_ptr<UIController> controller_;
};
