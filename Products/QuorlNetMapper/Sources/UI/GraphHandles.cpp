/*
 * Turns mouse drags on a selected object's handles into resize and rotation calls on the editor
 * scene. A press sends phase 0, a move phase 1 and a release phase 2. The handles never change the
 * object themselves; they measure from the state stored at the press, so a move reports the total
 * change and not a step. The object is found through the parent item and the editor through the
 * scene, and both lookups may give null.
 */
#include "UI/GraphHandles.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <cmath>

#include "Devices/DeviceModel.h"
#include "Editor/MapEditorInfo.h"
#include "UI/QUORLMapEditorScene.h"

namespace {

QUORLMapEditorScene* EditorOf(const QGraphicsItem* item) { return qobject_cast<QUORLMapEditorScene*>(item->scene()); }

// Null when there is no parent or the parent is not a mapping object; callers fall back to zero
// sizes or a zero angle.
const MappingObject* ObjectOf(const QGraphicsItem* item) { return dynamic_cast<const MappingObject*>(item->parentItem()); }

// Indexed by grabber number, clockwise from the top left corner: 0 top left, 1 top middle, 2 top
// right, 3 right, 4 bottom right, 5 bottom middle, 6 bottom left, 7 left. The factor and anchor
// tables use the same order, so they must change together.
constexpr Qt::CursorShape kCursors[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                         Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                         Qt::SizeBDiagCursor, Qt::SizeHorCursor};

} // namespace

GraphCornerGrabber::GraphCornerGrabber(EMAPOBJECT_TYPE type, MapEditorInfo* info, QGraphicsItem* parent, int number)
    : QGraphicsItem(parent)
    , number_(number)
    , colour_(type == kMapObjectTemplate ? QColor(240, 127, 14) : QColor(255, 0, 0))
    , pen_(Qt::SolidLine)
    , brush_(colour_, Qt::SolidPattern)
    , type_(type)
    , info_(info)
{
    pen_.setCapStyle(Qt::SquareCap);
    setFlag(ItemIsSelectable, false);
    if (number >= 0 && number < 8) {
        setCursor(kCursors[number]);
    }
}

// The offset is press minus mouse, so left and top sides take 1 and right and bottom sides -1.
// Dragging grabber 4 by 10 right and 5 down gives (-10, -5), and the factors (-1, -1) turn that
// into 10 wider and 5 higher. An unknown number yields 0 and 0, which makes the move handler
// return early.
void GraphCornerGrabber::Factors(int number, int& width, int& height)
{
    static constexpr int kWidth[8] = {1, 0, -1, -1, -1, 0, 1, 1};
    static constexpr int kHeight[8] = {1, 1, 1, 0, -1, -1, -1, 0};
    width = number >= 0 && number < 8 ? kWidth[number] : 0;
    height = number >= 0 && number < 8 ? kHeight[number] : 0;
}

QRectF GraphCornerGrabber::boundingRect() const
{
    // Guards the table lookups below against a number outside 0 to 7.
    if (number_ < 0 || number_ > 7) {
        return {0, 0, 100, 100};
    }
    const double lx = CanvasLength(info_, size_, true);
    const double ly = CanvasLength(info_, size_, false);
    // The square lies inside the object, from its anchor.
    static constexpr double kLeft[8] = {0, -0.5, -1, -1, -1, -0.5, 0, 0};
    static constexpr double kTop[8] = {0, 0, 0, -0.5, -1, -1, -1, -0.5};
    // With both lengths 7, grabber 2 gives the rectangle (-7, 0, 7, 7), left of and below the top
    // right corner.
    return {kLeft[number_] * lx, kTop[number_] * ly, lx, ly};
}

void GraphCornerGrabber::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->fillRect(boundingRect(), brush_);
}

void GraphCornerGrabber::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (QUORLMapEditorScene* editor = EditorOf(this)) {
        editor->NotifyCMDRectangleSizeChange(0, number_, 0, 0);
    }
    mouseState_ = 1;
    pressPosition_ = event->scenePos();
    if (const MappingObject* object = ObjectOf(this)) {
        pressHeight_ = object->Height();
        pressWidth_ = object->Width();
    }
    // An accepted press makes this item the mouse grabber, so the following moves and the release
    // arrive here.
    event->accept();
}

void GraphCornerGrabber::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    mouseState_ = 2;
    const MappingObject* object = ObjectOf(this);
    // Turns the scene offset back into the object's own axes. With a rotation of 90 and the mouse
    // moved 10 down, d is (0, -10) and becomes (-10, 0); the right grabber's factor of -1 then
    // makes the object 10 wider.
    const double r = object == nullptr ? 0.0 : -object->Rotation() * M_PI / 180.0;
    const QPointF d = pressPosition_ - event->scenePos();
    const double dx = d.x() * std::cos(r) - d.y() * std::sin(r);
    const double dy = d.x() * std::sin(r) + d.y() * std::cos(r);
    int widthFactor = 0;
    int heightFactor = 0;
    Factors(number_, widthFactor, heightFactor);
    auto widthChange = static_cast<float>(dx * widthFactor);
    auto heightChange = static_cast<float>(dy * heightFactor);
    if (widthChange == 0.0F && heightChange == 0.0F) {
        return;
    }
    // Never below one pixel.
    if (pressWidth_ + widthChange < 1.0F) {
        // A press width of 5 and a change of -9 gives -4, which leaves a width of 1.
        widthChange = 1.0F - pressWidth_;
    }
    if (pressHeight_ + heightChange < 1.0F) {
        heightChange = 1.0F - pressHeight_;
    }
    if (QUORLMapEditorScene* editor = EditorOf(this)) {
        editor->NotifyCMDRectangleSizeChange(1, number_, widthChange, heightChange);
    }
}

void GraphCornerGrabber::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (QUORLMapEditorScene* editor = EditorOf(this)) {
        // Carries no size: the last move has already sent the final change.
        editor->NotifyCMDRectangleSizeChange(2, number_, 0, 0);
    }
    mouseState_ = 0;
    event->accept();
}

RotationHandle::RotationHandle(EMAPOBJECT_TYPE type, MapEditorInfo* info, QGraphicsItem* parent)
    : QGraphicsItem(parent)
    , type_(type)
    , info_(info)
{
    setFlag(ItemIsSelectable, false);
    setAcceptHoverEvents(true);
}

QRectF RotationHandle::boundingRectangle() const
{
    const MappingObject* object = ObjectOf(this);
    const double width = object == nullptr ? 0.0 : object->Width();
    const double height = object == nullptr ? 0.0 : object->Height();
    const double sx = CanvasLength(info_, size_, true);
    const double sy = CanvasLength(info_, size_, false);
    // The object is centred on its origin, so its first cell's centre lies at (1 - width) / 2. At
    // width 9 the handle is centred on x = -4, above that cell; in centre mode it sits above x =
    // 0. This matches the pivot chosen in calculateAngle().
    const double left = QUORLProjectOptionsValues::useCenterForPosition_ != 0 ? -sx / 2 : (1 - width - sx) / 2;
    // Leaves one and a half handle heights for the stem: with height 20 and sy 10 the circle spans
    // -35 to -25 and the object starts at -10.
    const double top = -height / 2 - sy / 2 - 2 * sy;
    return {left, top, sx, sy};
}

QRectF RotationHandle::boundingRect() const
{
    const double mx = CanvasMargin(info_, true);
    const double my = CanvasMargin(info_, false);
    return boundingRectangle().adjusted(-mx, -my, mx, my);
}

void RotationHandle::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const MappingObject* object = ObjectOf(this);
    const bool highlighted = object != nullptr && object->IsHighlighted();
    QColor colour = type_ == kMapObjectTemplate ? QColor(240, 127, 14) : QColor(255, 0, 0);
    if (highlighted) {
        colour = QColor(255, 255, 255);
    }
    painter->setPen(QPen(colour, CanvasLength(info_, 2.0, true)));
    painter->setBrush(Qt::NoBrush);
    const QRectF circle = boundingRectangle();
    // Without an object the stem shrinks to zero length.
    const double parentTop = object == nullptr ? circle.bottom() : -object->Height() / 2;
    painter->drawLine(QPointF(circle.center().x(), circle.bottom()), QPointF(circle.center().x(), parentTop));
    painter->drawEllipse(circle);
}

// Gives radians, measured from the mouse towards the pivot. The half turn this adds cancels out,
// as the callers use differences of two angles. Scene y grows downwards, so clockwise is positive:
// moving from straight above the pivot to its right goes from 90 to 180 degrees.
float RotationHandle::calculateAngle(QPointF mouseScene) const
{
    const auto* object = ObjectOf(this);
    QPointF pivot;
    if (object != nullptr) {
        if (QUORLProjectOptionsValues::useCenterForPosition_ != 0) {
            pivot = object->scenePos();
        } else {
            const FirstCellCenterPosition first = object->FirstCellCenterPos();
            pivot = QPointF(first.x, first.y);
        }
    }
    return static_cast<float>(std::atan2(pivot.y() - mouseScene.y(), pivot.x() - mouseScene.x()));
}

void RotationHandle::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // The angle at the press is the zero point, so grabbing the circle off its centre does not
    // make the object jump.
    pressAngle_ = calculateAngle(event->scenePos());
    if (QUORLMapEditorScene* editor = EditorOf(this)) {
        editor->NotifyCMDRectangleRotation(0, 0);
    }
    event->accept();
}

void RotationHandle::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (QUORLMapEditorScene* editor = EditorOf(this)) {
        // The factor converts radians to degrees. The difference is not normalised and may lie
        // outside -180 to 180.
        editor->NotifyCMDRectangleRotation(1, (calculateAngle(event->scenePos()) - pressAngle_) * 57.29578F);
    }
}

void RotationHandle::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (QUORLMapEditorScene* editor = EditorOf(this)) {
        editor->NotifyCMDRectangleRotation(2, (calculateAngle(event->scenePos()) - pressAngle_) * 57.29578F);
    }
    event->accept();
}
