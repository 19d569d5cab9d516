#include "File/ZelQtFileName.h"
#include "UI/QoxApplication.h"

// The application object lives exactly as long as the entry runs; the event
// loop runs only when every service started.
int main(int argc, char** argv)
{
    Zel::UseFileNameEncoding();
    QoxApplication application(argc, argv);
    if (!application.Init()) {
        return -1;
    }
    return QApplication::exec();
}
