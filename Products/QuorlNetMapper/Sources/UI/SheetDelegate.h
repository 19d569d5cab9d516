#pragma once

#include <QStyledItemDelegate>

class QTreeView;

// Draws a tree's top-level rows as button-like sheet headers; other rows as
// usual.
class SheetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SheetDelegate(QTreeView* view, QWidget* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeView* view_;
};
