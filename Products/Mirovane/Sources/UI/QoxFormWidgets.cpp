#include "UI/QoxFormWidgets.h"

#include <QTreeWidgetItemIterator>

void QoxOutputTree::SelectVirtualScreen(Qoxuid id)
{
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        if ((*it)->data(0, kIdRole).toUInt() == id.value) {
            setCurrentItem(*it);
            return;
        }
    }
}
