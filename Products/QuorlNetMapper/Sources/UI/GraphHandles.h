#pragma once

#include <QBrush>
#include <QColor>
#include <QGraphicsItem>
#include <QPen>

#include "UI/MappingObject.h"

// A square on a corner or edge middle of a selected object; dragging it
// runs the scene's resize protocol.
class GraphCornerGrabber : public QGraphicsItem {
public:
    GraphCornerGrabber(EMAPOBJECT_TYPE type, MapEditorInfo* info, QGraphicsItem* parent, int number);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int Number() const noexcept { return number_; }
    // The width and height changes for a mouse offset, before the 1-pixel
    // floor (factors of the grabber's edge or corner).
    static void Factors(int number, int& width, int& height);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    float pressHeight_ = 0.0F;
    float pressWidth_ = 0.0F;
    QPointF pressPosition_;
    double size_ = 7.0;
    int number_;
    QColor colour_;
    QPen pen_;
    QBrush brush_;
    int mouseState_ = 0;
    EMAPOBJECT_TYPE type_;
    MapEditorInfo* info_;
};

// The round handle above a selected object; dragging it around the pivot
// runs the scene's rotation protocol.
class RotationHandle : public QGraphicsItem {
public:
    RotationHandle(EMAPOBJECT_TYPE type, MapEditorInfo* info, QGraphicsItem* parent);

    QRectF boundingRect() const override;
    QRectF boundingRectangle() const;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    float calculateAngle(QPointF mouseScene) const;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    double size_ = 10.0;
    float pressAngle_ = 0.0F;
    EMAPOBJECT_TYPE type_;
    MapEditorInfo* info_;
};
