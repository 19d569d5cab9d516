/*
 * Draws the map editor's background and the overlay that dims the visible area in template-mapping
 * mode. Both items work in canvas units, so widths meant to look constant on screen are divided by
 * the current scale. Neither one draws anything without its info and device pointers. A double
 * click on the overlay ends template editing through the scene.
 */
#include "UI/GraphCanvas.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include "Editor/MapEditorInfo.h"
#include "UI/QUORLMapEditorScene.h"

GraphCanvas::GraphCanvas(MapEditorInfo* info, DeviceManager* devices, QPixmap* pattern, QGraphicsItem* parent)
    : QUORLGraphicsItem(kCanvas, parent)
    , pattern_(pattern)
    , info_(info)
    , devices_(devices)
{
    setFlag(ItemIsSelectable, false);
}

void GraphCanvas::SetCanvasSize(int width, int height)
{
    // Without info or devices the old size stays, as paint() draws nothing then.
    if (info_ == nullptr || devices_ == nullptr) {
        return;
    }
    // Must precede the new size, because the scene's index still holds the item under the old
    // boundingRect().
    prepareGeometryChange();
    x_ = 0.0;
    y_ = 0.0;
    width_ = width;
    height_ = height;
    update();
}

QRectF GraphCanvas::boundingRect() const { return {x_, y_, width_, height_}; }

void GraphCanvas::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (info_ == nullptr || devices_ == nullptr) {
        return;
    }
    // Canvas units times s give screen pixels: at s = 4, 2 / s is 0.5 units, or two pixels.
    const double s = info_->baseScaleX_ * info_->zoomFactor_;
    const QRectF canvas(x_, y_, width_, height_);
    if (pattern_ != nullptr && !pattern_->isNull()) {
        painter->drawPixmap(canvas, *pattern_, QRectF(pattern_->rect()));
    }
    // The shadow right of and below the canvas.
    painter->setPen(Qt::NoPen);
    QLinearGradient right(width_, 0, width_ + 2 / s, 0);
    right.setColorAt(0, QColor(144, 147, 150, 255));
    right.setColorAt(1, QColor(195, 199, 203, 0));
    painter->fillRect(QRectF(x_ + width_, y_, 2 / s, height_ + 1 / s), right);
    QLinearGradient below(0, height_, 0, height_ + 2 / s);
    below.setColorAt(0, QColor(144, 147, 150, 255));
    below.setColorAt(1, QColor(195, 199, 203, 0));
    painter->fillRect(QRectF(x_, y_ + height_, width_ + 1 / s, 2 / s), below);
    if (!info_->showGrid_) {
        return;
    }
    QPen pen(QColor(180, 180, 240, 125), 2 / s, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(pen);
    const int left = static_cast<int>(x_);
    const int rightEdge = static_cast<int>(x_ + width_);
    const int top = static_cast<int>(y_);
    const int bottom = static_cast<int>(y_ + height_);
    // The floor of 1 keeps the loops advancing: a step of 0.5 is cut to 0 and would never end.
    const int stepX = std::max(1, static_cast<int>(info_->stepX_));
    const int stepY = std::max(1, static_cast<int>(info_->stepY_));
    // The end is included: height 64 with step 16 draws 0, 16, 32, 48 and 64.
    for (int v = top; v <= bottom; v += stepY) {
        painter->drawLine(QPointF(left, v), QPointF(rightEdge, v));
    }
    for (int u = left; u <= rightEdge; u += stepX) {
        painter->drawLine(QPointF(u, top), QPointF(u, bottom));
    }
}

GraphForeground::GraphForeground(MapEditorInfo* info, DeviceManager* devices, QGraphicsItem* parent)
    : QUORLGraphicsItem(kForeground, parent)
    , info_(info)
    , devices_(devices)
{
    setFlag(ItemIsSelectable, false);
}

QRectF GraphForeground::boundingRect() const
{
    // A tiny placeholder, since there is no view to measure.
    if (scene() == nullptr || scene()->views().isEmpty()) {
        return {0, 0, 1, 1};
    }
    const QGraphicsView* view = scene()->views().first();
    return QRectF(view->mapToScene(QPoint(0, 0)), view->mapToScene(QPoint(viewSize_.width(), viewSize_.height())));
}

void GraphForeground::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (scene() != nullptr && !scene()->views().isEmpty() && scene()->views().first()->size() != viewSize_) {
        // boundingRect() reads viewSize_, so the change is announced before the new size is
        // stored.
        prepareGeometryChange();
        viewSize_ = scene()->views().first()->size();
    }
    if (info_ == nullptr || devices_ == nullptr) {
        return;
    }
    painter->setPen(Qt::NoPen);
    painter->fillRect(boundingRect(), QColor(75, 75, 75, 100));
}

void GraphForeground::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    // The cast gives null without a scene as well as for another scene type.
    if (auto* editor = qobject_cast<QUORLMapEditorScene*>(scene())) {
        editor->EnableTemplateEditMode(false, 0, nullptr);
    }
}
