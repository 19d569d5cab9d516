#include "Engine/GraphData/GraphPictures.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>

static void registerPictures() { Q_INIT_RESOURCE(pictures); }

namespace GraphPictures {

void RegisterResources()
{
    static const bool registered = (registerPictures(), true);
    (void)registered;
}

namespace {

QImage labelImage(const QFontMetrics& metrics, const QString& text)
{
    QImage image(std::max(metrics.horizontalAdvance(text), 1), std::max(metrics.height(), 1), QImage::Format_ARGB32);
    image.fill(0);
    return image;
}

void fillPath(QImage& image, const QPainterPath& path, const QColor& pen, const QColor& brush)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(QBrush(brush, Qt::SolidPattern));
    painter.drawPath(path);
}

} // namespace

QImage PaintLabel(const QString& text, const QFont& font, const QColor& pen, const QColor& brush)
{
    QFontMetrics metrics(font);
    QImage image = labelImage(metrics, text);
    QPainterPath path;
    path.addText(0, image.height() - 1, font, text);
    fillPath(image, path, pen, brush);
    return image;
}

std::pair<QImage, QImage> PaintLabels(const QString& text, const QFont& font, const QColor& pen1,
                                      const QColor& brush1, const QColor& pen2, const QColor& brush2)
{
    QFontMetrics metrics(font);
    std::pair<QImage, QImage> images{labelImage(metrics, text), labelImage(metrics, text)};
    QPainterPath path;
    path.addText(0, images.first.height() - 1, font, text);
    fillPath(images.first, path, pen1, brush1);
    fillPath(images.second, path, pen2, brush2);
    return images;
}

QImage PaintIdentifier(int width, int height, int adapterIndex, int outputIndex, const QString& adapterOutputName,
                       bool hasDisplay, bool hasAdapterOutput)
{
    const int W = std::clamp(width, 1, 5000);
    const int H = std::clamp(height, 1, 5000);
    const int S = std::min({W, H, 1024});
    const int x0 = (W - S) / 2;
    const int y0 = (H - S) / 2;
    const int x1 = x0 + S - 1;
    const int y1 = y0 + S - 1;

    QImage image(W, H, QImage::Format_ARGB32);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour(58, 194, 255, 90);
    painter.setPen(colour);
    painter.setBrush(QBrush(colour, Qt::SolidPattern));

    QFont font("Courier New", 128, 128);
    font.setPixelSize(std::max(static_cast<int>(S * 0.5), 1));
    painter.setFont(font);
    const QString text = QString(QChar('A' + adapterIndex)) + QString(QChar('1' + outputIndex));
    painter.drawText(QRect(QPoint(x0, y0), QPoint(x1, y1)), Qt::AlignCenter, text);

    const double F = W / 40.0;
    if (hasDisplay) {
        painter.drawText(QRect(x0, y1 - 200, x1 - x0 + 1, 60), Qt::AlignCenter,
                         QStringLiteral("%1x%2").arg(width).arg(height));
    }
    if (hasAdapterOutput) {
        painter.drawText(QRectF(x0, y1 - 210 - F, x1 - x0 + 1, 60), Qt::AlignCenter, adapterOutputName);
    }
    painter.setPen(QPen(colour, 40, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRect(QPoint(x0 + 80, y0 + 80), QPoint(x1 - 80, y1 - 80)));
    return image;
}

namespace {

int overlapAt(const std::vector<int32_t>& list, size_t i) { return i < list.size() ? list[i] : 0; }

// Start of each output row (or column) in the group picture.
std::vector<int> starts(int outputSide, const std::vector<int32_t>& overlaps)
{
    std::vector<int> result{0};
    for (size_t i = 0; i < overlaps.size(); ++i)
        result.push_back(result.back() + outputSide - overlaps[i]);
    return result;
}

void drawLogo(QImage& image, const PatternLayout& layout)
{
    RegisterResources();
    const int OW = layout.outputSize.x;
    const int OH = layout.outputSize.y;
    const bool small = std::min(OW, OH) < 1024;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBackground(Qt::black);
    const QImage logo(small ? QStringLiteral(":/data/zelkor-small.png") : QStringLiteral(":/data/zelkor-big.png"));
    const QString label = QStringLiteral("%1x%2 @ %3Hz").arg(OW).arg(OH).arg(layout.refreshRate);
    QFont font = painter.font();
    font.setPixelSize(small ? 30 : 60);
    painter.setFont(font);
    QStaticText text(label);
    text.setTextWidth(logo.width());
    text.prepare(QTransform(), font);
    const QRect logoRect(0, 0, logo.width(), logo.height());
    const QRect labelRect(0, logo.height(), static_cast<int>(std::ceil(text.size().width())),
                          static_cast<int>(std::ceil(text.size().height())));
    const QRect block = logoRect.united(labelRect).adjusted(-10, -10, 10, 10);
    const int bw = block.width();
    const int bh = block.height();
    painter.setPen(QPen(Qt::white, small ? 3.0 : 5.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));

    const std::vector<int> ys = starts(OH, layout.rows);
    const std::vector<int> xs = starts(OW, layout.columns);
    std::vector<QRect> cutOuts;
    for (size_t r = 0; r < ys.size(); ++r) {
        for (size_t c = 0; c < xs.size(); ++c) {
            const int rowOverlap = overlapAt(layout.rows, r);
            const int columnOverlap = overlapAt(layout.columns, c);
            const int cx = xs[c] + (OW - columnOverlap) / 2 + columnOverlap / 2;
            const int cy = ys[r] + (OH - rowOverlap) / 2 + rowOverlap / 2;
            const int logoLeft = cx - logo.width() / 2;
            const int logoTop = cy - logo.height() / 2;
            painter.fillRect(QRect(cx - bw / 2, logoTop - 10, bw, bh), Qt::black);
            painter.drawImage(logoLeft, logoTop, logo);
            painter.drawStaticText(logoLeft, logoTop + logo.height(), text);
            cutOuts.push_back(QRect(cx - bw / 2, logoTop + logo.height(), bw, logoTop - 10 + bh - (logoTop + logo.height())));
        }
    }
    painter.end();
    // The white label becomes a transparent cut-out in an opaque black band.
    for (const QRect& area : cutOuts) {
        const QRect clipped = area.intersected(image.rect());
        for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = clipped.left(); x <= clipped.right(); ++x)
                line[x] = qRgba(0, 0, 0, 255 - qRed(line[x]));
        }
    }
}

void drawTarget(QPainter& painter, QPointF centre, int R, std::vector<QLineF>& diagonals, QRectF box)
{
    for (float f : {1.0f, 0.75f, 0.5f, 0.25f}) {
        const double r = R * f;
        painter.drawEllipse(centre, r, r);
    }
    diagonals.emplace_back(box.topLeft(), box.bottomRight());
    diagonals.emplace_back(box.topRight(), box.bottomLeft());
}

} // namespace

QImage PaintGeometricCorrectionPattern(const PatternLayout& layout)
{
    const int W = std::max(layout.size.x, 1);
    const int H = std::max(layout.size.y, 1);
    const int OW = layout.outputSize.x;
    const int OH = layout.outputSize.y;
    const int d = std::max(layout.density, 1);
    QImage image(W, H, QImage::Format_ARGB32);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBackground(QColor(0, 0, 0, 255));
        painter.eraseRect(image.rect());
        painter.setPen(QPen(QColor(255, 255, 255, 255), std::min(OW, OH) < 1024 ? 3.0 : 5.0, Qt::SolidLine,
                            Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);

        std::vector<QLineF> lines;
        // A direction narrower than twice the density has no grid step; it
        // is skipped rather than divided by zero.
        const int sx = W / (2 * d);
        const int sy = H / (2 * d);
        if (sx > 0 && W / sx >= 2) {
            for (int k = 0; k < (W / sx) / 2; ++k) {
                lines.emplace_back(k * sx, 0, k * sx, H);
                lines.emplace_back((W - 1) - k * sx, 0, (W - 1) - k * sx, H);
            }
        }
        if (sy > 0 && H / sy >= 2) {
            for (int k = 0; k < (H / sy) / 2; ++k) {
                lines.emplace_back(0, k * sy, W, k * sy);
                lines.emplace_back(0, (H - 1) - k * sy, W, (H - 1) - k * sy);
            }
        }
        lines.emplace_back(0, H / 2, W, H / 2);
        lines.emplace_back(W / 2, 0, W / 2, H);
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));

        const std::vector<int> ys = starts(OH, layout.rows);
        const std::vector<int> xs = starts(OW, layout.columns);
        std::vector<QLineF> diagonals;
        for (size_t r = 0; r < ys.size(); ++r) {
            for (size_t c = 0; c < layout.columns.size(); ++c) {
                const int hb = OH - overlapAt(layout.rows, r) / 2;
                const int wb = OW - layout.columns[c] / 2;
                const int R = std::min(wb, hb) / 2;
                drawTarget(painter, QPointF(xs[c] + wb, ys[r] + hb / 2.0), R, diagonals,
                           QRectF(xs[c] + wb - wb / 2, ys[r], wb, hb));
            }
        }
        for (size_t r = 0; r < layout.rows.size(); ++r) {
            for (size_t c = 0; c < xs.size(); ++c) {
                const int hb = OH - layout.rows[r] / 2;
                const int wb = OW - overlapAt(layout.columns, c) / 2;
                const int R = std::min(wb, hb) / 2;
                drawTarget(painter, QPointF(xs[c] + wb / 2.0, ys[r] + hb), R, diagonals,
                           QRectF(xs[c], ys[r] + hb - hb / 2, wb, hb));
            }
        }
        painter.drawLines(diagonals.data(), static_cast<int>(diagonals.size()));

        const int m = std::min(W / 2, H / 2);
        const int A = static_cast<int>(0.15 * m);
        const int C = static_cast<int>(0.025 * m);
        for (QPoint corner : {QPoint(C, C), QPoint(C, H - 2 * A - C), QPoint(W - 2 * A - C, C),
                              QPoint(W - 2 * A - C, H - 2 * A - C)})
            painter.drawEllipse(QRect(corner, QSize(2 * A, 2 * A)));
    }
    drawLogo(image, layout);
    return image;
}

std::vector<QColor> ColorMatchingColors(int density)
{
    std::vector<QColor> colours;
    const int d = std::max(density, 1);
    const int ramps = std::min(d, 4);
    for (int i = 0; i < ramps; ++i) {
        const int n = d / 4 + (i < d % 4 ? 1 : 0);
        for (int j = 0; j < n; ++j) {
            const int e = (n / 2 + 255 * j) / n;
            switch (i) {
            case 0: colours.emplace_back(255, e, 0); break;
            case 1: colours.emplace_back(255 - e, 255, 0); break;
            case 2: colours.emplace_back(0, 255 - e, e); break;
            default: colours.emplace_back(e, 0, 255 - e); break;
            }
        }
    }
    return colours;
}

QImage PaintColorMatchingPattern(const PatternLayout& layout)
{
    const std::vector<QColor> colours = ColorMatchingColors(layout.density);
    const int N = static_cast<int>(colours.size());
    QImage square(N, N, QImage::Format_ARGB32);
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x)
            square.setPixel(x, y, colours[(x + y) % N].rgba());
    }
    QImage image = square.scaled(std::max(layout.size.x, 1), std::max(layout.size.y, 1), Qt::IgnoreAspectRatio,
                                 Qt::FastTransformation);
    drawLogo(image, layout);
    return image;
}

} // namespace GraphPictures
