/*
 * Paints labels, display identifiers and test patterns into QImages on the CPU. A label goes from
 * text to a path, then to a coverage picture, then to a coloured fill with an outline on top; two
 * looks can share one coverage. PrepareLabels fills a stock of finished labels, on several threads
 * if there are enough, and PaintLabels takes from it or paints on the spot. LabelPainter's stock
 * has no lock, so calls that touch it on one object must not overlap. Both test patterns are
 * painted first and finished by the same logo step.
 */
#include "Engine/GraphData/GraphPictures.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <unordered_set>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>

// Stays outside the namespace because Q_INIT_RESOURCE declares an external function and does not
// work inside one.
static void registerPictures() { Q_INIT_RESOURCE(pictures); }

namespace GraphPictures {

void RegisterResources()
{
    // The static's initialiser runs once, even with several threads calling, so repeated calls
    // cost almost nothing.
    static const bool registered = (registerPictures(), true);
    (void)registered;
}

namespace {

QImage labelImage(const QFontMetrics& metrics, const QString& text, QImage::Format format)
{
    // An empty text has an advance of 0, and a QImage with a zero side is null; the minimum of 1
    // keeps the picture usable.
    QImage image(std::max(metrics.horizontalAdvance(text), 1), std::max(metrics.height(), 1), format);
    // A new QImage has undefined contents, so it has to be cleared before anything is blended onto
    // it.
    image.fill(0);
    return image;
}

// A premultiplied colour scaled by a coverage, with the painter's rounding.
QRgb scaled(QRgb premultiplied, int coverage)
{
    // Approximates value * coverage / 255 without dividing. For 255 at coverage 255, t is 65025,
    // and (65025 + 254 + 128) >> 8 gives 255, so full coverage keeps the colour; coverage 0 gives
    // 128 >> 8 = 0.
    auto channel = [coverage](unsigned value) {
        const unsigned t = value * static_cast<unsigned>(coverage);
        return (t + (t >> 8) + 0x80) >> 8;
    };
    return qRgba(channel(qRed(premultiplied)), channel(qGreen(premultiplied)), channel(qBlue(premultiplied)),
                 channel(qAlpha(premultiplied)));
}

// The brush where the fill covers, as a painter fills the path into a
// transparent picture of this format: premultiplied, scaled by the coverage
// with the painter's rounding, stored unpremultiplied.
QImage fillLabel(const QImage& fillCoverage, const QColor& brush)
{
    // There are only 256 possible coverages, so each result is worked out once here and the pixel
    // loop is a plain lookup.
    std::array<QRgb, 256> stored{};
    const QRgb colour = qPremultiply(brush.rgba());
    for (int c = 0; c < 256; ++c)
        stored[c] = qUnpremultiply(scaled(colour, c));
    // Left uncleared because the loops below write each pixel.
    QImage image(fillCoverage.size(), QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        // Rows are read as QRgb, so the coverage has to be in a 32-bit ARGB format, as
        // fillCoverage returns it.
        const auto* fills = reinterpret_cast<const QRgb*>(fillCoverage.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = stored[qAlpha(fills[x])];
    }
    return image;
}

QPainterPath textPath(const QString& text, const QFont& font, int height)
{
    QPainterPath path;
    // The y given to addText is the baseline, not the top: in a label 20 pixels high the glyphs
    // stand on row 19.
    path.addText(0, height - 1, font, text);
    return path;
}

// How much of each pixel the text's fill covers, in the alpha. Painted in
// the painter's own format, the one it fills fastest.
QImage fillCoverage(const QImage& blank, const QPainterPath& path)
{
    // The conversion makes a separate picture, so the caller's blank stays untouched and supplies
    // only the size and the clear background.
    QImage coverage = blank.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (path.isEmpty())
        return coverage;
    QPainter painter(&coverage);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Opaque white on transparent leaves exactly the antialiased coverage in the alpha channel,
    // independent of the label's own colour.
    painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    painter.drawPath(path);
    // Painting has to be finished before the picture is handed on and its pixels are read.
    painter.end();
    return coverage;
}

// The outline goes on after the fill, as one draw of the path with both does;
// a one-pixel pen draws each of its segments on its own, so it is drawn with
// its colour rather than composed from a coverage.
QImage finishLabel(const QImage& coverage, const QPainterPath& path, const QColor& pen, const QColor& brush)
{
    // Makes a new picture from the coverage and leaves the coverage as it was, which lets
    // paintBoth use it for a second look.
    QImage image = fillLabel(coverage, brush);
    if (path.isEmpty())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    // Without this the path would be filled again on top of the fill that is already there.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    return image;
}

bool sameLooks(const LabelLooks& a, const LabelLooks& b)
{
    return a.pen1 == b.pen1 && a.brush1 == b.brush1 && a.pen2 == b.pen2 && a.brush2 == b.brush2;
}

// Labels for each thread at least: a small batch is painted on the calling
// thread alone.
constexpr size_t kLabelsPerThread = 16;

} // namespace

// Static and independent of the stock: it always paints, even if the same label has been prepared.
QImage LabelPainter::PaintLabel(const QString& text, const QFont& font, const QColor& pen, const QColor& brush)
{
    const QImage blank = labelImage(QFontMetrics(font), text, QImage::Format_ARGB32);
    const QPainterPath path = textPath(text, font, blank.height());
    return finishLabel(fillCoverage(blank, path), path, pen, brush);
}

// Measures the text and rasterises its fill once; only colouring and outline are done for each
// look. Touches no members, which is what allows the worker threads to call it side by side.
std::pair<QImage, QImage> LabelPainter::paintBoth(const QString& text, const QFont& font, const LabelLooks& looks)
{
    const QImage blank = labelImage(QFontMetrics(font), text, QImage::Format_ARGB32);
    const QPainterPath path = textPath(text, font, blank.height());
    const QImage coverage = fillCoverage(blank, path);
    return {finishLabel(coverage, path, looks.pen1, looks.brush1),
            finishLabel(coverage, path, looks.pen2, looks.brush2)};
}

std::pair<QImage, QImage> LabelPainter::PaintLabels(const QString& text, const QFont& font, const LabelLooks& looks)
{
    // The stock is keyed by text alone, so font and looks have to match as well before an entry
    // may be used. On a mismatch the stock is kept and the label is painted fresh.
    if (!prepared_.empty() && font == preparedFont_ && sameLooks(looks, preparedLooks_)) {
        auto found = prepared_.find(text);
        if (found != prepared_.end()) {
            // The pictures are moved out and the entry is erased, so a prepared label serves one
            // request. A second request for the same text paints it again.
            std::pair<QImage, QImage> labels = std::move(found->second);
            prepared_.erase(found);
            ++taken_;
            return labels;
        }
    }
    return paintBoth(text, font, looks);
}

void LabelPainter::PrepareLabels(const std::vector<QString>& texts, const QFont& font, const LabelLooks& looks)
{
    // All entries share one font and one set of looks. Entries made with others have to go before
    // the new font and looks are recorded, or PaintLabels would hand them out as matching.
    if (!prepared_.empty() && (!(font == preparedFont_) || !sameLooks(looks, preparedLooks_)))
        prepared_.clear();
    preparedFont_ = font;
    preparedLooks_ = looks;
    std::vector<QString> wanted;
    std::unordered_set<QString> seen;
    for (const QString& text : texts) {
        // Skips texts already in stock and repeats within the request. With an empty stock, "A",
        // "B", "A" leaves "A" and "B" to paint.
        if (prepared_.find(text) == prepared_.end() && seen.insert(text).second)
            wanted.push_back(text);
    }
    if (wanted.empty())
        return;
    // Each thread has a font of its own (a font caches its engine for the
    // thread that used it last), made from the font's description; a font the
    // description does not make again is painted on this thread alone.
    const QString description = font.toString();
    QFont described;
    described.fromString(description);
    // hardware_concurrency may return 0 when the number is unknown, hence the minimum of 1.
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // With 8 cores, 40 labels give 40 / 16 = 2 threads, 200 give 12 cut to 8, and 15 give 0, which
    // takes the single-threaded branch below.
    const size_t threads = described == font ? std::min(cores, wanted.size() / kLabelsPerThread) : 1;
    // Sized in full beforehand, so it never reallocates while threads write, and each thread
    // writes to elements of its own.
    std::vector<std::pair<QImage, QImage>> painted(wanted.size());
    if (threads <= 1) {
        for (size_t i = 0; i < wanted.size(); ++i)
            painted[i] = paintBoth(wanted[i], font, looks);
    } else {
        std::atomic<size_t> next{0};
        auto work = [&]() {
            QFont own;
            own.fromString(description);
            // The atomic increment hands each index to exactly one thread. Threads that finish
            // early just fetch more, so long and short texts even out.
            for (size_t i = next++; i < wanted.size(); i = next++)
                painted[i] = paintBoth(wanted[i], own, looks);
        };
        std::vector<std::thread> workers;
        // Counts from 1 because the calling thread does a share itself through work() below.
        for (size_t t = 1; t < threads; ++t)
            workers.emplace_back(work);
        work();
        // The workers use next, painted and wanted by reference, so they have to be joined before
        // these go out of scope and before the results are read.
        for (std::thread& worker : workers)
            worker.join();
    }
    // The map is filled only here, on the calling thread, so it needs no lock. The texts in wanted
    // are distinct and not yet in stock, so each insertion succeeds.
    for (size_t i = 0; i < wanted.size(); ++i)
        prepared_.emplace(wanted[i], std::move(painted[i]));
}

// The count of labels taken is not reset.
void LabelPainter::DropPreparedLabels() { prepared_.clear(); }

// The blue look comes first, so it is the first picture of the pair that PaintLabels returns.
LabelLooks NameLooks()
{
    return {QColor(40, 128, 215, 170), QColor(40, 128, 215, 220), QColor(181, 181, 181, 102),
            QColor(181, 181, 181, 90)};
}

QImage PaintIdentifier(int width, int height, int adapterIndex, int outputIndex, const QString& adapterOutputName,
                       bool hasDisplay, bool hasAdapterOutput)
{
    const int W = std::clamp(width, 1, 5000);
    const int H = std::clamp(height, 1, 5000);
    // All drawing goes into a centred square of at most 1024. For 1920 x 1080, S is 1024, x0 is
    // 448 and y0 is 28, and the inclusive far corner is (1471, 1051).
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
    // Replaces the point size from the constructor with half the square, 512 pixels for a square
    // of 1024. setPixelSize needs a value above 0, hence the minimum.
    font.setPixelSize(std::max(static_cast<int>(S * 0.5), 1));
    painter.setFont(font);
    // Both indices count from zero: adapter 0 with output 0 reads "A1", adapter 1 with output 2
    // reads "B3". Only adapters 0 to 25 and outputs 0 to 8 give a capital letter and a digit.
    const QString text = QString(QChar('A' + adapterIndex)) + QString(QChar('1' + outputIndex));
    painter.drawText(QRect(QPoint(x0, y0), QPoint(x1, y1)), Qt::AlignCenter, text);

    // Sets the distance between the two text lines: the name's box starts F + 10 pixels above the
    // size's box, 58 for a width of 1920.
    const double F = W / 40.0;
    if (hasDisplay) {
        // Shows the width and height as passed in, not the clamped ones.
        painter.drawText(QRect(x0, y1 - 200, x1 - x0 + 1, 60), Qt::AlignCenter,
                         QStringLiteral("%1x%2").arg(width).arg(height));
    }
    if (hasAdapterOutput) {
        painter.drawText(QRectF(x0, y1 - 210 - F, x1 - x0 + 1, 60), Qt::AlignCenter, adapterOutputName);
    }
    painter.setPen(QPen(colour, 40, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The circle has to be an outline; with the brush still set it would tint the text already
    // drawn inside it.
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRect(QPoint(x0 + 80, y0 + 80), QPoint(x1 - 80, y1 - 80)));
    return image;
}

namespace {

// There is one overlap fewer than there are rows or columns, so the last one asks past the end and
// gets 0.
int overlapAt(const std::vector<int32_t>& list, size_t i) { return i < list.size() ? list[i] : 0; }

// Start of each output row (or column) in the group picture.
std::vector<int> starts(int outputSide, const std::vector<int32_t>& overlaps)
{
    // Each output begins one side minus the overlap after the previous one. A side of 1920 with
    // overlaps 100 and 200 gives 0, 1820 and 3540; no overlaps give the single start 0.
    std::vector<int> result{0};
    for (size_t i = 0; i < overlaps.size(); ++i)
        result.push_back(result.back() + outputSide - overlaps[i]);
    return result;
}

void drawLogo(QImage& image, const PatternLayout& layout)
{
    // Has to come before the logo is loaded from its ":/data" path.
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
    // Logo with the label beneath it and a margin of 10 on each side. A 400 x 100 logo with a 300
    // x 70 label would give a block of 420 x 190.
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
            // The two halves add up to the middle of the output: 1920 with an overlap of 100 gives
            // 910 + 50 = 960. Rounding can move it by a pixel.
            const int cx = xs[c] + (OW - columnOverlap) / 2 + columnOverlap / 2;
            const int cy = ys[r] + (OH - rowOverlap) / 2 + rowOverlap / 2;
            const int logoLeft = cx - logo.width() / 2;
            const int logoTop = cy - logo.height() / 2;
            painter.fillRect(QRect(cx - bw / 2, logoTop - 10, bw, bh), Qt::black);
            painter.drawImage(logoLeft, logoTop, logo);
            painter.drawStaticText(logoLeft, logoTop + logo.height(), text);
            // Remembers the part of the block below the logo, label plus bottom margin. In the 420
            // x 190 example that is 190 - 10 - 100 = 80 rows.
            cutOuts.push_back(QRect(cx - bw / 2, logoTop + logo.height(), bw, logoTop - 10 + bh - (logoTop + logo.height())));
        }
    }
    // The pixels are edited directly from here on, so the painter has to be done with the image
    // first.
    painter.end();
    // The white label becomes a transparent cut-out in an opaque black band.
    for (const QRect& area : cutOuts) {
        // On small outputs the block can reach beyond the picture, and writing there would leave
        // the pixel buffer. An area wholly outside becomes empty and its loops do not run.
        const QRect clipped = area.intersected(image.rect());
        for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            // White (red 255) gets alpha 0, black gets 255 and an antialiased edge of 128 gets
            // 127. The step is not repeatable: a second pass would read red 0 and turn the cut-out
            // opaque.
            for (int x = clipped.left(); x <= clipped.right(); ++x)
                line[x] = qRgba(0, 0, 0, 255 - qRed(line[x]));
        }
    }
}

void drawTarget(QPainter& painter, QPointF centre, int R, std::vector<QLineF>& diagonals, QRectF box)
{
    // Four concentric circles; an R of 400 gives radii 400, 300, 200 and 100. The diagonals are
    // only collected, so the caller can draw them together after the circles.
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
        // The braces around this painter matter: it has to be destroyed before drawLogo opens its
        // own, since an image takes one painter at a time.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBackground(QColor(0, 0, 0, 255));
        // Fills the new, undefined image with the opaque black background set above.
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
            // Lines are laid inwards from both edges so the grid is symmetric. With W = 1920 and d
            // = 4, sx is 240, giving 0, 240, 480, 720 and 1919, 1679, 1439, 1199; the middle line
            // at 960 is added below.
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
            // One target on each seam between neighbouring columns, so a single column gets none.
            // Outputs 1920 wide with an overlap of 100 give wb = 1870, the middle of the shared
            // strip from 1820 to 1920.
            for (size_t c = 0; c < layout.columns.size(); ++c) {
                const int hb = OH - overlapAt(layout.rows, r) / 2;
                const int wb = OW - layout.columns[c] / 2;
                const int R = std::min(wb, hb) / 2;
                drawTarget(painter, QPointF(xs[c] + wb, ys[r] + hb / 2.0), R, diagonals,
                           QRectF(xs[c] + wb - wb / 2, ys[r], wb, hb));
            }
        }
        // The same for seams between rows, with the axes swapped: the centre lies in the middle of
        // the shared strip vertically and half of wb across.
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

        // The corner circles scale with the shorter side. For 1920 x 1080, m is 540, so they are 2
        // * 81 = 162 pixels across and sit 13 pixels from the edges.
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
    // No more ramps than colours, so n below is at least 1 and the division by n is defined.
    const int ramps = std::min(d, 4);
    for (int i = 0; i < ramps; ++i) {
        // Shares the density among the ramps, the first ones taking the remainder: a density of 6
        // gives 2, 2, 1 and 1 colours.
        const int n = d / 4 + (i < d % 4 ? 1 : 0);
        for (int j = 0; j < n; ++j) {
            // Steps evenly from 0 and stops short of 255, because that end colour is the start of
            // the next ramp. With n = 2 the values are 0 and 128, so the first ramp gives (255, 0,
            // 0) and (255, 128, 0).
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
    // The fast transformation repeats pixels instead of blending them, so the cells stay flat
    // colours with hard edges.
    QImage image = square.scaled(std::max(layout.size.x, 1), std::max(layout.size.y, 1), Qt::IgnoreAspectRatio,
                                 Qt::FastTransformation);
    drawLogo(image, layout);
    return image;
}

} // namespace GraphPictures
