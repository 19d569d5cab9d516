#pragma once

#include <QGraphicsItem>

class MapEditorInfo;

// The common base of every item of the editor's canvas; the kind tells code
// that meets a QGraphicsItem whether it may treat it as a mapping object.
class QUORLGraphicsItem : public QGraphicsItem {
public:
    enum Kind { kCanvas = 0, kMappingObject = 1, kForeground = 2 };

    explicit QUORLGraphicsItem(Kind kind, QGraphicsItem* parent = nullptr)
        : QGraphicsItem(parent)
        , kind_(kind)
    {
    }
    Kind GetKind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// n screen pixels in canvas pixels, at the state's base scale and zoom
// (the horizontal one unless asked).
double CanvasLength(const MapEditorInfo* info, double screenPixels, bool horizontal = true);
// Items' 5 screen pixels of margin, per axis, at the view's pixel ratio.
double CanvasMargin(const MapEditorInfo* info, bool horizontal);

// The canvas's pictures, compiled into this library: registered before use
// (a static library's resources are not registered by themselves).
void InitCanvasPictures();
