/*
 * Draws device rectangles and templates as graphics items whose local origin is their centre, and
 * turns mouse input into reports to the editor scene. A drag runs through BeginDrag, DragTo and
 * EndDrag, which report with the codes 0, 1 and 2, and each setPos on the way passes through
 * itemChange, which rounds it. While guard_ is set, during a drag or a selection report, outside
 * updates of size, centre and selection are ignored. The shared MapEditorInfo switches both kinds
 * into template mapping, where the mouse over the mapped template or its devices picks a cell
 * instead of moving them.
 */
#include "UI/MappingObject.h"

#include <QFont>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

#include "Devices/DeviceModel.h"
#include "Editor/MapEditorInfo.h"
#include "UI/GraphHandles.h"
#include "UI/QUORLMapEditorScene.h"

MappingObject::MappingObject(EMAPOBJECT_TYPE type, int width, int height, int64_t uniqueId, MapEditorInfo* info,
                             QGraphicsItem* parent)
    : QUORLGraphicsItem(kMappingObject, parent)
    , type_(type)
    , width_(static_cast<float>(width))
    , height_(static_cast<float>(height))
    , uniqueId_(uniqueId)
    , info_(info)
{
    setTransformOriginPoint(width_ / 2, height_ / 2);
    // The handles start hidden and are shown later from paint. All eight grabbers must exist
    // before setCornerPositions runs, as it places each one without a null check.
    for (int i = 0; i < 8; ++i) {
        grabbers_[static_cast<size_t>(i)] = new GraphCornerGrabber(type, info, this, i);
        grabbers_[static_cast<size_t>(i)]->hide();
    }
    handle_ = new RotationHandle(type, info, this);
    handle_->hide();
    setupMatrix();
    setCornerPositions();
    setAcceptHoverEvents(true);
}

// The handles are children: they go with the item.
MappingObject::~MappingObject() = default;

// Uses moveBy, so x and y become the centre only if the item still stands at (0, 0), as it does
// after construction. Since moving_ is false here, itemChange does not round the position.
void MappingObject::Init(float x, float y)
{
    guard_ = true;
    centreUpdate_ = true;
    moveBy(x, y);
    centreUpdate_ = false;
    guard_ = false;
}

QRectF MappingObject::boundingRectangle() const { return {-width_ / 2, -height_ / 2, width_, height_}; }

// The plain rectangle widened by a margin on each side, so that what is painted over the edge,
// such as half the outline's width, is repainted too.
QRectF MappingObject::boundingRect() const
{
    const double mx = CanvasMargin(info_, true);
    const double my = CanvasMargin(info_, false);
    return boundingRectangle().adjusted(-mx, -my, mx, my);
}

// Rotates about the local origin. boundingRectangle is centred there, so the item turns around its
// own centre and pos() stays the same.
void MappingObject::setupMatrix()
{
    QTransform matrix;
    matrix.rotate(rotation_);
    setTransform(matrix);
}

// Places the grabbers clockwise from the top left: 0, 2, 4 and 6 are corners, 1, 3, 5 and 7 are
// edge middles. It must run again after each change of width_ or height_, but not after a
// rotation, which the children follow by themselves.
void MappingObject::setCornerPositions()
{
    const float w = width_ / 2;
    const float h = height_ / 2;
    const QPointF anchors[8] = {{-w, -h}, {0, -h}, {w, -h}, {w, 0}, {w, h}, {0, h}, {-w, h}, {-w, 0}};
    for (size_t i = 0; i < grabbers_.size(); ++i) {
        grabbers_[i]->setPos(anchors[i]);
    }
}

FirstCellCenterPosition MappingObject::FirstCellCenterPos() const
{
    return CenterPosition(static_cast<float>(pos().x()), static_cast<float>(pos().y()))
        .ToFirstCellCenterPosition(width_, height_, rotation_);
}

// Measures in local coordinates, so the item's rotation is already accounted for. For a 100 by 50
// item, the local point (40, 0) is 10 from the right edge and gives -10, while (53, 29) lies 3
// beyond the right edge and 4 beyond the bottom and gives 5.
float MappingObject::DistanceFromBorder(QPointF scenePoint) const
{
    const QPointF p = mapFromScene(scenePoint);
    const QRectF r = boundingRectangle();
    if (r.contains(p)) {
        const double inside = std::min({p.x() - r.left(), r.right() - p.x(), p.y() - r.top(), r.bottom() - p.y()});
        return static_cast<float>(-inside);
    }
    const double dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
    const double dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
    return static_cast<float>(std::hypot(dx, dy));
}

// Ignored while guard_ is set, so a resize from outside cannot change the item in the middle of
// its own drag. The centre stays where it is and both side edges move by half the difference.
void MappingObject::ExternalUpdate_SetWidth(float width)
{
    if (guard_ || width == width_) {
        return;
    }
    // Must come before width_ changes: boundingRect is computed from it, and the scene needs the
    // old bounds to update its index and clear the old area.
    prepareGeometryChange();
    width_ = width;
    setCornerPositions();
    update();
}

void MappingObject::ExternalUpdate_SetHeight(float height)
{
    if (guard_ || height == height_) {
        return;
    }
    prepareGeometryChange();
    height_ = height;
    setCornerPositions();
    update();
}

// Moves the centre without a report: centreUpdate_ makes NotifyPositionChange return at once. The
// flag is cleared on every path, also when guard_ or an equal position skips the move.
void MappingObject::ExternalUpdate_CentreX(float x)
{
    centreUpdate_ = true;
    if (!guard_ && pos().x() != static_cast<double>(x)) {
        setX(x);
    }
    centreUpdate_ = false;
}

void MappingObject::ExternalUpdate_CentreY(float y)
{
    centreUpdate_ = true;
    if (!guard_ && pos().y() != static_cast<double>(y)) {
        setY(y);
    }
    centreUpdate_ = false;
}

void MappingObject::ExternalUpdate_CentreXY(float x, float y)
{
    centreUpdate_ = true;
    if (!guard_ && (pos().x() != static_cast<double>(x) || pos().y() != static_cast<double>(y))) {
        setX(x);
        setY(y);
    }
    centreUpdate_ = false;
}

// itemChange holds guard_ while it reports a selection, so the same selection coming back through
// here stops instead of going round again.
void MappingObject::ExternalUpdate_Selection(bool selected)
{
    if (!guard_ && isSelected() != selected) {
        setSelected(selected);
    }
}

// Unlike the size and centre updates this one does not look at guard_, so a rotation also takes
// effect during a drag.
void MappingObject::ExternalUpdate_Rotation(float degrees)
{
    rotation_ = degrees;
    setupMatrix();
}

// An axis of exactly 0 means the horizontal flip, and any other value the vertical one. The
// outline is not mirrored; a flip shows in the FlipLabel text.
void MappingObject::ExternalUpdate_Flip(float axis, bool state)
{
    bool& flip = axis == 0.0F ? flipH_ : flipV_;
    if (flip != state) {
        flip = state;
        update();
    }
}

void MappingObject::ExternalUpdate_TemplateEditMode(bool) {}

// A filtered item stays visible but takes no part in selecting, moving or hovering. Qt also
// deselects an item that loses ItemIsSelectable, and itemChange then reports that to the scene.
void MappingObject::SetFilteredOut(bool filteredOut)
{
    filteredOut_ = filteredOut;
    setFlag(ItemIsSelectable, !filteredOut);
    setFlag(ItemIsMovable, !filteredOut);
    setAcceptHoverEvents(!filteredOut);
    update();
}

void MappingObject::SetHiglighted(bool highlighted)
{
    if (highlighted_ != highlighted) {
        highlighted_ = highlighted;
        update();
    }
}

// Sends the whole offset since the drag began, not the step since the last mouse move, so a
// receiver must not add the reports up.
void MappingObject::NotifyPositionChange(QPointF start, QPointF position)
{
    if (centreUpdate_) {
        return;
    }
    if (QUORLMapEditorScene* editor = EditorScene()) {
        editor->NotifyCMDRectanglePositionChange(1, position - start);
    }
}

// Null while the item is in no scene or in a scene of another class, so callers have to check it.
QUORLMapEditorScene* MappingObject::EditorScene() const { return qobject_cast<QUORLMapEditorScene*>(scene()); }

void MappingObject::ShowHandles(bool visible)
{
    // The rotation handle stands for all nine, since they are switched together here. paint calls
    // this each time, and the early return keeps painting from causing more visibility changes.
    if (handle_->isVisible() == visible) {
        return;
    }
    handle_->setVisible(visible);
    for (GraphCornerGrabber* grabber : grabbers_) {
        grabber->setVisible(visible);
    }
}

void MappingObject::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    highlighted_ = true;
    update();
}

void MappingObject::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    highlighted_ = false;
    update();
    updateZOrder();
}

// The start is reported before guard_ is set, so outside updates that arrive during that call
// still apply. dragStart_ is read afterwards and therefore includes them.
void MappingObject::BeginDrag(QPointF mouseScene)
{
    if (QUORLMapEditorScene* editor = EditorScene()) {
        editor->NotifyCMDRectanglePositionChange(0, QPointF(0, 0));
    }
    guard_ = true;
    moving_ = true;
    pressPosition_ = mouseScene;
    dragStart_ = pos();
}

// Always counts from the press, so rounding does not build up over many moves. The travel is cut
// to whole units towards zero: a mouse 3.7 to the right moves the item by 3, and 3.7 to the left
// by -3. The report carries this position before itemChange has rounded it.
void MappingObject::DragTo(QPointF mouseScene)
{
    const QPointF travel = mouseScene - pressPosition_;
    const QPointF position = dragStart_ + QPointF(std::trunc(travel.x()), std::trunc(travel.y()));
    NotifyPositionChange(dragStart_, position);
    setPos(position);
}

// guard_ is dropped before the report, because updates sent back in answer to it would otherwise
// be ignored. The offset is taken from pos(), so it is the distance really moved after rounding.
void MappingObject::EndDrag()
{
    guard_ = false;
    moving_ = false;
    if (QUORLMapEditorScene* editor = EditorScene()) {
        editor->NotifyCMDRectanglePositionChange(2, pos() - dragStart_);
    }
}

// For ItemPositionChange, the value returned here is the position Qt then uses. Only drags are
// adjusted, as moving_ is false for outside updates and those land exactly where they were told.
// Without info_ there is neither rounding nor a selection report.
QVariant MappingObject::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (info_ == nullptr) {
        return QUORLGraphicsItem::itemChange(change, value);
    }
    if (change == ItemPositionChange && moving_) {
        if (templateModeMoveDisabled()) {
            return dragStart_;
        }
        QPointF p = value.toPointF();
        // Off the grid, positions are rounded down to steps of 1/256: 10.3 becomes 2636/256, which
        // is 10.296875.
        if (!info_->attachToGrid_) {
            return QPointF(std::floor(p.x() * 256) / 256, std::floor(p.y() * 256) / 256);
        }
        if (QUORLProjectOptionsValues::useCenterForPosition_ != 0) {
            // An odd size gets a centre on a half unit so that its edges fall on whole ones: width
            // 5 at 10.5 spans 8 to 13, and width 4 at 10 spans 8 to 12.
            const double x = std::floor(p.x()) + ((static_cast<int>(width_) % 2) != 0 ? 0.5 : 0.0);
            const double y = std::floor(p.y()) + ((static_cast<int>(height_) % 2) != 0 ? 0.5 : 0.0);
            return QPointF(x, y);
        }
        // Here the first cell decides the position: the centre is converted to it and back with
        // the same size and rotation, so the result is a centre again, as setPos needs.
        const FirstCellPosition first =
            CenterPosition(static_cast<float>(p.x()), static_cast<float>(p.y()))
                .ToFirstCellCenterPosition(width_, height_, rotation_)
                .ToFirstCellPosition();
        const CenterPosition centre = first.ToCenterPosition(width_, height_, rotation_);
        p = QPointF(centre.x, centre.y);
        return p;
    }
    if (change == ItemSelectedHasChanged) {
        QUORLMapEditorScene* editor = EditorScene();
        // The scene receives 0 for selected and 1 for deselected. muted_ stops this when the item
        // is being taken out of the scene.
        if (editor != nullptr && !muted_) {
            // The selection coming back from the device manager is ours.
            const bool guard = guard_;
            guard_ = true;
            editor->NotifyRectangleSelection(value.toBool() ? 0 : 1, uniqueId_);
            // Restores the earlier value rather than false, so a selection change during a drag
            // does not end the drag's protection.
            guard_ = guard;
        }
    }
    return QUORLGraphicsItem::itemChange(change, value);
}

MappingRectangle::MappingRectangle(int width, int height, int64_t uniqueId, bool draft, MapEditorInfo* info,
                                   bool assigned, int64_t templateUniqueId, MappingTemplate*, QGraphicsItem* parent)
    : MappingObject(kMapObjectDevice, width, height, uniqueId, info, parent)
    , assigned_(assigned)
    , draft_(draft)
    , templateUniqueId_(templateUniqueId)
{
    // Without ItemSendsGeometryChanges Qt would not call itemChange for moves, and dragged items
    // would no longer be rounded or held in place.
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(!assigned);
}

bool MappingRectangle::InMappedTemplate() const
{
    return info_ != nullptr && info_->templateMapping_ && assigned_ && templateUniqueId_ == info_->templateUniqueId_;
}

// The order sets the priority: filtered out wins over highlighted, and highlighted over draft.
QColor MappingRectangle::OutlineColour() const
{
    if (filteredOut_) {
        return {0, 0, 0, 100};
    }
    if (highlighted_) {
        return {255, 255, 255};
    }
    if (draft_) {
        return {128, 128, 128};
    }
    return {0, 0, 0};
}

QString MappingObject::FlipLabel() const
{
    if (flipH_ && flipV_) {
        return QStringLiteral("vhF");
    }
    if (flipH_) {
        return QStringLiteral("hF");
    }
    if (flipV_) {
        return QStringLiteral("vF");
    }
    return {};
}

void MappingRectangle::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const double px = CanvasLength(info_, 1.0);
    const QRectF r = boundingRectangle();
    // The red of a selected item reaches only the flip label, because the pen takes OutlineColour
    // before the rectangle is drawn. Pen width and font size are multiples of px, the canvas
    // length of one unit.
    QPen pen(isSelected() ? QColor(255, 0, 0) : QColor(0, 0, 0), 2 * px, Qt::SolidLine, Qt::SquareCap,
             Qt::BevelJoin);
    ShowHandles(isSelected() && !assigned_);
    const QString label = FlipLabel();
    if (!label.isEmpty()) {
        painter->setPen(pen);
        QFont font = painter->font();
        font.setPointSizeF(12 * px);
        painter->setFont(font);
        painter->drawText(QPointF(r.left() + 8 * px, r.bottom()), label);
    }
    pen.setColor(OutlineColour());
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(r);
}

// While the mode is on, unassigned devices can be neither hovered nor selected, and assigned ones
// can be selected only if they belong to the mapped template. info_->templateUniqueId_ must
// therefore be set before this is called.
void MappingRectangle::ExternalUpdate_TemplateEditMode(bool on)
{
    if (info_ == nullptr) {
        return;
    }
    setSelected(false);
    if (!assigned_) {
        setAcceptHoverEvents(!on);
        setFlag(ItemIsSelectable, !on);
    } else {
        setFlag(ItemIsSelectable, !on || templateUniqueId_ == info_->templateUniqueId_);
    }
}

// Works together with the template's order. The mapped template at 2.5 rises above other templates
// and free devices at 2, its own devices lie on it at 3, or 3.5 when selected, and devices of
// other templates stay at 0 below them.
void MappingRectangle::updateZOrder()
{
    if (!assigned_) {
        setZValue(2.0);
    } else if (InMappedTemplate()) {
        setZValue(isSelected() ? 3.5 : 3.0);
    } else {
        setZValue(0.0);
    }
}

// While a template is mapped, this makes itemChange return dragStart_ for each assigned device, so
// it stays where it is.
bool MappingRectangle::templateModeMoveDisabled() const
{
    return info_ != nullptr && info_->templateMapping_ && assigned_;
}

void MappingRectangle::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Qt's handler changes the selection first, so that is reported before the drag starts and
    // guard_ is set.
    QGraphicsItem::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        BeginDrag(event->scenePos());
    }
}

// Does not call Qt's handler, which would move the item itself and compete with DragTo. A device
// in the mapped template stays in place and only marks the cell under the mouse.
void MappingRectangle::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!moving_) {
        return;
    }
    if (InMappedTemplate()) {
        if (MappingTemplate* templateItem = TemplateItem()) {
            templateItem->DragMoveEvent(event->scenePos());
        }
        return;
    }
    DragTo(event->scenePos());
}

void MappingRectangle::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mouseReleaseEvent(event);
    if (!moving_) {
        return;
    }
    pressPosition_ = event->scenePos();
    EndDrag();
    // Whether the device is in the mapped template is asked after EndDrag, so the answer reflects
    // whatever the final report changed.
    if (MappingTemplate* templateItem = InMappedTemplate() ? TemplateItem() : nullptr) {
        templateItem->DragMoveEvent(event->scenePos());
    }
}

void MappingRectangle::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (info_ != nullptr && info_->templateMapping_) {
        if (QUORLMapEditorScene* editor = EditorScene()) {
            editor->EnableTemplateEditMode(false, 0, nullptr);
        }
        return;
    }
    MappingObject::mouseDoubleClickEvent(event);
}

MappingTemplate* MappingRectangle::TemplateItem() const
{
    const QUORLMapEditorScene* editor = EditorScene();
    return editor != nullptr ? editor->getGraphicsItemTemplate(templateUniqueId_) : nullptr;
}

MappingTemplate::MappingTemplate(int width, int height, int columns, int rows, int64_t uniqueId, MapEditorInfo* info,
                                 QGraphicsItem* parent)
    : MappingObject(kMapObjectTemplate, width, height, uniqueId, info, parent)
    , columns_(columns)
    , rows_(rows)
{
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
}

// True for at most the one template whose id is in info_, and only while the mode is on.
bool MappingTemplate::IsBeingMapped() const
{
    return info_ != nullptr && info_->templateMapping_ && info_->templateUniqueId_ == uniqueId_;
}

void MappingTemplate::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (info_ == nullptr) {
        return;
    }
    const double px = CanvasLength(info_, 1.0);
    QColor colour(0, 147, 14);
    if (isSelected() || IsBeingMapped()) {
        colour = QColor(240, 127, 14);
        // Handles are offered only outside template mapping, so the mapped template takes the
        // selected colour but cannot be resized or rotated.
        ShowHandles(!info_->templateMapping_);
    } else {
        ShowHandles(false);
    }
    QPen outline(colour, 2 * px);
    const QPen grid(colour, 0.75 * px);
    if (highlighted_) {
        outline = QPen(QColor(255, 255, 255), 2 * px);
    }
    const QRectF r = boundingRectangle();
    // Treats a count of 0 as 1 to avoid dividing by zero. The grid loops start at 1 because the
    // outer edges belong to the rectangle: 4 columns give 3 lines.
    const double cellWidth = r.width() / std::max(1, columns_);
    const double cellHeight = r.height() / std::max(1, rows_);
    painter->setPen(grid);
    for (int i = 1; i < rows_; ++i) {
        painter->drawLine(QPointF(r.left(), r.top() + i * cellHeight), QPointF(r.right(), r.top() + i * cellHeight));
    }
    for (int i = 1; i < columns_; ++i) {
        painter->drawLine(QPointF(r.left() + i * cellWidth, r.top()), QPointF(r.left() + i * cellWidth, r.bottom()));
    }
    painter->setBrush(IsBeingMapped() ? QBrush(QColor(255, 255, 255, 160)) : QBrush(Qt::NoBrush));
    painter->setPen(outline);
    painter->drawRect(r);
    if (info_->templateMapping_ && outlined_.x() != -1 && outlined_.y() != -1) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QColor(66, 129, 255), 2 * px));
        // The marked cell starts at its exact offset, but its size is cut to whole units: 100 wide
        // with 3 columns gives a mark 33 wide.
        painter->drawRect(QRectF(r.left() + outlined_.x() * cellWidth, r.top() + outlined_.y() * cellHeight,
                                 static_cast<int>(cellWidth), static_cast<int>(cellHeight)));
    }
}

void MappingTemplate::ExternalUpdate_TemplateEditMode(bool on)
{
    if (info_ == nullptr) {
        return;
    }
    if (on) {
        setFlag(ItemIsSelectable, false);
        if (IsBeingMapped()) {
            setSelected(true);
        }
    } else {
        setFlag(ItemIsSelectable, true);
    }
}

void MappingTemplate::updateZOrder() { setZValue(IsBeingMapped() ? 2.5 : 2.0); }

// Each coordinate becomes -1 by itself when it lies outside, so callers must test both. With 400
// by 200 in 4 columns and 2 rows, the local point (50, -10) gives floor(250 / 100) = 2 and
// floor(90 / 100) = 0, while x = 200, the right edge, gives 4 and so -1.
QPoint MappingTemplate::calcCellIndexFromLocalMousePos(QPointF local) const
{
    const QRectF r = boundingRectangle();
    const double cellWidth = r.width() / std::max(1, columns_);
    const double cellHeight = r.height() / std::max(1, rows_);
    if (cellWidth == 0.0 || cellHeight == 0.0) {
        return {-1, -1};
    }
    // floor is needed because a plain cast rounds towards zero and would count a point just left
    // of the edge as column 0.
    int column = static_cast<int>(std::floor((local.x() - r.left()) / cellWidth));
    int row = static_cast<int>(std::floor((local.y() - r.top()) / cellHeight));
    column = std::max(column, -1);
    row = std::max(row, -1);
    if (column >= columns_) {
        column = -1;
    }
    if (row >= rows_) {
        row = -1;
    }
    return {column, row};
}

void MappingTemplate::OutlineCell(QPoint cell)
{
    if (cell != outlined_) {
        outlined_ = cell;
        update();
    }
}

// Lets a device dragged over this template mark the cell, as the device holds the mouse and the
// template gets no hover events meanwhile.
void MappingTemplate::DragMoveEvent(QPointF scenePoint) { OutlineCell(calcCellIndexFromLocalMousePos(mapFromScene(scenePoint))); }

void MappingTemplate::dragEnterEvent(QGraphicsSceneDragDropEvent* event) { event->acceptProposedAction(); }

void MappingTemplate::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    if (info_ != nullptr && info_->templateMapping_) {
        return;
    }
    MappingObject::hoverEnterEvent(event);
}

void MappingTemplate::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    if (IsBeingMapped()) {
        OutlineCell(calcCellIndexFromLocalMousePos(event->pos()));
    }
}

void MappingTemplate::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    if (info_ != nullptr && info_->templateMapping_) {
        if (IsBeingMapped()) {
            // (-1, -1) means no cell to paint and mouseReleaseEvent, so a mark left behind can be
            // neither drawn nor assigned.
            outlined_ = QPoint(-1, -1);
            update();
        }
        return;
    }
    MappingObject::hoverLeaveEvent(event);
}

void MappingTemplate::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Returning here leaves the event accepted, so the template still receives the release, which
    // is where a cell is assigned.
    if (info_ != nullptr && info_->templateMapping_) {
        return;
    }
    QGraphicsItem::mousePressEvent(event);
    pressX_ = event->scenePos().x();
    pressY_ = event->scenePos().y();
    BeginDrag(event->scenePos());
}

void MappingTemplate::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if ((info_ != nullptr && info_->templateMapping_) || !moving_) {
        return;
    }
    DragTo(event->scenePos());
}

void MappingTemplate::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (info_ != nullptr && info_->templateMapping_) {
        // Needs both coordinates, as a point beside the grid can still have a valid row or column.
        if (event->button() == Qt::LeftButton && outlined_.x() != -1 && outlined_.y() != -1) {
            if (QUORLMapEditorScene* editor = EditorScene()) {
                editor->NotifyCMDAssignDeviceToTemplate(outlined_);
            }
        }
        return;
    }
    QGraphicsItem::mouseReleaseEvent(event);
    if (moving_) {
        EndDrag();
    }
}

// Switches template mapping on for this template, or off if it is the one being mapped. During the
// mapping of another template it does nothing.
void MappingTemplate::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    QUORLMapEditorScene* editor = EditorScene();
    if (editor == nullptr || info_ == nullptr) {
        return;
    }
    if (!info_->templateMapping_) {
        editor->EnableTemplateEditMode(true, uniqueId_, this);
    } else if (IsBeingMapped()) {
        editor->EnableTemplateEditMode(false, 0, nullptr);
    }
}
