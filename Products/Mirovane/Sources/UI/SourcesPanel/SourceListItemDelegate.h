#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

class QoxSourceList;
class QoxSourceListController;

// Draws the sources panel's rows: titles by itself, the others by the base
// delegate with the close icon over a hovered image row, which removes the
// image when clicked.
class SourceListItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kIconSize = 16;
    static constexpr int kRightMargin = 30;

    SourceListItemDelegate(QoxSourceListController& controller, QoxSourceList& list);

    // Where the close icon of a row of that rectangle lies.
    static QRect CloseIconRect(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QoxSourceListController& controller_;
    QoxSourceList& list_;
    QPixmap closeIcon_;
};
