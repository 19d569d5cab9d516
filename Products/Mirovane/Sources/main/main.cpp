#include "File/ZelQtFileName.h"
#include "System/ZelQuitSignals.h"
#include "UI/QoxApplication.h"
#include "UI/QoxMainwindow/QoxMainWindow.h"

// The application object lives exactly as long as the entry runs; the event
// loop runs only when every service started. SIGTERM and SIGINT then end it
// as its Quit command does.
int main(int argc, char** argv)
{
    Zel::UseFileNameEncoding();
    QoxApplication application(argc, argv);
    Zel::QuitSignals quitSignals([&application] {
        if (QoxMainWindow* window = application.GetMainWindow()) {
            window->OnQuit();
        } else {
            application.Quit();
        }
    });
    if (!application.Init()) {
        return -1;
    }
    quitSignals.Arm();
    return QApplication::exec();
}
