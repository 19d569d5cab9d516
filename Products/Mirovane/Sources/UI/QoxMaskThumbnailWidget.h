#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class QMouseEvent;
class QPaintEvent;

// The small picture button of mask and test-pattern thumbnails: its picture,
// or a grey square while it has none.
class QoxMaskThumbnailWidget : public QWidget {
    Q_OBJECT

public:
    explicit QoxMaskThumbnailWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // A copy of the picture; null shows the empty square.
    void SetThumbNail(const QImage* picture);
    bool HasThumbNail() const { return hasPicture_; }
    const QImage& GetThumbNail() const { return picture_; }

signals:
    void clicked();
    void rightclicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool hasPicture_ = false;
    QImage picture_;
    QColor emptyColour_{100, 100, 100};
};
