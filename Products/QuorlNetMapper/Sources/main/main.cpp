#include <memory>

#include "Devices/DeviceManager.h"
#include "File/ZelQtFileName.h"
#include "System/ZelQuitSignals.h"
#include "UI/QUORLMapperApp.h"

// SIGTERM and SIGINT end the run as the Exit command does: the window goes,
// then the device manager, whose server tells the other servers it closes.
int main(int argc, char** argv)
{
    Zel::UseFileNameEncoding();
    auto devices = std::make_unique<DeviceManager>();
    QUORLMapperApp application(argc, argv, devices.get());
    Zel::QuitSignals quitSignals([] { QCoreApplication::quit(); });
    application.Init(argc, argv);
    quitSignals.Arm();
    const int result = QApplication::exec();
    application.DeleteMainWindow();
    devices.reset();
    return result;
}
