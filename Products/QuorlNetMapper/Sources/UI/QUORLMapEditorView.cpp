/*
 * Shows the map scene in a scrollable view that fits the canvas, zooms, pans and raises an object
 * under the cursor. setupMatrix combines the fit scale with the zoom factor, and
 * updateViewScenePixelRatio reads the result back into the shared MapEditorInfo, so it has to run
 * after the matrix or size changes. The mouse handlers share three flags: a press sets leftDown_
 * or panning_, a move sets dragged_, and a release clears them.
 */
#include "UI/QUORLMapEditorView.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "Devices/DeviceManager.h"
#include "Editor/MapEditorInfo.h"
#include "UI/GraphHandles.h"
#include "UI/MappingObject.h"

// Keeps the scroll bars from being transient overlays, so they take up their own space;
// resizeEvent counts on that when it lifts the buttons by the bar's height.
int ScrollbarStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* returnData) const
{
    if (hint == QStyle::SH_ScrollBar_Transient) {
        return 0;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QUORLMapEditorView::QUORLMapEditorView(QWidget* parent)
    : QGraphicsView(parent)
{
    setDragMode(QGraphicsView::RubberBandDrag);
    setInteractive(true);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    // Each scroll bar owns its style.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        auto* style = new ScrollbarStyle;
        // setStyle does not take ownership, so the parent is what frees the style.
        style->setParent(bar);
        bar->setStyle(style);
    }
}

QUORLMapEditorView::~QUORLMapEditorView() = default;

// Run once, before the view is first shown: each call makes a new pair of buttons, and Qt keeps a
// child added to a visible parent hidden until show().
void QUORLMapEditorView::Init(MapEditorInfo* info, DeviceManager* devices, QWidget* mainWindow)
{
    info_ = info;
    devices_ = devices;
    mainWindow_ = mainWindow;
    InitCanvasPictures();
    previous_ = new QPushButton(this);
    next_ = new QPushButton(this);
    previous_->setIcon(QIcon(QStringLiteral(":/bitmaps/Bin/bitmaps/icon_imageprev.png")));
    next_->setIcon(QIcon(QStringLiteral(":/bitmaps/Bin/bitmaps/icon_imagenext.png")));
    for (QPushButton* button : {previous_, next_}) {
        button->setGeometry(0, 0, 20, 20);
        button->setFlat(true);
    }
    SetSceneRectFromCanvas();
}

void QUORLMapEditorView::SetSceneRectFromCanvas()
{
    if (devices_ == nullptr) {
        return;
    }
    int width = 0;
    int height = 0;
    devices_->GetCanvasSize(width, height);
    // Leaves half a canvas of room on each side: 1920 x 1080 gives a rect from (-960, -540) to
    // (2880, 1620), still centred on (960, 540).
    setSceneRect(-(width / 2), -(height / 2), 2 * width, 2 * height);
}

void QUORLMapEditorView::setupMatrix()
{
    // A resize can arrive before Init, when there is no canvas to fit.
    if (devices_ == nullptr || info_ == nullptr) {
        setTransform(QTransform());
        return;
    }
    double c = width() - 2 * marginX_;
    double d = height() - 2 * marginY_;
    if (width() == 0) {
        c = 1;
        d = 1;
    }
    int canvasWidth = 0;
    int canvasHeight = 0;
    devices_->GetCanvasSize(canvasWidth, canvasHeight);
    const double w = canvasWidth == 0 ? 1 : canvasWidth;
    const double h = canvasHeight == 0 ? 1 : canvasHeight;
    // For positive sizes both formulas reduce to min(c, d) / max(w, h), so the canvas is not
    // distorted. With c = 800, d = 600 and a 1920 x 1080 canvas, sx = 800 * 0.75 * 1 / 1920 and sy
    // = 600 * 1 * 0.5625 / 1080, both 0.3125.
    const double sx = c * std::min(1.0, d / c) * std::min(1.0, w / h) / w;
    const double sy = d * std::min(1.0, c / d) * std::min(1.0, h / w) / h;
    QTransform matrix;
    matrix.scale(sx, sy);
    matrix.scale(info_->zoomFactor_, info_->zoomFactor_);
    // The base scales leave the zoom out: at zoom 2 the matrix scales by 0.625 while 0.3125 is
    // stored.
    info_->baseScaleX_ = static_cast<double>(static_cast<float>(sx));
    info_->baseScaleY_ = static_cast<double>(static_cast<float>(sy));
    refreshBackgroundBrush();
    setTransform(matrix);
}

void QUORLMapEditorView::Refresh() { setupMatrix(); }

void QUORLMapEditorView::UpdateViewRect()
{
    SetSceneRectFromCanvas();
    if (devices_ != nullptr) {
        int width = 0;
        int height = 0;
        devices_->GetCanvasSize(width, height);
        centerOn(width / 2, height / 2);
    }
    setupMatrix();
}

// Stores view pixels per scene unit: 800 pixels showing about 1600 units give about 0.5. An empty
// visible area keeps the last ratio, which avoids a division by zero.
void QUORLMapEditorView::updateViewScenePixelRatio()
{
    if (info_ == nullptr) {
        return;
    }
    const QRectF seen = mapToScene(QRect(0, 0, width() - 1, height() - 1)).boundingRect();
    if (seen.width() > 0 && seen.height() > 0) {
        info_->pixelRatioX_ = width() / seen.width();
        info_->pixelRatioY_ = height() / seen.height();
    }
}

void QUORLMapEditorView::refreshBackgroundBrush()
{
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(205, 209, 214));
    gradient.setColorAt(1, QColor(186, 190, 194));
    setBackgroundBrush(gradient);
}

void QUORLMapEditorView::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    updateViewScenePixelRatio();
}

void QUORLMapEditorView::resizeEvent(QResizeEvent* event)
{
    refreshBackgroundBrush();
    setupMatrix();
    QGraphicsView::resizeEvent(event);
    updateViewScenePixelRatio();
    if (previous_ != nullptr && next_ != nullptr) {
        // A visible horizontal bar pushes the buttons up: height 600, bar 15 and button 20 give y
        // = 565.
        const int bar = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0;
        const int y = height() - bar - previous_->height();
        previous_->move(0, y);
        next_->move(previous_->width() - 2, y);
    }
}

void QUORLMapEditorView::wheelEvent(QWheelEvent* event)
{
    // Only Ctrl alone zooms; Ctrl with Shift falls through to normal scrolling. The matrix is
    // rebuilt before the ratio is read and listeners are told.
    if (info_ != nullptr && event->modifiers() == Qt::ControlModifier) {
        if (event->angleDelta().y() > 0) {
            info_->ZoomIn();
        } else {
            info_->ZoomOut();
        }
        setupMatrix();
        updateViewScenePixelRatio();
        emit updateZoomWidgets();
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
}

void QUORLMapEditorView::drawForeground(QPainter* painter, const QRectF& rect)
{
    QGraphicsView::drawForeground(painter, rect);
    if (info_ == nullptr || !info_->templateMapping_) {
        return;
    }
    painter->save();
    // Without the world matrix the text is laid out in viewport pixels, so zoom and scrolling do
    // not affect it.
    painter->setWorldMatrixEnabled(false);
    painter->setPen(QColor(190, 190, 190));
    painter->drawText(QRect(0, 0, width() - 1, height() - 1), Qt::AlignHCenter | Qt::AlignTop,
                      tr("Template mapping mode!\nDouble-click to exit."));
    painter->restore();
}

void QUORLMapEditorView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        leftDown_ = true;
    }
    // leftDown_ lets another button start the pan while the left one is held. The scene does not
    // see this press, so the selection stays as it is.
    if ((event->button() == Qt::LeftButton || leftDown_) && event->modifiers() == Qt::ControlModifier) {
        panPosition_ = event->pos();
        setCursor(Qt::ClosedHandCursor);
        panning_ = true;
        event->accept();
        return;
    }
    const QList<QGraphicsItem*> under = items(event->pos());
    // A lone canvas item counts as empty ground; with a further item under the cursor the
    // selection is left for the scene to handle.
    const bool onCanvas = under.size() == 1 && dynamic_cast<QUORLGraphicsItem*>(under.first()) != nullptr &&
                          static_cast<QUORLGraphicsItem*>(under.first())->GetKind() == QUORLGraphicsItem::kCanvas;
    if ((under.isEmpty() || onCanvas) && devices_ != nullptr) {
        devices_->UnselectAllObjects();
    }
    QGraphicsView::mousePressEvent(event);
}

void QUORLMapEditorView::mouseMoveEvent(QMouseEvent* event)
{
    if (panning_) {
        if (panPosition_ != QPoint(0, 0)) {
            // Scrolls against the mouse so that the scene follows it: moving from x = 100 to 90
            // adds 10 to the bar's value.
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + (panPosition_.x() - event->pos().x()));
            verticalScrollBar()->setValue(verticalScrollBar()->value() + (panPosition_.y() - event->pos().y()));
            panPosition_ = event->pos();
        }
        event->accept();
        return;
    }
    if (leftDown_) {
        // Makes the release emit syncDeviceListSelectionWithScene. Stacking is left alone during
        // such a drag.
        dragged_ = true;
    } else if (info_ == nullptr || !info_->templateMapping_) {
        arrangeItemsUnderCursor(event->pos());
    }
    QGraphicsView::mouseMoveEvent(event);
}

void QUORLMapEditorView::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragged_) {
        emit syncDeviceListSelectionWithScene();
    }
    setCursor(Qt::ArrowCursor);
    panPosition_ = QPoint(0, 0);
    // Read before the flag is cleared, because a release that ends a pan is kept from the base
    // class.
    const bool wasPanning = panning_;
    panning_ = false;
    dragged_ = false;
    leftDown_ = false;
    if (wasPanning) {
        event->accept();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void QUORLMapEditorView::arrangeItemsUnderCursor(QPoint viewPosition)
{
    const QPointF scenePosition = mapToScene(viewPosition);
    MappingObject* chosen = nullptr;
    float best = 0.0F;
    for (QGraphicsItem* item : items(viewPosition)) {
        if (dynamic_cast<RotationHandle*>(item) != nullptr) {
            if (item->parentItem() != nullptr) {
                item->parentItem()->setZValue(4.0);
            }
            continue;
        }
        auto* object = dynamic_cast<MappingObject*>(item);
        if (object == nullptr) {
            continue;
        }
        // Runs before the choice is made, so the + 1 at the end is added to the value this leaves.
        object->updateZOrder();
        const float distance = object->DistanceFromBorder(scenePosition);
        if (chosen == nullptr) {
            chosen = object;
            best = distance;
            continue;
        }
        // Two negative distances compare by closeness to zero, so -5 beats -20; otherwise the
        // smaller wins, so 3 beats 8 and -4 beats 3. On a tie the earlier item stays, which is the
        // upper one, as items() lists the topmost first.
        const bool nearer = (distance < 0 && best < 0) ? distance > best : distance < best;
        if (nearer) {
            chosen = object;
            best = distance;
        }
    }
    if (chosen != nullptr) {
        chosen->setZValue(chosen->zValue() + 1);
    }
}
