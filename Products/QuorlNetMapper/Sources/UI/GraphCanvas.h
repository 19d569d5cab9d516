#pragma once

#include <QSize>

#include "UI/QUORLGraphicsItem.h"

class DeviceManager;
class QPixmap;

// The canvas: the test pattern stretched over it, its shadow and the pixel
// grid.
class GraphCanvas : public QUORLGraphicsItem {
public:
    GraphCanvas(MapEditorInfo* info, DeviceManager* devices, QPixmap* pattern, QGraphicsItem* parent = nullptr);

    void SetCanvasSize(int width, int height);
    void SetTestPattern(QPixmap* pattern) { pattern_ = pattern; }
    QPixmap* TestPattern() const noexcept { return pattern_; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QPixmap* pattern_;
    MapEditorInfo* info_;
    DeviceManager* devices_;
    double x_ = 0.0;
    double y_ = 0.0;
    double width_ = 0.0;
    double height_ = 0.0;
};

// The dark overlay over what the view shows, in template-mapping mode.
class GraphForeground : public QUORLGraphicsItem {
public:
    GraphForeground(MapEditorInfo* info, DeviceManager* devices, QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    MapEditorInfo* info_;
    DeviceManager* devices_;
    QSize viewSize_{0, 0};
};
