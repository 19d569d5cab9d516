/*
 * Builds the table with no rows and nine titles, in the Column enum's order.
 */
#include "Devices/DeviceModel.h"

DeviceModel::DeviceModel(QObject* parent)
    : QStandardItemModel(0, kColumnCount, parent)
{
    setHorizontalHeaderLabels({"Object Type", "Product Name", "Size", "ID", "IP", "Manufacturer", "Quorl Index",
                               "UniqueID", "Mapped"});
}
