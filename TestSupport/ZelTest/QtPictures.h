#pragma once

#include <QImage>

namespace ZelTest {

// A square picture, its left half of one colour and its right half of
// another: where it lands and which way round shows from two pixels.
inline QImage LeftRightHalves(QRgb left, QRgb right, int side = 100)
{
    QImage halves(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            halves.setPixel(x, y, x < side / 2 ? left : right);
        }
    }
    return halves;
}

} // namespace ZelTest
