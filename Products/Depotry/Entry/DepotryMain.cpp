#include <QApplication>

#include "UI/DepotryStartup.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    return DepotryStartup::Run(application);
}
