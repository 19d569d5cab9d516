#include "UI/ZuvMainWindow.h"

#include "Controller/UIController.h"

ZuvMainWindow::ZuvMainWindow(QWidget* parent, Application& application)
    : QMainWindow(parent)
    , application_(application)
    , controller_(std::make_unique<UIController>(application_))
{
    setWindowTitle(QStringLiteral("Depotry"));
    resize(1024, 640);
}

ZuvMainWindow::~ZuvMainWindow() = default;
