/*
 * Paints a tree's top-level rows as raised headers with bold text and makes them a little taller,
 * leaving child rows to the base class. Both methods tell the two apart by whether the index has a
 * valid parent.
 */
#include "UI/SheetDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTreeView>

SheetDelegate::SheetDelegate(QTreeView* view, QWidget* parent)
    : QStyledItemDelegate(parent)
    , view_(view)
{
}

void SheetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.parent().isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionButton button;
    button.rect = option.rect;
    button.state = option.state;
    button.text = index.data(Qt::DisplayRole).toString();
    button.palette = option.palette;
    QWidget* widget = view_ != nullptr ? view_->viewport() : nullptr;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // This element draws the button's frame without its text, so the label is painted by hand
    // below, 6 pixels in from either side.
    style->drawControl(QStyle::CE_PushButtonBevel, &button, painter, widget);
    QStyleOptionButton label = button;
    label.rect = option.rect.adjusted(6, 0, -6, 0);
    // The view goes on using the same painter for other rows, so the bold font must not outlast
    // this one.
    painter->save();
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->drawText(label.rect, Qt::AlignLeft | Qt::AlignVCenter, button.text);
    painter->restore();
}

QSize SheetDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    return index.parent().isValid() ? size : size + QSize(0, 6);
}
