/*
 * Draws a thumbnail picture at its own size and reports left and right clicks as signals, on
 * button release. SetThumbNail stores the picture and asks for a repaint, which paintEvent later
 * answers from the stored copy.
 */
#include "UI/QoxMaskThumbnailWidget.h"

#include <QMouseEvent>
#include <QPainter>

QoxMaskThumbnailWidget::QoxMaskThumbnailWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
}

void QoxMaskThumbnailWidget::SetThumbNail(const QImage* picture)
{
    if (picture != nullptr) {
        picture_ = *picture;
        hasPicture_ = true;
    } else {
        picture_ = QImage();
        hasPicture_ = false;
    }
    update();
}

void QoxMaskThumbnailWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (hasPicture_) {
        painter.drawImage(QPoint(0, 0), picture_);
        return;
    }
    painter.setBrush(QBrush(emptyColour_, Qt::SolidPattern));
    // Both corners are inclusive, so the rectangle is 64 by 64.
    painter.drawRect(QRect(QPoint(0, 0), QPoint(63, 63)));
}

void QoxMaskThumbnailWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    else if (event->button() == Qt::RightButton)
        emit rightclicked();
}
