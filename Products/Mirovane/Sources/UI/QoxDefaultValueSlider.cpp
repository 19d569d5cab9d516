#include "UI/QoxDefaultValueSlider.h"

#include <QContextMenuEvent>
#include <QMenu>

void QoxDefaultValueSlider::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* reset = menu.addAction(tr("Reset to default"));
    // setValue emits the usual value signals when the value changes.
    if (menu.exec(event->globalPos()) == reset)
        setValue(defaultValue);
}
