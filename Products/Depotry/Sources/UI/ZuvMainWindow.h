#pragma once

#include <QMainWindow>

#include <memory>

class Application;
class UIController;
class ZuvServerBank;

// The client's main window; it owns the controller that drives the servers.
class ZuvMainWindow : public QMainWindow {
    Q_OBJECT
public:
    ZuvMainWindow(QWidget* parent, Application& application);
    ~ZuvMainWindow() override;

    UIController& controller() { return *controller_; }
    ZuvServerBank& bank(int deck) { return deck == 0 ? *deckA_ : *deckB_; }

public slots:
    void showPreferences();
    void showAbout();

private:
    Application& application_;
    // Owned by the window's widget tree; made before the controller, which they outlive.
    ZuvServerBank* deckA_ = nullptr;
    ZuvServerBank* deckB_ = nullptr;
    std::unique_ptr<UIController> controller_;
};
