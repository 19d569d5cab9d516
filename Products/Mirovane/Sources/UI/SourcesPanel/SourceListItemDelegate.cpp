/*
 * Draws, sizes and hit-tests the rows of the sources list by the kind that each row's model data
 * carries. Painting and mouse handling both take the icon's place from CloseIconRect, so the area
 * that reacts is the one drawn. A completed click on the icon goes to the controller with the list
 * item behind the index.
 */
#include "UI/SourcesPanel/SourceListItemDelegate.h"

#include <QMouseEvent>
#include <QPainter>

#include "UI/SourcesPanel/QoxSourceList.h"
#include "UI/SourcesPanel/QoxSourceListController.h"

SourceListItemDelegate::SourceListItemDelegate(QoxSourceListController& controller, QoxSourceList& list)
    : QStyledItemDelegate(&list)
    , controller_(controller)
    , list_(list)
    , closeIcon_(QStringLiteral(":/bitmaps/Bin/bitmaps/Close-icon.png"))
{
}

QRect SourceListItemDelegate::CloseIconRect(const QRect& row)
{
    // QRect's bottom is the last row inside, hence the + 1 for the height. A row with top 50 and
    // bottom 79 is 30 high, so the 16 pixel icon starts at 50 + 15 - 8 = 57. The margin runs from
    // the row's right edge to the icon's left edge, not to its right one.
    const int top = row.top() + (row.bottom() - row.top() + 1) / 2 - kIconSize / 2;
    return {row.right() - kRightMargin, top, kIconSize, kIconSize};
}

void SourceListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const int kind = index.data(QoxSourceItem::kKindRole).toInt();
    if (kind == QoxSourceItem::kTitle) {
        painter->save();
        QFont font(QStringLiteral("Arial"));
        font.setBold(true);
        font.setWeight(75);
        font.setPixelSize(12);
        painter->setFont(font);
        painter->setPen(Qt::white);
        painter->drawText(option.rect.adjusted(10, 10, 0, -12), Qt::AlignLeft | Qt::AlignBottom,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
    if (kind == QoxSourceItem::kImage && (option.state & QStyle::State_MouseOver))
        painter->drawPixmap(CloseIconRect(option.rect), closeIcon_);
}

QSize SourceListItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    return index.data(QoxSourceItem::kKindRole).toInt() == QoxSourceItem::kTitle ? QSize(100, 50) : QSize(100, 30);
}

bool SourceListItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                         const QModelIndex& index)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if ((press || release) && index.data(QoxSourceItem::kKindRole).toInt() == QoxSourceItem::kImage) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (CloseIconRect(option.rect).contains(mouse->pos())) {
            // The press is taken too but does nothing; the removal waits for the release.
            // Returning true for both keeps the base delegate out of clicks on the icon.
            if (release)
                controller_.CloseImageClicked(true, list_.GetItemFromModelIndex(index));
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
