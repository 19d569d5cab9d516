#pragma once

#include <QGraphicsView>
#include <QPoint>
#include <QProxyStyle>

class DeviceManager;
class MapEditorInfo;
class QPushButton;

// Scroll bars always drawn in full, never as transient overlays.
class ScrollbarStyle : public QProxyStyle {
    Q_OBJECT
public:
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// The map editor's canvas widget: fits the canvas into the view, zooms with
// Ctrl+wheel, pans with Ctrl+drag, and keeps the state's scale values that
// size every item's pens and handles in screen pixels.
class QUORLMapEditorView : public QGraphicsView {
    Q_OBJECT
public:
    explicit QUORLMapEditorView(QWidget* parent = nullptr);
    ~QUORLMapEditorView() override;

    void Init(MapEditorInfo* info, DeviceManager* devices, QWidget* mainWindow);
    void setupMatrix();
    void Refresh();
    void UpdateViewRect();
    void updateViewScenePixelRatio();
    void refreshBackgroundBrush();

    // The mouse moved while the left button was down (a drag or a rubber
    // band): the main window does not mirror selection changes meanwhile.
    bool IsDragged() const noexcept { return dragged_; }
    bool IsPanning() const noexcept { return panning_; }
    QPushButton* NextImageButton() const noexcept { return next_; }
    QPushButton* PreviousImageButton() const noexcept { return previous_; }

signals:
    void updateZoomWidgets();
    // A left-button drag ended: the lists take the scene's selection.
    void syncDeviceListSelectionWithScene();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void arrangeItemsUnderCursor(QPoint viewPosition);
    void SetSceneRectFromCanvas();

    MapEditorInfo* info_ = nullptr;
    DeviceManager* devices_ = nullptr;
    QPoint panPosition_;
    double marginX_ = 10.0;
    double marginY_ = 10.0;
    bool panning_ = false;
    bool dragged_ = false;
    bool leftDown_ = false;
    QPushButton* next_ = nullptr;
    QPushButton* previous_ = nullptr;
    QWidget* mainWindow_ = nullptr;
};
