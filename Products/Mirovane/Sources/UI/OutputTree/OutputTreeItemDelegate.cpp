/*
 * Draws the rows of the output tree and handles mouse events on their icons. Painting and hit
 * testing share the same rectangle functions, so an icon and its clickable area move together.
 * Names and flags come from the index's data roles, while a group's outputs, its active state and
 * the drop marks are read from the tree's own items. Icon clicks leave as signals and change
 * nothing here; the model is written only when the name editor commits its text.
 */
#include "UI/OutputTree/OutputTreeItemDelegate.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "UI/OutputTree/QoxItemWidget.h"
#include "UI/OutputTree/QoxOutputTree.h"

// Outside any namespace, as the resource's own registration function is.
static void RegisterTreePictures() { Q_INIT_RESOURCE(tree); }

namespace {

// Rows of this many pixels from their right edge hold the right-hand icons.
constexpr int kRightOffset = 30;
// 20 pixels further left than the first icon. For a row whose right() is 200, the 16-pixel icons
// cover 150 to 165 and 170 to 185, leaving a gap of 4.
constexpr int kSecondRightOffset = 50;

// A QRect built from two points includes both corners: x from 5 to 20 is 16 pixels wide, the icon
// size.
QRect Box(int x, int y, int x2, int y2) { return QRect(QPoint(x, y), QPoint(x2, y2)); }

// QRect::bottom() is y + height - 1, hence the + 1; the 8 is half of kIconSize. A row at y = 0 of
// height 40 gives 0 + 40 / 2 - 8 = 12, so the icon covers 12 to 27.
int CentredTop(const QRect& row) { return row.y() + (row.bottom() - row.y() + 1) / 2 - 8; }

void Icon(QPainter& painter, const QIcon& icon, const QRect& rect, bool on)
{
    icon.paint(&painter, rect, Qt::AlignLeft | Qt::AlignVCenter, QIcon::Normal, on ? QIcon::On : QIcon::Off);
}

void RoundedFill(QPainter& painter, const QRect& row, const QColor& colour)
{
    // Restores the caller's pen and brush, as paint goes on drawing with the same painter.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(row.adjusted(1, 1, -1, -1), 7, 7);
    painter.restore();
}

} // namespace

// The tree may be null: the lookups through it test for that, and rows then paint without group
// state or drop marks. pair() is static, so it can be called while the members are still being
// built.
OutputTreeItemDelegate::OutputTreeItemDelegate(QoxOutputTree* tree, QObject* parent)
    : QStyledItemDelegate(parent)
    , tree_(tree)
    , eye_(pair(":/bitmaps/Bin/bitmaps/surfaceVisible-on.png", ":/bitmaps/Bin/bitmaps/surfaceVisible-off.png"))
    , lock_(pair(":/bitmaps/Bin/bitmaps/surfaceLock-on.png", ":/bitmaps/Bin/bitmaps/surfaceLock-off.png"))
    , close_(pair(":/bitmaps/Bin/bitmaps/Close-icon.png", ":/bitmaps/Bin/bitmaps/Close-iconOff.png"))
    , eject_(pair(":/bitmaps/Bin/bitmaps/Eject-icon.png", ":/bitmaps/Bin/bitmaps/Eject-iconOff.png"))
    , addRectangle_(pair(nullptr, ":/bitmaps/Bin/bitmaps/addRectangleButton.png"))
    , addTriangle_(pair(nullptr, ":/bitmaps/Bin/bitmaps/addTriangleButton.png"))
    , active_(pair(":/bitmaps/Bin/bitmaps/activateGroupButton-on.png", ":/bitmaps/Bin/bitmaps/activateGroupButton-off.png"))
{
}

QIcon OutputTreeItemDelegate::pair(const char* on, const char* off)
{
    // The ":/" paths resolve only once the resource is registered. It is done here because the
    // icons are made in the initialiser list, before the constructor's body runs; repeated
    // registration does no harm.
    RegisterTreePictures();
    QIcon icon;
    // A null "on" path leaves the icon with only its Off picture, which is why paint draws the two
    // add icons with false.
    if (on != nullptr)
        icon.addFile(QString::fromLatin1(on), QSize(kIconSize, kIconSize), QIcon::Normal, QIcon::On);
    icon.addFile(QString::fromLatin1(off), QSize(kIconSize, kIconSize), QIcon::Normal, QIcon::Off);
    return icon;
}

QRect OutputTreeItemDelegate::ActiveRect(const QRect& r) { return Box(r.x() + 5, r.y() + 11, r.x() + 20, r.y() + 27); }
QRect OutputTreeItemDelegate::EyeRect(const QRect& r) { return Box(r.x() + 5, r.y() + 11, r.x() + 20, r.y() + 26); }
QRect OutputTreeItemDelegate::LockRect(const QRect& r) { return Box(r.x() + 22, r.y() + 11, r.x() + 37, r.y() + 26); }
QRect OutputTreeItemDelegate::GPUNameRect(const QRect& r) { return Box(r.x() + 15, r.y() + 11, r.x() + 44, r.y() + 26); }

// One slot with a meaning per row kind: add triangle on a group, close on a surface, eject on an
// output.
QRect OutputTreeItemDelegate::RightIconRect(const QRect& r)
{
    return QRect(r.right() - kRightOffset, CentredTop(r), kIconSize, kIconSize);
}

QRect OutputTreeItemDelegate::AddRectangleRect(const QRect& r)
{
    return QRect(r.right() - kSecondRightOffset, CentredTop(r), kIconSize, kIconSize);
}

QString OutputTreeItemDelegate::RowText(const QModelIndex& index)
{
    QString text = index.data(QoxItemWidget::kNameRole).toString();
    // A name of 25 characters stays whole; one of 40 becomes its first 26 plus " ...", 30 in all.
    // The cut comes before the GPU name is put in front, so the prefix does not count towards the
    // limit.
    if (text.size() > kNameLimit)
        text = text.left(kNameLimit + 1) + QStringLiteral(" ...");
    if (index.data(QoxItemWidget::kKindRole).toInt() == QoxItemWidget::kGroupRow) {
        const QString gpu = index.data(QoxItemWidget::kGPUNameRole).toString();
        if (!gpu.isEmpty())
            text = gpu + QStringLiteral("   ") + text;
    }
    return text;
}

QColor OutputTreeItemDelegate::TextColour(const QModelIndex& index)
{
    if (index.data(QoxItemWidget::kKindRole).toInt() == QoxItemWidget::kSurfaceRow)
        return Qt::white;
    // A row without the connected role yields an invalid variant, which reads as false and
    // therefore as red.
    return index.data(QoxItemWidget::kConnectedRole).toBool() ? QColor(Qt::white) : QColor(Qt::red);
}

bool OutputTreeItemDelegate::groupHasOutputs(const QModelIndex& index) const
{
    // A null tree, an index without an item and a row that is not a group all end as a null
    // pointer here, and so as false.
    const auto* row = dynamic_cast<const GroupItemWidget*>(tree_ != nullptr ? tree_->GetItemFromModelIndex(index) : nullptr);
    return row != nullptr && row->GetOutputCount() > 0;
}

bool OutputTreeItemDelegate::groupIsActive(const QModelIndex& index) const
{
    const auto* row = dynamic_cast<const GroupItemWidget*>(tree_ != nullptr ? tree_->GetItemFromModelIndex(index) : nullptr);
    return row != nullptr && row->IsActive();
}

void OutputTreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The base class paints first, so that everything below lands on top of its background.
    QStyledItemDelegate::paint(painter, option, index);
    // The painter is shared with the view; without the save and restore, this row's pen and font
    // would leak into whatever is drawn next.
    painter->save();
    const QRect& row = option.rect;
    QFont font(QStringLiteral("Arial"));
    const bool hot = (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) != 0;
    const bool inactive = index.data(QoxItemWidget::kInactiveRole).toBool();
    const QColor colour = TextColour(index);
    const auto* item = tree_ != nullptr ? tree_->GetItemFromModelIndex(index) : nullptr;
    // True only when item is non-null, which is what allows the surface case to use item without a
    // test of its own.
    const bool dropMark = item != nullptr && item->HasDropMark();
    // Starts right of the lock icon, which ends at x + 37. In a row of height 40 it covers y + 10
    // to y + 26. Group rows replace it with one starting at x + 30, as they have a single icon on
    // the left.
    QRect text(QPoint(row.x() + 50, row.y() + 10), QPoint(row.right(), row.bottom() - 13));
    switch (index.data(QoxItemWidget::kKindRole).toInt()) {
    case QoxItemWidget::kGroupRow:
        // Filled before the activation icon is drawn, or the fill would cover it.
        if (inactive)
            RoundedFill(*painter, row, QColor(85, 88, 95));
        if (groupHasOutputs(index))
            Icon(*painter, active_, ActiveRect(row), groupIsActive(index));
        // Matches editorEvent, which ignores the add icons of an inactive group; change both
        // together.
        if (!inactive && hot) {
            Icon(*painter, addTriangle_, RightIconRect(row), false);
            Icon(*painter, addRectangle_, AddRectangleRect(row), false);
        }
        font.setPixelSize(12);
        font.setWeight(75);
        // Painted after the icons and therefore over them; only the text, drawn after the switch,
        // stays visible on a drop target.
        if (dropMark)
            RoundedFill(*painter, row, QColor(0, 157, 202));
        text = QRect(QPoint(row.x() + 30, row.y() + 10), QPoint(row.right(), row.bottom() - 13));
        break;
    case QoxItemWidget::kSurfaceRow:
        Icon(*painter, eye_, EyeRect(row), index.data(QoxItemWidget::kHiddenRole).toBool());
        Icon(*painter, lock_, LockRect(row), index.data(QoxItemWidget::kLockedRole).toBool());
        if (hot)
            Icon(*painter, close_, RightIconRect(row), true);
        if (dropMark) {
            painter->setPen(QPen(Qt::white, 2));
            // On a surface row the mark is a line at the edge where the dragged row would go in,
            // not a fill as on a group.
            const int y = item->IsInsertBelow() ? row.bottom() : row.top();
            painter->drawLine(row.x() + 5, y, row.right() - 5, y);
        }
        font.setPixelSize(11);
        font.setWeight(50);
        break;
    case QoxItemWidget::kOutputRow:
        // The pen has to be set already here because the GPU name is drawn inside the switch. The
        // Arial font is set only after it, so this text uses the font the painter came with.
        painter->setPen(colour);
        painter->drawText(GPUNameRect(row), Qt::AlignLeft | Qt::AlignBottom,
                          index.data(QoxItemWidget::kGPUNameRole).toString());
        if (hot)
            Icon(*painter, eject_, RightIconRect(row), true);
        break;
    default:
        break;
    }
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom, RowText(index));
    painter->restore();
}

// Returning true tells the view that the event was handled. Over an icon, presses, moves and
// double clicks are consumed as well, but a signal goes out only on the release; anywhere else the
// result is false and the view handles the event itself.
bool OutputTreeItemDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                         const QModelIndex& index)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonDblClick)
        return false;
    // The cast is valid only because the test above lets nothing but mouse events through.
    const QPoint at = static_cast<QMouseEvent*>(event)->pos();
    const bool release = type == QEvent::MouseButtonRelease;
    const QRect& row = option.rect;
    const bool inactive = index.data(QoxItemWidget::kInactiveRole).toBool();
    switch (index.data(QoxItemWidget::kKindRole).toInt()) {
    case QoxItemWidget::kGroupRow:
        // Checked before the early return for inactive groups, so a click on this icon is consumed
        // even there, though no signal follows. The flag sent is the requested state, the opposite
        // of the current one.
        if (groupHasOutputs(index) && ActiveRect(row).contains(at)) {
            if (release && !inactive)
                emit ActiveOutputIconPressed(!groupIsActive(index), index);
            return true;
        }
        if (inactive)
            return false;
        // The last argument tells the two add icons apart: false for a rectangle, true for a
        // triangle.
        if (AddRectangleRect(row).contains(at)) {
            if (release)
                emit AddSurfaceIconPressed(index, false);
            return true;
        }
        if (RightIconRect(row).contains(at)) {
            if (release)
                emit AddSurfaceIconPressed(index, true);
            return true;
        }
        return false;
    case QoxItemWidget::kSurfaceRow:
        if (EyeRect(row).contains(at)) {
            // Carries the requested hidden state, not visibility: a row that is hidden now sends
            // false.
            if (release)
                emit EyeIconPressed(!index.data(QoxItemWidget::kHiddenRole).toBool(), index);
            return true;
        }
        if (LockRect(row).contains(at)) {
            if (release)
                emit LockIconPressed(!index.data(QoxItemWidget::kLockedRole).toBool(), index);
            return true;
        }
        if (RightIconRect(row).contains(at)) {
            if (release)
                emit CloseIconPressed(true, index, 1);
            return true;
        }
        return false;
    case QoxItemWidget::kOutputRow:
        // Shares the close signal with surface rows; the last argument is 1 for a surface and 2
        // for an output.
        if (RightIconRect(row).contains(at)) {
            if (release)
                emit CloseIconPressed(true, index, 2);
            return true;
        }
        return false;
    default:
        return false;
    }
}

QWidget* OutputTreeItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                              const QModelIndex& index) const
{
    // A null editor means the row cannot be edited in place, so only surface rows can be renamed
    // this way.
    if (index.data(QoxItemWidget::kKindRole).toInt() != QoxItemWidget::kSurfaceRow)
        return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setMaxLength(kEditorLimit);
    return editor;
}

void OutputTreeItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                  const QModelIndex& index) const
{
    const QRect& row = option.rect;
    const int kind = index.data(QoxItemWidget::kKindRole).toInt();
    if (kind != QoxItemWidget::kGroupRow && kind != QoxItemWidget::kSurfaceRow)
        return;
    // On a surface row the editor starts at the same x + 50 as the painted name. In a row of
    // height 40 it covers y + 9 to y + 28, which is 20 pixels.
    const int left = kind == QoxItemWidget::kGroupRow ? 25 : 50;
    editor->setGeometry(QRect(QPoint(row.x() + left, row.y() + 9), QPoint(row.right() - 10, row.bottom() - 11)));
}

void OutputTreeItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // Loads the full name, not RowText(): with the shortened text, committing the editor would
        // write the " ..." into the model.
        line->setText(index.data(QoxItemWidget::kNameRole).toString());
        line->setAcceptDrops(false);
    }
}

void OutputTreeItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // Uses the role that RowText and setEditorData read. The text is passed on as typed, even when
    // empty.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        model->setData(index, line->text(), QoxItemWidget::kNameRole);
}

QSize OutputTreeItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The same size for every row. The fixed vertical offsets of the icons and text are laid out
    // for this height, so changing it means adjusting those rectangles too.
    return QSize(kWidthHint, kRowHeight);
}
