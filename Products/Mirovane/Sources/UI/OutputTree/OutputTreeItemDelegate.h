#pragma once

#include <QColor>
#include <QIcon>
#include <QRect>
#include <QStyledItemDelegate>

class QoxOutputTree;

// Paints every output tree row itself (name, icons, colours, drop marks),
// turns clicks on the row icons into signals for the tree and gives surface
// rows their in-place name editor.
class OutputTreeItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 40;
    static constexpr int kWidthHint = 100;
    static constexpr int kIconSize = 16;
    static constexpr int kNameLimit = 25;
    static constexpr int kEditorLimit = 127;

    OutputTreeItemDelegate(QoxOutputTree* tree, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The icon rectangles of a row rectangle.
    static QRect ActiveRect(const QRect& row);
    static QRect EyeRect(const QRect& row);
    static QRect LockRect(const QRect& row);
    static QRect GPUNameRect(const QRect& row);
    static QRect RightIconRect(const QRect& row);
    static QRect AddRectangleRect(const QRect& row);
    // The row's text: the name cut after 26 characters when longer than 25,
    // on a group row after its only output's GPU name.
    static QString RowText(const QModelIndex& index);
    static QColor TextColour(const QModelIndex& index);

signals:
    void ActiveOutputIconPressed(bool on, const QModelIndex& index);
    void LockIconPressed(bool on, const QModelIndex& index);
    void EyeIconPressed(bool on, const QModelIndex& index);
    void CloseIconPressed(bool on, const QModelIndex& index, int kind);
    void AddSurfaceIconPressed(const QModelIndex& index, bool triangle);

private:
    static QIcon pair(const char* on, const char* off);
    bool groupHasOutputs(const QModelIndex& index) const;
    bool groupIsActive(const QModelIndex& index) const;

    QoxOutputTree* tree_;
    QIcon eye_;
    QIcon lock_;
    QIcon close_;
    QIcon eject_;
    QIcon addRectangle_;
    QIcon addTriangle_;
    QIcon active_;
};
