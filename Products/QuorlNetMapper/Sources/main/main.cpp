#include <memory>

#include "Devices/DeviceManager.h"
#include "File/ZelQtFileName.h"
#include "UI/QUORLMapperApp.h"

int main(int argc, char** argv)
{
    Zel::UseFileNameEncoding();
    auto devices = std::make_unique<DeviceManager>();
    QUORLMapperApp application(argc, argv, devices.get());
    application.Init(argc, argv);
    const int result = QApplication::exec();
    application.DeleteMainWindow();
    devices.reset();
    return result;
}
