#include <QApplication>

#include "File/ZelQtFileName.h"
#include "UI/DepotryStartup.h"

int main(int argc, char** argv)
{
    Zel::UseFileNameEncoding();
    QApplication application(argc, argv);
    return DepotryStartup::Run(application);
}
