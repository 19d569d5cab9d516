#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include "Math/ZelVector.h"

// The pictures the engine paints with the toolkit before they are uploaded:
// labels, identifiers and the groups' test patterns.
namespace GraphPictures {

// Registers the compiled-in pictures (":/data/..."); a static library's
// resources are otherwise left out of the program.
void RegisterResources();

// The two looks of a label: outline (pen) and fill (brush) colours of each.
struct LabelLooks {
    QColor pen1;
    QColor brush1;
    QColor pen2;
    QColor brush2;
};

// Labels: the text as a filled path with a one-pixel outline, as wide as its
// advance, as high as the font (each at least one pixel), on transparent.
// Many labels needed at once (every name of a new mapping) can be painted
// beforehand on worker threads and are then taken from here.
class LabelPainter {
public:
    static QImage PaintLabel(const QString& text, const QFont& font, const QColor& pen, const QColor& brush);
    // The same text in two looks; the text's fill is rasterised once. A label
    // painted beforehand with the same font and looks is taken, not painted.
    std::pair<QImage, QImage> PaintLabels(const QString& text, const QFont& font, const LabelLooks& looks);

    // Paints the labels of the texts in both looks, on as many threads as the
    // machine has cores (up to one for each few labels), for PaintLabels to take.
    void PrepareLabels(const std::vector<QString>& texts, const QFont& font, const LabelLooks& looks);
    // Forgets the labels painted beforehand that were not taken.
    void DropPreparedLabels();
    size_t GetPreparedCount() const { return prepared_.size(); }
    // How many labels PaintLabels took from those painted beforehand.
    size_t GetTakenCount() const { return taken_; }

private:
    static std::pair<QImage, QImage> paintBoth(const QString& text, const QFont& font, const LabelLooks& looks);

    QFont preparedFont_;
    LabelLooks preparedLooks_;
    std::unordered_map<QString, std::pair<QImage, QImage>> prepared_;
    size_t taken_ = 0;
};

// A surface's name: highlighted in blue, plain in grey.
LabelLooks NameLooks();

// A display's identifier: its adapter letter and output digit, its size and
// name, and a circle, on transparent; sides clamped to 1..5000.
QImage PaintIdentifier(int width, int height, int adapterIndex, int outputIndex, const QString& adapterOutputName,
                       bool hasDisplay, bool hasAdapterOutput);

// Where a group's outputs lie in its picture.
struct PatternLayout {
    Zel::Vector2D<int> size;
    Zel::Vector2D<int> outputSize;
    std::vector<int32_t> rows;
    std::vector<int32_t> columns;
    int32_t density = 1;
    int refreshRate = 0;
};

QImage PaintGeometricCorrectionPattern(const PatternLayout& layout);
QImage PaintColorMatchingPattern(const PatternLayout& layout);
// The colours of the colour-matching pattern for a density.
std::vector<QColor> ColorMatchingColors(int density);

} // namespace GraphPictures
