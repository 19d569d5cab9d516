/*
 * Turns a drag of one visual onto another row of the same list into a moveItem signal.
 * dragEnterEvent decides whether the drag is taken at all, and dropEvent checks both rows again
 * before it reads their slots from the row texts.
 */
#include "UI/MediaListWidget.h"

#include <QDragEnterEvent>
#include <QDropEvent>

MediaListWidget::MediaListWidget(QWidget* parent)
    : QListWidget(parent)
{
}

int MediaListWidget::SlotOfText(const QString& text)
{
    bool number = false;
    // "012: Name" gives 12, while "Back" does not parse and gives 0.
    const int slot = text.left(3).toInt(&number, 10);
    return number ? slot : 0;
}

void MediaListWidget::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QListWidgetItem*> selected = selectedItems();
    if (event->source() == this && selected.size() == 1 && row(selected.first()) >= kFirstSlotRow) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void MediaListWidget::dragMoveEvent(QDragMoveEvent* event)
{
    // No test is made here, since Qt sends move events only after dragEnterEvent has accepted the
    // drag.
    event->acceptProposedAction();
}

void MediaListWidget::dropEvent(QDropEvent* event)
{
    QListWidgetItem* target = itemAt(event->pos());
    const QList<QListWidgetItem*> selected = selectedItems();
    if (event->source() != this || target == nullptr || selected.isEmpty() || row(target) < kFirstSlotRow ||
        row(selected.first()) < kFirstSlotRow) {
        event->ignore();
        return;
    }
    event->accept();
    emit moveItem(SlotOfText(selected.first()->text()), SlotOfText(target->text()));
}
