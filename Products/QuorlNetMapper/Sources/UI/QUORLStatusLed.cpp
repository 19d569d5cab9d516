/*
 * Shows one of three pictures, chosen by status_. The constructor sets the status, but the
 * pictures are loaded in Init(), so nothing is painted before that call.
 */
#include "UI/QUORLStatusLed.h"

#include <QPainter>

#include "UI/QUORLGraphicsItem.h"

QUORLStatusLed::QUORLStatusLed(QWidget* parent)
    : QFrame(parent)
{
    setFixedSize(32, 32);
    setAutoFillBackground(false);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    SetStatus(0);
}

QUORLStatusLed::~QUORLStatusLed() = default;

bool QUORLStatusLed::Init()
{
    InitCanvasPictures();
    const char* const names[] = {":/bitmaps/Bin/bitmaps/icon_grayled.png", ":/bitmaps/Bin/bitmaps/icon_redled.png",
                                 ":/bitmaps/Bin/bitmaps/icon_greenled.png"};
    for (size_t i = 0; i < pictures_.size(); ++i) {
        pictures_[i] = std::make_unique<QPixmap>(QString::fromLatin1(names[i]));
    }
    return true;
}

void QUORLStatusLed::SetStatus(int status)
{
    // Only three pictures exist.
    if (status < 0 || status > 2) {
        return;
    }
    status_ = status;
    // Statuses 0 and 1 differ only in the picture; both read as not connected.
    setToolTip(status == 2 ? tr("Connected") : tr("Not connected"));
    update();
}

void QUORLStatusLed::paintEvent(QPaintEvent*)
{
    // SetStatus() keeps status_ within 0 to 2, so the index fits the array. The pointer is null
    // until Init().
    const auto& picture = pictures_[static_cast<size_t>(status_)];
    if (picture) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, *picture);
    }
}
