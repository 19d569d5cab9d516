/*
 * Creates the main window right after the QApplication base, because widgets need an application
 * object, and hands file-open events to it. While there is no window, event() stores the path in
 * the static fields, and Init() opens it after showing the window, then clears the flag so a
 * second call does not reopen it.
 */
#include "UI/QUORLMapperApp.h"

#include <QFileOpenEvent>

#include "File/ZelQtFileName.h"
#include "UI/QUORLMMain.h"

QUORLMapperApp::QUORLMapperApp(int& argc, char** argv, DeviceManager* devices)
    : QApplication(argc, argv)
    , mainWindow_(std::make_unique<QUORLMMain>(argc, argv, this, devices))
{
}

// Defaulted here, where QUORLMMain is a complete type, as unique_ptr needs in order to delete it.
QUORLMapperApp::~QUORLMapperApp() = default;

void QUORLMapperApp::DeleteMainWindow()
{
    mainWindow_.reset();
}

void QUORLMapperApp::Init(int /*argc*/, char** /*argv*/)
{
    mainWindow_->showNormal();
    if (launchWithMappingFile) {
        mainWindow_->OpenFile(Zel::QtFileName(mappingFileName));
        launchWithMappingFile = false;
    }
}

bool QUORLMapperApp::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        const QString file = static_cast<QFileOpenEvent*>(event)->file();
        if (mainWindow_) {
            mainWindow_->OpenFile(file);
        } else {
            mappingFileName = Zel::FileSystemPath(file).native();
            launchWithMappingFile = true;
        }
    }
    return QApplication::event(event);
}
